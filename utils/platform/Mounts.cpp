#include "utils/platform/Mounts.h"

#include <dirent.h>
#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace ESKAUtils {
namespace Platform {

namespace {
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

std::mutex seamLock;
std::string mountInfoPath;      // guarded by seamLock; "" for the default
std::string volumeLabelFolder;  // guarded by seamLock; "" for the default

std::string CurrentMountInfoPath() {
    std::lock_guard<std::mutex> guard(seamLock);
    return mountInfoPath.empty() ? std::string("/proc/self/mountinfo") : mountInfoPath;
}

std::string CurrentVolumeLabelFolder() {
    std::lock_guard<std::mutex> guard(seamLock);
    return volumeLabelFolder.empty() ? std::string("/dev/disk/by-label") : volumeLabelFolder;
}

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// The kernel writes blanks, tabs, newlines and backslashes in mountinfo fields as \ooo.
std::string UnescapeOctal(const std::string& field) {
    std::string result;
    result.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
            IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
            const int value =
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            result += static_cast<char>(value & 0xFF);
            i += 3;
        } else {
            result += field[i];
        }
    }
    return result;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// udev writes unsafe bytes of a label in its link name as \xHH.
std::string UnescapeHex(const std::string& name) {
    std::string result;
    result.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            HexValue(name[i + 2]) >= 0 && HexValue(name[i + 3]) >= 0) {
            result += static_cast<char>(HexValue(name[i + 2]) * 16 + HexValue(name[i + 3]));
            i += 3;
        } else {
            result += name[i];
        }
    }
    return result;
}

bool ResolvePath(const std::string& path, std::string& resolved, int& error) {
    std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
    if (!real) {
        error = errno;
        return false;
    }
    resolved = real.get();
    return true;
}

bool MountPointContains(const std::string& mountPoint, const std::string& path) {
    if (mountPoint == "/") {
        return !path.empty() && path[0] == '/';
    }
    if (path.compare(0, mountPoint.size(), mountPoint) != 0) {
        return false;
    }
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}
}  // namespace

void SetMountInfoPath(const std::string& path) {
    std::lock_guard<std::mutex> guard(seamLock);
    mountInfoPath = path;
}

void SetVolumeLabelFolder(const std::string& path) {
    std::lock_guard<std::mutex> guard(seamLock);
    volumeLabelFolder = path;
}

bool ParseMountInfo(const std::string& content, std::vector<MountEntry>& mounts) {
    // id parent major:minor root mount-point options [optional fields...] - type source super
    std::istringstream lines(content);
    std::string line;
    bool found = false;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        std::string word;
        while (fields >> word) {
            words.push_back(word);
        }
        std::size_t dash = 6;
        while (dash < words.size() && words[dash] != "-") {
            ++dash;
        }
        if (words.size() < 6 || dash + 2 >= words.size() || words[4].empty() ||
            words[4][0] != '/') {
            continue;
        }
        MountEntry entry;
        entry.mountPoint = UnescapeOctal(words[4]);
        entry.fsType = UnescapeOctal(words[dash + 1]);
        entry.source = UnescapeOctal(words[dash + 2]);
        entry.device = words[2];
        mounts.push_back(std::move(entry));
        found = true;
    }
    return found;
}

bool MountOfPath(const std::string& path, MountEntry& mount, int& error) {
    std::string resolved;
    if (!ResolvePath(path, resolved, error)) {
        return false;
    }
    std::ifstream file(CurrentMountInfoPath(), std::ios::binary);
    std::ostringstream content;
    if (!file || !(content << file.rdbuf())) {
        error = EIO;
        return false;
    }
    std::vector<MountEntry> mounts;
    if (!ParseMountInfo(content.str(), mounts)) {
        error = EIO;
        return false;
    }
    const MountEntry* best = nullptr;
    for (const MountEntry& entry : mounts) {
        // ">=": of two mounts on one point the later is on top.
        if (MountPointContains(entry.mountPoint, resolved) &&
            (best == nullptr || entry.mountPoint.size() >= best->mountPoint.size())) {
            best = &entry;
        }
    }
    if (best == nullptr) {
        error = ENOENT;
        return false;
    }
    mount = *best;
    return true;
}

bool IsNetworkFileSystemType(const std::string& fsType) {
    static const char* const kNetworkTypes[] = {
        "nfs",   "nfs4", "cifs",           "smb3",      "smbfs",          "afpfs",      "9p",
        "afs",   "ceph", "fuse.ceph-fuse", "glusterfs", "fuse.glusterfs", "fuse.sshfs", "sshfs",
        "ncpfs", "coda", "lustre",         "fuse.s3fs", "fuse.rclone",    "davfs"};
    for (const char* type : kNetworkTypes) {
        if (fsType == type) {
            return true;
        }
    }
    return false;
}

bool VolumeLabelOfDevice(const std::string& device, std::string& label) {
    if (device.empty() || device[0] != '/') {
        return false;
    }
    std::string deviceReal;
    int error = 0;
    if (!ResolvePath(device, deviceReal, error)) {
        return false;
    }
    const std::string folder = CurrentVolumeLabelFolder();
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        return false;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        std::string target;
        if (ResolvePath(folder + "/" + name, target, error) && target == deviceReal) {
            label = UnescapeHex(name);
            return true;
        }
    }
    return false;
}

}  // namespace Platform
}  // namespace ESKAUtils
