// The XML layer's limits. A readable document is read whole, by file and by string, whatever its
// size up to the file bound: libxml2's own limits (ten million characters in a text node or an
// attribute value, its input lookup) never cut or refuse one, and a read never succeeds with
// text missing. What a bound refuses (the nesting of elements or of entity references) does not
// parse on any road, the repairing read's included. The large documents are generated here.

#include <gtest/gtest.h>
#include <libxml/xmlmemory.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/utils/OsTesting.h"
#include "tests/utils/XMLParserTesting.h"

namespace {

using ESKAUtils::XMLParser;
using xmltest::CapturingLogger;
using xmltest::Line;
using Lines = std::vector<Line>;

std::string Repeated(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// 1,100,000 times "abcdefghi&": eleven million characters.
const std::size_t kPieces = 1100000;
const std::string kPiece = "abcdefghi&";

enum class Road { String, File };

const char* Name(Road road) {
    return road == Road::String ? "by string" : "by file";
}

// Reads `document` by `road` (the file is written at `path`), with every line in `log`.
bool Read(Road road, const std::string& document, const std::string& path, XMLParser& parser) {
    if (road == Road::String) return parser.initWithXMLString(document);
    ostest::WriteFile(path, document);
    return parser.initWithXMLPath(path);
}

struct LongText {
    const char* name;
    std::string (*document)();
    const char* query;
    bool byString;  // the string parse reads it; otherwise it refuses it as not well-formed
};

const LongText kLongTexts[] = {
    {"CharacterReferences", [] { return "<r>" + Repeated("abcdefghi&#38;", kPieces) + "</r>"; },
     "/r", true},
    // 15.4 MB, under the file bound.
    {"PredefinedReferencesWithADeclarationAndBlanks",
     [] {
         return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n  <t>" +
                Repeated("abcdefghi&amp;", kPieces) + "</t>\n</r>\n";
     },
     "/r/t", true},
    {"BareAmpersandsTheFileReadKeeps", [] { return "<r>" + Repeated(kPiece, kPieces) + "</r>"; },
     "/r", false},
    {"CdataSections",
     [] { return "<r>" + Repeated("<![CDATA[" + Repeated(kPiece, 10) + "]]>", 110000) + "</r>"; },
     "/r", true},
    {"AnAttributeValue", [] { return "<r a=\"" + Repeated("abcdefghi&#38;", kPieces) + "\"/>"; },
     "/r/@a", true},
};

void PrintTo(const LongText& c, std::ostream* out) {
    *out << c.name;
}

// Each case in a process of its own: under valgrind one takes seconds.
class XMLLongText : public ::testing::TestWithParam<LongText> {};

TEST_P(XMLLongText, OverTenMillionCharactersIsReadWhole) {
    const LongText& c = GetParam();
    const std::string expected = Repeated(kPiece, kPieces);
    const std::string document = c.document();
    ostest::TempFolder folder;
    const std::string path = folder / "long.xml";
    for (Road road : {Road::String, Road::File}) {
        SCOPED_TRACE(Name(road));
        CapturingLogger log;
        XMLParser parser(&log);
        const bool read = Read(road, document, path, parser);
        if (road == Road::String && !c.byString) {
            EXPECT_FALSE(read);
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines[0].level, 20);
            EXPECT_EQ(
                log.lines[0].text.rfind("Error in initWithXMLString, error description - ", 0), 0u);
            continue;
        }
        ASSERT_TRUE(read);
        EXPECT_EQ(log.lines, Lines{});
        std::string value;
        ASSERT_TRUE(parser.stringValueForXQuery(c.query, value));
        EXPECT_EQ(value.size(), expected.size());
        EXPECT_TRUE(value == expected);  // not printed: eleven million characters
    }
}

INSTANTIATE_TEST_SUITE_P(XMLLimits, XMLLongText, ::testing::ValuesIn(kLongTexts),
                         [](const ::testing::TestParamInfo<LongText>& info) {
                             return std::string(info.param.name);
                         });

// libxml2 reports a failed allocation while it fills a text node, and goes on as if the
// document were well-formed; the read fails then rather than succeed with part of the text.
// The case runs in a child whose libxml2 cannot grow a buffer past 4 MB. (The file road: the
// string road's input is converted first, into a buffer twice its size, and libxml2 2.9.14
// itself crashes when that one cannot grow.)
std::size_t gGrowthLimit = 0;

void* LimitedRealloc(void* memory, std::size_t size) {
    return size > gGrowthLimit ? nullptr : std::realloc(memory, size);
}

void ReadWithGrowthLimited(const std::string& path) {
    gGrowthLimit = 4 << 20;
    xmlMemSetup(std::free, std::malloc, LimitedRealloc, strdup);
    CapturingLogger log;
    XMLParser parser(&log);
    const bool read = parser.initWithXMLPath(path);
    std::string value;
    EXPECT_FALSE(read && parser.stringValueForXQuery("/r", value))
        << "read with " << value.size() << " characters";
    EXPECT_EQ(log.lines, (Lines{{40, "Error in initWithXMLPath " + path},
                                {40, "Error Description out of memory (xmlSAX2Characters)"}}));
}

TEST(XMLLimits, AReadThatLosesTextFails) {
    ostest::TempFolder folder;
    const std::string path = folder / "long.xml";
    ostest::WriteFile(path, "<r>" + Repeated("abcdefghi&#38;", kPieces) + "</r>");
    std::fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ReadWithGrowthLimited(path);
        std::fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed (see above)";
}

struct Refused {
    const char* label;
    std::string document;
    const char* description;  // the refusal's description, by string and by file
};

std::string Nested(int depth, const std::string& inside = "x") {
    return Repeated("<a>", static_cast<std::size_t>(depth)) + inside +
           Repeated("</a>", static_cast<std::size_t>(depth));
}

// `levels` entities, each naming the one before it once: e0 is "x", e1 is "&e0;" and so on.
std::string Chain(int levels, const std::string& use) {
    std::string xml = "<!DOCTYPE a [<!ENTITY e0 \"x\">";
    for (int i = 1; i <= levels; ++i)
        xml += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) + ";\">";
    return xml + "]>" + use;
}

