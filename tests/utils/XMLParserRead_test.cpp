// Parsing, queries and readers of XMLParser, with the exact lines they log.

#include <gtest/gtest.h>

#include <functional>

#include "tests/utils/XMLParserTesting.h"

using ESKAUtils::XMLParser;
using xmltest::CapturingLogger;
using xmltest::Line;
using Lines = std::vector<Line>;

namespace {

const std::string kData = FONTSPANEL_TEST_DATA "/xml/";

class XMLRead : public ::testing::Test {
protected:
    void SetUp() override {
        ESKAUtils::SetLogger(nullptr, nullptr);
        ASSERT_TRUE(parser.initWithXMLPath(kData + "read.xml"));
        ASSERT_TRUE(log.lines.empty());
    }
    void TearDown() override { ESKAUtils::SetLogger(nullptr, nullptr); }

    void* node(const std::string& query) {
        void* found = parser.getNodeForXQuery(query);
        EXPECT_NE(found, nullptr) << query;
        return found;
    }

    CapturingLogger log;
    XMLParser parser{&log};
};

struct ValueCase {
    const char* query;
    bool ok;
    const char* value;  // what `value` holds afterwards (the preset when the query fails)
    Lines lines;
};

TEST_F(XMLRead, StringValueForXQuery) {
    const ValueCase cases[] = {
        {"/root/command/requestID", true, " 42 & more ", {}},
        {"//command/requestID", true, " 42 & more ", {}},
        {"//isvisible", true, "true", {}},
        {"//command/empty", true, "", {}},
        {"//SignInData/proxy-preferences/proxy-user", true, "u", {}},
        {"//Z8Config/redirections/hostRedirections/link[2]/from", true, "f2", {}},
        {"//Z8Config/redirections/hostRedirections/link[1]/to", true, "t1", {}},
        {"//inner/@b", true, "x&y", {}},
        {"//dup/k", true, "first", {}},
        {"//missing",
         false,
         "preset",
         {{20, "Node count < 0 in stringValueForXQuery for query - //missing"}}},
        {"//Z8Config/redirections/hostRedirections/link[3]/from",
         false,
         "preset",
         {{20,
           "Node count < 0 in stringValueForXQuery for query - "
           "//Z8Config/redirections/hostRedirections/link[3]/from"}}},
        {"//[", false, "preset", {{20, "Node count < 0 in stringValueForXQuery for query - //["}}},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.query);
        log.clear();
        std::string value = "preset";
        EXPECT_EQ(parser.stringValueForXQuery(c.query, value), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(log.lines, c.lines);
    }
}

TEST_F(XMLRead, NodeExistsXQuery) {
    EXPECT_TRUE(parser.nodeExistsXQuery("//list/item"));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(parser.nodeExistsXQuery("//none"));
    EXPECT_FALSE(parser.nodeExistsXQuery("///"));
    EXPECT_EQ(log.lines, (Lines{{20, "Node count < 0 in nodeExistsXQuery for query - //none"},
                                {20, "Node count < 0 in nodeExistsXQuery for query - ///"}}));
}

TEST_F(XMLRead, StringValueListAppendsInDocumentOrder) {
    std::vector<std::string> values{"kept"};
    int count = -1;
    EXPECT_TRUE(parser.stringValueListForXQuery("//list/item", values, &count));
    EXPECT_EQ(values, (std::vector<std::string>{"kept", "a", "b", "c"}));
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(parser.stringValueListForXQuery("//list/item", values, nullptr));
    EXPECT_EQ(values.size(), 7u);

    count = -1;
    EXPECT_TRUE(parser.stringValueListForXQuery("//none", values, &count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(values.size(), 7u);
    EXPECT_TRUE(log.lines.empty());

    count = -1;
    EXPECT_FALSE(parser.stringValueListForXQuery("//[", values, &count));
    EXPECT_EQ(count, -1);
    EXPECT_EQ(values.size(), 7u);
    EXPECT_EQ(log.lines, (Lines{{40,
                                 "Error in stringValueListForXQuery for query - //[ - err( Invalid "
                                 "expression )"}}));
}

TEST_F(XMLRead, NodeListsAndIndexes) {
    int count = -1;
    void* list = parser.getNodeListForXQuery("//list/item", &count);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(count, 3);
    std::string value = "preset";
    EXPECT_TRUE(parser.getNodeValueAtIndexFromNodeList(list, 2, value));
    EXPECT_EQ(value, "c");
    std::string tag;
    EXPECT_TRUE(parser.getNodeTag(parser.getNodeAtIndexFromNodeList(list, 0), tag));
    EXPECT_EQ(tag, "item");
    EXPECT_TRUE(log.lines.empty());

    struct IndexCase {
        void* list;
        int index;
        Lines nodeLines;
        Lines valueLines;
    };
    const IndexCase cases[] = {
        {list,
         -1,
         {{20, "Error in getNodeAtIndexFromNodeList, invalid index - -1 "}},
         {{20, "Error in getNodeValueAtIndexFromNodeList, invalid index - -1 "}}},
        {list,
         3,
         {{20, "Error in getNodeAtIndexFromNodeList, invalid index - 3 "}},
         {{20, "Error in getNodeValueAtIndexFromNodeList, invalid index - 3 "}}},
        {nullptr,
         0,
         {{20, "Error in getNodeAtIndexFromNodeList, QZNodeList is NULL"}},
         {{20, "Error in getNodeValueAtIndexFromNodeList, QZNodeList is NULL"}}},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.index);
        log.clear();
        EXPECT_EQ(parser.getNodeAtIndexFromNodeList(c.list, c.index), nullptr);
        EXPECT_EQ(log.lines, c.nodeLines);
        log.clear();
        value = "preset";
        EXPECT_FALSE(parser.getNodeValueAtIndexFromNodeList(c.list, c.index, value));
        EXPECT_EQ(value, "preset");
        EXPECT_EQ(log.lines, c.valueLines);
    }
}

TEST_F(XMLRead, NodeListQueryFailures) {
    int count = -1;
    EXPECT_EQ(parser.getNodeListForXQuery("//none", &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(log.lines.empty());
    count = -1;
    EXPECT_EQ(parser.getNodeListForXQuery("//[", &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(log.lines,
              (Lines{{20,
                      "Node Not found in getNodeListForXQuery for query - //[ - err( Invalid "
                      "expression )"}}));
    log.clear();
    EXPECT_EQ(parser.getNodeForXQuery("//none"), nullptr);
    EXPECT_EQ(log.lines, (Lines{{20, "Node count < 0 in getNodeForXQuery for query - //none"}}));
}

TEST_F(XMLRead, ListIsASnapshot) {
    int count = 0;
    void* list = parser.getNodeListForXQuery("//list/item", &count);
    ASSERT_EQ(count, 3);
    void* first = parser.getNodeAtIndexFromNodeList(list, 0);
    EXPECT_TRUE(parser.deleteNode(first));
    EXPECT_TRUE(parser.addChildToNode("item", "d", node("//list")));
    std::string value;
    EXPECT_TRUE(parser.getNodeValueAtIndexFromNodeList(list, 0, value));
    EXPECT_EQ(value, "a");
    EXPECT_EQ(parser.getNodeAtIndexFromNodeList(list, 3), nullptr);
}

TEST_F(XMLRead, WhiteSpaceBetweenElementsIsDropped) {
    int count = -1;
    void* children = parser.getChildrenNodeList(node("//command"), &count);
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(count, 3);
    std::string tag;
    EXPECT_TRUE(parser.getNodeTag(parser.getNodeAtIndexFromNodeList(children, 0), tag));
    EXPECT_EQ(tag, "requestID");

    auto map = parser.getMapFromNode(node("//command"));
    EXPECT_EQ(map, (std::map<std::string, std::string>{
                       {"requestID", " 42 & more "}, {"empty", ""}, {"isvisible", "true"}}));

    // The content of <mixed> starts with a line break and an element.
    std::string xml;
    EXPECT_TRUE(parser.getNodeFirstChildString(node("//mixed"), xml));
    EXPECT_EQ(xml, "<inner a=\"1\" b=\"x&amp;y\"/>");
    // Text that is not only white space stays whole, with its blanks.
    void* mixed = parser.getChildrenNodeList(node("//mixed"), &count);
    ASSERT_EQ(count, 2);
    std::string text;
    EXPECT_TRUE(parser.getNodeValueAtIndexFromNodeList(mixed, 1, text));
    EXPECT_EQ(text, "\n    text <here>\n  ");
    EXPECT_TRUE(parser.getXMLStringOfNode(parser.getNodeAtIndexFromNodeList(mixed, 1), xml));
    EXPECT_EQ(xml, "\n    text &lt;here&gt;\n  ");
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(XMLRead, ChildrenOfCommentsOnlyElement) {
    int count = -1;
    void* children = parser.getChildrenNodeList(node("//comments"), &count);
    EXPECT_NE(children, nullptr);
    EXPECT_EQ(count, 0);
    std::string xml = "preset";
    EXPECT_FALSE(parser.getNodeXMLString(node("//comments"), xml));
    EXPECT_EQ(xml, "preset");
    EXPECT_TRUE(parser.getNodeFirstChildString(node("//comments"), xml));
    EXPECT_EQ(xml, "<!-- only -->");
    EXPECT_TRUE(log.lines.empty());

    count = -1;
    EXPECT_EQ(parser.getChildrenNodeList(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(parser.getChildrenNodeList(node("//comments"), nullptr), nullptr);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(XMLRead, Markup) {
    std::string xml;
    EXPECT_TRUE(parser.getXMLStringOfNode(node("//dup"), xml));
    EXPECT_EQ(xml, "<dup><k>first</k><k>second</k></dup>");
    EXPECT_TRUE(parser.getNodeXMLString(node("//dup"), xml));
    EXPECT_EQ(xml, "<k>first</k>");
    EXPECT_TRUE(parser.getNodeXMLString(node("//requestID"), xml));
    EXPECT_EQ(xml, " 42 &amp; more ");
    EXPECT_TRUE(parser.getXMLStringOfNode(node("//inner/@b"), xml));
    EXPECT_EQ(xml, "b=\"x&amp;y\"");
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(XMLRead, Maps) {
    EXPECT_EQ(parser.getMapFromNode(node("//dup")),
              (std::map<std::string, std::string>{{"k", "first"}}));
    EXPECT_EQ(parser.getMapOfNode(node("//isvisible")),
              (std::map<std::string, std::string>{{"isvisible", "true"}}));
    EXPECT_EQ(parser.getAttrsMapOfNode(node("//inner")),
              (std::map<std::string, std::string>{{"a", "1"}, {"b", "x&y"}}));
    EXPECT_TRUE(parser.getAttrsMapOfNode(node("//dup")).empty());
    int count = 0;
    void* list = parser.getChildrenNodeList(node("//isvisible"), &count);
    ASSERT_EQ(count, 1);
    void* text = parser.getNodeAtIndexFromNodeList(list, 0);
    EXPECT_TRUE(parser.getMapOfNode(text).empty());
    EXPECT_TRUE(parser.getAttrsMapOfNode(text).empty());
    EXPECT_TRUE(log.lines.empty());
}

// Each reader with a null node: its result and its one line.
TEST_F(XMLRead, NullNodes) {
    struct NullCase {
        const char* name;
        std::function<bool()> call;  // true when the result is the failure result
        Line line;
    };
    std::string out = "preset";
    const NullCase cases[] = {
        {"getNodeTag",
         [&] { return !parser.getNodeTag(nullptr, out); },
         {20, "Error in getNodeTag, node is null"}},
        {"getXMLStringOfNode",
         [&] { return !parser.getXMLStringOfNode(nullptr, out); },
         {20, "Error in getXMLStringOfNode, node is null"}},
        {"getNodeXMLString",
         [&] { return !parser.getNodeXMLString(nullptr, out); },
         {20, "Error in getNodeXMLString, node is null"}},
        {"getNodeFirstChildString",
         [&] { return !parser.getNodeFirstChildString(nullptr, out); },
         {20, "Error in getNodeFirstChildString, node is null!"}},
        {"getMapFromNode",
         [&] { return parser.getMapFromNode(nullptr).empty(); },
         {20, "getMapFromNode ... node is null"}},
        {"getMapOfNode",
         [&] { return parser.getMapOfNode(nullptr).empty(); },
         {20, "Error in getMapOfNode, node is null"}},
        {"getAttrsMapOfNode",
         [&] { return parser.getAttrsMapOfNode(nullptr).empty(); },
         {20, "Error in getAttrsMapOfNode, node is null"}},
    };
    for (const NullCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_TRUE(c.call());
        EXPECT_EQ(out, "preset");
        EXPECT_EQ(log.lines, Lines{c.line});
    }

    log.clear();
    EXPECT_FALSE(parser.getNodeXMLString(node("//command/empty"), out));
    EXPECT_FALSE(parser.getNodeFirstChildString(node("//command/empty"), out));
    EXPECT_EQ(out, "preset");
    EXPECT_EQ(log.lines, (Lines{{20, "Error in getNodeXMLString, current node is null"},
                                {20, "Error in getNodeFirstChildString, curNode is null!"}}));
}

// Every reader on a parser without a document: "XML Not initialized", then its own line.
TEST(XMLReadNoDocument, EveryReaderRefuses) {
    ESKAUtils::SetLogger(nullptr, nullptr);
    CapturingLogger log;
    XMLParser parser(&log);
    XMLParser other;
    ASSERT_TRUE(other.initWithXMLString("<a><b>1</b></a>"));
    void* b = other.getNodeForXQuery("/a/b");
    int count = 0;
    void* list = other.getNodeListForXQuery("/a/b", &count);
    ASSERT_NE(list, nullptr);

    std::string out = "preset";
    std::vector<std::string> values;
    void* node = &out;
    struct Case {
        const char* name;
        std::function<bool()> failed;
        const char* line;
    };
    const Case cases[] = {
        {"nodeExistsXQuery", [&] { return !parser.nodeExistsXQuery("/a"); },
         "Error in nodeExistsXQuery for query - /a"},
        {"stringValueForXQuery", [&] { return !parser.stringValueForXQuery("/a", out); },
         "Error in stringValueForXQuery for query - /a"},
        {"stringValueListForXQuery",
         [&] {
             count = 7;
             return !parser.stringValueListForXQuery("/a", values, &count) && count == 7;
         },
         "Error in stringValueListForXQuery - /a"},
        {"getNodeForXQuery", [&] { return parser.getNodeForXQuery("/a") == nullptr; },
         "Error in getNodeForXQuery for query - /a"},
        {"getNodeListForXQuery",
         [&] {
             count = 7;
             return parser.getNodeListForXQuery("/a", &count) == nullptr && count == 0;
         },
         "Error in getNodeListForXQuery for query - /a"},
        {"getNodeAtIndexFromNodeList",
         [&] { return parser.getNodeAtIndexFromNodeList(list, 0) == nullptr; },
         "Error in getNodeAtIndexFromNodeList"},
        {"getNodeValueAtIndexFromNodeList",
         [&] { return !parser.getNodeValueAtIndexFromNodeList(list, 0, out); },
         "Error in getNodeValueAtIndexFromNodeList"},
        {"getNodeTag", [&] { return !parser.getNodeTag(b, out); }, "Error in getNodeTag"},
        {"getXMLStringOfNode", [&] { return !parser.getXMLStringOfNode(b, out); },
         "Error invalid access in getNodeXMLStringOfNode"},
        {"getNodeXMLString", [&] { return !parser.getNodeXMLString(b, out); },
         "Error in getNodeXMLString"},
        {"getNodeFirstChildString", [&] { return !parser.getNodeFirstChildString(b, out); },
         "Error in getNodeFirstChildString"},
        {"getMapFromNode", [&] { return parser.getMapFromNode(b).empty(); },
         "Error in getMapFromNode"},
        {"getMapOfNode", [&] { return parser.getMapOfNode(b).empty(); }, "Error in getMapOfNode"},
        {"getAttrsMapOfNode", [&] { return parser.getAttrsMapOfNode(b).empty(); },
         "Error in getAttrsMapOfNode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_TRUE(c.failed());
        EXPECT_EQ(out, "preset");
        EXPECT_TRUE(values.empty());
        EXPECT_EQ(log.lines, (Lines{{20, "XML Not initialized"}, {20, c.line}}));
    }

    log.clear();
    EXPECT_FALSE(parser.getRootNode(node));
    EXPECT_EQ(node, &out);
    EXPECT_EQ(log.lines, (Lines{{20, "Error in getRootNode"}}));

    log.clear();
    EXPECT_FALSE(parser.isInitialized());
    EXPECT_TRUE(parser.isInvalidAccess());
    EXPECT_EQ(log.lines, (Lines{{20, "XML Not initialized"}}));

    // The child listing checks nothing and works on another parser's node.
    log.clear();
    count = -1;
    void* children = parser.getChildrenNodeList(b, &count);
    EXPECT_NE(children, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(log.lines.empty());
}

TEST(XMLReadOtherParser, HandleFromSecondParserReadsThroughFirst) {
    XMLParser first;
    XMLParser second;
    ASSERT_TRUE(first.initWithXMLString("<x/>"));
    ASSERT_TRUE(second.initWithXMLString("<a><b k=\"v\">text</b></a>"));
    void* b = second.getNodeForXQuery("//b");
    std::string value;
    EXPECT_TRUE(first.getNodeTag(b, value));
    EXPECT_EQ(value, "b");
    EXPECT_TRUE(first.getXMLStringOfNode(b, value));
    EXPECT_EQ(value, "<b k=\"v\">text</b>");
    EXPECT_EQ(first.getAttrsMapOfNode(b), (std::map<std::string, std::string>{{"k", "v"}}));
    EXPECT_EQ(first.getMapOfNode(b), (std::map<std::string, std::string>{{"b", "text"}}));
}

struct InitCase {
    const char* name;
    std::string text;
    bool ok;
    const char* line;  // beginning of the line logged at 20 on failure
};

TEST(XMLInit, InitWithXMLString) {
    ESKAUtils::SetLogger(nullptr, nullptr);
    const InitCase cases[] = {
        {"declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", true, nullptr},
        {"no declaration", "<a>é</a>", true, nullptr},
        {"comments and instructions", "<!--c--><?pi x?><a><!--d--></a>", true, nullptr},
        {"empty", "", false, "Error in initWithXMLString, error description - "},
        {"blank", "  \n", false, "Error in initWithXMLString, error description - "},
        {"only a comment", "<!--c-->", false, "Error in initWithXMLString, error description - "},
        {"not closed", "<a><b></a>", false, "Error in initWithXMLString, error description - "},
        {"two roots", "<a/><b/>", false, "Error in initWithXMLString, error description - "},
        {"bare ampersand", "<a>x & y</a>", false,
         "Error in initWithXMLString, error description - "},
        {"unbound prefix", "<p:a/>", false, "Error in initWithXMLString, error description - "},
        {"invalid UTF-8", "<a>\xff</a>", false, "Error in initWithXMLString, error description - "},
        {"plain text", "hello", false, "Error in initWithXMLString, error description - "},
    };
    for (const InitCase& c : cases) {
        SCOPED_TRACE(c.name);
        CapturingLogger log;
        XMLParser parser(&log);
        EXPECT_EQ(parser.initWithXMLString(c.text), c.ok);
        EXPECT_EQ(parser.isInitialized(), c.ok);
        if (c.ok) {
            EXPECT_TRUE(log.lines.empty());
            continue;
        }
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].level, 20);
        EXPECT_EQ(log.lines[0].text.rfind(c.line, 0), 0u) << log.lines[0].text;
        EXPECT_GT(log.lines[0].text.size(), std::string(c.line).size());
        EXPECT_EQ(log.components, std::vector<std::string>{"XMLParser"});
        EXPECT_EQ(log.texts, std::vector<std::string>{""});
    }
}

TEST(XMLInit, SecondInitIsRefusedAndFirstDocumentStays) {
    CapturingLogger log;
    XMLParser parser(&log);
    ASSERT_TRUE(parser.initWithXMLString("<a>1</a>"));
    EXPECT_FALSE(parser.initWithXMLString("<b>2</b>"));
    EXPECT_FALSE(parser.initWithXMLPath(kData + "read.xml"));
    EXPECT_EQ(log.lines,
              (Lines{{40,
                      "Error Description : XML is already initialized, tring to initilize "
                      "again."},
                     {40,
                      "Error Description : XML is already initialized, trying to initilize "
                      "again."}}));
    std::string value;
    EXPECT_TRUE(parser.stringValueForXQuery("/a", value));
    EXPECT_EQ(value, "1");
}

TEST(XMLInit, FailedInitThenValidInit) {
    CapturingLogger log;
    XMLParser parser(&log);
    EXPECT_FALSE(parser.initWithXMLString("<a>"));
    EXPECT_TRUE(parser.initWithXMLString("<a>ok</a>"));
    std::string value;
    EXPECT_TRUE(parser.stringValueForXQuery("/a", value));
    EXPECT_EQ(value, "ok");
}

TEST(XMLInit, InitWithXMLPath) {
    {
        SCOPED_TRACE("missing file");
        CapturingLogger log;
        XMLParser parser(&log);
        const std::string path = kData + "does-not-exist.xml";
        EXPECT_FALSE(parser.initWithXMLPath(path));
        EXPECT_EQ(log.lines,
                  (Lines{{40, "ERROR invalid xml file path. Could not read data from path " + path},
                         {40, "Error Description No such file or directory"}}));
    }
    {
        SCOPED_TRACE("a folder");
        CapturingLogger log;
        XMLParser parser(&log);
        EXPECT_FALSE(parser.initWithXMLPath(kData));
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_EQ(
            log.lines[0],
            (Line{40, "ERROR invalid xml file path. Could not read data from path " + kData}));
    }
    {
        SCOPED_TRACE("empty file");
        CapturingLogger log;
        XMLParser parser(&log);
        const std::string path = kData + "empty.xml";
        EXPECT_FALSE(parser.initWithXMLPath(path));
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[0], (Line{40, "Error in initWithXMLPath " + path}));
        EXPECT_EQ(log.lines[1].level, 40);
        EXPECT_EQ(log.lines[1].text.rfind("Error Description ", 0), 0u);
    }
    {
        SCOPED_TRACE("broken markup is repaired");
        CapturingLogger log;
        XMLParser parser(&log);
        EXPECT_TRUE(parser.initWithXMLPath(kData + "broken.xml"));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].level, 40);
        EXPECT_NE(log.lines[0].text.find("repaired " + kData + "broken.xml"), std::string::npos);
        std::string value;
        EXPECT_TRUE(parser.stringValueForXQuery("/config/a", value));
        EXPECT_EQ(value, "one");
    }
    {
        SCOPED_TRACE("declared encoding");
        XMLParser parser;
        EXPECT_TRUE(parser.initWithXMLPath(kData + "latin1.xml"));
        std::string value;
        EXPECT_TRUE(parser.stringValueForXQuery("/config/name", value));
        EXPECT_EQ(value, "caf\xc3\xa9");
        std::string xml;
        EXPECT_TRUE(parser.getXMLString(xml));
        EXPECT_NE(xml.find("caf\xc3\xa9"), std::string::npos) << xml;
        EXPECT_EQ(xml.find("<?xml"), std::string::npos) << xml;
    }
}

// Without a logger object or a log function, results are the same and nothing goes anywhere.
TEST(XMLNoLogTargets, SameResults) {
    ESKAUtils::SetLogger(nullptr, nullptr);
    auto run = [](XMLParser& parser) {
        std::vector<std::string> results;
        std::string value = "preset";
        results.push_back(std::to_string(parser.initWithXMLString("<a><b>1</b><b>2</b></a>")));
        results.push_back(std::to_string(parser.stringValueForXQuery("//none", value)) + value);
        results.push_back(std::to_string(parser.stringValueForXQuery("//b", value)) + value);
        int count = -1;
        results.push_back(std::to_string(parser.getNodeListForXQuery("//[", &count) == nullptr) +
                          std::to_string(count));
        results.push_back(std::to_string(parser.getNodeAtIndexFromNodeList(nullptr, 0) == nullptr));
        results.push_back(std::to_string(parser.deleteNode(nullptr)));
        results.push_back(std::to_string(parser.initWithXMLString("<c/>")));
        std::string xml;
        results.push_back(std::to_string(parser.getXMLString(xml)) + xml);
        return results;
    };
    CapturingLogger log;
    XMLParser withLogger(&log);
    XMLParser without;
    EXPECT_EQ(run(without), run(withLogger));
    EXPECT_FALSE(log.lines.empty());
}

}  // namespace
