#include "utils/ESKALog.h"

#include <atomic>

namespace ESKAUtils {
namespace {
// Written at start-up and read from both threads; atomics keep a second start-up race-free.
std::atomic<LogFunction> eskaUtilsLogMessageFnPtr{nullptr};
std::atomic<Logger*> eskaUtilsLogger{nullptr};
}  // namespace

bool SetLogger(void* logFunction, void* logger) {
    eskaUtilsLogMessageFnPtr.store(reinterpret_cast<LogFunction>(logFunction));
    eskaUtilsLogger.store(static_cast<Logger*>(logger));
    return true;
}

namespace detail {
LogFunction LibraryLogFunction() { return eskaUtilsLogMessageFnPtr.load(); }
Logger* LibraryLogger() { return eskaUtilsLogger.load(); }
void FormatCheck(const char*, ...) {}
}  // namespace detail

}  // namespace ESKAUtils
