#include "utils/platform/Spawn.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace ESKAUtils {
namespace Platform {

namespace {

// What a child tells its parent through the close-on-exec pipe: 'P' the pid of a detached
// program, 'E' the errno that stopped the program from running. End of file means it runs.
struct Report {
    char tag;
    int value;
};

class StringVector {
public:
    void add(std::string text) { strings.push_back(std::move(text)); }
    char* const* pointers() {
        pointerList.clear();
        for (std::string& text : strings) {
            pointerList.push_back(&text[0]);
        }
        pointerList.push_back(nullptr);
        return pointerList.data();
    }

private:
    std::vector<std::string> strings;
    std::vector<char*> pointerList;
};

bool HasKey(const char* entry, const char* key) {
    const std::size_t length = std::strlen(key);
    return std::strncmp(entry, key, length) == 0 && entry[length] == '=';
}

// The caller's environment; a program run as another user gets that user's HOME, USER and
// LOGNAME.
void BuildEnvironment(const UserAccount* identity, StringVector& environment) {
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (identity != nullptr &&
            (HasKey(*entry, "HOME") || HasKey(*entry, "USER") || HasKey(*entry, "LOGNAME"))) {
            continue;
        }
        environment.add(*entry);
    }
    if (identity != nullptr) {
        environment.add("HOME=" + identity->home);
        environment.add("USER=" + identity->name);
        environment.add("LOGNAME=" + identity->name);
    }
}

// Everything a forked child needs, prepared before the fork: after it only async-signal-safe
// calls are allowed (the host may run other threads).
struct ChildPlan {
    const char* program = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    const UserAccount* identity = nullptr;
    const gid_t* groups = nullptr;
    std::size_t groupCount = 0;
    bool newSession = false;
    int devNull = -1;
    bool quietOutput = false;
    bool quietErrors = false;
    int reportFd = -1;
    int maxFd = 1024;
};

void SendReport(int fd, char tag, int value) {
    // Cleared whole: the padding after the tag goes through the pipe too.
    Report report;
    std::memset(&report, 0, sizeof report);
    report.tag = tag;
    report.value = value;
    ssize_t written;
    do {
        written = write(fd, &report, sizeof report);
    } while (written < 0 && errno == EINTR);
}

[[noreturn]] void FailChild(const ChildPlan& plan, int error) {
    SendReport(plan.reportFd, 'E', error);
    _exit(127);
}

void ResetSignals() {
    struct sigaction standard;
    std::memset(&standard, 0, sizeof standard);
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        sigaction(signal, &standard, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

void MarkDescriptorsCloseOnExec(int maxFd) {
    if (syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0) {
        return;
    }
    for (int fd = 3; fd < maxFd; ++fd) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

[[noreturn]] void RunChild(const ChildPlan& plan) {
    ResetSignals();
    if (plan.newSession) {
        setsid();
    }
    if (plan.quietOutput && plan.devNull >= 0) {
        dup2(plan.devNull, STDOUT_FILENO);
    }
    if (plan.quietErrors && plan.devNull >= 0) {
        dup2(plan.devNull, STDERR_FILENO);
    }
    if (plan.identity != nullptr) {
        // Raw system calls: this thread is the only one left, and the libc wrappers would try
        // to reach threads that exist only in the parent.
        const uid_t uid = plan.identity->uid;
        const gid_t gid = plan.identity->gid;
        if (syscall(SYS_setgroups, plan.groupCount, plan.groups) != 0 ||
            syscall(SYS_setresgid, gid, gid, gid) != 0 ||
            syscall(SYS_setresuid, uid, uid, uid) != 0) {
            FailChild(plan, errno);
        }
        if (getuid() != uid || geteuid() != uid || getgid() != gid || getegid() != gid) {
            FailChild(plan, EPERM);
        }
    }
    MarkDescriptorsCloseOnExec(plan.maxFd);
    execve(plan.program, plan.argv, plan.envp);
    FailChild(plan, errno);
}

// Reads the child's reports until every writer has closed the pipe.
void ReadReports(int fd, pid_t& detachedPid, int& execError) {
    char buffer[sizeof(Report) * 4];
    std::size_t filled = 0;
    for (;;) {
        const ssize_t got = read(fd, buffer + filled, sizeof buffer - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
        std::size_t used = 0;
        while (filled - used >= sizeof(Report)) {
            Report report;
            std::memcpy(&report, buffer + used, sizeof report);
            used += sizeof report;
            if (report.tag == 'P') {
                detachedPid = report.value;
            } else if (report.tag == 'E') {
                execError = report.value;
            }
        }
        std::memmove(buffer, buffer + used, filled - used);
        filled -= used;
    }
}

void Reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

int DescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < 65536) {
        return static_cast<int>(limit.rlim_cur);
    }
    return 65536;
}

bool ForkSpawn(const std::string& program, const std::vector<std::string>& arguments,
               const SpawnOptions& options, bool detached, pid_t& pid, int& error) {
    StringVector argv;
    argv.add(program);
    for (const std::string& argument : arguments) {
        argv.add(argument);
    }
    StringVector envp;
    BuildEnvironment(options.identity, envp);
    std::vector<gid_t> groups;
    if (options.identity != nullptr && !GroupsOfAccount(*options.identity, groups)) {
        groups.assign(1, options.identity->gid);
    }

    ChildPlan plan;
    plan.program = program.c_str();
    plan.argv = argv.pointers();
    plan.envp = envp.pointers();
    plan.identity = options.identity;
    plan.groups = groups.data();
    plan.groupCount = groups.size();
    plan.newSession = options.newSession && !detached;
    plan.quietOutput = options.quietOutput;
    plan.quietErrors = options.quietErrors;
    plan.maxFd = DescriptorLimit();

    int reportPipe[2];
    if (pipe2(reportPipe, O_CLOEXEC) != 0) {
        error = errno;
        return false;
    }
    plan.reportFd = reportPipe[1];
    if (options.quietOutput || options.quietErrors) {
        plan.devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    }

    const pid_t child = fork();
    if (child == 0) {
        close(reportPipe[0]);
        if (!detached) {
            RunChild(plan);
        }
        // The intermediate: starts the program and ends at once, so the program is adopted
        // by the system and never becomes a zombie of ours.
        struct sigaction standard;
        std::memset(&standard, 0, sizeof standard);
        standard.sa_handler = SIG_DFL;
        sigaction(SIGCHLD, &standard, nullptr);
        if (options.newSession) {
            setsid();
        }
        const pid_t grandchild = fork();
        if (grandchild < 0) {
            SendReport(plan.reportFd, 'E', errno);
            _exit(1);
        }
        if (grandchild == 0) {
            RunChild(plan);
        }
        SendReport(plan.reportFd, 'P', grandchild);
        if (options.waitForDetached) {
            int status = 0;
            while (waitpid(grandchild, &status, 0) < 0 && errno == EINTR) {
            }
        }
        _exit(0);
    }
    const int forkError = errno;
    close(reportPipe[1]);
    if (plan.devNull >= 0) {
        close(plan.devNull);
    }
    if (child < 0) {
        close(reportPipe[0]);
        error = forkError;
        return false;
    }

    pid_t detachedPid = -1;
    int execError = 0;
    ReadReports(reportPipe[0], detachedPid, execError);
    close(reportPipe[0]);
    if (detached || execError != 0) {
        Reap(child);
    }
    if (execError != 0) {
        error = execError;
        return false;
    }
    if (detached && detachedPid <= 0) {
        error = ECHILD;
        return false;
    }
    pid = detached ? detachedPid : child;
    return true;
}

bool PosixSpawn(const std::string& program, const std::vector<std::string>& arguments,
                const SpawnOptions& options, pid_t& pid, int& error) {
    StringVector argv;
    argv.add(program);
    for (const std::string& argument : arguments) {
        argv.add(argument);
    }

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.newSession) {
        flags |= POSIX_SPAWN_SETSID;
    }
    posix_spawnattr_setflags(&attributes, flags);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.quietOutput) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (options.quietErrors) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    pid_t started = -1;
    const int rc =
        posix_spawn(&started, program.c_str(), &actions, &attributes, argv.pointers(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        error = rc;
        return false;
    }
    pid = started;
    return true;
}

}  // namespace

bool SpawnChild(const std::string& program, const std::vector<std::string>& arguments,
                const SpawnOptions& options, pid_t& pid, int& error) {
    if (program.empty()) {
        error = ENOENT;
        return false;
    }
    if (options.identity != nullptr) {
        return ForkSpawn(program, arguments, options, false, pid, error);
    }
    return PosixSpawn(program, arguments, options, pid, error);
}

bool WaitForChild(pid_t pid, int& status) {
    int raw = 0;
    pid_t done;
    do {
        done = waitpid(pid, &raw, 0);
    } while (done < 0 && errno == EINTR);
    if (done != pid) {
        return false;
    }
    if (WIFEXITED(raw)) {
        status = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        status = WTERMSIG(raw);
    } else {
        status = raw;
    }
    return true;
}

bool RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                const SpawnOptions& options, int& status, int& error) {
    pid_t pid = -1;
    if (!SpawnChild(program, arguments, options, pid, error)) {
        return false;
    }
    if (!WaitForChild(pid, status)) {
        error = ECHILD;
        return false;
    }
    return true;
}

bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const SpawnOptions& options, pid_t& pid, int& error) {
    if (program.empty()) {
        error = ENOENT;
        return false;
    }
    return ForkSpawn(program, arguments, options, true, pid, error);
}

}  // namespace Platform
}  // namespace ESKAUtils
