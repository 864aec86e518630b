// The machine's processes: who uses a file, how many instances run, ending them, listing them.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "utils/FileUtils.h"
#include "utils/ProcessUtils.h"
#include "utils/StringRegex.h"
#include "utils/platform/ProcessTable.h"
#include "utils/platform/Users.h"

namespace ESKAUtils {

bool getProcessNameFromPID(int pid, std::string& path) {
    path = "";
    return Platform::ExecutablePathOfProcess(pid, path);
}

bool ifProcessNameOfTypeApp(const std::string& name) {
    static const std::string suffix = ".app";
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

namespace ProcessUtils {

namespace {
// Login names by user id, looked up once per call.
class UserNames {
public:
    const std::string& of(uid_t uid) {
        auto found = names.find(uid);
        if (found == names.end()) {
            found = names.emplace(uid, Platform::UserNameForUid(uid)).first;
        }
        return found->second;
    }

private:
    std::map<uid_t, std::string> names;
};

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Without regard to case, and the same in every locale.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<unsigned char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<unsigned char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::string FileNameOf(const std::string& path) {
    std::string name;
    FileUtils::GetFileNameFromPath(path, name);
    return name;
}

struct Selected {
    int pid;
    std::string fileName;
};

// The processes that every given filter matches. This process is never among them: a caller
// that asks to end all instances of a program means the others.
std::vector<Selected> SelectProcesses(const std::vector<Platform::ProcessEntry>& table,
                                      const std::string& name, const std::string& pathPrefix,
                                      bool matchPathOnly, const std::string& userName) {
    std::vector<Selected> selected;
    UserNames users;
    const int self = static_cast<int>(getpid());
    for (const Platform::ProcessEntry& entry : table) {
        std::string path;
        if (entry.pid == self || !getProcessNameFromPID(entry.pid, path)) {
            continue;
        }
        const std::string fileName = FileNameOf(path);
        if (!matchPathOnly && fileName != name) {
            continue;
        }
        if (!pathPrefix.empty() && !StartsWith(path, pathPrefix)) {
            continue;
        }
        if (!userName.empty()) {
            const std::string& owner = users.of(entry.effectiveUid);
            if (owner.empty() || owner != userName) {
                continue;
            }
        }
        selected.push_back({entry.pid, fileName});
    }
    return selected;
}

int CountProcesses(const std::string& name, const std::string& pathPrefix, bool useRegex,
                   const std::string& userName) {
    std::vector<Platform::ProcessEntry> table;
    if (!Platform::ReadProcessTable(table)) {
        return 0;
    }
    UserNames users;
    int count = 0;
    for (const Platform::ProcessEntry& entry : table) {
        std::string path;
        if (!getProcessNameFromPID(entry.pid, path)) {
            continue;
        }
        if (!userName.empty() && users.of(entry.effectiveUid) != userName) {
            continue;
        }
        if (!pathPrefix.empty() && !StartsWith(path, pathPrefix)) {
            continue;
        }
        const std::string fileName = FileNameOf(path);
        if (useRegex) {
            if (StringUtils::MatchRegularExpression(name, fileName, false)) {
                ++count;
            }
        } else if (EqualIgnoringCase(fileName, name) ||
                   (ifProcessNameOfTypeApp(name) && path.find(name) != std::string::npos)) {
            ++count;
        }
    }
    return count;
}

void AddUsers(const Platform::FileUseTable& table, const std::string& file,
              std::multimap<std::string, std::string>& users, bool& found) {
    const std::vector<int> pids = table.processesUsing(file);
    for (int pid : pids) {
        std::string path;
        if (getProcessNameFromPID(pid, path)) {
            users.insert({file, path});
        }
    }
    found = found || !pids.empty();
}

}  // namespace

bool GetPathsOfProcessesUsingFileAtPath(const std::string& path,
                                        std::vector<std::string>& processPaths) {
    struct stat info {};
    Platform::FileUseTable table;
    if (path.empty() || stat(path.c_str(), &info) != 0 || !table.load()) {
        return false;
    }
    const std::vector<int> pids = table.processesUsing(path);
    for (int pid : pids) {
        std::string processPath;
        if (getProcessNameFromPID(pid, processPath)) {
            processPaths.push_back(processPath);
        }
    }
    return !pids.empty();
}

bool GetPathOfProcessesUsingFilesAtPath(const std::string& path,
                                        std::multimap<std::string, std::string>& users,
                                        bool stopAtFirst) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        return false;
    }
    Platform::FileUseTable table;
    if (!table.load()) {
        return false;
    }
    bool found = false;
    if (!S_ISDIR(info.st_mode)) {
        AddUsers(table, path, users, found);
        return found;
    }
    // Every entry below the folder (links to folders are not entered); only files count.
    std::vector<std::string> entries;
    FileUtils::GetFilePathsAtPath(path, entries, true);
    for (const std::string& entry : entries) {
        struct stat entryInfo {};
        if (lstat(entry.c_str(), &entryInfo) != 0 || S_ISDIR(entryInfo.st_mode)) {
            continue;
        }
        bool here = false;
        AddUsers(table, entry, users, here);
        found = found || here;
        if (here && stopAtFirst) {
            break;
        }
    }
    return found;
}

bool GetListOfProcessesUsingFilesAtPath(const std::string& /*path*/,
                                        std::multimap<std::string, std::string>& /*users*/) {
    return true;
}

int KillAllProcessInstancesEx(const std::string& name, std::string& failedName,
                              const std::string& pathPrefix, bool matchPathOnly,
                              const std::string& userName, void* /*logger*/) {
    if (matchPathOnly && pathPrefix.empty()) {
        return 0;
    }
    std::vector<Platform::ProcessEntry> table;
    if (!Platform::ReadProcessTable(table) || table.empty()) {
        return -1;
    }
    int count = 0;
    bool failed = false;
    for (const Selected& process :
         SelectProcesses(table, name, pathPrefix, matchPathOnly, userName)) {
        ++count;
        if (kill(process.pid, SIGKILL) != 0) {
            failed = true;
            failedName = process.fileName;
        }
    }
    return failed ? -1 : count;
}

void KillAllProcessInstances(const std::string& name, const std::string& pathPrefix,
                             bool matchPathOnly, const std::string& userName, void* logger) {
    std::string failedName;
    KillAllProcessInstancesEx(name, failedName, pathPrefix, matchPathOnly, userName, logger);
}

void KillAllUserProcessInstances(const std::string& name, const std::string& pathPrefix,
                                 bool matchPathOnly, void* logger) {
    std::string user;
    GetProcessUserName(user);
    if (!user.empty()) {
        KillAllProcessInstances(name, pathPrefix, matchPathOnly, user, logger);
    }
}

void QuitAllProcessInstances(const std::string& name, const std::string& pathPrefix,
                             bool matchPathOnly, const std::string& userName, void* /*logger*/) {
    if (matchPathOnly && pathPrefix.empty()) {
        return;
    }
    std::vector<Platform::ProcessEntry> table;
    if (!Platform::ReadProcessTable(table)) {
        return;
    }
    for (const Selected& process :
         SelectProcesses(table, name, pathPrefix, matchPathOnly, userName)) {
        kill(process.pid, SIGTERM);
    }
}

int GetProcessInstancesCount(const std::string& name, bool useRegex, const std::string& userName,
                             void* /*logger*/) {
    return CountProcesses(name, std::string(), useRegex, userName);
}

int GetUserProcessInstancesCount(const std::string& name, bool useRegex, void* logger) {
    std::string user;
    GetProcessUserName(user);
    if (user.empty()) {
        return 0;
    }
    return GetProcessInstancesCount(name, useRegex, user, logger);
}

int GetProcessInstancesCountForGivenPath(const std::string& name, const std::string& pathPrefix,
                                         bool useRegex, const std::string& userName,
                                         void* /*logger*/) {
    return CountProcesses(name, pathPrefix, useRegex, userName);
}

int GetProcessUserName(std::string& userName) {
    userName = Platform::UserNameForUid(getuid());
    return 0;
}

bool GetRunningProcesses(std::vector<ProcessInfo>& processes) {
    processes.clear();
    std::vector<Platform::ProcessEntry> table;
    if (!Platform::ReadProcessTable(table)) {
        return true;
    }
    // Linux keeps no registry of user-facing applications: every process is listed by its
    // command name and executable.
    for (const Platform::ProcessEntry& entry : table) {
        ProcessInfo info;
        info.pid = entry.pid;
        info.executableName = entry.command;
        Platform::ExecutablePathOfProcess(entry.pid, info.executablePath);
        // A name as long as the kernel keeps may have been cut; the path has it whole. Without
        // a path the command name is all there is.
        if (entry.command.size() == Platform::kCommandNameLimit && !info.executablePath.empty()) {
            const std::string::size_type slash = info.executablePath.find_last_of('/');
            info.executableName = slash == std::string::npos
                                      ? info.executablePath
                                      : info.executablePath.substr(slash + 1);
        }
        info.displayName = info.executableName;
        processes.push_back(info);
    }
    return true;
}

}  // namespace ProcessUtils
}  // namespace ESKAUtils
