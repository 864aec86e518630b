/*
 * Checks how a message is written as a command document and read back from one. The payload is the
 * delicate part: a well-formed document is embedded as elements, other text is escaped, and
 * reading returns markup in both cases. Flags and unreadable input fall back to the defaults of a
 * new message.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "frame/MessageObject.h"
#include "utils/XMLParser.h"

namespace {

// Reads one value through the parser, so the tests do not depend on how the document is laid out.
// The marker "<absent>" stays when the query sets nothing, which tells a missing element from an
// empty one.
std::string Value(const std::string& xml, const std::string& query) {
    ESKAUtils::XMLParser parser;
    EXPECT_TRUE(parser.initWithXMLString(xml)) << xml;
    std::string value = "<absent>";
    parser.stringValueForXQuery(query, value);
    return value;
}

TEST(MessageObjectXml, DefaultMessage) {
    const std::string xml = MessageObject().ConvertToXMLString();
    EXPECT_EQ(Value(xml, "//command/targetType"), "Invalid");
    EXPECT_EQ(Value(xml, "//command/enableLog"), "true");
    for (const char* flag : {"isAsync", "mainThread", "isMsgExternal"})
        EXPECT_EQ(Value(xml, std::string("//command/") + flag), "false");
    for (const char* text : {"requestID", "targetID", "sourceID", "message", "xmlData"})
        EXPECT_EQ(Value(xml, std::string("//command/") + text), "");
}

// Fixes the order of the elements, which the queries in the other tests would not notice.
TEST(MessageObjectXml, ElementOrder) {
    MessageObject m;
    m.xmlData = "<data><a>1</a></data>";
    ESKAUtils::XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(m.ConvertToXMLString()));
    void* root = nullptr;
    ASSERT_TRUE(parser.getRootNode(root));
    int count = 0;
    void* children = parser.getChildrenNodeList(root, &count);
    const char* expected[] = {"requestID",        "targetType", "targetID",      "targetVersion",
                              "targetInstanceID", "sourceID",   "sourceVersion", "sourceInstanceID",
                              "message",          "isAsync",    "enableLog",     "mainThread",
                              "isMsgExternal",    "xmlData"};
    // Fatal, because the loop indexes the fourteen expected names by the count found.
    ASSERT_EQ(count, 14);
    for (int i = 0; i < count; ++i) {
        std::string tag;
        parser.getNodeTag(parser.getNodeAtIndexFromNodeList(children, i), tag);
        EXPECT_EQ(tag, expected[i]);
    }
}

TEST(MessageObjectXml, XmlPayloadRoundTrip) {
    MessageObject m;
    m.targetType = "Applet";
    m.message = "Init";
    m.requestID = "r-9";
    m.isAsync = true;
    m.enableLog = false;
    m.xmlData = "<data><name>A &amp; B</name></data>";
    const std::string xml = m.ConvertToXMLString();
    // The query reaches into the payload, which shows that it was embedded as elements and not as
    // escaped text. The parser decodes the entity, so the value reads "A & B".
    EXPECT_EQ(Value(xml, "//command/xmlData/data/name"), "A & B");

    MessageObject back(xml);
    // Read back, the payload is markup again: the entity is kept as written, not decoded.
    EXPECT_EQ(back.xmlData, "<data><name>A &amp; B</name></data>");
    EXPECT_EQ(back.requestID, "r-9");
    EXPECT_EQ(back.targetType, "Applet");
    EXPECT_TRUE(back.isAsync);
    EXPECT_FALSE(back.enableLog);
}

TEST(MessageObjectXml, TextPayloadRoundTrip) {
    MessageObject m;
    m.xmlData = "plain words & <more";
    const std::string xml = m.ConvertToXMLString();
    // This payload is no document, so it is written escaped, and a parser gets the original words
    // back. The message object below keeps the escaped markup instead.
    EXPECT_EQ(Value(xml, "//command/xmlData"), "plain words & <more");
    MessageObject back(xml);
    EXPECT_EQ(back.xmlData, "plain words &amp; &lt;more");
}

// A text payload reads back as its markup, so each round of writing and reading escapes it once
// more; a document payload settles after one round. The fixture is a fuzzer's input: its first
// byte picks the command form, the rest is the document.
TEST(MessageObjectXml, TextPayloadEscapesOnceMorePerRoundDocumentPayloadSettles) {
    std::ifstream in(std::string(FONTSPANEL_TEST_DATA) + "/fuzz/records/command-text-payload.bin",
                     std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string input = bytes.str();
    // The first byte is cut off below, so at least one more has to follow it.
    ASSERT_GT(input.size(), 1u);
    const MessageObject read(input.substr(1));
    EXPECT_EQ(read.xmlData, "tdata&gt;");
    const MessageObject again(read.ConvertToXMLString());
    // One more round turns the ampersand of "&gt;" into "&amp;", giving "&amp;gt;".
    EXPECT_EQ(again.xmlData, "tdata&amp;gt;");

    const MessageObject element("<command><xmlData><a>x &amp; y</a></xmlData></command>");
    EXPECT_EQ(element.xmlData, "<a>x &amp; y</a>");
    const std::string xml = element.ConvertToXMLString();
    EXPECT_EQ(MessageObject(xml).xmlData, element.xmlData);
    // The second writing equals the first, so a document payload can be passed on any number of
    // times.
    EXPECT_EQ(MessageObject(xml).ConvertToXMLString(), xml);
    // A payload that starts with text gives that text's markup.
    EXPECT_EQ(MessageObject("<command><xmlData>t &amp;<a/></xmlData></command>").xmlData,
              "t &amp;");
}

// Only the exact lower-case words count. "True" and "1" leave a flag at false, and "False" leaves
// enableLog at its default, true. isMsgExternal is written out but not taken from a document, so a
// text cannot set it.
TEST(MessageObjectXml, ReadingFlags) {
    struct Case {
        const char* body;
        bool isAsync, enableLog, mainThread;
    } cases[] = {
        {"", false, true, false},
        {"<isAsync>true</isAsync><enableLog>false</enableLog><mainThread>true</mainThread>", true,
         false, true},
        {"<isAsync>True</isAsync><enableLog>False</enableLog><mainThread>1</mainThread>", false,
         true, false},
        {"<isMsgExternal>true</isMsgExternal>", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        MessageObject m(std::string("<command>") + c.body + "</command>");
        EXPECT_EQ(m.isAsync, c.isAsync);
        EXPECT_EQ(m.enableLog, c.enableLog);
        EXPECT_EQ(m.mainThread, c.mainThread);
        EXPECT_FALSE(m.isMsgExternal);
        EXPECT_EQ(m.targetType, "Invalid");
    }
}

TEST(MessageObjectXml, UnreadableTextsGiveDefaults) {
    for (const char* text : {"", "not xml", "<command>"}) {
        SCOPED_TRACE(text);
        // The braces matter: with parentheses this line would declare a function instead of
        // creating an object.
        MessageObject m{std::string(text)};
        EXPECT_EQ(m.targetType, "Invalid");
        EXPECT_TRUE(m.enableLog);
        EXPECT_EQ(m.xmlData, "");
    }
}

}  // namespace
