// Building documents with XMLParser and writing them out.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/utils/XMLParserTesting.h"

using ESKAUtils::XMLParser;
using xmltest::CapturingLogger;
using xmltest::Line;
using xmltest::Parses;
using Lines = std::vector<Line>;

namespace {

// Returns the tags in the order of the child list. One entry is added per listed child, even a
// text, so the size of the result is also the number of children; MovesInsideOneDocument counts
// texts this way.
std::vector<std::string> ChildTags(XMLParser& parser, void* node) {
    std::vector<std::string> tags;
    int count = 0;
    void* list = parser.getChildrenNodeList(node, &count);
    for (int i = 0; i < count; ++i) {
        std::string tag;
        parser.getNodeTag(parser.getNodeAtIndexFromNodeList(list, i), tag);
        tags.push_back(tag);
    }
    return tags;
}

// Besides returning the text it checks that the text parses again, so some tests call it at their
// end for that check alone. EXPECT is used because ASSERT only works in functions that return
// void.
std::string Serialised(XMLParser& parser) {
    std::string xml;
    EXPECT_TRUE(parser.getXMLString(xml));
    EXPECT_TRUE(Parses(xml)) << xml;
    return xml;
}

// Each test starts with a document whose root already has one child, so additions can be told
// apart from what was there before.
class XMLBuild : public ::testing::Test {
protected:
    void SetUp() override {
        ESKAUtils::SetLogger(nullptr, nullptr);
        ASSERT_TRUE(parser.initWithXMLString("<data><first/></data>"));
        ASSERT_TRUE(parser.getRootNode(root));
    }
    // Declared before parser, which is given its address: members are destroyed in reverse order,
    // so the logger outlives the parser.
    CapturingLogger log;
    XMLParser parser{&log};
    // A handle into parser's document, filled by SetUp. It is only meaningful while that document
    // lives, and tests do not release it.
    void* root = nullptr;
};

TEST_F(XMLBuild, ChildrenComeInCallOrderAfterTemplateChildren) {
    void* nested = nullptr;
    EXPECT_TRUE(parser.addChildToNode("b", "2", root));
    // The overload with a fourth argument hands back the new node, so that "inner" can be put
    // below it.
    EXPECT_TRUE(parser.addChildToNode("a", "1", root, nested));
    EXPECT_TRUE(parser.addChildToNode("c", "", root));
    EXPECT_TRUE(parser.addChildToNode("inner", "x", nested));
    EXPECT_EQ(ChildTags(parser, root), (std::vector<std::string>{"first", "b", "a", "c"}));
    std::string value;
    EXPECT_TRUE(parser.stringValueForXQuery("/data/a/inner", value));
    EXPECT_EQ(value, "x");
    EXPECT_TRUE(parser.stringValueForXQuery("/data/c", value));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(log.lines.empty());

    // Order is checked a second time after writing and reading, because the receiver of the text
    // sees only that.
    XMLParser again;
    ASSERT_TRUE(again.initWithXMLString(Serialised(parser)));
    void* againRoot = nullptr;
    ASSERT_TRUE(again.getRootNode(againRoot));
    EXPECT_EQ(ChildTags(again, againRoot), (std::vector<std::string>{"first", "b", "a", "c"}));
}

TEST_F(XMLBuild, ValuesArePlainTextAndSurviveARoundTrip) {
    // Each sample breaks if it is written raw. A parser turns \r\n into \n, and in an attribute a
    // line break or tab into a blank, so these must be written as character references. "]]>" may
    // not stand in text, and the escaped sample must not be unescaped once too often. The fourth
    // holds UTF-8 characters of two, three and four bytes.
    const std::string values[] = {
        "a & b < c > d \"q\" 'p'",         "  leading and trailing blanks  ",
        "&amp; already escaped &lt;b&gt;", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
        "line\nbreak\r\nand\ttab",         "]]> and <![CDATA[",
    };
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        // A new document per value keeps /data/v down to a single match.
        XMLParser builder;
        ASSERT_TRUE(builder.initWithXMLString("<data></data>"));
        void* top = nullptr;
        ASSERT_TRUE(builder.getRootNode(top));
        void* child = nullptr;
        ASSERT_TRUE(builder.addChildToNode("v", value, top, child));
        ASSERT_TRUE(builder.addAttributeToNode(child, "attr", value));
        std::string read;
        // Read before serialising: the tree itself must hold the plain value. The receiver below
        // then checks the escaping and unescaping, so a failure tells which half is at fault.
        EXPECT_TRUE(builder.stringValueForXQuery("/data/v", read));
        EXPECT_EQ(read, value);

        XMLParser receiver;
        ASSERT_TRUE(receiver.initWithXMLString(Serialised(builder)));
        EXPECT_TRUE(receiver.stringValueForXQuery("/data/v", read));
        EXPECT_EQ(read, value);
        EXPECT_TRUE(receiver.stringValueForXQuery("/data/v/@attr", read));
        EXPECT_EQ(read, value);
    }
}

