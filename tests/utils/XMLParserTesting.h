/*
 * Lets tests check what XMLParser logs and whether its output parses again. CapturingLogger
 * formats each call and files it in vectors a test can compare, while Parses hands the text to a
 * fresh parser, so no state carries over from the one that wrote it.
 */
#pragma once
// Test helpers for XMLParser: a logger object that keeps every line, formatted.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "utils/ESKALog.h"
#include "utils/XMLParser.h"

namespace xmltest {

struct Line {
    int level;
    std::string text;
    bool operator==(const Line& other) const { return level == other.level && text == other.text; }
};

inline std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << "{" << line.level << ", \"" << line.text << "\"}";
}

// Text beyond 4095 characters is cut off, since the buffer also holds the terminator.
inline std::string Format(const char* format, va_list args) {
    char buffer[4096];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

class CapturingLogger : public ESKAUtils::Logger {
public:
    // Each call appends one entry to each vector, so one index describes the same call in all
    // three.
    void logMessage(int level, const char* text, const char* component, const char* format,
                    ...) override {
        va_list args;
        va_start(args, format);
        lines.push_back({level, Format(format, args)});
        va_end(args);
        texts.push_back(text);
        components.push_back(component);
    }
    void clear() {
        lines.clear();
        texts.clear();
        components.clear();
    }
    std::vector<Line> lines;
    std::vector<std::string> texts;
    std::vector<std::string> components;
};

// Parses a serialised document again: what every receiver does with our output.
inline bool Parses(const std::string& xml) {
    ESKAUtils::XMLParser parser;
    return parser.initWithXMLString(xml);
}

}  // namespace xmltest
