#include "utils/PlatformLock.h"

#include <unistd.h>

// A failing mutex call leaves the lock in an unknown state; nothing can safely go on.
bool PlatformLock::init() {
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    if (pthread_mutex_init(&mutex, &attributes) != 0) {
        _exit(-21);
    }
    initialised = true;
    return true;
}

void PlatformLock::acquireLock() {
    if (pthread_mutex_lock(&mutex) != 0) {
        _exit(-22);
    }
}

void PlatformLock::freeLock() {
    if (pthread_mutex_unlock(&mutex) != 0) {
        _exit(-23);
    }
}

void PlatformLock::deleteLock() {
    if (pthread_mutex_destroy(&mutex) != 0) {
        _exit(-24);
    }
    pthread_mutexattr_destroy(&attributes);
}
