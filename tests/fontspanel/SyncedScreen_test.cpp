#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fontspanel/FontsPanel.h"
#include "tests/fontspanel/PanelTestSupport.h"

namespace {

using paneltest::Element;
using paneltest::Parse;
using paneltest::SentNamed;

const std::string kSynced = "<span class=\"fontFamilyItemSynced\">";
const std::string kSyncing = "<span class=\"fontFamilyItemSyncing\">";
const std::string kOthersSynced =
    "<span class=\"fontFamilyItemSynced\" style=\"text-decoration:underline\">";
const std::string kOthersSyncing =
    "<span class=\"fontFamilyItemSyncing\" style=\"text-decoration:underline\">";
const std::string kEnd = "</span>";

struct FontSpec {
    const char* id;
    const char* variation;
    const char* sortOrder;
    const char* status;
};

// A family built through the model's own operations, marked as changed.
FontFamily MakeFamily(const std::string& name, const std::vector<FontSpec>& fonts) {
    FontFamily family;
    family.familyName = name;
    family.familyURL = "https://fonts.example/" + name;
    for (const FontSpec& spec : fonts) {
        UserFontInfo font;
        font.fontID = spec.id;
        font.variationName = spec.variation;
        font.sortOrder = spec.sortOrder;
        font.status = spec.status;
        font.fullName = name + " " + spec.variation;
        family.addFontToFontFamily(font);
    }
    if (family.fonts.empty()) family.setFontFamilyStatus(kFamilyEmpty);
    family.isUpdated = true;
    return family;
}

class SyncedScreenTest : public paneltest::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        c->panelState = Synced;
        c->uiInitialized = true;
    }

    void add(const FontFamily& family) {
        FontsFamilyList::GetInstance()->addFontFamilyInfo(&family);
    }

    void render() {
        ESKAUtils::CriticalSectionGuard guard(c->messengerLock);
        c->updateFontsMainview(families());
    }

    // The one UPDATE_SYNCED_SCREEN sent, parsed.
    Element payload() {
        auto sent = SentNamed("UPDATE_SYNCED_SCREEN");
        EXPECT_EQ(sent.size(), 1u);
        if (sent.empty()) return Element();
        EXPECT_EQ(sent[0].targetID, "FontsPanel_UI");
        EXPECT_EQ(sent[0].targetVersion, "1.0");
        EXPECT_FALSE(sent[0].isAsync);
        std::optional<Element> doc = Parse(sent[0].xmlData);
        EXPECT_TRUE(doc.has_value());
        return doc.value_or(Element());
    }

    std::vector<std::string> iconTypes() {
        std::vector<std::string> types;
        for (const auto& m : SentNamed("ChangeNotificationIcon")) {
            std::optional<Element> doc = Parse(m.xmlData);
            types.push_back(doc ? doc->childText("iconType") : "<not xml>");
        }
        return types;
    }
};

struct SpanCase {
    const char* name;
    std::vector<FontSpec> fonts;
    std::string shortList;
    std::string longList;
    std::string others;
    const char* state;
};

