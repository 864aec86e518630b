// Starting programs and opening addresses.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "utils/ESKALog.h"
#include "utils/FileUtils.h"
#include "utils/ProcessUtils.h"
#include "utils/platform/Opener.h"
#include "utils/platform/ProcessTable.h"
#include "utils/platform/Spawn.h"
#include "utils/platform/Users.h"

namespace ESKAUtils {
namespace ProcessUtils {

namespace {
constexpr const char* kComponent = "ProcessUtils";

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// What an application path starts: an application folder's main executable, or the program
// itself. `error` says why there is none.
bool ApplicationExecutable(const std::string& path, std::string& executable, int& error) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error = errno;
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        std::string inside;
        if (FileUtils::GetBundleExecutablePath(path, inside) && IsExecutableFile(inside)) {
            executable = inside;
            return true;
        }
        error = EISDIR;
        return false;
    }
    if (IsExecutableFile(path)) {
        executable = path;
        return true;
    }
    error = S_ISREG(info.st_mode) ? EACCES : ENOEXEC;
    return false;
}

// Linux has no call that raises another program's window, so a program that is found still
// cannot be brought to the front; the wait for it keeps its limit and poll.
void BringToFront(pid_t pid, const std::string& path, void* logger) {
    ESKA_LOG(logger, 30, kComponent, "Launching process .... %d", static_cast<int>(pid));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(10000);
    for (;;) {
        std::string running;
        if (Platform::ExecutablePathOfProcess(pid, running)) {
            ESKA_LOG(logger, 30, kComponent, "Bring to front process .... %d",
                     static_cast<int>(pid));
            ESKA_LOG(logger, 40, kComponent,
                     "Failed bring front... took much time to Launch Process %s", path.c_str());
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (deadline < std::chrono::steady_clock::now()) {
            ESKA_LOG(logger, 40, kComponent,
                     "Failed bring front... took much time to Launch Process %s", path.c_str());
            return;
        }
    }
}

bool Launch(const std::string& path, const std::vector<std::string>& arguments, bool wait,
            unsigned long& exitCode, bool front, void* logger,
            const Platform::UserAccount* identity) {
    if (path.empty() || !Exists(path)) {
        return false;
    }
    ESKA_LOG(logger, 20, kComponent, "Launch Process at path %s", path.c_str());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        ESKA_LOG(logger, 20, kComponent, "Launch Process With Arg %d : %s", static_cast<int>(i),
                 arguments[i].c_str());
    }

    Platform::SpawnOptions options;
    options.identity = identity;
    pid_t pid = -1;
    int error = 0;
    if (front) {
        std::string executable;
        if (ApplicationExecutable(path, executable, error)) {
            // An application of its own: not our child, in a session of its own.
            options.newSession = true;
            return Platform::SpawnDetached(executable, arguments, options, pid, error);
        }
        const char* name = strerrorname_np(error);
        ESKA_LOG(logger, 40, kComponent,
                 "Launch Process get FSRef  ErrorString (%s:%s), For file %s",
                 name != nullptr ? name : "", std::strerror(error), path.c_str());
    }

    ESKA_LOG(logger, 30, kComponent, "Launch Process With Task ");
    // A task waited for is our child; any other is started detached, so no zombie is left.
    const bool started = wait ? Platform::SpawnChild(path, arguments, options, pid, error)
                              : Platform::SpawnDetached(path, arguments, options, pid, error);
    if (!started) {
        return false;
    }
    if (front) {
        BringToFront(pid, path, logger);
    }
    if (wait) {
        int status = 0;
        if (Platform::WaitForChild(pid, status)) {
            exitCode = static_cast<unsigned long>(status);
        }
    }
    return true;
}

// An application named without a folder is looked for in PATH.
bool FindApplication(const std::string& application, std::string& executable) {
    if (application.empty()) {
        return false;
    }
    int error = 0;
    if (application.find('/') != std::string::npos) {
        return ApplicationExecutable(application, executable, error);
    }
    const char* searchPath = std::getenv("PATH");
    std::stringstream folders(searchPath != nullptr ? searchPath : "/usr/local/bin:/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty() || folder[0] != '/') {
            continue;
        }
        const std::string candidate = folder + "/" + application;
        if (IsExecutableFile(candidate)) {
            executable = candidate;
            return true;
        }
    }
    return false;
}
}  // namespace

bool LaunchProcess(const std::string& path, const std::vector<std::string>& arguments,
                   unsigned long& /*unused*/, bool wait, unsigned long& exitCode, bool front,
                   const int& /*unusedFlags*/, void* logger) {
    return Launch(path, arguments, wait, exitCode, front, logger, nullptr);
}

bool LaunchProcessDeElevated(const std::string& path, const std::vector<std::string>& arguments,
                             unsigned long& /*unused*/, bool wait, unsigned long& exitCode,
                             bool front, void* logger) {
    ESKA_LOG(logger, 30, kComponent, "Launching process in de elevated mode %s", path.c_str());
    Platform::UserAccount console;
    if (!Platform::ConsoleUser(console)) {
        return false;
    }
    const Platform::UserAccount* identity = nullptr;
    if (console.uid != geteuid()) {
        if (geteuid() == 0) {
            // Switched in the child only; if the switch fails the program never runs.
            identity = &console;
        } else {
            // Only root can become another user; a caller without rights has none to drop.
            ESKA_LOG(logger, 40, kComponent, "Can not change the effective user ID of process.");
        }
    }
    const bool launched = Launch(path, arguments, wait, exitCode, front, logger, identity);
    if (!launched) {
        ESKA_LOG(logger, 50, kComponent, "Launching the Process failed.");
    }
    return launched;
}

bool LaunchAppViaOpen(const std::string& application, const std::vector<std::string>& arguments,
                      void* logger) {
    std::vector<std::string> command = {"-a", application};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ESKA_LOG(logger, 20, kComponent, "Launching App using command -  /usr/bin/open ");
    for (const std::string& element : command) {
        ESKA_LOG(logger, 20, kComponent, " %s", element.c_str());
    }
    std::string executable;
    if (FindApplication(application, executable)) {
        Platform::SpawnOptions options;
        options.newSession = true;
        options.quietOutput = true;
        pid_t pid = -1;
        int error = 0;
        Platform::SpawnDetached(executable, arguments, options, pid, error);
    }
    return true;
}

bool OpenURL(const std::string& url) {
    Platform::OpenAddress(url);
    return true;
}

}  // namespace ProcessUtils
}  // namespace ESKAUtils
