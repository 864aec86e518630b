#pragma once
// Starting programs: always a path and an argument vector (never a shell), descriptors other
// than 0, 1 and 2 never inherited, signal dispositions and mask reset, and every child reaped.
#include <sys/types.h>

#include <string>
#include <vector>

#include "utils/platform/Users.h"

namespace ESKAUtils {
namespace Platform {

struct SpawnOptions {
    // Run as this user: groups, group and user are switched in the child only, before the
    // program runs; a switch that fails means the program never runs.
    const UserAccount* identity = nullptr;
    // Start a new session, away from the caller's terminal.
    bool newSession = false;
    // Standard output (and with `quietErrors` standard error) to /dev/null.
    bool quietOutput = false;
    bool quietErrors = false;
    // Detached starts only: return once the program has ended (for tests that must see what a
    // detached program did before they go on).
    bool waitForDetached = false;
};

// Starts `program` with argv {program, arguments...} as a child, which the caller reaps with
// WaitForChild. False, with `error` an errno value, when the program could not be run.
bool SpawnChild(const std::string& program, const std::vector<std::string>& arguments,
                const SpawnOptions& options, pid_t& pid, int& error);

// Waits for a child to end; `status` is its exit code, or the number of the signal that ended
// it. False when the child cannot be waited for.
bool WaitForChild(pid_t pid, int& status);

// SpawnChild and WaitForChild in one: true when the program ran and ended.
bool RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                const SpawnOptions& options, int& status, int& error);

// Starts a program that outlives the call and is not this process's child, so there is nothing
// to reap. True once the program runs; `pid` is its process id.
bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const SpawnOptions& options, pid_t& pid, int& error);

}  // namespace Platform
}  // namespace ESKAUtils
