#include "utils/platform/ProcessTable.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace ESKAUtils {
namespace Platform {

namespace {
std::mutex procMutex;
std::string procFolder = "/proc";

std::string ProcFolder() {
    std::lock_guard<std::mutex> lock(procMutex);
    return procFolder;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool ParsePid(const char* name, int& pid) {
    if (name[0] < '1' || name[0] > '9') {
        return false;
    }
    long value = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || value > INT_MAX / 10) {
            return false;
        }
        value = value * 10 + (*c - '0');
    }
    if (value > INT_MAX) {
        return false;
    }
    pid = static_cast<int>(value);
    return true;
}

std::vector<int> ListPids(const std::string& folder, bool& ok) {
    std::vector<int> pids;
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    ok = dir != nullptr;
    if (!ok) {
        return pids;
    }
    while (const dirent* entry = readdir(dir.get())) {
        int pid = 0;
        if (ParsePid(entry->d_name, pid)) {
            pids.push_back(pid);
        }
    }
    return pids;
}

bool ReadLink(const std::string& path, std::string& target) {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return false;
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(length));
            return true;
        }
        if (buffer.size() >= (1u << 20)) {
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool EffectiveUidFromStatus(const std::string& statusPath, uid_t& uid) {
    std::ifstream status(statusPath);
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 4, "Uid:") != 0) {
            continue;
        }
        // Uid: real effective saved filesystem
        std::stringstream fields(line.substr(4));
        unsigned long real = 0;
        unsigned long effective = 0;
        if (!(fields >> real >> effective)) {
            return false;
        }
        uid = static_cast<uid_t>(effective);
        return true;
    }
    return false;
}

void AddFileOf(const std::string& link, int pid,
               std::map<std::pair<dev_t, ino_t>, std::set<int>>& table) {
    struct stat info {};
    if (stat(link.c_str(), &info) == 0) {
        table[{info.st_dev, info.st_ino}].insert(pid);
    }
}
}  // namespace

void SetProcFolder(const std::string& path) {
    std::lock_guard<std::mutex> lock(procMutex);
    procFolder = path.empty() ? "/proc" : path;
}

bool ReadProcessTable(std::vector<ProcessEntry>& table) {
    const std::string folder = ProcFolder();
    bool ok = false;
    const std::vector<int> pids = ListPids(folder, ok);
    if (!ok) {
        return false;
    }
    table.clear();
    for (int pid : pids) {
        const std::string base = folder + "/" + std::to_string(pid);
        ProcessEntry entry;
        entry.pid = pid;
        if (!EffectiveUidFromStatus(base + "/status", entry.effectiveUid)) {
            continue;
        }
        std::ifstream comm(base + "/comm");
        if (!std::getline(comm, entry.command)) {
            continue;
        }
        table.push_back(entry);
    }
    return true;
}

bool ExecutablePathOfProcess(int pid, std::string& path) {
    if (pid <= 0) {
        return false;
    }
    std::string target;
    if (!ReadLink(ProcFolder() + "/" + std::to_string(pid) + "/exe", target) || target.empty()) {
        return false;
    }
    static const std::string deleted = " (deleted)";
    if (target.size() > deleted.size() &&
        target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0 &&
        access(target.c_str(), F_OK) != 0) {
        target.resize(target.size() - deleted.size());
    }
    path = target;
    return true;
}

bool FileUseTable::load() {
    byFile.clear();
    byMappedPath.clear();
    const std::string folder = ProcFolder();
    bool ok = false;
    const std::vector<int> pids = ListPids(folder, ok);
    if (!ok) {
        return false;
    }
    for (int pid : pids) {
        const std::string base = folder + "/" + std::to_string(pid);
        AddFileOf(base + "/cwd", pid, byFile);
        AddFileOf(base + "/exe", pid, byFile);
        std::unique_ptr<DIR, DirCloser> fds(opendir((base + "/fd").c_str()));
        if (fds) {
            while (const dirent* entry = readdir(fds.get())) {
                if (entry->d_name[0] != '.') {
                    AddFileOf(base + "/fd/" + entry->d_name, pid, byFile);
                }
            }
        }
        // address perms offset dev inode path; the device is major:minor in hexadecimal.
        std::ifstream maps(base + "/maps");
        std::string line;
        while (std::getline(maps, line)) {
            std::stringstream fields(line);
            std::string address, perms, offset, device, path;
            unsigned long long inode = 0;
            if (!(fields >> address >> perms >> offset >> device >> inode) || inode == 0) {
                continue;
            }
            std::getline(fields >> std::ws, path);
            const std::string::size_type colon = device.find(':');
            if (colon != std::string::npos) {
                const unsigned long major =
                    std::strtoul(device.substr(0, colon).c_str(), nullptr, 16);
                const unsigned long minor =
                    std::strtoul(device.substr(colon + 1).c_str(), nullptr, 16);
                byFile[{makedev(major, minor), static_cast<ino_t>(inode)}].insert(pid);
            }
            // On stacked file systems the device in maps is the lower one's; the path still
            // names the file.
            if (!path.empty() && path[0] == '/') {
                byMappedPath[path].insert(pid);
            }
        }
    }
    return true;
}

std::vector<int> FileUseTable::processesUsing(const std::string& path) const {
    std::set<int> found;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        const auto hit = byFile.find({info.st_dev, info.st_ino});
        if (hit != byFile.end()) {
            found.insert(hit->second.begin(), hit->second.end());
        }
    }
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) {
        const auto hit = byMappedPath.find(resolved);
        if (hit != byMappedPath.end()) {
            found.insert(hit->second.begin(), hit->second.end());
        }
    }
    return std::vector<int>(found.begin(), found.end());
}

}  // namespace Platform
}  // namespace ESKAUtils
