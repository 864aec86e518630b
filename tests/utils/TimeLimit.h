#pragma once
// Runs a piece of a test in a forked child with a time limit, so that a call that hangs (an
// open or read that blocks on a named pipe) fails the test and is killed, instead of holding
// the test until ctest's timeout or keeping the process from exiting. The limit only guards
// against a hang: a body that reads 16 MiB under ThreadSanitizer on a machine busy with other
// builds takes many seconds, and must still pass. Speed is measured by the benchmarks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace timelimit {

// The default limit: a minute. ctest's timeout for one case stays well above it.
constexpr std::chrono::milliseconds kHangGuard{std::chrono::minutes(1)};

// Failures the running test has recorded so far.
inline int FailureCount() {
    const ::testing::TestResult* result =
        ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failures = 0;
    for (int i = 0; i < result->total_part_count(); ++i) {
        if (result->GetTestPartResult(i).failed()) {
            ++failures;
        }
    }
    return failures;
}

// `body` runs in a child; failures it adds are reported there (on the shared output) and make
// the child exit 1, which fails the calling test. A child still running after `limit` is killed.
// Effects on files are seen by the caller; effects in memory stay in the child.
inline void RunWithin(const std::function<void()>& body,
                      std::chrono::milliseconds limit = kHangGuard) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int failuresBefore = FailureCount();
    const pid_t child = fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(FailureCount() > failuresBefore ? 1 : 0);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            break;
        }
        if (done < 0 || std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "did not finish within " << limit.count() << " ms";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(passed) << "the timed run failed (see above) or crashed";
}

}  // namespace timelimit
