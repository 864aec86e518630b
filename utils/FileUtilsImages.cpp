// Disk images mounted and unmounted, and the version inside a 32-bit Mach-O library.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "utils/ESKALog.h"
#include "utils/FileOperationsSupport.h"
#include "utils/FileUtils.h"
#include "utils/platform/DiskImageTool.h"
#include "utils/platform/MachO.h"
#include "utils/platform/PropertyList.h"

namespace ESKAUtils {

namespace {
using FileOperations::kComponent;

bool VersionFromImage(const unsigned char* data, std::size_t size,
                      StringUtils::PackageVersion& version) {
    std::size_t offset = 0;
    std::size_t length = 0;
    if (!Platform::FindInfoPlistSection(data, size, offset, length)) {
        return false;
    }
    Platform::PropertyList list;
    std::string text;
    if (!list.loadFromMemory(reinterpret_cast<const char*>(data + offset), length) ||
        !list.stringForKey("CFBundleVersion", text)) {
        return false;
    }
    return StringUtils::GetPackageVersionFromPackageVersionString(text, version);
}
}  // namespace

bool FileUtils::MountDmgAtPath(const std::string& imagePath, std::string& mountPoint,
                               std::string& mountedAt, bool /*flag*/, bool& mountedHere,
                               void* logger) {
    // Like the image tools of other systems, a missing mount folder is made, and taken away
    // again when nothing was mounted on it.
    bool madeFolder = false;
    if (!mountPoint.empty() && !FileOperations::Exists(mountPoint)) {
        madeFolder = FileUtils::CreateDirectoryAtPath(mountPoint, false, logger);
    }
    int status = -1;
    if (Platform::AttachImage(imagePath, mountPoint, status) && status == 0) {
        mountedAt = mountPoint;
        mountedHere = true;
        return true;
    }
    if (madeFolder) {
        rmdir(mountPoint.c_str());
    }

    ESKA_LOG(logger, 50, kComponent,
             "NOTE Failed to mount the package dmg. checking if already mounted...");
    mountedAt = "";
    std::vector<std::string> mountPoints;
    if (!Platform::MountPointsOfImage(imagePath, mountPoints)) {
        ESKA_LOG(logger, 50, kComponent, "Error Failed to find the already mounted location ....");
        return false;
    }
    if (!mountPoints.empty()) {
        mountedAt = mountPoints.front();
        mountedHere = false;
    }
    return !mountedAt.empty();
}

bool FileUtils::UnmountDmgAtPath(const std::string& mountPoint, void* logger) {
    int status = -1;
    if (Platform::DetachImage(mountPoint, status) && status == 0) {
        return true;
    }
    ESKA_LOG(logger, 50, kComponent, "Error Failed to unmount");
    return false;
}

bool FileUtils::GetDynamicLibraryVersion(const std::string& path,
                                         StringUtils::PackageVersion& version, void* logger) {
    // Non-blocking, so that a named pipe given as the library cannot stall the call.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        ESKA_LOG(logger, 50, kComponent, "Error Failed open the dylib %s while getting its version",
                 path.c_str());
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        ESKA_LOG(logger, 50, kComponent,
                 "Error Failed to fstat file '%s' while getting its version", path.c_str());
        close(fd);
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    void* map = info.st_size > 0 && S_ISREG(info.st_mode)
                    ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)
                    : MAP_FAILED;
    if (map == MAP_FAILED) {
        ESKA_LOG(logger, 50, kComponent, "Error Failed map the dylib %s while getting its version",
                 path.c_str());
        close(fd);
        return false;
    }
    StringUtils::PackageVersion found = version;
    const bool ok = VersionFromImage(static_cast<const unsigned char*>(map), size, found);
    munmap(map, size);
    close(fd);
    if (ok) {
        version = found;
        ESKA_LOG(logger, 30, kComponent, "Version for the dylib %s successfully obtained",
                 path.c_str());
        return true;
    }
    ESKA_LOG(logger, 50, kComponent, "Error Failed to get the dylib %s  version", path.c_str());
    return false;
}

}  // namespace ESKAUtils
