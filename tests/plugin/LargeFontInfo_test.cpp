// Font info over 10 MB with long texts, through the fake host: the sync engine's answer of
// 20,000 fonts whose variation names have 500 characters reaches processMessage as a host
// delivers it, and every font is read and rendered on the synced screen (libxml2 alone would
// stop reading such a text with "Huge input lookup"). Each case runs in a process of its own.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <memory>

#include "tests/plugin/RoadSupport.h"

namespace {

using namespace road;

constexpr int kFamilies = 5000;
constexpr int kFontsPerFamily = 4;
constexpr std::size_t kNameLength = 500;

// A wait that only guards against a hang: the answer is parsed on the host's thread and the
// update thread renders it within a cycle or two, even under valgrind.
constexpr std::chrono::minutes kHang{1};

std::string FamilyName(int family) {
    return "Family " + std::to_string(100000 + family);
}

// 500 letters, different for every font.
std::string VariationName(int family, int font) {
    std::string name = "v" + std::to_string(family * kFontsPerFamily + font) + "-";
    for (std::size_t i = name.size(); i < kNameLength; ++i)
        name += static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(family + font)) % 26);
    return name;
}

std::string FontsInfo() {
    std::string xml = "<fontsInfo>";
    xml.reserve(static_cast<std::size_t>(kFamilies) * kFontsPerFamily * (kNameLength + 200));
    for (int family = 0; family < kFamilies; ++family) {
        for (int font = 0; font < kFontsPerFamily; ++font) {
            xml += "<font><id>gly-" + std::to_string(family * kFontsPerFamily + font) +
                   "</id><status>activated</status><properties><familyName>" + FamilyName(family) +
                   "</familyName><variationName>" + VariationName(family, font) +
                   "</variationName><sortOrder>" + std::to_string(font + 1) +
                   "</sortOrder></properties></font>";
        }
    }
    return xml + "</fontsInfo>";
}

// The short list of a family of four synced fonts (long list and others stay empty).
std::string ShortList(int family) {
    std::string list;
    for (int font = 0; font < kFontsPerFamily; ++font) {
        list += "<span class=\"fontFamilyItemSynced\">" + VariationName(family, font) +
                (font < kFontsPerFamily - 1 ? ", " : "") + "</span>";
    }
    return list;
}

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct TextFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

std::string Text(const xmlNode* node) {
    std::unique_ptr<xmlChar, TextFree> content(xmlNodeGetContent(node));
    return content ? reinterpret_cast<const char*>(content.get()) : "";
}

const xmlNode* Child(const xmlNode* parent, const char* name) {
    for (const xmlNode* child = parent->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE &&
            std::string(reinterpret_cast<const char*>(child->name)) == name)
            return child;
    }
    return nullptr;
}

// The panel's messages and the lines above traces since `from`, each cut short: the whole
// transcript would hold the eleven megabytes several times.
std::string Summary(const FakeHost& host, size_t from) {
    std::string out;
    for (const auto& s : host.sent())
        if (s.index >= from) out += "sent " + s.message.message + "\n";
    for (const auto& line : host.logs())
        if (line.index >= from && line.level >= 20)
            out += std::to_string(line.level) + " " + line.text.substr(0, 160) + "\n";
    return out;
}

class LargeFontInfoTest : public RoadTest {};

TEST_F(LargeFontInfoTest, AnAnswerOverTenMegabytesIsReadAndRenderedWhole) {
    const std::string fontsInfo = FontsInfo();
    ASSERT_GT(fontsInfo.size(), std::size_t{10} << 20);
    host.engine().setFontsInfo(fontsInfo);
    ASSERT_EQ(host.engine().fontsInfo().size(), fontsInfo.size());
    ASSERT_NO_FATAL_FAILURE(startWithAView());
    const size_t mark = host.sentCount();
    signIn();
    // The engine's answers: offline mode, sync on, then the font info.
    const std::vector<fakehost::PluginReply> replies = host.deliverQueued();
    ASSERT_EQ(replies.size(), 3u) << Summary(host, mark);
    for (const auto& reply : replies) EXPECT_EQ(reply.text, "Success");

    auto payload = host.waitForSent("UPDATE_SYNCED_SCREEN", kHang, mark);
    ASSERT_TRUE(payload) << Summary(host, mark);
    for (const auto& line : host.logs())
        EXPECT_EQ(line.text.find("Error in initWithXMLString"), std::string::npos)
            << line.text.substr(0, 200);

    // Read as the user interface reads it, with libxml2's own limits lifted for the test.
    const std::string& xml = payload->message.xmlData;
    ASSERT_GT(xml.size(), static_cast<std::size_t>(kFamilies) * kFontsPerFamily * kNameLength);
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    ASSERT_TRUE(doc) << "the payload does not parse";
    const xmlNode* data = xmlDocGetRootElement(doc.get());
    ASSERT_NE(data, nullptr);
    std::map<std::string, const xmlNode*> rendered;
    for (const xmlNode* child = data->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE ||
            std::string(reinterpret_cast<const char*>(child->name)) != "fontFamily")
            continue;
        const xmlNode* name = Child(child, "fontFamilyName");
        ASSERT_NE(name, nullptr);
        rendered.emplace(Text(name), child);
    }
    ASSERT_EQ(rendered.size(), static_cast<std::size_t>(kFamilies));
    int wrong = 0;
    for (int family = 0; family < kFamilies; ++family) {
        auto found = rendered.find(FamilyName(family));
        ASSERT_NE(found, rendered.end()) << FamilyName(family);
        const xmlNode* shortList = Child(found->second, "fontChildrenShortList");
        const xmlNode* state = Child(found->second, "state");
        ASSERT_NE(shortList, nullptr);
        ASSERT_NE(state, nullptr);
        if (Text(shortList) != ShortList(family) || Text(state) != "activated") ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "families rendered otherwise than their fonts";
    const xmlNode* syncing = Child(data, "syncingFonts");
    ASSERT_NE(syncing, nullptr);
    EXPECT_EQ(Text(syncing), "");
}

}  // namespace
