#pragma once
// Test helpers for the operating-system side of the utility library: a temporary folder that
// goes away with everything in it, small file helpers, scripts, and spawned copies of
// /bin/sleep that are always killed and reaped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ostest {

inline bool IsRoot() {
    return geteuid() == 0;
}

#define OSTEST_REQUIRE_ROOT()                                                 \
    do {                                                                      \
        if (!::ostest::IsRoot()) {                                            \
            GTEST_SKIP() << "needs root (changes owners or mounts); skipped"; \
        }                                                                     \
    } while (0)

// Whether this process may give a file away (root in a container may lack the right).
inline bool CanGiveAway(const std::string& path, uid_t uid, gid_t gid) {
    return chown(path.c_str(), uid, gid) == 0;
}

// Whether a child of this process may take on another identity.
inline bool CanSwitchTo(uid_t uid, gid_t gid) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(setgid(gid) == 0 && setuid(uid) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// A fresh folder under /tmp (links resolved), removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/fp_os_XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path_ = std::filesystem::canonical(made != nullptr ? made : "/tmp").string();
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& content, mode_t mode = 0644) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    chmod(path.c_str(), mode);
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

inline bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        lines.push_back(line);
    }
    return lines;
}

// Tells whether anything opened or read the watched items since they were watched.
class OpenWatch {
public:
    OpenWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) { EXPECT_GE(fd_, 0); }
    ~OpenWatch() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    void watch(const std::string& path) {
        EXPECT_GE(inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS | IN_DONT_FOLLOW), 0)
            << path;
    }
    bool anyOpened() {
        char events[4096];
        return read(fd_, events, sizeof events) > 0;
    }

private:
    int fd_;
};

// A shell script the test writes as a stand-in program (the library itself never runs a shell).
inline void WriteScript(const std::string& path, const std::string& body) {
    WriteFile(path, "#!/bin/sh\n" + body + "\n", 0755);
}

// A wait for something that must happen only guards against a hang: a minute.
constexpr std::chrono::seconds kHangGuard{60};

// Waits until a detached program has written its file (complete once `done` is in it).
inline bool WaitForFileWith(const std::string& path, const std::string& done) {
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReadFile(path).find(done) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A name no other test process uses: the prefix and this process's id.
inline std::string UniqueName(const std::string& prefix) {
    return prefix + std::to_string(getpid());
}

// A copy of /bin/sleep at `path` (its folders made).
inline void CopySleep(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file("/bin/sleep", path,
                               std::filesystem::copy_options::overwrite_existing);
    chmod(path.c_str(), 0755);
}

// A running copy of a program, child of the test; killed and reaped when it goes. `stdinFile`
// (when given) is held open as its standard input.
class Child {
public:
    explicit Child(const std::string& program, const std::string& stdinFile = "") {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!stdinFile.empty()) {
            posix_spawn_file_actions_addopen(&actions, 0, stdinFile.c_str(), O_RDONLY, 0);
        }
        std::string name = program.substr(program.find_last_of('/') + 1);
        std::string seconds = "600";
        char* argv[] = {&name[0], &seconds[0], nullptr};
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << program;
        if (rc != 0) {
            pid_ = -1;
            return;
        }
        waitForProgram(program);
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // Still running (not ended, not a zombie).
    bool running() {
        if (reaped_ || pid_ <= 0) {
            return false;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            endSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            return false;
        }
        return true;
    }
    // Sends `signal` and waits: the signal that ended it. A signal sent earlier by the code under
    // test is delivered first, so this tells whether that code signalled it.
    int endWith(int signal) {
        if (!reaped_ && pid_ > 0) {
            kill(pid_, signal);
        }
        return waitEnd();
    }
    // Waits for the end; the signal that ended it, 0 for a normal exit.
    int waitEnd() {
        if (!reaped_ && pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
            reaped_ = true;
            endSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        return endSignal_;
    }

private:
    // posix_spawn may return before the child runs the program (valgrind makes it a fork): a
    // test that looks the child up must find the program, not a copy of the test.
    void waitForProgram(const std::string& program) {
        std::error_code error;
        const std::filesystem::path wanted = std::filesystem::canonical(program, error);
        const std::string exe = "/proc/" + std::to_string(pid_) + "/exe";
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code unreadable;
            if (std::filesystem::read_symlink(exe, unreadable) == wanted || !running()) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << program << " did not start";
    }

    pid_t pid_ = -1;
    bool reaped_ = false;
    int endSignal_ = 0;
};

}  // namespace ostest