TEST_F(SyncedScreenTest, SpansOfOneFamily) {
    const SpanCase cases[] = {
        {"five fonts, all synced",
         {{"1", "A", "1", "activated"},
          {"2", "B", "2", "activated"},
          {"3", "C", "3", "activated"},
          {"4", "D", "4", "activated"},
          {"5", "E", "5", "activated"}},
         kSynced + "A, " + kEnd + kSynced + "B, " + kEnd + kSynced + "C, " + kEnd + kSynced + "D" +
             kEnd,
         kSynced + "A, " + kEnd + kSynced + "B, " + kEnd + kSynced + "C, " + kEnd + kSynced + "D" +
             kEnd + kSynced + ", " + kEnd + kSynced + "E" + kEnd,
         kOthersSynced + "+1 Others" + kEnd,
         "activated"},
        {"fourth syncing, fifth not",
         {{"1", "A", "1", "activated"},
          {"2", "B", "2", "activated"},
          {"3", "C", "3", "activated"},
          {"4", "D", "4", "downloading"},
          {"5", "E", "5", "activated"}},
         kSynced + "A, " + kEnd + kSynced + "B, " + kEnd + kSynced + "C, " + kEnd + kSyncing + "D" +
             kEnd,
         kSynced + "A, " + kEnd + kSynced + "B, " + kEnd + kSynced + "C, " + kEnd + kSyncing + "D" +
             kEnd + kSyncing + ", " + kEnd + kSynced + "E" + kEnd,
         kOthersSynced + "+1 Others" + kEnd,
         "downloading"},
        {"fifth syncing, fourth not",
         {{"1", "A", "1", "activated"},
          {"2", "B", "2", "activated"},
          {"3", "C", "3", "activated"},
          {"4", "D", "4", "activated"},
          {"5", "E", "5", "downloading"}},
         kSynced + "A, " + kEnd + kSynced + "B, " + kEnd + kSynced + "C, " + kEnd + kSynced + "D" +
             kEnd,
         kSynced + "A, " + kEnd + kSynced + "B, " + kEnd + kSynced + "C, " + kEnd + kSynced + "D" +
             kEnd + kSynced + ", " + kEnd + kSyncing + "E" + kEnd,
         kOthersSyncing + "+1 Others" + kEnd,
         "downloading"},
        {"one font",
         {{"1", "Regular", "1", "activated"}},
         kSynced + "Regular" + kEnd,
         "",
         "",
         "activated"},
        {"four fonts",
         {{"1", "A", "1", "activated"},
          {"2", "B", "2", "activated"},
          {"3", "C", "3", "activated"},
          {"4", "D", "4", "activated"}},
         kSynced + "A, " + kEnd + kSynced + "B, " + kEnd + kSynced + "C, " + kEnd + kSynced + "D" +
             kEnd,
         "",
         "",
         "activated"},
        {"sorted by sort order; equal orders and non-numbers keep their order",
         {{"1", "C", "3", "activated"},
          {"2", "A", "x", "activated"},
          {"3", "B", "0", "activated"},
          {"4", "D", "3", "activated"}},
         kSynced + "A, " + kEnd + kSynced + "B, " + kEnd + kSynced + "C, " + kEnd + kSynced + "D" +
             kEnd,
         "",
         "",
         "activated"},
        {"an ampersand in a name",
         {{"1", "Bold & Wide", "1", "activated"}},
         kSynced + "Bold &amp; Wide" + kEnd,
         "",
         "",
         "activated"},
        {"two fonts of one variation name show the first one's status",
         {{"1", "Bold", "1", "downloading"}, {"2", "Bold", "2", "activated"}},
         kSyncing + "Bold, " + kEnd + kSyncing + "Bold" + kEnd,
         "",
         "",
         "downloading"},
        {"no fonts left", {}, "", "", "", "deactivated"},
        {"downloading and in conflict",
         {{"1", "A", "1", "downloading"}, {"2", "B", "2", "conflict"}},
         kSyncing + "A, " + kEnd + kSynced + "B" + kEnd,
         "",
         "",
         "downloading"},
        {"failed and in conflict",
         {{"1", "A", "1", "downloadFailed"}, {"2", "B", "2", "conflict"}},
         kSynced + "A, " + kEnd + kSynced + "B" + kEnd,
         "",
         "",
         "conflict"},
        {"failed",
         {{"1", "A", "1", "downloadFailed"}},
         kSynced + "A" + kEnd,
         "",
         "",
         "downloadFailed"},
    };
    for (const SpanCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        FontsFamilyList::Finalize();
        testhost::Reset();
        add(MakeFamily("Family", sc.fonts));
        render();
        const Element doc = payload();
        ASSERT_EQ(doc.childNames(), (std::vector<std::string>{"fontFamily", "syncingFonts"}));
        const Element& family = doc.children[0];
        EXPECT_EQ(family.childNames(),
                  (std::vector<std::string>{"fontFamilyName", "fontFamilyURL", "syncedOneFont",
                                            "fontChildrenShortList", "fontChildrenLongList",
                                            "fontChildrenOthers", "state"}));
        EXPECT_EQ(family.childText("fontFamilyName"), "Family");
        EXPECT_EQ(family.childText("fontFamilyURL"), "https://fonts.example/Family");
        EXPECT_EQ(family.childText("fontChildrenShortList"), sc.shortList);
        EXPECT_EQ(family.childText("fontChildrenLongList"), sc.longList);
        EXPECT_EQ(family.childText("fontChildrenOthers"), sc.others);
        EXPECT_EQ(family.childText("state"), sc.state);
    }
}

