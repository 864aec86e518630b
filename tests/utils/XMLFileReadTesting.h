#pragma once
// Test helpers for the file read: the lines it logs when it repairs a file or drops the text of
// a reference.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/utils/OsTesting.h"
#include "tests/utils/XMLParserTesting.h"

namespace xmltest {

inline std::string DroppedLine(const std::string& path, const std::string& reference) {
    return "initWithXMLPath read " + path + " without the text of " + reference +
           ", which it could not expand";
}

// Exactly the lines a read of `path` must log, all at 40: the repair first when there is one,
// then each dropped reference in order.
inline void ExpectReadLines(const std::vector<Line>& lines, const std::string& path, bool repaired,
                            const std::vector<std::string>& dropped) {
    std::vector<Line> expected;
    for (const std::string& reference : dropped)
        expected.push_back({40, DroppedLine(path, reference)});
    if (!repaired) {
        EXPECT_EQ(lines, expected);
        return;
    }
    ASSERT_FALSE(lines.empty());
    const std::string prefix =
        "initWithXMLPath repaired " + path + ", which is not well-formed XML";
    EXPECT_EQ(lines[0].level, 40);
    EXPECT_EQ(lines[0].text.rfind(prefix, 0), 0u) << lines[0].text;
    EXPECT_EQ(std::vector<Line>(lines.begin() + 1, lines.end()), expected);
}

// Queries and the values they read.
using Values = std::vector<std::pair<std::string, std::string>>;

// Writes `content` at `path` and reads it as a file: it reads, each query finds its value, and
// the read logs exactly the lines ExpectReadLines expects.
inline void ExpectFileReads(const std::string& path, const std::string& content,
                            const Values& values, bool repaired,
                            const std::vector<std::string>& dropped = {}) {
    ostest::WriteFile(path, content);
    CapturingLogger log;
    ESKAUtils::XMLParser parser(&log);
    ASSERT_TRUE(parser.initWithXMLPath(path));
    for (const auto& expected : values) {
        std::string value = "<unset>";
        EXPECT_TRUE(parser.stringValueForXQuery(expected.first, value)) << expected.first;
        EXPECT_EQ(value, expected.second) << expected.first;
    }
    ExpectReadLines(log.lines, path, repaired, dropped);
}

}  // namespace xmltest
