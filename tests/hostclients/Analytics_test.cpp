/*
 * Checks the XML that the analytics event and the client descriptor write, by parsing it back and
 * comparing element names, order, texts and attributes. Each test fills a record, serialises it
 * with toXMLString and inspects the parsed tree, so the exact spelling of the markup matters in
 * just one place, the escaping test. Failure cases start with a filled output string to show that
 * a refused record leaves it untouched.
 */
#include "hostclients/Analytics.h"

#include <gtest/gtest.h>

#include "tests/support/XmlView.h"

using Analytics::ClientAppDescriptor;
using Analytics::YRTEvent;
using Names = std::vector<std::string>;

namespace {

// Serialises and parses in one step. It returns a value, so it can't use the ASSERT macros; after
// a failure the caller gets an empty Element, which is why the tests check the child names or
// count before they index into children.
xmlview::Element Written(YRTEvent& event) {
    std::string xml;
    EXPECT_TRUE(event.toXMLString(xml));
    auto root = xmlview::Parse(xml);
    EXPECT_TRUE(root) << xml;
    return root ? *root : xmlview::Element{};
}

TEST(YRTEvent, OnlyEventCode) {
    YRTEvent event;
    event.eventCode = "KORV_FONTS_BROWSE";
    const xmlview::Element root = Written(event);
    EXPECT_EQ(root.name, "event");
    ASSERT_EQ(root.childNames(), (Names{"eventCode", "eventParamData"}));
    EXPECT_EQ(root.children[0].text, "KORV_FONTS_BROWSE");
    // With no attributes added, eventParamData is still present, but without children or text.
    EXPECT_TRUE(root.children[1].children.empty());
    EXPECT_EQ(root.children[1].text, "");
}

// eventCode is mandatory in the output: an empty one gives an empty element, whereas the optional
// fields vanish when empty.
TEST(YRTEvent, EmptyEventCodeIsStillWritten) {
    YRTEvent event;
    const xmlview::Element root = Written(event);
    ASSERT_EQ(root.childNames(), (Names{"eventCode", "eventParamData"}));
    EXPECT_EQ(root.children[0].text, "");
}

TEST(YRTEvent, RetryEvent) {
    YRTEvent event;
    event.eventCode = "KORV_FONTS_RETRY";
    event.eventSubCode = "NULL_SUB_CODE";
    ASSERT_TRUE(event.addEventAttribute("Product_ID", "KORV_FONTS"));
    const xmlview::Element root = Written(event);
    ASSERT_EQ(root.childNames(), (Names{"eventCode", "eventSubCode", "eventParamData"}));
    EXPECT_EQ(root.children[1].text, "NULL_SUB_CODE");
    const xmlview::Element& params = root.children[2];
    ASSERT_EQ(params.childNames(), (Names{"eventParam"}));
    EXPECT_EQ(params.children[0].text, "KORV_FONTS");
    // Comparing the whole map also catches an unexpected extra attribute.
    EXPECT_EQ(params.children[0].attributes,
              (std::map<std::string, std::string>{{"name", "Product_ID"}}));
}

TEST(YRTEvent, OptionalFieldsInOrder) {
    YRTEvent event;
    // The fields are assigned in exactly the reverse of the expected output order, so the result
    // can't depend on the order of assignment.
    event.blob = "b";
    event.userTID = "t";
    event.eventReqActionCode = "r";
    event.userGuid = "g";
    event.eventSubCode = "s";
    event.eventCode = "c";
    const xmlview::Element root = Written(event);
    EXPECT_EQ(root.childNames(),
              (Names{"eventCode", "eventSubCode", "userGuid", "eventReqActionCode", "userTID",
                     "blob", "eventParamData"}));
    // Emptying two optional fields of the same event removes just their elements; the others keep
    // their relative order.
    event.eventSubCode.clear();
    event.userTID.clear();
    EXPECT_EQ(Written(event).childNames(),
              (Names{"eventCode", "userGuid", "eventReqActionCode", "blob", "eventParamData"}));
}

TEST(YRTEvent, RepeatedNamesKeepEveryPairInOrder) {
    YRTEvent event;
    event.eventCode = "c";
    event.addEventAttribute("Family", "First");
    event.addEventAttribute("Family", "Second");
    const xmlview::Element root = Written(event);
    // eventParamData comes last, so back() finds it however many optional elements precede it.
    const xmlview::Element& params = root.children.back();
    ASSERT_EQ(params.children.size(), 2u);
    EXPECT_EQ(params.children[0].text, "First");
    EXPECT_EQ(params.children[1].text, "Second");
    EXPECT_EQ(params.children[1].attributes.at("name"), "Family");
}

TEST(YRTEvent, ReservedCharactersAreEscaped) {
    YRTEvent event;
    event.eventCode = "c<d";
    event.addEventAttribute("Name \"q\" & <x>", "Fish & <Chips>");
    std::string xml;
    ASSERT_TRUE(event.toXMLString(xml));
    // The searched text stops before the closing ">", which XML allows in content either raw or
    // escaped, so both spellings pass.
    EXPECT_NE(xml.find("Fish &amp; &lt;Chips"), std::string::npos) << xml;
    const auto root = xmlview::Parse(xml);
    ASSERT_TRUE(root) << xml;
    EXPECT_EQ(root->children[0].text, "c<d");
    EXPECT_EQ(root->children[1].children[0].text, "Fish & <Chips>");
    EXPECT_EQ(root->children[1].children[0].attributes.at("name"), "Name \"q\" & <x>");
}

TEST(YRTEvent, NullAttributePartsAreRefused) {
    YRTEvent event;
    EXPECT_FALSE(event.addEventAttribute(nullptr, "v"));
    EXPECT_FALSE(event.addEventAttribute("n", nullptr));
    EXPECT_TRUE(event.attributes.empty());
    // Empty strings are valid parts; a null pointer is what gets refused, and a refusal adds no
    // entry to attributes.
    EXPECT_TRUE(event.addEventAttribute("", ""));
    EXPECT_EQ(event.attributes.size(), 1u);
}

// Text XML cannot carry is refused by the builder; the event then keeps out as it was.
TEST(YRTEvent, UnwritableFieldLeavesOutAlone) {
    YRTEvent event;
    event.eventCode = "c";
    // The escape ends after 01 because "g" is no hex digit. XML 1.0 can't hold this control
    // character, not even as a character reference.
    event.userGuid = std::string("bad\x01guid");
    std::string out = "previous";
    EXPECT_FALSE(event.toXMLString(out));
    EXPECT_EQ(out, "previous");
}

// The result follows the attribute written last: a good pair before an unwritable one doesn't save
// the event, while a good pair after it makes toXMLString succeed.
TEST(YRTEvent, OnlyTheLastAttributeDecides) {
    YRTEvent bad;
    bad.eventCode = "c";
    bad.addEventAttribute("ok", "fine");
    bad.addEventAttribute("broken", "\x02");
    std::string out = "previous";
    EXPECT_FALSE(bad.toXMLString(out));
    EXPECT_EQ(out, "previous");

    YRTEvent recovered;
    recovered.eventCode = "c";
    recovered.addEventAttribute("broken", "\x02");
    recovered.addEventAttribute("ok", "fine");
    const xmlview::Element root = Written(recovered);
    const xmlview::Element& params = root.children.back();
    // Only the last parameter is checked, so the test leaves open what is written for the
    // unwritable one before it.
    ASSERT_FALSE(params.children.empty());
    EXPECT_EQ(params.children.back().attributes.at("name"), "ok");
    EXPECT_EQ(params.children.back().text, "fine");
}

TEST(ClientAppDescriptor, AllThreeElementsAlways) {
    ClientAppDescriptor descriptor;
    descriptor.clientAppName = "Fonts & Panel";
    std::string xml;
    ASSERT_TRUE(descriptor.toXMLString(xml));
    const auto root = xmlview::Parse(xml);
    ASSERT_TRUE(root) << xml;
    EXPECT_EQ(root->name, "ClientAppDescriptor");
    ASSERT_EQ(root->childNames(), (Names{"clientAppName", "clientAppVersion", "yrtPrefix"}));
    EXPECT_EQ(root->children[0].text, "Fonts & Panel");
    // Fields left empty keep their elements here, unlike the optional fields of an event.
    EXPECT_EQ(root->children[1].text, "");
    EXPECT_EQ(root->children[2].text, "");
}

TEST(ClientAppDescriptor, UnwritableTextLeavesOutAlone) {
    ClientAppDescriptor descriptor;
    descriptor.yrtPrefix = "\x03";
    std::string out = "previous";
    EXPECT_FALSE(descriptor.toXMLString(out));
    EXPECT_EQ(out, "previous");
}

}  // namespace