TEST_F(SyncedScreenTest, ManyOthersAreCounted) {
    std::vector<FontSpec> fonts;
    std::vector<std::string> ids;
    for (int i = 0; i < 12; ++i) ids.push_back(std::to_string(i));
    for (int i = 0; i < 12; ++i)
        fonts.push_back({ids[i].c_str(), "V", ids[i].c_str(), "activated"});
    c->locOthers = "@#num@# more (@#num@#)";
    add(MakeFamily("Many", fonts));
    render();
    EXPECT_EQ(payload().children[0].childText("fontChildrenOthers"),
              kOthersSynced + "8 more (8)" + kEnd);
    EXPECT_EQ(c->locOthers, "@#num@# more (@#num@#)");  // the member keeps its placeholder
}

TEST_F(SyncedScreenTest, LargeFamilyShowsTheFirstStatusOfEachVariationName) {
    // Beyond a handful of fonts the first font of a name is looked up another way.
    std::vector<std::string> ids;
    for (int i = 0; i < 40; ++i) ids.push_back(std::to_string(i));
    std::vector<FontSpec> fonts;
    for (int i = 0; i < 40; ++i)
        fonts.push_back({ids[i].c_str(), i % 2 == 0 ? "Even" : "Odd", ids[i].c_str(),
                         i == 0 ? "downloading" : "activated"});
    add(MakeFamily("Large", fonts));
    render();
    std::string expected;
    for (int k = 0; k < 40; ++k) {
        if (k == 4) expected += kSynced + ", " + kEnd;  // the fourth item is Odd
        expected += (k % 2 == 0 ? kSyncing : kSynced) + (k % 2 == 0 ? "Even" : "Odd") +
                    (k < 3 || (k >= 4 && k < 39) ? ", " : "") + kEnd;
    }
    const Element family = payload().children[0];
    EXPECT_EQ(family.childText("fontChildrenLongList"), expected);
    EXPECT_EQ(family.childText("fontChildrenOthers"), kOthersSyncing + "+36 Others" + kEnd);
}

TEST_F(SyncedScreenTest, FamilyNameIsEscapedAndTheWholeDocumentParses) {
    add(MakeFamily("Tom & \"Jerry\" <b>'s", {{"1", "<i>", "1", "activated"}}));
    render();
    const Element doc = payload();
    EXPECT_EQ(doc.children[0].childText("fontFamilyName"),
              "Tom &amp; &quot;Jerry&quot; &lt;b&gt;&apos;s");
    EXPECT_EQ(doc.children[0].childText("fontChildrenShortList"), kSynced + "&lt;i&gt;" + kEnd);
}

TEST_F(SyncedScreenTest, OddNamesFromFontInfoStillGiveADocumentThatParses) {
    struct Case {
        const char* family;  // as written in the font info
        std::string read;    // the name it stands for
    };
    const Case cases[] = {
        {"<![CDATA[<b>Bold</b> & ]]]]><![CDATA[>]]>", "<b>Bold</b> & ]]>"},
        {"&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;", "<script>alert(\"x\")</script>"},
        {"Caf\xc3\xa9 \xf0\x9f\x98\x80 &#x10FFFF;",
         "Caf\xc3\xa9 \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf"},
        {"tab\tline\nfeed", "tab\tline\nfeed"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.read);
        FontsFamilyList::Finalize();
        testhost::Reset();
        const std::string push = std::string(
                                     "<push><font><id>1</id><status>activated</status>"
                                     "<properties><familyName>") +
                                 cs.family + "</familyName><variationName>" + cs.family +
                                 "</variationName></properties></font></push>";
        ASSERT_EQ(FontsPanel::parseFontsFamily(push, kFontsInfoPush), kParseOk);
        render();
        const Element family = payload().children.at(0);
        std::string escaped = cs.read;
        c->encode(escaped);
        EXPECT_EQ(family.childText("fontFamilyName"), escaped);
        EXPECT_EQ(family.childText("fontChildrenShortList"), kSynced + escaped + kEnd);
    }
}