// The nesting libxml2 refuses without its huge mode stays refused with it: 257 elements deep
// is read, 258 is not; in content an entity may name another nineteen levels deep (libxml2
// counts two for each), in an attribute value thirty-nine.
TEST(XMLLimits, NestingBeyondTheBoundIsRefusedOnEveryRoad) {
    const struct {
        const char* label;
        std::string document;
        const char* query;  // reads "x"
    } read[] = {
        {"elements 257 deep", Nested(257), "//a[not(a)]"},
        {"entities 19 deep in content", Chain(19, "<a>&e19;</a>"), "/a"},
        {"entities 39 deep in an attribute", Chain(39, "<a k=\"&e39;\"/>"), "/a/@k"},
    };
    const Refused refused[] = {
        {"elements 258 deep", Nested(258), "elements nested deeper than 256"},
        {"elements 258 deep in a file that is not well-formed", Nested(258, "1 < 2"),
         "elements nested deeper than 256"},
        {"300,000 elements open", Repeated("<a>", 300000), "elements nested deeper than 256"},
        {"entities 20 deep in content", Chain(20, "<a>&e20;</a>"),
         "entity references nested too deep"},
        {"entities 40 deep in an attribute", Chain(40, "<a k=\"&e40;\"/>"),
         "entity references nested too deep"},
        {"an entity loop", "<!DOCTYPE a [<!ENTITY e \"&f;\"><!ENTITY f \"&e;\">]><a>&e;</a>",
         "entity references nested too deep"},
    };
    ostest::TempFolder folder;
    const std::string path = folder / "nested.xml";
    for (const auto& c : read) {
        SCOPED_TRACE(c.label);
        for (Road road : {Road::String, Road::File}) {
            SCOPED_TRACE(Name(road));
            CapturingLogger log;
            XMLParser parser(&log);
            EXPECT_TRUE(Read(road, c.document, path, parser));
            EXPECT_EQ(log.lines, Lines{});
            std::string value;
            EXPECT_TRUE(parser.stringValueForXQuery(c.query, value));
            EXPECT_EQ(value, "x");
        }
    }
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.label);
        const std::string description = c.description;
        for (Road road : {Road::String, Road::File}) {
            SCOPED_TRACE(Name(road));
            CapturingLogger log;
            XMLParser parser(&log);
            EXPECT_FALSE(Read(road, c.document, path, parser));
            EXPECT_FALSE(parser.isInitialized());
            if (road == Road::String) {
                EXPECT_EQ(log.lines,
                          (Lines{{20, "Error in initWithXMLString, error description - " +
                                          description}}));
            } else {
                EXPECT_EQ(log.lines, (Lines{{40, "Error in initWithXMLPath " + path},
                                            {40, "Error Description " + description}}));
            }
        }
    }
}

}  // namespace
