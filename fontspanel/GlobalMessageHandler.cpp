// The update thread.
#include "fontspanel/GlobalMessageHandler.h"

#include "fontspanel/FontsAppMessageManager.h"
#include "frame/Logging.h"

namespace FontsPanel {

namespace {
// Runs one background thread that sleeps, then turns a raised signal into a single UpdateUI call.
// Other threads reach it through atomics: isUpdateRequired carries the signal, and threadState
// carries start and stop. The sleep is a timed wait on sleepCondition, which closeThread cuts
// short before it joins.
const char* const kComponent = "FONTS_PANEL";
}

GlobalMessageHandler::GlobalMessageHandler() = default;

GlobalMessageHandler::~GlobalMessageHandler() {
    closeThread();
}

bool GlobalMessageHandler::initMessageHandler() {
    // The state says running before the thread exists, so a stop that comes before the thread's
    // first instruction is not overwritten.
    int expected = kNotRunning;
    if (!threadState.compare_exchange_strong(expected, kRunning)) return false;
    if (!updateThread.createNativeThread(&GlobalMessageHandler::updateUISpawnProc, this,
                                         &threadId)) {
        threadState.store(kNotRunning);
        return false;
    }
    return true;
}

void GlobalMessageHandler::updateUISpawnProc(void* handler) {
    if (handler != nullptr) static_cast<GlobalMessageHandler*>(handler)->run();
}

void GlobalMessageHandler::sleepFor(std::chrono::milliseconds period) {
    std::unique_lock<std::mutex> lock(sleepMutex);
    // The predicate is tested before the first wait too, so a stop requested earlier returns at
    // once and a spurious wake-up sleeps on.
    sleepCondition.wait_for(lock, period, [this] { return threadState.load() == kStopRequested; });
}

void GlobalMessageHandler::run() {
    FontsAppMessageManager* controller = FontsAppMessageManager::GetInstance();
    while (threadState.load() != kStopRequested) {
        if (controller->mainViewRefreshEnabled.load()) {
            sleepFor(FontsAppMessageManager::updatePeriod());
        } else {
            FP_LOG(30, kComponent, "", "Before Retry Sleep");
            sleepFor(FontsAppMessageManager::retryUpdatePeriod());
            FP_LOG(30, kComponent, "", "After Retry Sleep");
            controller->mainViewRefreshEnabled.store(true);
        }
        // A stop may be what ended the sleep; leaving here keeps the controller from being called
        // during shutdown.
        if (threadState.load() == kStopRequested) break;
        // Consumed before UpdateUI, so a signal raised meanwhile waits for the next cycle.
        if (controller->mainViewRefreshEnabled.load() && isUpdateRequired.exchange(false)) {
            FP_LOG(30, kComponent, "", "GlobalMessageHandler: Update");
            controller->UpdateUI();
        }
        controller->restoreNotificationIcon();
    }
    threadState.store(kNotRunning);
}

void GlobalMessageHandler::updateRequired() {
    FP_LOG(30, kComponent, "", "GlobalMessageHandler: UpdateRequired");
    // A flag, not a count: three signals within one sleep give one UpdateUI.
    isUpdateRequired.store(true);
}

void GlobalMessageHandler::raiseUpdateAgain() {
    isUpdateRequired.store(true);
}

void GlobalMessageHandler::closeThread() {
    {
        // Changing the state under sleepMutex keeps the notify from falling between the sleeper's
        // test and its wait, which would cost a full period.
        std::lock_guard<std::mutex> lock(sleepMutex);
        int expected = kRunning;
        // Only kRunning changes; kNotRunning stays, so initMessageHandler can still start a
        // thread.
        threadState.compare_exchange_strong(expected, kStopRequested);
    }
    sleepCondition.notify_all();
    const pthread_t handle = updateThread.getHandle();
    // The update thread cannot join itself, so a call from it only requests the stop.
    if (handle == pthread_t{} || pthread_equal(handle, pthread_self())) return;
    int error = 0;
    // sleepMutex is already released, as the waking thread must retake it to leave its wait.
    updateThread.waitForFinish(&error, false);
}

bool GlobalMessageHandler::addMessagetoQueue(const MessageData* message) {
    return messageQueue.push(message);
}

void GlobalMessageHandler::UIUpdated() {
    uiUpdated.store(1);
}

void GlobalMessageHandler::UpdatingUI() {
    uiUpdated.store(0);
}

}  // namespace FontsPanel