TEST_F(XMLBuild, EscapedTextStaysEscaped) {
    // A caller that escapes itself sees its text escaped twice in the output.
    EXPECT_TRUE(parser.addChildToNode("name", "Tom &amp; Jerry", root));
    std::string xml = Serialised(parser);
    // Values are taken as plain text, so the & of "&amp;" is itself escaped and comes out as
    // "&amp;amp;". Callers must pass unescaped text.
    EXPECT_NE(xml.find("<name>Tom &amp;amp; Jerry</name>"), std::string::npos) << xml;
    std::string markup;
    EXPECT_TRUE(parser.getXMLStringOfNode(parser.getNodeForXQuery("/data/name"), markup));
    EXPECT_EQ(markup, "<name>Tom &amp;amp; Jerry</name>");
}

TEST_F(XMLBuild, PrettyPrintingLeavesTextAlone) {
    void* list = nullptr;
    ASSERT_TRUE(parser.addChildToNode("list", "", root, list));
    ASSERT_TRUE(parser.addChildToNode("item", " spaced ", list));
    ASSERT_TRUE(parser.addChildToNode("item", "", list));
    std::string xml = Serialised(parser);
    // Indentation may only go between elements. White space added inside item would become part of
    // its value for the receiver.
    EXPECT_NE(xml.find("<item> spaced </item>"), std::string::npos) << xml;
    // The line break shows that the output really is indented, without which the check on the item
    // text would prove little.
    EXPECT_NE(xml.find("\n"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<?xml"), std::string::npos) << xml;
}

TEST_F(XMLBuild, AddMapToNodeUsesKeyOrder) {
    std::map<std::string, std::string> map;
    map["zeta"] = "3";
    map["beta"] = "2";
    map["Alpha"] = "1";
    void* holder = nullptr;
    ASSERT_TRUE(parser.addChildToNode("prefs", "", root, holder));
    EXPECT_TRUE(parser.addMapToNode(holder, map));
    // std::map sorts by byte value, in which capitals come before small letters: "Alpha", "beta",
    // "zeta", whatever the order of insertion.
    EXPECT_EQ(ChildTags(parser, holder), (std::vector<std::string>{"Alpha", "beta", "zeta"}));
    EXPECT_TRUE(log.lines.empty());

    void* empty = nullptr;
    ASSERT_TRUE(parser.addChildToNode("none", "", root, empty));
    // An empty map gives false although nothing went wrong, and logs nothing. A caller that may
    // have no entries cannot treat false as an error.
    EXPECT_FALSE(parser.addMapToNode(empty, {}));
    EXPECT_TRUE(ChildTags(parser, empty).empty());
    EXPECT_TRUE(log.lines.empty());

    EXPECT_FALSE(parser.addMapToNode(nullptr, map));
    // One line per entry of the map: the loop over the three entries goes on after a failure.
    EXPECT_EQ(log.lines, Lines(3, Line{20, "Error in createNodeWithNameAndValue, node is null!"}));

    // The result is that of the last addition.
    log.clear();
    void* last = nullptr;
    ASSERT_TRUE(parser.addChildToNode("last", "", root, last));
    // "1bad" sorts before "good", so its failure is covered by the later success and the result is
    // true. In the next call "zz bad" comes last and the result is false. True therefore does not
    // mean that every entry was added.
    EXPECT_TRUE(parser.addMapToNode(last, {{"1bad", "x"}, {"good", "y"}}));
    EXPECT_FALSE(parser.addMapToNode(last, {{"good", "y"}, {"zz bad", "x"}}));
}

TEST_F(XMLBuild, FailuresLeaveOutParametersAlone) {
    // The address of log is neither null nor a node, so a failing call that cleared or set the
    // argument would be noticed.
    void* sentinel = &log;
    void* node = sentinel;
    EXPECT_FALSE(parser.addChildToNode("a", "1", nullptr, node));
    EXPECT_EQ(node, sentinel);
    EXPECT_EQ(log.lines, (Lines{{20, "Error in createNodeWithNameAndValue, node is null!"}}));

    log.clear();
    // Both calls pick the overload that moves an existing node. The null stands once for the node
    // and once for the target, with the same message for either.
    EXPECT_FALSE(parser.addChildToNode(nullptr, root));
    EXPECT_FALSE(parser.addChildToNode(root, nullptr));
    EXPECT_EQ(log.lines, Lines(2, Line{20, "Error in addChildToNode, newNode or node is null!"}));

    log.clear();
    EXPECT_FALSE(parser.addAttributeToNode(nullptr, "k", "v"));
    EXPECT_EQ(log.lines, (Lines{{20, "Error in addAttributeToNode, node is null!"}}));
}

// Names that do not parse and characters XML 1.0 forbids are refused: every output parses.
TEST_F(XMLBuild, UnwritableNamesAndTextAreRefused) {
    struct Case {
        std::string name;
        std::string value;
        const char* why;
    };
    // "p:a" is refused because nothing declares its prefix. The first text with a zero byte needs
    // its length given, 3 + 1 + 4 = 8, since a plain literal would end at the zero. The remaining
    // values are a control character and byte sequences that are not valid UTF-8 or encode a
    // character XML does not allow.
    const Case cases[] = {
        {"", "v", "Error in createNodeWithNameAndValue, invalid name - "},
        {"1abc", "v", "Error in createNodeWithNameAndValue, invalid name - 1abc"},
        {"a b", "v", "Error in createNodeWithNameAndValue, invalid name - a b"},
        {"a<b", "v", "Error in createNodeWithNameAndValue, invalid name - a<b"},
        {"p:a", "v", "Error in createNodeWithNameAndValue, invalid name - p:a"},
        {"ok", std::string("nul\0byte", 8),
         "Error in createNodeWithNameAndValue, invalid text for ok"},
        {"ok", "bell\x07", "Error in createNodeWithNameAndValue, invalid text for ok"},
        {"ok", "bad\xff utf8", "Error in createNodeWithNameAndValue, invalid text for ok"},
        {"ok", "\xed\xa0\x80 surrogate",
         "Error in createNodeWithNameAndValue, invalid text for ok"},
        {"ok", "\xef\xbf\xbe nonchar", "Error in createNodeWithNameAndValue, invalid text for ok"},
        {"ok", "\xc0\xaf overlong", "Error in createNodeWithNameAndValue, invalid text for ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        log.clear();
        void* node = &log;
        EXPECT_FALSE(parser.createNodeWithNameAndValue(c.name, c.value, node));
        EXPECT_EQ(node, &log);
        // The specific reason comes first and a general line second, whatever the reason was.
        // addChildToNode goes through the same creation step and adds a third line of its own.
        EXPECT_EQ(log.lines,
                  (Lines{{20, c.why},
                         {20, "Error in createNodeWithNameAndValue, XML Not initialized."}}));
        log.clear();
        EXPECT_FALSE(parser.addChildToNode(c.name, c.value, root));
        EXPECT_EQ(log.lines,
                  (Lines{{20, c.why},
                         {20, "Error in createNodeWithNameAndValue, XML Not initialized."},
                         {20, "createNodeWithNameAndValue fails inside addChildToNode!"}}));
        log.clear();
        // The row with the empty name is turned into a valid name with a forbidden character as
        // its value, so it tests the value check here. Only the number of log lines is compared.
        EXPECT_FALSE(parser.addAttributeToNode(root, c.name.empty() ? "ok" : c.name,
                                               c.name.empty() ? std::string("\x01") : c.value));
        EXPECT_EQ(log.lines.size(), 1u);
    }
    // xmlns would be read back as a namespace declaration and not as an attribute, so it is
    // refused as a name.
    EXPECT_FALSE(parser.addAttributeToNode(root, "xmlns", "urn:x"));
    // After all the refusals the tree must be as SetUp left it: no half-made child or attribute
    // stays behind.
    EXPECT_EQ(ChildTags(parser, root), (std::vector<std::string>{"first"}));
    EXPECT_TRUE(parser.getAttrsMapOfNode(root).empty());
    Serialised(parser);
}

// Only elements take children and attributes; whatever else a handle names is left as it was.
TEST_F(XMLBuild, NodesThatAreNotElementsAreRefused) {
    XMLParser doc(&log);
    ASSERT_TRUE(doc.initWithXMLString("<r k=\"v\">text<!--note--><?pi data?></r>"));
    void* r = doc.getNodeForXQuery("/r");
    int count = 0;
    void* children = doc.getChildrenNodeList(r, &count);
    // The child list leaves out the comment, so the three nodes inside r count as 2 and index 1 is
    // the instruction. That is why the cases below have no comment row.
    ASSERT_EQ(count, 2);
    struct Case {
        const char* name;
        void* node;
    };
    const Case cases[] = {
        {"text", doc.getNodeAtIndexFromNodeList(children, 0)},
        {"processing instruction", doc.getNodeAtIndexFromNodeList(children, 1)},
        {"attribute", doc.getNodeForXQuery("/r/@k")},
        {"document", doc.getNodeForXQuery("/")},
    };
    void* loose = nullptr;
    // An element that hangs nowhere would be a valid child anywhere, so refusing it can only be
    // due to the target.
    ASSERT_TRUE(doc.createNodeWithNameAndValue("loose", "x", loose));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.node, nullptr);
        log.clear();
        void* added = &log;
        EXPECT_FALSE(doc.addChildToNode("child", "1", c.node, added));
        EXPECT_EQ(added, &log);
        EXPECT_FALSE(doc.addAttributeToNode(c.node, "a", "1"));
        EXPECT_FALSE(doc.addChildToNode(loose, c.node));
        // Adding by name or adding an attribute complains about the node's kind, while moving an
        // existing node gives the more general message.
        EXPECT_EQ(log.lines,
                  (Lines{{20, "Error in addChildToNode, node is not an element!"},
                         {20, "Error in addAttributeToNode, node is not an element!"},
                         {20, "Error in addChildToNode, node can not be added there!"}}));
    }
    // The element is written exactly as it was read, which shows that none of the refused calls
    // changed it.
    std::string xml;
    EXPECT_TRUE(doc.getXMLStringOfNode(r, xml));
    EXPECT_EQ(xml, "<r k=\"v\">text<!--note--><?pi data?></r>");
}

// A comment or instruction takes only text it can be written with.
TEST_F(XMLBuild, SetValueForXQueryRefusesWhatTheNodeCannotHold) {
    XMLParser doc(&log);
    ASSERT_TRUE(doc.initWithXMLString("<r><!--note--><?pi data?></r>"));
    struct Case {
        const char* query;
        std::string value;
        bool ok;
    };
    // XML forbids "--" inside a comment, and a final "-" would run into the closing "-->". In an
    // instruction "?>" would end it early. The rows run on the same document, so the final check
    // sees just the two accepted values.
    const Case cases[] = {
        {"/r/comment()", "a -- b", false},
        {"/r/comment()", "ends with -", false},
        {"/r/comment()", "new note", true},
        {"/r/processing-instruction()", "a ?> b", false},
        {"/r/processing-instruction()", "new data", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        log.clear();
        EXPECT_EQ(doc.setValueForXQuery(c.query, c.value), c.ok);
        // A refusal is logged at level 40, where the node functions use 20, and a success is
        // silent.
        const Lines expected =
            c.ok ? Lines{} : Lines{{40, "setValueForXQuery...node can not hold the value"}};
        EXPECT_EQ(log.lines, expected);
    }
    std::string xml;
    EXPECT_TRUE(doc.getXMLStringOfNode(doc.getNodeForXQuery("/r"), xml));
    EXPECT_EQ(xml, "<r><!--new note--><?pi new data?></r>");
}

TEST_F(XMLBuild, AttributeGivenTwiceKeepsTheLastValue) {
    ASSERT_TRUE(parser.addAttributeToNode(root, "k", "one"));
    int count = 0;
    // The value of an attribute is a text node below it. Its handle is taken before the second
    // call, which replaces that text, so the end of the test can check that it still reads.
    void* attrText = parser.getChildrenNodeList(parser.getNodeForXQuery("/data/@k"), &count);
    ASSERT_EQ(count, 1);
    void* oldText = parser.getNodeAtIndexFromNodeList(attrText, 0);
    ASSERT_TRUE(parser.addAttributeToNode(root, "k", "two"));
    EXPECT_EQ(parser.getAttrsMapOfNode(root), (std::map<std::string, std::string>{{"k", "two"}}));
    // The replaced text is detached, not freed.
    std::string xml;
    EXPECT_TRUE(parser.getXMLStringOfNode(oldText, xml));
    EXPECT_EQ(xml, "one");
}

TEST_F(XMLBuild, DeletedNodeStillReadsAndCanBeAddedAgain) {
    void* item = nullptr;
    ASSERT_TRUE(parser.addChildToNode("item", "font-1", root, item));
    ASSERT_TRUE(parser.addChildToNode("sub", "s", item));
    std::string xml = Serialised(parser);
    // Makes sure the text is in the output at first, so that its absence after deleteNode means
    // something.
    EXPECT_NE(xml.find("font-1"), std::string::npos);

    // Deleting only detaches: the node leaves the document with everything below it, but the
    // handle and its content stay valid.
    EXPECT_TRUE(parser.deleteNode(item));
    EXPECT_FALSE(parser.nodeExistsXQuery("//item"));
    EXPECT_EQ(Serialised(parser).find("font-1"), std::string::npos);
    std::string markup;
    EXPECT_TRUE(parser.getXMLStringOfNode(item, markup));
    EXPECT_EQ(markup, "<item>font-1<sub>s</sub></item>");
    EXPECT_TRUE(parser.deleteNode(item));  // already detached: nothing to do

    // The same handle goes back in, and "sub" comes along because it was never separated from its
    // parent.
    EXPECT_TRUE(parser.addChildToNode(item, root));
    EXPECT_TRUE(parser.nodeExistsXQuery("/data/item/sub"));

    log.clear();
    // A null node is logged as an error and the result is still true, so a caller cannot detect
    // this case from the return value.
    EXPECT_TRUE(parser.deleteNode(nullptr));
    EXPECT_EQ(log.lines, (Lines{{20, "Error in deleteNode, node is null!"}}));
}

TEST_F(XMLBuild, OneRequestPerElement) {
    // Add, serialise, delete, add the next: each text holds only its own element.
    void* font = nullptr;
    for (const char* id : {"f1", "f2", "f3"}) {
        ASSERT_TRUE(parser.addChildToNode("font", id, root, font));
        std::string xml = Serialised(parser);
        XMLParser receiver;
        ASSERT_TRUE(receiver.initWithXMLString(xml));
        std::vector<std::string> ids;
        EXPECT_TRUE(receiver.stringValueListForXQuery("//font", ids, nullptr));
        // An element left over from the round before would make this list two ids long.
        EXPECT_EQ(ids, std::vector<std::string>{id});
        EXPECT_TRUE(parser.deleteNode(font));
    }
}

TEST_F(XMLBuild, SetValueForXQuery) {
    XMLParser doc(&log);
    ASSERT_TRUE(doc.initWithXMLString(
        "<command><xmlData kind=\"k\"><a>1</a>text<!--c--><b/></xmlData><n t=\"old\">v</n>"
        "</command>"));
    // Taken before the content around it is replaced, to show below that the handle outlives the
    // replacement.
    void* a = doc.getNodeForXQuery("//a");
    log.clear();

    // The four children of xmlData, an element, a text, a comment and another element, give way to
    // one text node. Markup in the value stays text, and the attribute "kind" is kept.
    EXPECT_TRUE(doc.setValueForXQuery("//xmlData", "<not> & xml"));
    int count = 0;
    void* children = doc.getChildrenNodeList(doc.getNodeForXQuery("//xmlData"), &count);
    EXPECT_EQ(count, 1);
    std::string value;
    EXPECT_TRUE(doc.getNodeValueAtIndexFromNodeList(children, 0, value));
    EXPECT_EQ(value, "<not> & xml");
    EXPECT_EQ(doc.getAttrsMapOfNode(doc.getNodeForXQuery("//xmlData")),
              (std::map<std::string, std::string>{{"kind", "k"}}));
    // A handle to removed content still reads.
    EXPECT_TRUE(doc.getXMLStringOfNode(a, value));
    EXPECT_EQ(value, "<a>1</a>");

    EXPECT_TRUE(doc.setValueForXQuery("//n/@t", "new & <ok>"));
    EXPECT_TRUE(doc.stringValueForXQuery("//n/@t", value));
    EXPECT_EQ(value, "new & <ok>");
    // Naming the text node changes just that node, where naming the element would replace
    // everything inside it.
    EXPECT_TRUE(doc.setValueForXQuery("//n/text()", "w&x"));
    EXPECT_TRUE(doc.stringValueForXQuery("//n", value));
    EXPECT_EQ(value, "w&x");
    EXPECT_TRUE(log.lines.empty());

    XMLParser receiver;
    ASSERT_TRUE(receiver.initWithXMLString(Serialised(doc)));
    EXPECT_TRUE(receiver.stringValueForXQuery("//xmlData", value));
    EXPECT_EQ(value, "<not> & xml");

    EXPECT_FALSE(doc.setValueForXQuery("//nope", "v"));
    // Two lines for one failure: the search for the node reports first, at 20, and
    // setValueForXQuery then adds its own at 40.
    EXPECT_EQ(log.lines, (Lines{{20, "Node count < 0 in getNodeForXQuery for query - //nope"},
                                {40, "setValueForXQuery...no node for XQuery"}}));
    log.clear();
    EXPECT_FALSE(doc.setValueForXQuery("", "v"));
    EXPECT_FALSE(doc.setValueForXQuery("//n", "\x01"));
    // An empty query and a value with a forbidden character are turned away with the same message.
    // "//n" does exist, so the second refusal is due to the value.
    EXPECT_EQ(log.lines, Lines(2, Line{40, "setValueForXQuery...invalid arguments"}));

    log.clear();
    // A parser that was never given a document has a message of its own, apart from the one for a
    // query that finds nothing.
    XMLParser empty(&log);
    EXPECT_FALSE(empty.setValueForXQuery("//n", "v"));
    EXPECT_EQ(log.lines, (Lines{{40, "setValueForXQuery...XMLParser not initialized"}}));
}

TEST_F(XMLBuild, GetXMLString) {
    EXPECT_TRUE(parser.addChildToNode("one", "1", root));
    EXPECT_TRUE(parser.addChildToNode("two", "2", root));
    XMLParser again;
    ASSERT_TRUE(again.initWithXMLString(Serialised(parser)));
    int count = 0;
    EXPECT_NE(again.getNodeListForXQuery("//*", &count), nullptr);
    EXPECT_EQ(count, 4);  // data, first, one, two

    CapturingLogger failedLog;
    XMLParser failed(&failedLog);
    // The unclosed tag makes the init fail and leaves the parser without a document to write.
    EXPECT_FALSE(failed.initWithXMLString("<data>"));
    // Drops the lines of the failed parse, so that the comparison below sees only what
    // getXMLString logs.
    failedLog.clear();
    std::string xml = "unchanged";
    EXPECT_FALSE(failed.getXMLString(xml));
    EXPECT_EQ(xml, "unchanged");
    EXPECT_EQ(failedLog.lines, (Lines{{20, "Error in getXMLString"}}));
}

TEST(XMLBuildEncoding, OutputIsUTF8WithoutDeclaration) {
    XMLParser parser;
    // The declaration names ISO-8859-1, but the bytes are UTF-8. If it were obeyed, c3 a9 would be
    // read as two characters and come out as c3 83 c2 a9. The unchanged bytes expected below show
    // that a string is read as UTF-8 whatever it declares.
    ASSERT_TRUE(parser.initWithXMLString(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xc3\xa9</a>"));
    void* root = nullptr;
    ASSERT_TRUE(parser.getRootNode(root));
    ASSERT_TRUE(parser.addChildToNode("b", "\xe2\x82\xac", root));
    std::string xml = Serialised(parser);
    // A declaration copied from the input would name the wrong encoding for the output.
    EXPECT_EQ(xml.find("<?xml"), std::string::npos) << xml;
    EXPECT_NE(xml.find("caf\xc3\xa9"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<b>\xe2\x82\xac</b>"), std::string::npos) << xml;
}

// The envelope case: the data document of a second parser goes under xmlData.
TEST(XMLBuildMove, RootOfSecondParserMovesUnderElement) {
    // The moved nodes were made by one parser and now hang in the tree of the other, so each order
    // of destruction is tried.
    for (bool envelopeFirst : {true, false}) {
        SCOPED_TRACE(envelopeFirst ? "envelope destroyed last" : "data destroyed last");
        // Held by pointer so that the test can destroy either parser at a chosen point instead of
        // at the end of the scope.
        auto envelope = std::make_unique<XMLParser>();
        auto data = std::make_unique<XMLParser>();
        ASSERT_TRUE(envelope->initWithXMLString("<command><name>m</name><xmlData/></command>"));
        ASSERT_TRUE(
            data->initWithXMLString("<fonts n=\"2\"><font id=\"1\">A</font><font/></fonts>"));
        void* fonts = nullptr;
        ASSERT_TRUE(data->getRootNode(fonts));
        void* xmlData = envelope->getNodeForXQuery("/command/xmlData");
        void* name = envelope->getNodeForXQuery("/command/name");
        // The node is moved, not copied: it is found in the envelope from here on and no longer in
        // the document it came from.
        EXPECT_TRUE(envelope->addChildToNode(fonts, xmlData));

        std::string value;
        EXPECT_TRUE(envelope->stringValueForXQuery("/command/xmlData/fonts/@n", value));
        EXPECT_EQ(value, "2");
        EXPECT_TRUE(envelope->stringValueForXQuery("/command/xmlData/fonts/font[1]/@id", value));
        EXPECT_EQ(value, "1");
        EXPECT_TRUE(envelope->stringValueForXQuery("/command/xmlData/fonts/font[1]", value));
        EXPECT_EQ(value, "A");
        EXPECT_EQ(ChildTags(*envelope, xmlData), std::vector<std::string>{"fonts"});
        EXPECT_FALSE(data->nodeExistsXQuery("//font"));
        // The handle the data parser gave out still reads while it lives.
        EXPECT_TRUE(data->getXMLStringOfNode(fonts, value));
        EXPECT_EQ(value, "<fonts n=\"2\"><font id=\"1\">A</font><font/></fonts>");
        std::string xml = Serialised(*envelope);
        EXPECT_NE(xml.find("<font id=\"1\">A</font>"), std::string::npos) << xml;

        if (envelopeFirst) {
            // The envelope must now hold the moved nodes by itself. Serialising walks over all of
            // them and would touch freed memory if they had gone with data.
            data.reset();
            EXPECT_TRUE(envelope->getXMLStringOfNode(name, value));
            EXPECT_TRUE(Parses(Serialised(*envelope)));
        } else {
            envelope.reset();
            // The other way round, the handle must still read after the tree it was moved into is
            // gone. The moved nodes therefore have to live as long as either parser does.
            EXPECT_TRUE(data->getXMLStringOfNode(fonts, value));
        }
    }
}

TEST(XMLBuildMove, MovesInsideOneDocument) {
    CapturingLogger log;
    XMLParser parser(&log);
    ASSERT_TRUE(parser.initWithXMLString("<r><a>x</a><b>y<c/></b></r>"));
    void* a = parser.getNodeForXQuery("/r/a");
    void* b = parser.getNodeForXQuery("/r/b");
    void* c = parser.getNodeForXQuery("/r/b/c");
    int count = 0;
    void* bChildren = parser.getChildrenNodeList(b, &count);
    // Index 0 is the text "y", which stands before c inside b.
    void* yText = parser.getNodeAtIndexFromNodeList(bChildren, 0);

    // A text appended after a text stays its own node: its handle lives on.
    EXPECT_TRUE(parser.addChildToNode(yText, a));
    std::string value;
    EXPECT_TRUE(parser.stringValueForXQuery("/r/a", value));
    EXPECT_EQ(value, "xy");
    // Two separate texts, although the value reads as one "xy". Joining them would leave yText
    // without a node of its own.
    EXPECT_EQ(ChildTags(parser, a).size(), 2u);
    EXPECT_TRUE(parser.getXMLStringOfNode(yText, value));
    EXPECT_EQ(value, "y");

    // Moves a into c and so deeper into the tree: r/b/c/a. The handles a, b and c stay valid and
    // are used again below.
    EXPECT_TRUE(parser.addChildToNode(a, c));
    EXPECT_TRUE(parser.nodeExistsXQuery("/r/b/c/a"));
    log.clear();
    EXPECT_FALSE(parser.addChildToNode(b, c));  // into its own subtree
    // Like the move into its own subtree, this would make b its own ancestor and cut a ring of
    // nodes off from the document.
    EXPECT_FALSE(parser.addChildToNode(b, b));
    void* root = nullptr;
    ASSERT_TRUE(parser.getRootNode(root));
    // The document node is the top of the tree and cannot become a child. With the two refusals
    // above this makes the three log lines expected below.
    EXPECT_FALSE(parser.addChildToNode(parser.getNodeForXQuery("/"), b));
    EXPECT_EQ(log.lines,
              Lines(3, Line{20, "Error in addChildToNode, node can not be added there!"}));
    Serialised(parser);
}

// Node operations need no document of their own.
TEST(XMLBuildMove, ParserWithoutDocumentBuildsAndMoves) {
    CapturingLogger log;
    auto loose = std::make_unique<XMLParser>(&log);
    void* item = nullptr;
    ASSERT_TRUE(loose->createNodeWithNameAndValue("item", "v", item));
    void* sub = nullptr;
    ASSERT_TRUE(loose->addChildToNode("sub", "s", item, sub));
    ASSERT_TRUE(loose->addAttributeToNode(item, "k", "1"));
    // Creating and joining nodes does not count as having a document, so queries still need an
    // init.
    EXPECT_FALSE(loose->isInitialized());

    XMLParser target;
    ASSERT_TRUE(target.initWithXMLString("<list/>"));
    void* list = nullptr;
    ASSERT_TRUE(target.getRootNode(list));
    // Called on loose although the list belongs to target. Either parser may do the move, and the
    // node then counts as part of target's document.
    EXPECT_TRUE(loose->addChildToNode(item, list));
    EXPECT_TRUE(loose->addChildToNode("more", "m", list));
    // The reverse case: target removes a node that loose created, while both parsers are alive.
    EXPECT_TRUE(target.deleteNode(target.getNodeForXQuery("/list/more")));
    // Destroyed before the checks, so these read item, its child and its attribute after their
    // creator is gone.
    loose.reset();

    std::string value;
    EXPECT_TRUE(target.stringValueForXQuery("/list/item/sub", value));
    EXPECT_EQ(value, "s");
    EXPECT_TRUE(target.stringValueForXQuery("/list/item/@k", value));
    EXPECT_EQ(value, "1");
    EXPECT_FALSE(target.nodeExistsXQuery("/list/more"));
    EXPECT_TRUE(log.lines.empty());

    // Elements made before an init join the document made by it.
    XMLParser later;
    void* early = nullptr;
    ASSERT_TRUE(later.createNodeWithNameAndValue("early", "e", early));
    // The init must not discard the element created before it; its handle is used right
    // afterwards.
    ASSERT_TRUE(later.initWithXMLString("<root/>"));
    void* laterRoot = nullptr;
    ASSERT_TRUE(later.getRootNode(laterRoot));
    EXPECT_TRUE(later.addChildToNode(early, laterRoot));
    EXPECT_TRUE(later.stringValueForXQuery("/root/early", value));
    EXPECT_EQ(value, "e");
    Serialised(later);
}

// ---------------------------------------------------------------------------------------------

class XMLWrite : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/xmlwrite.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_TRUE(parser.initWithXMLString("<config><a>caf\xc3\xa9</a></config>"));
    }
    void TearDown() override {
        // rmdir only removes an empty folder, so the files go first. No test makes a folder inside
        // dir, which is why unlink is enough.
        for (const std::string& name : Entries()) unlink((dir + "/" + name).c_str());
        rmdir(dir.c_str());
    }
    // Lists all names in the folder, so a temporary file left behind by a write shows up too. The
    // order is that of readdir and unsorted; tests that compare names expect just one.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* entry = readdir(d)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(d);
        }
        return names;
    }
    // Reads the bytes as they are. A file that cannot be opened gives an empty string and no
    // error, so a caller must compare with real content.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }
    CapturingLogger log;
    XMLParser parser{&log};
    std::string dir;
};

TEST_F(XMLWrite, WritesTheSerialisedDocument) {
    const std::string path = dir + "/out.xml";
    EXPECT_TRUE(parser.writeXMLToFilePathInUTF8(path));
    std::string xml;
    ASSERT_TRUE(parser.getXMLString(xml));
    // The file holds exactly the bytes of getXMLString, with nothing added at either end.
    EXPECT_EQ(Read(path), xml);
    XMLParser reader;
    ASSERT_TRUE(reader.initWithXMLPath(path));
    std::string value;
    EXPECT_TRUE(reader.stringValueForXQuery("/config/a", value));
    EXPECT_EQ(value, "caf\xc3\xa9");
    // Just the target is left: whatever the write needed beside it has been cleaned up.
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.xml"});
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(XMLWrite, ReplacesAnExistingFileAndKeepsItsMode) {
    const std::string path = dir + "/out.xml";
    { std::ofstream(path) << "old contents that are longer than the new document ......"; }
    // A mode that a newly created file would not normally get, so a replacement that forgot to
    // carry it over would be noticed.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    EXPECT_TRUE(parser.writeXMLToFilePathInUTF8(path));
    // The old text is longer than the new one, so writing over it without truncating would leave a
    // tail that does not parse.
    EXPECT_TRUE(Parses(Read(path)));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.xml"});
}

TEST_F(XMLWrite, FailedWriteLeavesTheTargetWhole) {
    // A name so long that no temporary file can be made beside it.
    const std::string path = dir + "/" + std::string(250, 'n');
    { std::ofstream(path) << "<old/>"; }
    // A name of 250 characters still fits the usual limit of 255, but leaves too little room for a
    // longer temporary name. The write must then fail instead of overwriting the target in place,
    // where an error halfway would lose the old content.
    EXPECT_FALSE(parser.writeXMLToFilePathInUTF8(path));
    EXPECT_EQ(Read(path), "<old/>");
    EXPECT_EQ(Entries().size(), 1u);

    // A folder that does not exist is not created, and a path that is itself a folder is refused.
    EXPECT_FALSE(parser.writeXMLToFilePathInUTF8(dir + "/missing/out.xml"));
    EXPECT_FALSE(parser.writeXMLToFilePathInUTF8(dir));
    // Failed writes are reported through the result alone, so callers have to check it.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(XMLWrite, RefusedWithoutPathOrDocument) {
    EXPECT_FALSE(parser.writeXMLToFilePathInUTF8(""));
    XMLParser empty(&log);
    EXPECT_FALSE(empty.writeXMLToFilePathInUTF8(dir + "/out.xml"));
    // Neither refusal may leave an empty file behind; the second path could have been created
    // without trouble.
    EXPECT_TRUE(Entries().empty());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(XMLWrite, WritesThroughASymbolicLink) {
    const std::string real = dir + "/real.xml";
    const std::string link = dir + "/link.xml";
    { std::ofstream(real) << "<old/>"; }
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    // Putting a new file in place of the path itself would turn the link into a regular file and
    // leave real.xml old. The link has to be resolved first, so that its target is what gets
    // replaced.
    EXPECT_TRUE(parser.writeXMLToFilePathInUTF8(link));
    struct stat info {};
    // lstat looks at the link itself; stat would report on real.xml and the check could not
    // succeed.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_NE(Read(real).find("<config>"), std::string::npos);
}

}  // namespace
