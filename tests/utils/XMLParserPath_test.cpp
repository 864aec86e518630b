// What initWithXMLPath reads: only a regular file within 16 MiB, never through a link, never
// waiting on a pipe. The file it reads (the host's local configuration) may lie in a folder
// others can write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
    enum Kind { kLinkToFile, kLinkToNothing, kPipe, kFolder, kOverBound, kAtBound };
    const struct {
        const char* label;
        Kind kind;
        std::string reason;  // "" for a file that is read
    } cases[] = {
        {"link to a good file", kLinkToFile, "is a symbolic link, not a regular file"},
        {"link to nothing", kLinkToNothing, "is a symbolic link, not a regular file"},
        {"named pipe", kPipe, "is a named pipe, not a regular file"},
        {"folder", kFolder, "is a folder, not a regular file"},
        {"over 16 MiB", kOverBound, "is larger than 16777216 bytes"},
        {"exactly 16 MiB", kAtBound, ""},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder / ("case" + std::to_string(++number) + ".xml");
        switch (c.kind) {
            case kLinkToFile:
                std::filesystem::create_symlink(folder / "good.xml", path);
                break;
            case kLinkToNothing:
                std::filesystem::create_symlink(folder / "absent.xml", path);
                break;
            case kPipe:
                ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
                break;
            case kFolder:
                std::filesystem::create_directories(path);
                break;
            case kOverBound:
            case kAtBound: {
                // The good document grown to the size with elements inside its root (libxml2
                // refuses more than 10 MB after the root, which has nothing to do with the
                // bound).
                const std::size_t size = bound + (c.kind == kOverBound ? 1 : 0);
                const std::string pad = "<p>" + std::string(1017, 'x') + "</p>";
                const std::string end = "</config>";
                std::string text = "<config><a>one</a>";
                while (size - text.size() - end.size() >= pad.size()) text += pad;
                text.append(size - text.size() - end.size(), ' ');
                text += end;
                std::ofstream(path, std::ios::binary) << text;
                ASSERT_EQ(std::filesystem::file_size(path), size);
                break;
            }
        }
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
