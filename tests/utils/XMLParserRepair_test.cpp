// The repairing file read: a bare "&" stays a literal "&", well-formed references are decoded,
// and a repair that may change or drop text is logged with the file's path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OsTesting.h"
#include "XMLParserTesting.h"

namespace {

using ESKAUtils::XMLParser;
using xmltest::CapturingLogger;

struct Damaged {
    const char* label;
    std::string content;
    const char* query;
    std::string value;  // what the query must read
    bool repairLogged;  // a level-40 line names the file as repaired
};

const Damaged kFiles[] = {
    {"bare & in a value", "<c><to>https://b.example/q?x=1&y=2</to></c>", "/c/to",
     "https://b.example/q?x=1&y=2", false},
    {"bare & before a name and '='", "<c><to>?next=/fonts&lang=en</to></c>", "/c/to",
     "?next=/fonts&lang=en", false},
    {"bare & at the end of a value", "<c><to>a&</to></c>", "/c/to", "a&", false},
    {"bare & before a blank", "<c><to>fish & chips</to></c>", "/c/to", "fish & chips", false},
    {"bare & in an attribute", "<c><to href=\"q?a=1&b=2\">x</to></c>", "/c/to/@href", "q?a=1&b=2",
     false},
    {"bare & beside well-formed references",
     "<c><to>&amp;&#65;&#x42;&lt;x=1&y=&quot;2&quot;</to></c>", "/c/to", "&AB<x=1&y=\"2\"", false},
    {"a character reference that is not well-formed", "<c><to>&#x;&#12a;</to></c>", "/c/to",
     "&#x;&#12a;", false},
    {"bare & with a declaration and a comment holding one",
     "<?xml version=\"1.0\"?><!-- a & b --><c><to>1&2</to></c>", "/c/to", "1&2", false},
    {"bare & inside CDATA is already text", "<c><to><![CDATA[1&2]]>&3</to></c>", "/c/to", "1&2&3",
     false},
    {"an unclosed element", "<c><a>one</a><b>two</c>", "/c/a", "one", true},
    {"an unclosed element and a bare &", "<c><to>x=1&y=2</to><b>two</c>", "/c/to", "x=1&y=2", true},
    {"a stray '<'", "<c><to>1 < 2</to><a>one</a></c>", "/c/a", "one", true},
    {"an undeclared entity", "<c><to>a&nbsp;b</to><a>one</a></c>", "/c/a", "one", true},
};

TEST(XMLRepair, DamagedFilesReadVerbatimOrSayTheyWereRepaired) {
    ostest::TempFolder folder;
    for (const Damaged& file : kFiles) {
        SCOPED_TRACE(file.label);
        const std::string path = folder / "damaged.xml";
        ostest::WriteFile(path, file.content);
        CapturingLogger log;
        XMLParser parser(&log);
        ASSERT_TRUE(parser.initWithXMLPath(path));
        std::string value = "<unset>";
        EXPECT_TRUE(parser.stringValueForXQuery(file.query, value));
        EXPECT_EQ(value, file.value);
        std::vector<xmltest::Line> repaired;
        for (const auto& line : log.lines) {
            if (line.text.find("repaired " + path) != std::string::npos) repaired.push_back(line);
        }
        if (file.repairLogged) {
            ASSERT_EQ(repaired.size(), 1u) << "lines: " << log.lines.size();
            EXPECT_EQ(repaired[0].level, 40);
            EXPECT_EQ(log.lines.size(), 1u);
        } else {
            EXPECT_TRUE(log.lines.empty()) << log.lines[0].text;
        }
    }
}

// A well-formed file never goes near the repair: its bytes are read as they are.
TEST(XMLRepair, WellFormedFilesAreNotTouched) {
    ostest::TempFolder folder;
    const std::string path = folder / "fine.xml";
    ostest::WriteFile(path,
                      "<!DOCTYPE c [<!ENTITY e \"x&amp;y\">]><c><to a=\"&amp;\">&e;&amp;</to></c>");
    CapturingLogger log;
    XMLParser parser(&log);
    ASSERT_TRUE(parser.initWithXMLPath(path));
    std::string value;
    EXPECT_TRUE(parser.stringValueForXQuery("/c/to", value));
    EXPECT_EQ(value, "x&y&");
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
