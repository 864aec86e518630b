#pragma once
// A critical section shared between threads. With a name it is recursive (the name serves
// diagnostics only); without one it is a plain mutex that a thread must not enter twice.
#include <memory>
#include <mutex>
#include <string>

#include "utils/ThreadAnnotations.h"

namespace ESKAUtils {

class ESKA_CAPABILITY("mutex") NativeCriticalSection {
public:
    explicit NativeCriticalSection(std::string name);
    ~NativeCriticalSection();
    NativeCriticalSection(const NativeCriticalSection&) = delete;
    NativeCriticalSection& operator=(const NativeCriticalSection&) = delete;

    // Each enter needs its leave, also when a named section is entered again by its holder.
    void enter() ESKA_ACQUIRE();
    void leave() ESKA_RELEASE();

    // BasicLockable, so that standard guards and condition_variable_any work with it.
    void lock() ESKA_ACQUIRE() { enter(); }
    void unlock() ESKA_RELEASE() { leave(); }

    const std::string& getName() const { return name; }
    bool isRecursive() const { return !usesMutex; }

private:
    std::string name;
    std::unique_ptr<std::recursive_mutex> lockObject;  // only for a named section
    bool usesMutex = false;
    std::mutex mutex;  // only used for an unnamed section
};

// Holds a critical section for the guard's scope.
class ESKA_SCOPED_CAPABILITY CriticalSectionGuard {
public:
    explicit CriticalSectionGuard(NativeCriticalSection& section) ESKA_ACQUIRE(section)
        : section_(section) {
        section_.enter();
    }
    ~CriticalSectionGuard() ESKA_RELEASE() { section_.leave(); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

private:
    NativeCriticalSection& section_;
};

}  // namespace ESKAUtils
