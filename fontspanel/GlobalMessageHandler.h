#pragma once
// The panel's update thread: once a cycle it checks whether font info has arrived and has the
// controller apply it (UpdateUI). The only thread the plug-in creates.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "utils/NativeThread.h"
#include "utils/PlatformLock.h"

namespace FontsPanel {

// A message handed to the update thread's queue; the queue holds it by pointer only.
struct MessageData {};

// A deque guarded by a lock.
template <typename T>
class SynchronizedQueue {
public:
    SynchronizedQueue() { queueLock.init(); }
    ~SynchronizedQueue() { queueLock.deleteLock(); }
    SynchronizedQueue(const SynchronizedQueue&) = delete;
    SynchronizedQueue& operator=(const SynchronizedQueue&) = delete;

    bool push(const T& item) {
        queueLock.acquireLock();
        queue.push_back(item);
        queueLock.freeLock();
        return true;
    }

    std::size_t size() {
        queueLock.acquireLock();
        const std::size_t n = queue.size();
        queueLock.freeLock();
        return n;
    }

private:
    std::deque<T> queue;
    PlatformLock queueLock;
};

class GlobalMessageHandler {
public:
    enum ThreadState : int { kRunning = 0, kStopRequested = 1, kNotRunning = 2 };

    GlobalMessageHandler();
    // Stops and joins a thread still running, so it never outlives what it reads.
    ~GlobalMessageHandler();
    GlobalMessageHandler(const GlobalMessageHandler&) = delete;
    GlobalMessageHandler& operator=(const GlobalMessageHandler&) = delete;

    // Starts the thread; false when it is already running or cannot start. Host thread.
    bool initMessageHandler();
    // The thread body; `handler` is the GlobalMessageHandler.
    static void updateUISpawnProc(void* handler);
    // Font info arrived: the next cycle applies it.
    void updateRequired();
    // Raises the signal again without a log line, at the end of a parse: a parse that finished
    // after the thread had consumed the signal is still applied at the next cycle.
    void raiseUpdateAgain();
    // Requests the stop, ends the sleep at once and joins the thread. Takes no lock while it
    // joins; returns at once when no thread runs.
    void closeThread();
    bool addMessagetoQueue(const MessageData* message);
    void UIUpdated();
    void UpdatingUI();

    SynchronizedQueue<const MessageData*> messageQueue;
    pthread_t threadId{};
    ESKAUtils::NativeThread updateThread;
    std::atomic<int> threadState{kNotRunning};
    std::atomic<int> uiUpdated{1};
    std::atomic<bool> isUpdateRequired{false};

private:
    void run();
    // Sleeps for `period` or until a stop is requested.
    void sleepFor(std::chrono::milliseconds period);

    std::mutex sleepMutex;
    std::condition_variable sleepCondition;
};

}  // namespace FontsPanel
