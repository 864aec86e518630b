// What initWithXMLPath reads: only a regular file within 16 MiB, never through a link, never
// waiting on a pipe. The file it reads (the host's local configuration) may lie in a folder
// others can write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/HostileFiles.h"
#include "tests/utils/OsTesting.h"
#include "tests/utils/TimeLimit.h"
#include "tests/utils/XMLParserTesting.h"

namespace {

using ESKAUtils::XMLParser;
using xmltest::CapturingLogger;
using xmltest::Line;
using Lines = std::vector<Line>;

TEST(XMLParserPath, OnlyARegularFileWithinTheBoundIsRead) {
    ostest::TempFolder folder;
    const std::string document = "<config><a>one</a></config>";
    ostest::WriteFile(folder / "good.xml", document);
    const std::size_t bound = 16 * 1024 * 1024;
    // The good document grown to a size with elements inside its root (libxml2 refuses more
    // than 10 MB after the root, which has nothing to do with the bound).
    auto sized = [](std::size_t size) {
        const std::string pad = "<p>" + std::string(1017, 'x') + "</p>";
        const std::string end = "</config>";
        std::string text = "<config><a>one</a>";
        while (size - text.size() - end.size() >= pad.size()) text += pad;
        text.append(size - text.size() - end.size(), ' ');
        return text + end;
    };
    int number = 0;
    for (const hostile::Case& c : hostile::Cases(bound, "16 MiB")) {
        SCOPED_TRACE(c.label);
        const std::string path = folder / ("case" + std::to_string(++number) + ".xml");
        hostile::Make(c.kind, path, folder / "good.xml", folder / "absent.xml", bound, sized);
        timelimit::RunWithin([&] {
            CapturingLogger log;
            XMLParser parser(&log);
            const bool result = parser.initWithXMLPath(path);
            if (c.reason.empty()) {
                EXPECT_TRUE(result);
                EXPECT_TRUE(log.lines.empty());
                std::string value;
                EXPECT_TRUE(parser.stringValueForXQuery("/config/a", value));
                EXPECT_EQ(value, "one");
                return;
            }
            EXPECT_FALSE(result);
            EXPECT_FALSE(parser.isInitialized());
            EXPECT_EQ(
                log.lines,
                (Lines{{40, "ERROR invalid xml file path. Could not read data from path " + path},
                       {40, "Error Description " + c.reason}}));
        });
    }
    EXPECT_FALSE(ostest::Exists(folder / "absent.xml"));
}

}  // namespace
