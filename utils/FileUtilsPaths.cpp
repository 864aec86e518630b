#include <dirent.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "utils/ESKALog.h"
#include "utils/FileOperationsSupport.h"
#include "utils/FileUtils.h"
#include "utils/StringOperations.h"
#include "utils/platform/Mounts.h"
#include "utils/platform/PropertyList.h"

namespace ESKAUtils {

namespace {
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool IsFolder(const std::string& path, bool followLinks) {
    struct stat info {};
    const int rc = followLinks ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
    return rc == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The folder's entry names in the order the system lists them. The folder is closed before the
// caller descends, so a deep tree holds one descriptor at a time.
std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        return names;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    return names;
}

std::string JoinRelative(const std::string& relative, const std::string& name) {
    return relative.empty() ? name : relative + "/" + name;
}

// Depth first, a folder before its content. With `recursive` every entry is offered and real
// folders (not links to folders, which could loop) are entered; without it, only the folder's
// own entries that are not folders are offered.
template <typename Visit>
void WalkFolder(const std::string& folder, const std::string& relative, bool recursive,
                const Visit& visit) {
    std::string here = folder;
    if (!relative.empty()) {
        FileUtils::AppendPath(here, relative);
    }
    for (const std::string& name : ListFolder(here)) {
        const std::string entryRelative = JoinRelative(relative, name);
        std::string entryPath = here;
        FileUtils::AppendPath(entryPath, name);
        if (!recursive) {
            if (!IsFolder(entryPath, true)) {
                visit(entryRelative);
            }
            continue;
        }
        visit(entryRelative);
        if (IsFolder(entryPath, false)) {
            WalkFolder(folder, entryRelative, recursive, visit);
        }
    }
}

bool HomeFolderOf(const std::string& user, std::string& home) {
    if (user.empty()) {
        const char* fromEnvironment = getenv("HOME");
        if (fromEnvironment != nullptr && fromEnvironment[0] != '\0') {
            home = fromEnvironment;
            return true;
        }
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    const int rc = user.empty()
                       ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)
                       : getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr) {
        return false;
    }
    home = found->pw_dir;
    return true;
}

std::string StandardizePath(const std::string& input) {
    std::string path = input;
    if (!path.empty() && path[0] == '~') {
        const std::string::size_type slash = path.find('/');
        const std::string user =
            path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
        std::string home;
        if (HomeFolderOf(user, home)) {
            path = home + (slash == std::string::npos ? std::string() : path.substr(slash));
        }
    }
    if (path.empty()) {
        return path;
    }
    const bool absolute = path[0] == '/';
    std::vector<std::string> pieces;
    StringUtils::SplitStrings(pieces, path, "/");
    std::vector<std::string> kept;
    for (const std::string& piece : pieces) {
        if (piece.empty() || piece == ".") {
            continue;
        }
        if (piece == ".." && absolute) {
            if (!kept.empty()) {
                kept.pop_back();
            }
            continue;
        }
        kept.push_back(piece);
    }
    const std::string joined = StringUtils::CombineStrings(kept, "/");
    if (absolute) {
        return "/" + joined;
    }
    return joined.empty() ? std::string(".") : joined;
}

// The mount holding the path, or, while the path is missing or too long, its nearest ancestor.
bool GetMountPointOfPath(const std::string& path, Platform::MountEntry& mount) {
    if (path.empty() || path[0] != '/') {
        return false;
    }
    std::string candidate = path;
    for (;;) {
        int error = 0;
        if (Platform::MountOfPath(candidate, mount, error)) {
            return true;
        }
        if (error != ENOENT && error != ENAMETOOLONG) {
            return false;
        }
        std::string parent = candidate;
        FileUtils::GetParentDirectory(parent);
        if (parent == candidate) {
            return false;
        }
        candidate = parent;
    }
}

}  // namespace

bool FileUtils::GetParentDirectory(std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::string::size_type end = path.find_last_not_of('/');
    if (end == std::string::npos) {
        path = "/";
        return true;
    }
    const std::string::size_type slash = path.rfind('/', end);
    if (slash == std::string::npos) {
        path = ".";
        return true;
    }
    end = path.find_last_not_of('/', slash);
    path = end == std::string::npos ? std::string("/") : path.substr(0, end + 1);
    return true;
}

bool FileUtils::AppendPath(std::string& base, const std::string& component, void*) {
    if (base.empty() || component.empty()) {
        return false;
    }
    std::string::size_type start = component.find_first_not_of('/');
    if (start == std::string::npos) {
        start = component.size();
    }
    if (base.back() != '/') {
        base += '/';
    }
    base.append(component, start, std::string::npos);
    return true;
}

