#pragma once
// The log lines the string functions write through the library log hook.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "utils/ESKALog.h"

namespace stringlog {

struct LogLine {
    int level;
    std::string component;
    std::string text;
};

class CapturingLogger : public ESKAUtils::Logger {
public:
    void logMessage(int level, const char* text, const char* component, const char* format,
                    ...) override {
        EXPECT_STREQ(text, "");
        char buffer[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        lines.push_back({level, component, buffer});
    }
    // The texts, each checked to be a failure line of the string functions.
    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const LogLine& line : lines) {
            EXPECT_EQ(line.level, 40);
            EXPECT_EQ(line.component, "StringUtils");
            result.push_back(line.text);
        }
        return result;
    }
    std::vector<LogLine> lines;
};

}  // namespace stringlog