TEST_F(SyncedScreenTest, OnlyChangedFamiliesInMapOrder) {
    add(MakeFamily("beta", {{"1", "A", "1", "activated"}}));
    add(MakeFamily("Alpha", {{"2", "A", "1", "activated"}}));
    FontFamily gamma = MakeFamily("Gamma", {{"3", "A", "1", "activated"}});
    gamma.isUpdated = false;
    add(gamma);
    render();
    const Element doc = payload();
    ASSERT_EQ(doc.children.size(), 3u);
    EXPECT_EQ(doc.children[0].childText("fontFamilyName"), "Alpha");
    EXPECT_EQ(doc.children[1].childText("fontFamilyName"), "beta");
    for (const auto& entry : families()) {
        EXPECT_FALSE(entry.second.isUpdated) << entry.first;
        EXPECT_EQ(entry.second.prevStatus, entry.first == "Gamma" ? kFamilyUnknown : kFamilySynced);
    }
    EXPECT_EQ(paneltest::CountLog("Updating Font : Alpha , Font prevStatus = 6, currStatus = 2"),
              1);
}

struct CountCase {
    const char* name;
    std::vector<FontSpec> fonts;
    const char* syncingFonts;
    const char* icon;
};

TEST_F(SyncedScreenTest, SyncingCountAndIcon) {
    const CountCase cases[] = {
        {"none syncing", {{"1", "A", "1", "activated"}}, "", "normal"},
        {"one syncing",
         {{"1", "A", "1", "downloading"}, {"2", "B", "2", "activated"}},
         "Syncing 1 font...",
         "sync"},
        {"three syncing",
         {{"1", "A", "1", "downloading"},
          {"2", "B", "2", "downloading"},
          {"3", "C", "3", "downloading"}},
         "Syncing 3 fonts...",
         "sync"},
    };
    for (const CountCase& cc : cases) {
        SCOPED_TRACE(cc.name);
        FontsFamilyList::Finalize();
        testhost::Reset();
        add(MakeFamily("Family", cc.fonts));
        render();
        EXPECT_EQ(payload().childText("syncingFonts"), cc.syncingFonts);
        EXPECT_EQ(iconTypes(), std::vector<std::string>{cc.icon});
        // The icon goes before the screen.
        const auto sent = testhost::Sent();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].message, "ChangeNotificationIcon");
    }
}

TEST_F(SyncedScreenTest, OutsideTheSyncedStateNothingHappens) {
    c->panelState = Welcome;
    add(MakeFamily("Family", {{"1", "A", "1", "activated"}}));
    render();
    EXPECT_TRUE(testhost::Sent().empty());
    EXPECT_TRUE(families().at("Family").isUpdated);  // rendered once the panel is synced
    c->panelState = Synced;
    render();
    EXPECT_EQ(payload().children.size(), 2u);
}

TEST_F(SyncedScreenTest, NothingChangedSendsNothing) {
    FontFamily family = MakeFamily("Family", {{"1", "A", "1", "downloading"}});
    family.isUpdated = false;
    add(family);
    render();
    EXPECT_TRUE(testhost::Sent().empty());
}

TEST_F(SyncedScreenTest, UserInterfaceNotInitialized) {
    c->uiInitialized = false;
    add(MakeFamily("Family", {{"1", "A", "1", "downloading"}}));
    render();
    EXPECT_EQ(iconTypes(), std::vector<std::string>{"sync"});
    EXPECT_TRUE(SentNamed("UPDATE_SYNCED_SCREEN").empty());
    EXPECT_FALSE(families().at("Family").isUpdated);
}

TEST(SyncedScreenText, Encode) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a&b", "a&amp;b"},
        {"\"'<>", "&quot;&apos;&lt;&gt;"},
        {"&amp;", "&amp;amp;"},
        {"caf\xc3\xa9 \xe6\x97\xa5", "caf\xc3\xa9 \xe6\x97\xa5"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.in);
        std::string text = cs.in;
        EXPECT_TRUE(FontsAppMessageManager::GetInstance()->encode(text));
        EXPECT_EQ(text, cs.out);
    }
}

TEST(SyncedScreenText, MyReplace) {
    struct Case {
        std::string text, from, to, out;
    };
    const Case cases[] = {
        {"+@#num@# Others", "@#num@#", "3", "+3 Others"},
        {"@#num@#@#num@#", "@#num@#", "12", "1212"},
        {"no placeholder", "@#num@#", "1", "no placeholder"},
        {"x@#num@#y", "@#num@#", "@#num@#!", "x@#num@#!y"},  // no second pass over the insert
        {"Font named @#name@# conflicts", "@#name@#", "Arial", "Font named Arial conflicts"},
        {"unchanged", "", "x", "unchanged"},  // an empty search text
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.text);
        std::string text = cs.text;
        FontsPanel::myReplace(text, cs.from, cs.to);
        EXPECT_EQ(text, cs.out);
    }
}

}  // namespace