bool FileUtils::GetFileNameFromPath(const std::string& path, std::string& name, void*) {
    const std::string::size_type slash = path.rfind('/');
    if (slash != std::string::npos) {
        name = path.substr(slash + 1);
    }
    return true;
}

bool FileUtils::RemoveSeparatorAtEnd(std::string& path) {
    if (path.empty()) {
        return false;
    }
    const std::string::size_type end = path.find_last_not_of('/');
    path.erase(end == std::string::npos ? 0 : end + 1);
    return true;
}

bool FileUtils::ConvertPathToOSPath(std::string& path) {
    StringUtils::Replace(path, "\\", "/");
    path = StandardizePath(path);
    return true;
}

bool FileUtils::getAbsoluteFilePath(const std::string& path, std::string& absolute) {
    std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
    if (!real) {
        absolute = path;
        return false;
    }
    absolute = real.get();
    return true;
}

bool FileUtils::PathExists(const std::string& path, void*) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

bool FileUtils::PathExists(const std::string& path, bool& isDirectory, void*) {
    struct stat info {};
    const bool exists = stat(path.c_str(), &info) == 0;
    isDirectory = exists && S_ISDIR(info.st_mode);
    return exists;
}

bool FileUtils::isDirectoryEmpty(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
    if (!dir) {
        return false;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != ".DS_Store") {
            return false;
        }
    }
    return true;
}

bool FileUtils::GetFilePathsAtPath(const std::string& folder, std::vector<std::string>& paths,
                                   bool recursive, void*) {
    if (folder.empty()) {
        return true;
    }
    WalkFolder(folder, std::string(), recursive, [&](const std::string& relative) {
        std::string path = folder;
        AppendPath(path, relative);
        paths.push_back(path);
    });
    return true;
}

bool FileUtils::GetFilePathsWithExtensionAtPath(const std::string& folder,
                                                const std::string& extension,
                                                std::vector<std::string>& paths, bool recursive,
                                                void*) {
    if (folder.empty()) {
        return true;
    }
    const std::string suffix =
        !extension.empty() && extension[0] == '.' ? extension : "." + extension;
    WalkFolder(folder, std::string(), recursive, [&](const std::string& relative) {
        if (relative.size() > suffix.size() &&
            relative.compare(relative.size() - suffix.size(), suffix.size(), suffix) == 0) {
            std::string path = folder;
            AppendPath(path, relative);
            paths.push_back(path);
        }
    });
    return true;
}

bool FileUtils::GetBundleExecutablePath(const std::string& bundlePath,
                                        std::string& executablePath) {
    std::string bundle;
    if (bundlePath.empty() || !getAbsoluteFilePath(bundlePath, bundle) || !IsFolder(bundle, true)) {
        return false;
    }
    struct Layout {
        const char* infoPlist;
        const char* executableFolder;
    };
    static const Layout kLayouts[] = {{"Contents/Info.plist", "Contents/MacOS"},
                                      {"Info.plist", ""}};
    for (const Layout& layout : kLayouts) {
        std::string infoPath = bundle;
        AppendPath(infoPath, layout.infoPlist);
        Platform::PropertyList info;
        std::string name;
        std::string refused;
        if (!info.loadFromFile(infoPath, refused) ||
            !info.stringForKey("CFBundleExecutable", name)) {
            if (!refused.empty()) {
                // A bundle's folder may be writable by others: what stands in place of its
                // property list is not read.
                ESKA_LOG(nullptr, 40, FileOperations::kComponent,
                         "Unable to read bundle information '%s': %s", infoPath.c_str(),
                         refused.c_str());
            }
            continue;
        }
        // The executable is a plain name inside the bundle, never a path out of it.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
            continue;
        }
        std::string executable = bundle;
        if (layout.executableFolder[0] != '\0') {
            AppendPath(executable, layout.executableFolder);
        }
        AppendPath(executable, name);
        if (IsRegularFile(executable)) {
            executablePath = executable;
            return true;
        }
    }
    return false;
}

bool FileUtils::GetVolumeNameOfPath(const std::string& path, std::string& volumeName, void*) {
    Platform::MountEntry mount;
    if (path.empty() || !GetMountPointOfPath(path, mount)) {
        return false;
    }
    std::string name;
    if (!Platform::VolumeLabelOfDevice(mount.source, name)) {
        name = mount.mountPoint;
        if (name != "/") {
            GetFileNameFromPath(mount.mountPoint, name);
        }
    }
    volumeName = name;
    return true;
}

bool FileUtils::isPathANetworkDrive(const std::string& path) {
    Platform::MountEntry mount;
    int error = 0;
    if (path.empty() || !Platform::MountOfPath(path, mount, error)) {
        return false;
    }
    return Platform::IsNetworkFileSystemType(mount.fsType);
}

}  // namespace ESKAUtils
