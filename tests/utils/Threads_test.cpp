/*
 * Runs the thread wrapper and the two lock classes against real threads. Gates and atomic flags
 * order the steps, so that results do not hang on lucky timing, and the polling loops have a time
 * limit. The thread tests follow the handle: a successful join or a cancel clears it, a failed
 * join keeps it, a second start overwrites it, and destroying the object leaves the thread alone.
 * The lock tests cover recursion, exclusion between threads, and misuse of PlatformLock, which
 * ends the process and therefore runs in death tests.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "utils/NativeCriticalSection.h"
#include "utils/NativeThread.h"
#include "utils/PlatformLock.h"

using ESKAUtils::CriticalSectionGuard;
using ESKAUtils::NativeCriticalSection;
using ESKAUtils::NativeThread;

namespace {

// A one-shot gate a thread function can wait on.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void release() {
        std::lock_guard<std::mutex> lock(m);
        // Set under the mutex, so a waiter cannot check the flag, miss the notification and then
        // sleep for good. The flag is never reset, so one release lets through several threads,
        // early or late.
        open = true;
        cv.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return open; });
    }
};

// Filled in by the thread and read by the test. It lives on the test's stack, so the thread must
// be joined before the test returns.
struct RunRecord {
    std::atomic<int> calls{0};
    std::atomic<void*> seen{nullptr};
};

void CountCall(void* arg) {
    auto* record = static_cast<RunRecord*>(arg);
    record->seen = arg;
    ++record->calls;
}

void WaitAtGate(void* arg) {
    static_cast<Gate*>(arg)->wait();
}

}  // namespace

TEST(NativeThread, NullFunctionStartsNothing) {
    NativeThread thread;
    // Preset to this thread's own id, so that an output written in spite of the failure would
    // show.
    pthread_t out = pthread_self();
    EXPECT_FALSE(thread.createNativeThread(nullptr, nullptr, &out));
    // A value-initialised pthread_t is how the wrapper says that it holds no thread.
    EXPECT_EQ(thread.getHandle(), pthread_t{});
    EXPECT_TRUE(pthread_equal(out, pthread_self()));
}

TEST(NativeThread, WaitWithoutThreadLeavesErrorAlone) {
    NativeThread thread;
    // An arbitrary preset: with no thread to wait for, neither joining nor cancelling may write a
    // code.
    int error = 12345;
    EXPECT_FALSE(thread.waitForFinish(&error, false));
    EXPECT_FALSE(thread.waitForFinish(&error, true));
    EXPECT_EQ(error, 12345);
}

TEST(NativeThread, RunsOnceWithArgumentAndJoins) {
    NativeThread thread;
    RunRecord record;
    pthread_t out{};
    ASSERT_TRUE(thread.createNativeThread(CountCall, &record, &out));
    EXPECT_NE(thread.getHandle(), pthread_t{});
    EXPECT_TRUE(pthread_equal(out, thread.getHandle()));

    int error = -1;
    EXPECT_TRUE(thread.waitForFinish(&error, false));
    // A successful join writes 0 over the preset -1.
    EXPECT_EQ(error, 0);
    EXPECT_EQ(thread.getHandle(), pthread_t{});
    // Reading the record is sound from here on, because the join orders the thread's writes before
    // it.
    EXPECT_EQ(record.calls.load(), 1);
    EXPECT_EQ(record.seen.load(), &record);

    // The join used up the handle, so a second wait behaves as if no thread had been started and
    // leaves the code alone.
    error = 777;
    EXPECT_FALSE(thread.waitForFinish(&error, false));
    EXPECT_EQ(error, 777);
}

TEST(NativeThread, JoinWithoutErrorOutput) {
    NativeThread thread;
    RunRecord record;
    // Both outputs are optional: the handle here and the error code in the wait.
    ASSERT_TRUE(thread.createNativeThread(CountCall, &record, nullptr));
    EXPECT_TRUE(thread.waitForFinish(nullptr, false));
    EXPECT_EQ(record.calls.load(), 1);
}

namespace {
// The thread waits until its owner has the handle, then tries to join itself.
struct SelfJoin {
    NativeThread* thread = nullptr;
    Gate started;
    Gate tried;
    // The presets are the opposite of what is expected, so the failed join has to change both
    // result and error.
    bool result = true;
    int error = 0;
    pthread_t handleAfter{};
};

void JoinItself(void* arg) {
    auto* self = static_cast<SelfJoin*>(arg);
    // A new thread can run before createNativeThread has stored its handle in the object. Without
    // this wait the self-join might find no handle and fail for the wrong reason.
    self->started.wait();
    // pthread_join reports EDEADLK when a thread names itself.
    self->result = self->thread->waitForFinish(&self->error, false);
    // Read before the gate opens, since the owner's join then clears the handle.
    self->handleAfter = self->thread->getHandle();
    self->tried.release();
}
}  // namespace

// A join that fails reports its code and keeps the thread, so the owner can still join it.
TEST(NativeThread, FailedJoinKeepsHandle) {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer forgets a thread at its first join, even one that fails, and aborts at
    // the owner's join that follows.
    GTEST_SKIP() << "ThreadSanitizer cannot follow a failed self-join by the owner's join";
#endif
    NativeThread thread;
    SelfJoin self;
    self.thread = &thread;
    pthread_t handle{};
    ASSERT_TRUE(thread.createNativeThread(JoinItself, &self, &handle));
    self.started.release();
    // Two joins of one thread at once are undefined; the owner joins after the failed one.
    self.tried.wait();
    int error = -1;
    EXPECT_TRUE(thread.waitForFinish(&error, false));
    EXPECT_EQ(error, 0);
    // The thread's results are checked after the owner's join, when nothing writes to them any
    // more.
    EXPECT_FALSE(self.result);
    EXPECT_EQ(self.error, EDEADLK);
    EXPECT_TRUE(pthread_equal(self.handleAfter, handle));
    EXPECT_EQ(thread.getHandle(), pthread_t{});
}

TEST(NativeThread, SecondStartReplacesHandle) {
    NativeThread thread;
    Gate gate;
    pthread_t first{}, second{};
    ASSERT_TRUE(thread.createNativeThread(WaitAtGate, &gate, &first));
    ASSERT_TRUE(thread.createNativeThread(WaitAtGate, &gate, &second));
    // The object tracks the newer thread alone; the first one is neither joined nor cancelled by
    // the second start.
    EXPECT_TRUE(pthread_equal(thread.getHandle(), second));
    gate.release();
    EXPECT_TRUE(thread.waitForFinish(nullptr, false));
    // The test has to join the first thread through its own copy of the handle. Otherwise that
    // thread could still be using the gate when it is destroyed.
    EXPECT_EQ(pthread_join(first, nullptr), 0);
}

namespace {
struct CancelProbe {
    std::atomic<bool> started{false};
    std::atomic<bool> unwound{false};
};

// Reports through its destructor that the stack was unwound, which glibc does when it cancels a
// thread.
struct SetOnUnwind {
    std::atomic<bool>& flag;
    ~SetOnUnwind() { flag = true; }
};

void SleepUntilCancelled(void* arg) {
    auto* probe = static_cast<CancelProbe*>(arg);
    // Built before started is set, so a cancel sent after that flag is seen is bound to run the
    // destructor.
    SetOnUnwind marker{probe->unwound};
    probe->started = true;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a cancellation point
    }
}

// Waits for `flag`; the limit of a minute only guards against a hang.
bool WaitForFlag(const std::atomic<bool>& flag) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!flag.load() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Loads the flag once more, so one that was set just as the time ran out still counts.
    return flag.load();
}
}  // namespace

TEST(NativeThread, CancelReturnsAtOnceAndClearsHandle) {
    NativeThread thread;
    CancelProbe probe;
    ASSERT_TRUE(thread.createNativeThread(SleepUntilCancelled, &probe, nullptr));
    // Cancelling sooner could stop the thread before its marker exists, and unwound would never be
    // set.
    ASSERT_TRUE(WaitForFlag(probe.started));
    int error = 4242;
    // With true as second argument the call cancels instead of joining: it reports success, drops
    // the handle and leaves the error code as it was.
    EXPECT_TRUE(thread.waitForFinish(&error, true));
    EXPECT_EQ(thread.getHandle(), pthread_t{});
    EXPECT_EQ(error, 4242);
    // The cancelled thread unwinds on its own.
    EXPECT_TRUE(WaitForFlag(probe.unwound));
    EXPECT_FALSE(thread.waitForFinish(&error, false));
}

TEST(NativeThread, DestroyingObjectLeavesThreadRunning) {
    Gate gate;
    std::atomic<bool> finished{false};
    struct Args {
        Gate* gate;
        std::atomic<bool>* finished;
    } args{&gate, &finished};
    pthread_t handle{};
    {
        // The inner scope ends the object's life while the thread is still held at the gate.
        NativeThread thread;
        ASSERT_TRUE(thread.createNativeThread(
            [](void* p) {
                auto* a = static_cast<Args*>(p);
                a->gate->wait();
                *a->finished = true;
            },
            &args, &handle));
    }
    // Getting here at all shows that the destructor did not join, as the gate is still closed and
    // a join would hang.
    EXPECT_FALSE(finished.load());
    gate.release();
    // The handle is still joinable, so the destructor must not detach the thread either.
    EXPECT_EQ(pthread_join(handle, nullptr), 0);
    EXPECT_TRUE(finished.load());
}

TEST(NativeThread, SuspendIsNotSupported) {
    NativeThread thread;
    RunRecord record;
    ASSERT_TRUE(thread.createNativeThread(CountCall, &record, nullptr));
    int error = 5;
    EXPECT_FALSE(thread.suspendNativeThread(&error));
    EXPECT_EQ(error, 5);
    // The refused call must not cost the object its handle; the thread can still be joined.
    EXPECT_TRUE(thread.waitForFinish(nullptr, false));
}

TEST(ThreadProc, NullRecordOrFunctionEndsAtOnce) {
    EXPECT_EQ(threadProcHandlerMac(nullptr), nullptr);
    // The record is on the stack and its argument is its own address, a value easy to recognise. A
    // handler that deleted the record in this case would break the test.
    ESKAUtils::NativeThreadData record(nullptr, &record);
    EXPECT_EQ(threadProcHandlerMac(&record), nullptr);
    // Left alone: still readable.
    EXPECT_EQ(record.argument, &record);
}

namespace {
// The scheduler's state of one of this process's threads ('R' running, 'S' asleep, ...).
char ThreadStateOf(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state letter stands two places after the last closing bracket: in "12 (x y) S 1" the
    // bracket is at index 7 and "S" at 9. Searching from the end also copes with a bracket inside
    // the name. A thread that has already gone gives an empty line and thus '?'.
    const std::string::size_type name = line.rfind(')');  // the name may hold blanks
    return name == std::string::npos || name + 2 >= line.size() ? '?' : line[name + 2];
}

// True when another thread enters the section: it has entered once it says so, and it cannot
// enter once it is asleep in its attempt (the section is all it waits for). The limit of a
// minute only guards against a hang.
bool OtherThreadGetsIn(NativeCriticalSection& section, std::atomic<bool>& taken,
                       std::thread& other) {
    // The thread shares ownership because it may still run after this function returns. The
    // section and the flag are captured by reference, so the caller must keep them alive until it
    // has joined.
    auto tid = std::make_shared<std::atomic<pid_t>>(0);  // may outlive this call
    other = std::thread([&section, &taken, tid] {
        *tid = static_cast<pid_t>(syscall(SYS_gettid));
        section.enter();
        taken = true;
        section.leave();
    });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!taken.load() && std::chrono::steady_clock::now() < giveUp) {
        // A tid of 0 means the thread has not announced itself yet, so there is no state to read.
        if (tid->load() != 0 && ThreadStateOf(tid->load()) == 'S') break;
        std::this_thread::yield();
    }
    return taken.load();
}
}  // namespace

TEST(NativeCriticalSection, NamedIsRecursive) {
    // In these tests a section with a name is recursive and one with an empty name is not.
    NativeCriticalSection section("KORV.FONTS.PANEL.BL.MESSENGER.LOCK.ID");
    EXPECT_EQ(section.getName(), "KORV.FONTS.PANEL.BL.MESSENGER.LOCK.ID");
    EXPECT_TRUE(section.isRecursive());
    section.enter();
    section.enter();
    section.leave();
    // Still held once by this thread.
    std::atomic<bool> taken{false};
    std::thread other;
    // One leave against two enters must keep the other thread out.
    EXPECT_FALSE(OtherThreadGetsIn(section, taken, other));
    // Has to come before the join: the other thread is still blocked in enter, and joining first
    // would wait forever.
    section.leave();
    other.join();
    EXPECT_TRUE(taken.load());
}

TEST(NativeCriticalSection, UnnamedExcludesOtherThreads) {
    NativeCriticalSection section("");
    EXPECT_EQ(section.getName(), "");
    EXPECT_FALSE(section.isRecursive());
    // Entered just once, as this section does not support a second enter by its holder.
    section.enter();
    std::atomic<bool> taken{false};
    std::thread other;
    EXPECT_FALSE(OtherThreadGetsIn(section, taken, other));
    section.leave();
    other.join();
    EXPECT_TRUE(taken.load());
}

TEST(NativeCriticalSection, GuardsSharedCounterAcrossThreads) {
    for (const char* name : {"named", ""}) {
        SCOPED_TRACE(name);
        NativeCriticalSection section(name);
        // A plain long on purpose: without exclusion, increments from the three threads could get
        // lost. Three runs of 10000 must give exactly 30000.
        long counter = 0;
        auto work = [&] {
            for (int i = 0; i < 10000; ++i) {
                CriticalSectionGuard guard(section);
                ++counter;
            }
        };
        std::thread a(work), b(work);
        work();
        a.join();
        b.join();
        EXPECT_EQ(counter, 30000);
    }
}

TEST(PlatformLock, RecursiveAcquireAndFree) {
    PlatformLock lock;
    // The lock has to be initialised before it is used, and deleted after the last thread is done
    // with it.
    ASSERT_TRUE(lock.init());
    EXPECT_TRUE(lock.isInitialised());
    lock.acquireLock();
    lock.acquireLock();
    lock.freeLock();
    lock.freeLock();
    // Free again: another thread can take and give it back.
    std::thread other([&] { PlatformLockGuard guard(lock); });
    other.join();
    lock.deleteLock();
}

TEST(PlatformLock, GuardsSharedCounterAcrossThreads) {
    PlatformLock lock;
    ASSERT_TRUE(lock.init());
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            PlatformLockGuard guard(lock);
            // Takes the lock a second time in the same thread, which needs recursion; both guards
            // let go at the end of each pass.
            PlatformLockGuard again(lock);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    work();
    a.join();
    b.join();
    EXPECT_EQ(counter, 30000);
    lock.deleteLock();
}

using PlatformLockDeathTest = ::testing::Test;

TEST_F(PlatformLockDeathTest, FreeFromOtherThreadEndsProcess) {
    // This style starts the test binary afresh for the child process instead of just forking,
    // which is risky in a program that uses threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An exit status keeps the low eight bits, so -23 arrives as 233. Had the call merely
    // returned, the statement would finish without exiting and the test would fail.
    EXPECT_EXIT(
        {
            PlatformLock lock;
            lock.init();
            lock.acquireLock();
            std::thread other([&] { lock.freeLock(); });
            other.join();
        },
        ::testing::ExitedWithCode(-23 & 0xff), "");
}

TEST_F(PlatformLockDeathTest, FreeWithoutHoldingEndsProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Freeing a lock nobody holds ends with the same status as freeing one held by another thread.
    EXPECT_EXIT(
        {
            PlatformLock lock;
            lock.init();
            lock.freeLock();
        },
        ::testing::ExitedWithCode(-23 & 0xff), "");
}

TEST_F(PlatformLockDeathTest, DeleteWhileHeldEndsProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Here the status is -24 & 0xff, or 232, which tells a failed delete from a failed free.
    EXPECT_EXIT(
        {
            PlatformLock lock;
            lock.init();
            lock.acquireLock();
            lock.deleteLock();
        },
        ::testing::ExitedWithCode(-24 & 0xff), "");
}
