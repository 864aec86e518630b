#pragma once
// The log-call convention of the frame and the panel: every line goes to the host's log callback
// with the module "FontsAppBL" and an empty first text field.
#include <atomic>

#include "frame/PluginABI.h"

// The host's log callback; null until initialize runs with valid arguments. Read from both
// threads, so it is atomic.
extern std::atomic<LogCallback> kLogMessageFnPtr;
extern const char* const kModuleName;

namespace fp_detail {
void FormatCheck(const char* format, ...) __attribute__((format(printf, 1, 2)));
}

// FP_LOG(level, component, text2, format, arguments...)
#define FP_LOG(level, component, text2, ...)                                          \
    do {                                                                               \
        if (false) ::fp_detail::FormatCheck(__VA_ARGS__);                              \
        if (LogCallback fp_log_fn_ = kLogMessageFnPtr.load(std::memory_order_acquire)) \
            fp_log_fn_((level), kModuleName, (component), "", (text2), __VA_ARGS__);   \
    } while (0)
