#pragma once
// A joinable POSIX thread that runs one function. The object is meant for the thread that owns
// it: nothing in it is locked, and only one thread may join a given thread.
#include <pthread.h>

namespace ESKAUtils {

// The start record of one thread: created by createNativeThread, freed by the thread itself once
// its function has returned (or it was cancelled).
struct NativeThreadData {
    NativeThreadData(void (*fn)(void*), void* arg) : function(fn), argument(arg) {}
    ~NativeThreadData();
    NativeThreadData(const NativeThreadData&) = delete;
    NativeThreadData& operator=(const NativeThreadData&) = delete;

    void (*function)(void*) = nullptr;
    void* argument = nullptr;
};

class NativeThread {
public:
    NativeThread() = default;
    // Forgets the thread without joining, detaching or cancelling it: stopping and joining it is
    // the owner's job.
    ~NativeThread();
    NativeThread(const NativeThread&) = delete;
    NativeThread& operator=(const NativeThread&) = delete;

    // Starts function(argument) on a new joinable thread. On success the new thread becomes the
    // object's handle (an earlier one is forgotten, its thread untouched) and is also written to
    // handleOut when given. A null function or a failed start gives false and changes nothing.
    bool createNativeThread(void (*function)(void*), void* argument, pthread_t* handleOut);

    // Joins the thread (error receives the join's result code), or with cancel asks it to cancel
    // and returns at once. False when the object holds no thread (error untouched) or the join
    // failed; the handle becomes 0 on success.
    bool waitForFinish(int* error, bool cancel);

    // Not supported on this platform: false, nothing done.
    bool suspendNativeThread(int* error);

    // 0 when the object holds no thread.
    pthread_t getHandle() const { return handle; }

private:
    pthread_t handle{};
};

}  // namespace ESKAUtils

// The start routine of every thread made by NativeThread::createNativeThread.
void* threadProcHandlerMac(void* record);
