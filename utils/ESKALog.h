#pragma once
// The utility library's log hook: where every line of the library goes.

namespace ESKAUtils {

// A logger object a caller may hand to the library instead of the host's log function.
class Logger {
public:
    virtual ~Logger() = default;
    // The library always passes "" as text.
    virtual void logMessage(int level, const char* text, const char* component, const char* format,
                            ...) = 0;
};

// The host's log callback form: level, module, component, text1, text2, printf format, arguments.
using LogFunction = void (*)(int level, const char* module, const char* component,
                             const char* text1, const char* text2, const char* format, ...);

// Stores the process-wide log function and logger object (either may be null); always true.
bool SetLogger(void* logFunction, void* logger);

namespace detail {
LogFunction LibraryLogFunction();
Logger* LibraryLogger();

// Never called: lets the compiler check a log line's format against its arguments.
void FormatCheck(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line goes to the call's logger object, else the log function, else the process-wide logger
// object, else nowhere. The arguments travel unformatted: the receiver formats the line.
template <typename... Args>
void Log(void* logger, int level, const char* component, const char* format, Args... args) {
    if (logger != nullptr) {
        static_cast<Logger*>(logger)->logMessage(level, "", component, format, args...);
    } else if (LogFunction fn = LibraryLogFunction()) {
        fn(level, "ESKAUtils", component, "", "", format, args...);
    } else if (Logger* object = LibraryLogger()) {
        object->logMessage(level, "", component, format, args...);
    }
}
}  // namespace detail

}  // namespace ESKAUtils

// ESKA_LOG(logger, level, component, format, arguments...): one line of the utility library.
#define ESKA_LOG(logger, level, component, ...)                                \
    do {                                                                        \
        if (false) ::ESKAUtils::detail::FormatCheck(__VA_ARGS__);               \
        ::ESKAUtils::detail::Log((logger), (level), (component), __VA_ARGS__);  \
    } while (0)
