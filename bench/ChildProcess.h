#pragma once
// A sample taken in a forked child: the first delivery or read in a fresh process, as a host
// sees it, without the heap a previous sample left behind.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

namespace bench {

// Runs `body` in a forked child and returns the line it wrote; a child that hangs is killed
// after two minutes. False, with `error` set, when no line came. The child ends with _exit: no
// destructor runs for what the parent made (a plug-in's thread is not copied into it).
inline bool LineFromChild(const std::function<std::string()>& body, std::string& line,
                          std::string& error) {
    line.clear();
    int fds[2];
    if (pipe(fds) != 0) {
        error = "pipe failed";
        return false;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        error = "fork failed";
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        const std::string text = body();
        ssize_t written = write(fds[1], text.data(), text.size());
        (void)written;
        _exit(0);
    }
    close(fds[1]);
    char buffer[512];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, 120000);
        if (ready == 0) {
            kill(pid, SIGKILL);
            line.clear();
            error = "the sample did not finish within 120 s";
            break;
        }
        if (ready < 0 && errno == EINTR) continue;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (line.empty()) {
        if (error.empty()) error = "the sample's process died";
        return false;
    }
    return true;
}

}  // namespace bench
