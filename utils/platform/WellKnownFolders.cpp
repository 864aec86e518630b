#include "utils/platform/WellKnownFolders.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <vector>

#include "utils/platform/RegularFile.h"

namespace ESKAUtils {
namespace Platform {

namespace {
// A user-dirs.dirs file is a dozen lines.
constexpr std::size_t kUserDirsFileBound = 64 * 1024;

std::mutex rootMutex;
std::string localRoot;

std::string LocalRoot() {
    std::lock_guard<std::mutex> lock(rootMutex);
    return localRoot;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return std::string();
    }
    return value;
}

// The first absolute entry of a colon-separated XDG list, else the default.
std::string FirstListEntry(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    if (value != nullptr) {
        std::stringstream list(value);
        std::string entry;
        while (std::getline(list, entry, ':')) {
            if (!entry.empty() && entry[0] == '/') {
                return entry;
            }
        }
    }
    return fallback;
}

void DropTrailingSeparators(std::string& path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
}

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream stream(path);
    std::string part;
    while (std::getline(stream, part, '/')) {
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
    }
    return parts;
}

bool MakeOwnFolders(const std::string& path, mode_t mode) {
    std::string prefix = path[0] == '/' ? "" : ".";
    for (const std::string& part : Components(path)) {
        prefix += "/" + part;
        if (IsFolder(prefix)) {
            continue;
        }
        if (mkdir(prefix.c_str(), mode) != 0 && !(errno == EEXIST && IsFolder(prefix))) {
            return false;
        }
    }
    return IsFolder(path);
}

// Below another user's home nothing is created through a link: a link planted there could
// point anywhere, and what is made is handed to that user.
bool MakeFoldersFor(const std::string& path, mode_t mode, const UserAccount& owner) {
    std::string home = owner.home;
    DropTrailingSeparators(home);
    if (home.empty() || home[0] != '/' || path.compare(0, home.size(), home) != 0 ||
        (path.size() > home.size() && path[home.size()] != '/' && home != "/")) {
        return false;
    }
    int current = open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (current < 0) {
        return false;
    }
    bool ok = true;
    for (const std::string& part : Components(path.substr(home.size()))) {
        if (part == "..") {
            ok = false;
            break;
        }
        int next = openat(current, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            if (mkdirat(current, part.c_str(), mode) != 0 && errno != EEXIST) {
                ok = false;
                break;
            }
            next = openat(current, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next >= 0 && fchown(next, owner.uid, owner.gid) != 0) {
                close(next);
                next = -1;
            }
        }
        if (next < 0) {
            ok = false;
            break;
        }
        close(current);
        current = next;
    }
    close(current);
    return ok;
}

bool UserFolder(SpecialFolder folder, const UserAccount* owner, std::string& path) {
    std::string home;
    if (owner != nullptr) {
        home = owner->home;
        if (home.empty() || home[0] != '/' || !IsFolder(home)) {
            return false;
        }
    } else if (!CurrentHomeFolder(home)) {
        return false;
    }
    DropTrailingSeparators(home);
    const std::string base = home == "/" ? "" : home;
    // Another user's environment is out of reach: its folders are the XDG defaults.
    auto variable = [owner](const char* name) {
        return owner != nullptr ? std::string() : AbsoluteVariable(name);
    };
    switch (folder) {
        case SpecialFolder::ApplicationSupport: {
            path = variable("XDG_DATA_HOME");
            if (path.empty()) {
                path = base + "/.local/share";
            }
            return true;
        }
        case SpecialFolder::Preferences: {
            path = variable("XDG_CONFIG_HOME");
            if (path.empty()) {
                path = base + "/.config";
            }
            return true;
        }
        case SpecialFolder::Documents: {
            std::string config = variable("XDG_CONFIG_HOME");
            if (config.empty()) {
                config = base + "/.config";
            }
            // Read as a regular file within a bound, never waiting on a pipe. Another user's
            // file is not read through a link, which could lead to a file only this process
            // may read; one's own may be a link (dotfile managers make them).
            std::string file = config + "/user-dirs.dirs";
            if (owner == nullptr) {
                char resolved[PATH_MAX];
                if (realpath(file.c_str(), resolved) != nullptr) {
                    file = resolved;
                }
            }
            std::string text;
            std::string reason;
            if (ReadRegularFile(file, kUserDirsFileBound, text, reason) != FileRead::Read) {
                text.clear();
            }
            if (!UserDirFromText(text, "XDG_DOCUMENTS_DIR", home, path)) {
                path = base + "/Documents";
            }
            return true;
        }
        default:
            return false;
    }
}

bool LocalFolder(SpecialFolder folder, std::string& path) {
    const std::string root = LocalRoot();
    switch (folder) {
        case SpecialFolder::Applications:
        case SpecialFolder::Utilities:
            path = root + "/opt";
            return true;
        case SpecialFolder::ApplicationSupport:
            path = root + "/var/lib";
            return true;
        case SpecialFolder::SharedUserData:
            path = FirstListEntry("XDG_DATA_DIRS", root + "/usr/local/share");
            return true;
        case SpecialFolder::Preferences:
            path = FirstListEntry("XDG_CONFIG_DIRS", root + "/etc/xdg");
            return true;
        default:
            return false;
    }
}
}  // namespace

void SetLocalFolderRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(rootMutex);
    localRoot = root;
    DropTrailingSeparators(localRoot);
    if (localRoot == "/") {
        localRoot.clear();
    }
}

bool CurrentHomeFolder(std::string& home) {
    const std::string fromEnvironment = AbsoluteVariable("HOME");
    if (!fromEnvironment.empty()) {
        home = fromEnvironment;
        return true;
    }
    UserAccount account;
    if (!AccountForUid(getuid(), account) || account.home.empty() || account.home[0] != '/') {
        return false;
    }
    home = account.home;
    return true;
}

bool SpecialFolderPath(FolderDomain domain, SpecialFolder folder, const UserAccount* owner,
                       std::string& path) {
    std::string found;
    const bool known = domain == FolderDomain::Local ? LocalFolder(folder, found)
                                                     : UserFolder(folder, owner, found);
    if (!known) {
        return false;
    }
    DropTrailingSeparators(found);
    // XDG asks for 0700 on a user's own base folders.
    const mode_t mode = domain == FolderDomain::User ? 0700 : 0755;
    if (!MakeFolders(found, mode, domain == FolderDomain::User ? owner : nullptr)) {
        return false;
    }
    path = found;
    return true;
}

bool UserDirFromText(const std::string& text, const std::string& key, const std::string& home,
                     std::string& path) {
    std::stringstream lines(text);
    std::string line;
    bool found = false;
    while (std::getline(lines, line)) {
        std::string::size_type start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        if (line.compare(start, key.size(), key) != 0 || line.size() <= start + key.size() ||
            line[start + key.size()] != '=') {
            continue;
        }
        std::string::size_type i = start + key.size() + 1;
        if (i >= line.size() || line[i] != '"') {
            continue;
        }
        std::string value;
        bool closed = false;
        for (++i; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed) {
            continue;
        }
        std::string candidate;
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            candidate = home + value.substr(5);
        } else if (!value.empty() && value[0] == '/') {
            candidate = value;
        } else {
            continue;
        }
        DropTrailingSeparators(candidate);
        // As in the shell that writes the file, the last assignment counts.
        path = candidate;
        found = true;
    }
    return found;
}

bool MakeFolders(const std::string& path, mode_t mode, const UserAccount* owner) {
    if (path.empty()) {
        return false;
    }
    if (IsFolder(path)) {
        return true;
    }
    if (owner != nullptr) {
        return MakeFoldersFor(path, mode, *owner);
    }
    return MakeOwnFolders(path, mode);
}

}  // namespace Platform
}  // namespace ESKAUtils
