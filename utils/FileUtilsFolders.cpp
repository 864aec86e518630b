// GetDirectoryPath: the well-known folders of the machine, of this process's user and of the
// user at the screen.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "utils/FileOperationsSupport.h"
#include "utils/FileUtils.h"
#include "utils/platform/WellKnownFolders.h"
#include "utils/platform/Users.h"

namespace ESKAUtils {

namespace {
using Platform::FolderDomain;
using Platform::SpecialFolder;

using FileOperations::IsFolder;

// Only a process running as root can act for another user; any other process gets its own
// folders, as when its identity cannot be switched.
const Platform::UserAccount* ConsoleOwner(Platform::UserAccount& storage) {
    if (geteuid() != 0 || !Platform::ConsoleUser(storage) || storage.uid == getuid()) {
        return nullptr;
    }
    return &storage;
}

bool FindFolderPath(FolderDomain domain, SpecialFolder folder, std::string& path,
                    const Platform::UserAccount* owner = nullptr) {
    return Platform::SpecialFolderPath(domain, folder, owner, path);
}

bool FindConsoleUserFolderPath(SpecialFolder folder, std::string& path) {
    Platform::UserAccount console;
    return FindFolderPath(FolderDomain::User, folder, path, ConsoleOwner(console));
}

bool GetMainApplicationPath(std::string& path) {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return false;
    }
    const std::string executable(buffer, static_cast<std::size_t>(length));
    // A program inside an application folder (Name.app/Contents/MacOS/name) runs as that
    // application; any other program is its own executable.
    const std::string folder = FileOperations::ParentFolder(executable);
    static const std::string inner = "/Contents/MacOS";
    if (folder.size() > inner.size() &&
        folder.compare(folder.size() - inner.size(), inner.size(), inner) == 0) {
        const std::string bundle = folder.substr(0, folder.size() - inner.size());
        if (IsFolder(bundle)) {
            path = bundle;
            return true;
        }
    }
    path = executable;
    return true;
}

bool GetConsoleUserVendorSupportPath(std::string& path) {
    std::string found;
    if (!FindConsoleUserFolderPath(SpecialFolder::ApplicationSupport, found)) {
        return false;
    }
    path = found + "/Vantor";
    return true;
}

// A looked-up folder followed by a suffix; a failed lookup leaves `path` alone.
bool FolderWithSuffix(FolderDomain domain, SpecialFolder folder, const char* suffix,
                      std::string& path) {
    std::string found;
    if (!FindFolderPath(domain, folder, found)) {
        return false;
    }
    path = found + suffix;
    return true;
}

bool ConsoleVendorWithSuffix(const char* suffix, std::string& path) {
    std::string found;
    if (!GetConsoleUserVendorSupportPath(found)) {
        return false;
    }
    path = found + suffix;
    return true;
}

bool MakeLogFolder(const std::string& folder) {
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool UserLogsPath(std::string& path) {
    std::string home;
    if (!Platform::CurrentHomeFolder(home)) {
        return false;
    }
    const std::string library = home + "/Library";
    const std::string logs = home + "/Library/Logs";
    if (!MakeLogFolder(library) || !MakeLogFolder(logs) || !IsFolder(library) || !IsFolder(logs)) {
        return false;
    }
    path = logs;
    return true;
}
}  // namespace

bool FileUtils::GetDirectoryPath(PathType type, std::string& path, void* /*logger*/) {
    const FolderDomain local = FolderDomain::Local;
    switch (static_cast<int>(type)) {
        case 0:
            return FindFolderPath(local, SpecialFolder::Applications, path);
        case 2:
        case 3:
            return FindFolderPath(local, SpecialFolder::ApplicationSupport, path);
        case 9: {
            std::string home;
            if (!Platform::CurrentHomeFolder(home)) {
                return false;
            }
            path = home;
            return true;
        }
        case 10:
            return FindConsoleUserFolderPath(SpecialFolder::Documents, path);
        case 12:
            return FindConsoleUserFolderPath(SpecialFolder::ApplicationSupport, path);
        case 13:
            return FindFolderPath(local, SpecialFolder::SharedUserData, path);
        case 15:
            path = "/tmp";
            return true;
        case 16:
            return GetMainApplicationPath(path);
        case 17: {
            std::string application;
            if (!GetMainApplicationPath(application)) {
                return false;
            }
            path = FileOperations::ParentFolder(application);
            return true;
        }
        case 18:
            return FolderWithSuffix(local, SpecialFolder::ApplicationSupport, "/Vantor", path);
        case 19:
            return GetConsoleUserVendorSupportPath(path);
        case 20:
            return FolderWithSuffix(local, SpecialFolder::SharedUserData, "/Vantor", path);
        case 21:
            return FolderWithSuffix(local, SpecialFolder::ApplicationSupport, "/Vantor/ESKA", path);
        case 22:
            return ConsoleVendorWithSuffix("/ESKA", path);
        case 23:
            return FolderWithSuffix(local, SpecialFolder::SharedUserData, "/Vantor/ESKA", path);
        case 24:
            return FolderWithSuffix(local, SpecialFolder::Utilities, "/Vantor Pelmora/", path);
        case 25:
            return FolderWithSuffix(local, SpecialFolder::ApplicationSupport, "/Vantor/ESKA/KSApp",
                                    path);
        case 26:
            return ConsoleVendorWithSuffix("/ESKA/KSApp", path);
        case 27:
            return FolderWithSuffix(local, SpecialFolder::ApplicationSupport,
                                    "/Vantor/VantorPelmora/KWQRefs", path);
        case 28:
            return FolderWithSuffix(local, SpecialFolder::ApplicationSupport, "/Vantor/MWZRefs",
                                    path);
        case 29:
            return FolderWithSuffix(local, SpecialFolder::ApplicationSupport,
                                    "/Vantor/Vantor Tressik", path);
        case 30:
            return FolderWithSuffix(local, SpecialFolder::Utilities, "/Vantor Solvane/", path);
        case 31:
            return FindFolderPath(local, SpecialFolder::Preferences, path);
        case 32:
            return UserLogsPath(path);
        default:
            return false;
    }
}

}  // namespace ESKAUtils
