// Destroying parsers whose node lists name nodes that were deleted, moved to another parser, or
// belong to a parser already gone. The destruction itself is the check: a read of freed memory
// happens inside libxml2, which AddressSanitizer does not see, so the memcheck pass
// (`scripts/test memcheck`) runs these cases under valgrind and fails on it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "utils/XMLParser.h"

namespace {

using ESKAUtils::XMLParser;

// A failed parse is recorded with EXPECT, so the parser is returned either way. The unique_ptr
// lets the test choose the moment each parser is destroyed.
std::unique_ptr<XMLParser> Parsed(const std::string& xml) {
    auto parser = std::make_unique<XMLParser>();
    EXPECT_TRUE(parser->initWithXMLString(xml));
    return parser;
}

// The call's own result is dropped. A read that leaves the string untouched gives "<unset>", which
// matches none of the texts the stories expect.
std::string Value(XMLParser& parser, void* list, int index) {
    std::string value = "<unset>";
    parser.getNodeValueAtIndexFromNodeList(list, index, value);
    return value;
}

// Two parsers, a story told with them, and whether the first is destroyed first.
struct Story {
    const char* label;
    // Returns void because the ASSERT macros leave a function with a bare return. A failed one
    // ends the story only, and the parsers are still destroyed afterwards.
    std::function<void(XMLParser& a, XMLParser& b)> play;
};

const Story kStories[] = {
    {"a queried node is deleted",
     [](XMLParser& a, XMLParser&) {
         int count = 0;
         void* list = a.getNodeListForXQuery("//item", &count);
         ASSERT_EQ(count, 2);
         ASSERT_TRUE(a.deleteNode(a.getNodeAtIndexFromNodeList(list, 0)));
         // The list was taken before the deletion, and its entry 0 must still give the deleted
         // element's text.
         EXPECT_EQ(Value(a, list, 0), "one");
     }},
    {"a listed child is deleted",
     [](XMLParser& a, XMLParser&) {
         void* root = nullptr;
         ASSERT_TRUE(a.getRootNode(root));
         int count = 0;
         void* list = a.getChildrenNodeList(root, &count);
         ASSERT_EQ(count, 2);
         ASSERT_TRUE(a.deleteNode(a.getNodeAtIndexFromNodeList(list, 1)));
         EXPECT_EQ(Value(a, list, 1), "two");
     }},
    {"the ancestor of listed nodes is deleted",
     [](XMLParser& a, XMLParser&) {
         int count = 0;
         void* texts = a.getNodeListForXQuery("//item/text()", &count);
         ASSERT_EQ(count, 2);
         // The listed nodes are not the one deleted: both texts go as descendants of the root
         // element.
         ASSERT_TRUE(a.deleteNode(a.getNodeForXQuery("/list")));
         EXPECT_EQ(Value(a, texts, 0), "one");
     }},
    {"listed texts are replaced",
     [](XMLParser& a, XMLParser&) {
         void* item = a.getNodeForXQuery("//item");
         ASSERT_TRUE(a.addAttributeToNode(item, "kind", "first"));
         int count = 0;
         void* attributeText = a.getChildrenNodeList(a.getNodeForXQuery("//item/@kind"), &count);
         ASSERT_EQ(count, 1);
         void* itemText = a.getChildrenNodeList(item, &count);
         ASSERT_EQ(count, 1);
         // Setting the same attribute again replaces its value, while attributeText was listed
         // when the value was "first". The next line does the same to the element's own text, so
         // both lists must go on giving the earlier values.
         ASSERT_TRUE(a.addAttributeToNode(item, "kind", "second"));
         ASSERT_TRUE(a.setValueForXQuery("//item", "changed"));
         EXPECT_EQ(Value(a, attributeText, 0), "first");
         EXPECT_EQ(Value(a, itemText, 0), "one");
     }},
    {"a node listed by its parser moves to another parser",
     [](XMLParser& a, XMLParser& b) {
         void* bRoot = nullptr;
         ASSERT_TRUE(b.getRootNode(bRoot));
         int count = 0;
         void* bChildren = b.getChildrenNodeList(bRoot, &count);
         ASSERT_EQ(count, 1);
         void* aRoot = nullptr;
         ASSERT_TRUE(a.getRootNode(aRoot));
         // The text "three" leaves b's tree for a's, but b's list still names it. When a is
         // destroyed first, that list outlives the tree holding the node.
         ASSERT_TRUE(a.addChildToNode(b.getNodeAtIndexFromNodeList(bChildren, 0), aRoot));
         EXPECT_EQ(Value(b, bChildren, 0), "three");
         std::string all;
         EXPECT_TRUE(a.stringValueForXQuery("/list", all));
         // The moved text is now the last child of the root, after both items: "one" + "two" +
         // "three".
         EXPECT_EQ(all, "onetwothree");
     }},
    {"a parser lists the children of another parser's node",
     [](XMLParser& a, XMLParser& b) {
         void* bRoot = nullptr;
         ASSERT_TRUE(b.getRootNode(bRoot));
         int count = 0;
         void* list = a.getChildrenNodeList(bRoot, &count);
         ASSERT_EQ(count, 1);
         EXPECT_EQ(Value(a, list, 0), "three");
         void* aList = a.getNodeListForXQuery("//item", &count);
         // Removes the parent of the text that a's first list names, through b, the parser that
         // owns it. The list of a's own items must be unaffected.
         ASSERT_TRUE(b.deleteNode(b.getNodeForXQuery("/other")));
         EXPECT_EQ(Value(a, aList, 1), "two");
     }},
    {"a created element is listed, moved and deleted",
     [](XMLParser& a, XMLParser& b) {
         void* made = nullptr;
         ASSERT_TRUE(b.createNodeWithNameAndValue("made", "four", made));
         void* bRoot = nullptr;
         ASSERT_TRUE(b.getRootNode(bRoot));
         ASSERT_TRUE(b.addChildToNode(made, bRoot));
         int count = 0;
         void* list = b.getChildrenNodeList(bRoot, &count);
         // The text "three" is entry 0 and the created element entry 1, which is the index read at
         // the end.
         ASSERT_EQ(count, 2);
         void* aRoot = nullptr;
         ASSERT_TRUE(a.getRootNode(aRoot));
         ASSERT_TRUE(a.addChildToNode(made, aRoot));
         // The element was created by b and is deleted through a, while b's list still names it.
         ASSERT_TRUE(a.deleteNode(a.getNodeForXQuery("/list/made")));
         EXPECT_EQ(Value(b, list, 1), "four");
     }},
};

TEST(XMLParserLifetime, DestroyingParsersNeverReadsFreedNodes) {
    for (const Story& story : kStories) {
        for (bool firstGoesFirst : {true, false}) {
            SCOPED_TRACE(std::string(story.label) + (firstGoesFirst
                                                         ? ", its first parser destroyed first"
                                                         : ", its second parser destroyed first"));
            // Stories change both documents, so each run starts from a fresh pair.
            auto a = Parsed("<list><item>one</item><item>two</item></list>");
            auto b = Parsed("<other>three</other>");
            story.play(*a, *b);
            // Left to scope exit, the locals would go in reverse order of declaration, b before a
            // each time; the explicit resets give both orders.
            if (firstGoesFirst) {
                a.reset();
                b.reset();
            } else {
                b.reset();
                a.reset();
            }
        }
    }
}

}  // namespace
