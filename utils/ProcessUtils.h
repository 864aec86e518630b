#pragma once
// ESKAUtils::ProcessUtils: programs started, addresses opened, and the machine's processes
// listed, counted and ended. The trailing logger argument chooses where a function's log lines
// go (see utils/ESKALog.h); the component of every line is "ProcessUtils".
#include <map>
#include <string>
#include <vector>

namespace ESKAUtils {

// The executable path of a process; false, `path` "", when it cannot be read.
bool getProcessNameFromPID(int pid, std::string& path);
// True when `name` ends with ".app" (exact case).
bool ifProcessNameOfTypeApp(const std::string& name);

namespace ProcessUtils {

struct ProcessInfo {
    int pid = 0;
    std::string executableName;
    std::string displayName;
    std::string executablePath;
};

// ---- Launching ----

// Starts a program (with `front`, as an application of its own: detached, in a new session).
// With `wait` and no `front`, waits and stores the exit status (or the ending signal's number)
// in `exitCode`. `unused` and `unusedFlags` are neither read nor written.
bool LaunchProcess(const std::string& path, const std::vector<std::string>& arguments,
                   unsigned long& unused, bool wait, unsigned long& exitCode, bool front,
                   const int& unusedFlags, void* logger = nullptr);
// The same as the user at the screen: a root caller switches identity in the child only, and
// a switch that fails means nothing is started. False when nobody is at the screen.
bool LaunchProcessDeElevated(const std::string& path, const std::vector<std::string>& arguments,
                             unsigned long& unused, bool wait, unsigned long& exitCode, bool front,
                             void* logger = nullptr);
// Starts an application by name (found in PATH) or path, detached, with the arguments; true.
bool LaunchAppViaOpen(const std::string& application, const std::vector<std::string>& arguments,
                      void* logger = nullptr);
// Hands a valid address to the user's default handler; an invalid one opens nothing. True.
bool OpenURL(const std::string& url);

// ---- Process table ----

// Appends the executable paths of the processes that use the file; true when any process
// was found.
bool GetPathsOfProcessesUsingFileAtPath(const std::string& path,
                                        std::vector<std::string>& processPaths);
// (file, process path) for the file, or for every file below the folder; true when any
// process was found.
bool GetPathOfProcessesUsingFilesAtPath(const std::string& path,
                                        std::multimap<std::string, std::string>& users,
                                        bool stopAtFirst);
// Does nothing; true.
bool GetListOfProcessesUsingFilesAtPath(const std::string& path,
                                        std::multimap<std::string, std::string>& users);

// Selection: the executable path can be read, its file name is `name` (unless
// `matchPathOnly`), it begins with `pathPrefix` and the effective user is `userName` (each when
// given); the calling process itself is never selected.
// Sends SIGKILL to every selected process; the number selected, or -1 when the table cannot
// be read or any signal failed (`failedName` names the last that failed).
int KillAllProcessInstancesEx(const std::string& name, std::string& failedName,
                              const std::string& pathPrefix, bool matchPathOnly,
                              const std::string& userName, void* logger = nullptr);
void KillAllProcessInstances(const std::string& name, const std::string& pathPrefix,
                             bool matchPathOnly, const std::string& userName,
                             void* logger = nullptr);
void KillAllUserProcessInstances(const std::string& name, const std::string& pathPrefix,
                                 bool matchPathOnly, void* logger = nullptr);
// Sends SIGTERM to every selected process.
void QuitAllProcessInstances(const std::string& name, const std::string& pathPrefix,
                             bool matchPathOnly, const std::string& userName,
                             void* logger = nullptr);

int GetProcessInstancesCount(const std::string& name, bool useRegex, const std::string& userName,
                             void* logger = nullptr);
int GetUserProcessInstancesCount(const std::string& name, bool useRegex, void* logger = nullptr);
int GetProcessInstancesCountForGivenPath(const std::string& name, const std::string& pathPrefix,
                                         bool useRegex, const std::string& userName,
                                         void* logger = nullptr);

// The login name of the real user id ("" without a password entry); always 0.
int GetProcessUserName(std::string& userName);
// Every process with its names and path; true.
bool GetRunningProcesses(std::vector<ProcessInfo>& processes);

}  // namespace ProcessUtils
}  // namespace ESKAUtils
