/*
 * Defines the log callback and module name that FP_LOG uses.
 */
#include "frame/Logging.h"

std::atomic<LogCallback> kLogMessageFnPtr{nullptr};
const char* const kModuleName = "FontsAppBL";

namespace fp_detail {
void FormatCheck(const char*, ...) {}
}  // namespace fp_detail
