#pragma once
// A recursive mutex whose every failing call ends the process: -21 init, -22 acquireLock,
// -23 freeLock, -24 deleteLock. It is unusable before init, and deleteLock must come before the
// destructor.
#include <pthread.h>

#include "utils/ThreadAnnotations.h"

class ESKA_CAPABILITY("mutex") PlatformLock {
public:
    PlatformLock() {}
    ~PlatformLock() {}
    PlatformLock(const PlatformLock&) = delete;
    PlatformLock& operator=(const PlatformLock&) = delete;

    bool init();
    // The holder may acquire it again and must free it as often.
    void acquireLock() ESKA_ACQUIRE();
    // Freeing it from a thread that does not hold it ends the process.
    void freeLock() ESKA_RELEASE();
    void deleteLock();

    bool isInitialised() const { return initialised; }

private:
    bool initialised = false;
    pthread_mutex_t mutex;
    pthread_mutexattr_t attributes;
};

// Holds a PlatformLock for the guard's scope.
class ESKA_SCOPED_CAPABILITY PlatformLockGuard {
public:
    explicit PlatformLockGuard(PlatformLock& lock) ESKA_ACQUIRE(lock) : lock_(lock) {
        lock_.acquireLock();
    }
    ~PlatformLockGuard() ESKA_RELEASE() { lock_.freeLock(); }
    PlatformLockGuard(const PlatformLockGuard&) = delete;
    PlatformLockGuard& operator=(const PlatformLockGuard&) = delete;

private:
    PlatformLock& lock_;
};
