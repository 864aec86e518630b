/*
 * Checks the message that draws the panel's synced screen, both against literal texts and against
 * a second rendering made by a reference. A test builds families with MakeFamily, puts them in the
 * shared family list through the fixture's add(), and calls render(), which runs the reference and
 * then the real update under one lock and compares bytes and XML log lines. payload() and
 * iconTypes() then parse what the test host recorded. The list and the host's records outlive a
 * single render, so tables of cases clear both before the next case. The last two tests call the
 * escaping and placeholder helpers directly, without the fixture.
 */
#include <gtest/gtest.h>
#include <libxml/globals.h>

#include <string>
#include <vector>

#include "fontspanel/FontsPanel.h"
#include "tests/fontspanel/PanelTestSupport.h"
#include "tests/support/SyncedScreenReference.h"
#include "utils/ESKALog.h"

namespace {

using paneltest::Element;
using paneltest::Parse;
using paneltest::SentNamed;
using screenref::kEnd;
using screenref::kOthersSynced;
using screenref::kOthersSyncing;
using screenref::kSynced;
using screenref::kSyncing;

// The XML layer's lines, in order, of those logged from `from` up to `to`.
std::vector<std::string> LayerLines(std::size_t from, std::size_t to) {
    // The range is half-open, so two calls that share a boundary index split the log without
    // overlap. An end beyond the log is cut to its size.
    std::vector<std::string> lines;
    const auto logs = testhost::Logs();
    for (std::size_t i = from; i < to && i < logs.size(); ++i)
        if (logs[i].component == "XMLParser")
            lines.push_back(std::to_string(logs[i].level) + " " + logs[i].module + " " +
                            logs[i].text);
    return lines;
}

// Holds bare pointers, so the strings behind them must live until MakeFamily has copied them into
// the font.
struct FontSpec {
    const char* id;
    const char* variation;
    const char* sortOrder;
    const char* status;
};

// A family built through the model's own operations, marked as changed.
FontFamily MakeFamily(const std::string& name, const std::vector<FontSpec>& fonts) {
    // Fonts are added in the order given, which need not be their sort order; several cases depend
    // on that difference.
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
    // With no fonts the loop above never runs, so the status has to be set by hand. The "no fonts
    // left" case expects such a family to be shown as "deactivated".
    if (family.fonts.empty()) family.setFontFamilyStatus(kFamilyEmpty);
    // A family without this mark is left out of the screen, so a test about unchanged families
    // clears it again before add().
    family.isUpdated = true;
    return family;
}

class SyncedScreenTest : public paneltest::PanelTest {
protected:
    // Puts the panel in the one state in which a render sends a screen. Tests of the other states
    // change these two members after this has run.
    void SetUp() override {
        PanelTest::SetUp();
        // The XML layer's refusals go to the host too, to be compared.
        ESKAUtils::SetLogger(reinterpret_cast<void*>(callbacks.logCallback), nullptr);
        c->panelState = Synced;
        c->uiInitialized = true;
    }

    // The logger is detached before the base class tears down, the reverse of the order in SetUp.
    void TearDown() override {
        ESKAUtils::SetLogger(nullptr, nullptr);
        PanelTest::TearDown();
    }

    // Some callers pass a temporary, so the address handed on here is good only until this call
    // returns. Tests that look at a family after a render therefore read it from families(), not
    // from their own object.
    void add(const FontFamily& family) {
        FontsFamilyList::GetInstance()->addFontFamilyInfo(&family);
    }

    // Renders, and holds what is sent to what the tree would give, byte for byte, with the
    // same lines of the XML layer.
    void render() {
        // The update thread's pass needs this lock too, so no pass can slip in between the
        // reference rendering and the real one.
        ESKAUtils::CriticalSectionGuard guard(c->messengerLock);
        const std::size_t treeFrom = testhost::Logs().size();
        std::optional<std::string> tree;
        // The reference has to go first: the real update clears isUpdated on the families, and a
        // reference made afterwards would find nothing changed.
        if (c->panelState == Synced) tree = screenref::Render(*c, families());
        // This index ends the reference's log lines and begins those of the real update, so the
        // two stretches can be compared line by line.
        const std::size_t from = testhost::Logs().size();
        // Counting from here, not from zero, lets one test render more than once.
        const std::size_t before = SentNamed("UPDATE_SYNCED_SCREEN").size();
        c->updateFontsMainview(families());
        const auto sent = SentNamed("UPDATE_SYNCED_SCREEN");
        layerLines = LayerLines(from, testhost::Logs().size());
        EXPECT_EQ(layerLines, LayerLines(treeFrom, from));
        if (tree.has_value() && c->uiInitialized) {
            // A fatal failure leaves render() alone, not the test that called it. It is fatal
            // because back() on an empty list would be undefined.
            ASSERT_EQ(sent.size(), before + 1);
            EXPECT_EQ(sent.back().xmlData, *tree);
        } else {
            // Reached when the panel is in another state, when the user interface is not ready,
            // and when the reference yields no document, as with a list in which nothing changed.
            EXPECT_EQ(sent.size(), before);
        }
    }

    // The one UPDATE_SYNCED_SCREEN sent, parsed.
    Element payload() {
        // Expects exactly one screen since the last host reset. A test that renders twice can
        // still use it if one of the renders sends nothing, which this count then proves as well.
        auto sent = SentNamed("UPDATE_SYNCED_SCREEN");
        EXPECT_EQ(sent.size(), 1u);
        // The fatal assertions need a function returning void, so a failed expectation is followed
        // by a plain return of an empty element.
        if (sent.empty()) return Element();
        EXPECT_EQ(sent[0].targetID, "FontsPanel_UI");
        EXPECT_EQ(sent[0].targetVersion, "1.0");
        EXPECT_FALSE(sent[0].isAsync);
        std::optional<Element> doc = Parse(sent[0].xmlData);
        EXPECT_TRUE(doc.has_value());
        return doc.value_or(Element());
    }

    // The XML layer's lines of the last render.
    std::vector<std::string> layerLines;

    std::vector<std::string> iconTypes() {
        std::vector<std::string> types;
        for (const auto& m : SentNamed("ChangeNotificationIcon")) {
            std::optional<Element> doc = Parse(m.xmlData);
            // An icon message that does not parse still takes a place in the result, so the
            // comparison fails on its text and the number of messages stays right.
            types.push_back(doc ? doc->childText("iconType") : "<not xml>");
        }
        return types;
    }
};

// Expected texts of one family's elements. The lists are compared after one round of XML parsing,
// with the span markup as plain text in them.
struct SpanCase {
    const char* name;
    std::vector<FontSpec> fonts;
    std::string shortList;
    std::string longList;
    std::string others;
    const char* state;
};

// The short list holds the first four fonts and the long list all of them, but the long list and
// the others text stay empty up to four fonts. In the long list the comma after the fourth font is
// a span of its own in the fourth font's style: with D downloading and E activated it is a syncing
// comma followed by a synced E. The others text takes its style from the fonts beyond the fourth,
// so there it is synced although the family's state is "downloading".
TEST_F(SyncedScreenTest, SpansOfOneFamily) {
    // For the state, downloading outranks conflict and conflict outranks a failed download, while
    // the spans of conflicting and failed fonts look synced. A sort order that is no number ranks
    // with "0": A with "x" and B with "0" keep their given order and precede C and D, which share
    // "3".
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
        // Without clearing both, the family of the case before would still be in the list and its
        // message would break payload()'s count of one.
        FontsFamilyList::Finalize();
        testhost::Reset();
        add(MakeFamily("Family", sc.fonts));
        render();
        const Element doc = payload();
        // Fatal, since the next line indexes the first child.
        ASSERT_EQ(doc.childNames(), (std::vector<std::string>{"fontFamily", "syncingFonts"}));
        const Element& family = doc.children[0];
        // Compares names and order, and shows that elements with empty text are still present,
        // which childText() alone could not tell from missing ones.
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

// Twelve fonts less the four of the short list leave 8, and both placeholders in the text receive
// that number.
TEST_F(SyncedScreenTest, ManyOthersAreCounted) {
    std::vector<FontSpec> fonts;
    std::vector<std::string> ids;
    // All ids are stored before a pointer to one is taken; growing the vector later could move the
    // strings and leave the pointers in the specs dangling.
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

// Only font 0 is downloading, and it is named Even. Every later Even is activated but shows as
// syncing, because the style comes from the first font of that name, while the Odd ones follow
// font 1 and show as synced. For the same reason the others text is in the syncing style though
// none of its 36 fonts is downloading.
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
        // Items 0 to 2 and 4 to 38 carry their own comma. Item 3 has none, because its comma is
        // the separate span added above, and item 39 is the last.
        expected += (k % 2 == 0 ? kSyncing : kSynced) + (k % 2 == 0 ? "Even" : "Odd") +
                    (k < 3 || (k >= 4 && k < 39) ? ", " : "") + kEnd;
    }
    const Element family = payload().children[0];
    EXPECT_EQ(family.childText("fontChildrenLongList"), expected);
    EXPECT_EQ(family.childText("fontChildrenOthers"), kOthersSyncing + "+36 Others" + kEnd);
}

// The names are escaped once as markup and once more by the XML writer. Parsing removes the outer
// layer, so the inner entities are still visible in the expected texts.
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
    // The first name is split over two CDATA sections because the sequence "]]>" would end a
    // single one: the first section gives "]]" and the second ">".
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
        // The family comes from the parser here, not from MakeFamily, so the name passes through
        // both reading and writing.
        ASSERT_EQ(FontsPanel::parseFontsFamily(push, kFontsInfoPush), kParseOk);
        render();
        const Element family = payload().children.at(0);
        // The expected text is made with the panel's own escaping, whose results the Encode test
        // pins to literals.
        std::string escaped = cs.read;
        c->encode(escaped);
        EXPECT_EQ(family.childText("fontFamilyName"), escaped);
        EXPECT_EQ(family.childText("fontChildrenShortList"), kSynced + escaped + kEnd);
    }
}

// "beta" is added first but "Alpha" is sent first, so the order is the map's and not that of
// arrival.
TEST_F(SyncedScreenTest, OnlyChangedFamiliesInMapOrder) {
    add(MakeFamily("beta", {{"1", "A", "1", "activated"}}));
    add(MakeFamily("Alpha", {{"2", "A", "1", "activated"}}));
    FontFamily gamma = MakeFamily("Gamma", {{"3", "A", "1", "downloading"}});
    gamma.isUpdated = false;
    add(gamma);
    render();
    const Element doc = payload();
    // Two changed families and the syncingFonts element; Gamma is missing.
    ASSERT_EQ(doc.children.size(), 3u);
    EXPECT_EQ(doc.children[0].childText("fontFamilyName"), "Alpha");
    EXPECT_EQ(doc.children[1].childText("fontFamilyName"), "beta");
    // The count is of every family's fonts, changed or not.
    EXPECT_EQ(doc.childText("syncingFonts"), "Syncing 1 font...");
    for (const auto& entry : families()) {
        EXPECT_FALSE(entry.second.isUpdated) << entry.first;
        // A rendered family takes its current status as the previous one. Gamma was skipped and
        // keeps the value it started with.
        EXPECT_EQ(entry.second.prevStatus, entry.first == "Gamma" ? kFamilyUnknown : kFamilySynced);
    }
    // The line shows two different statuses, so it is logged before the previous one is
    // overwritten.
    EXPECT_EQ(paneltest::CountLog("Updating Font : Alpha , Font prevStatus = 6, currStatus = 2"),
              1);
}

struct CountCase {
    const char* name;
    std::vector<FontSpec> fonts;
    const char* syncingFonts;
    const char* icon;
};

// The text depends on the number: nothing for 0, "font" for 1 and "fonts" for 3. One downloading
// font is enough to turn the icon to "sync".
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

// The first render must leave the changed mark alone, or the family would be missing once the
// panel reaches the synced state.
TEST_F(SyncedScreenTest, OutsideTheSyncedStateNothingHappens) {
    c->panelState = Welcome;
    add(MakeFamily("Family", {{"1", "A", "1", "activated"}}));
    render();
    EXPECT_TRUE(testhost::Sent().empty());
    EXPECT_TRUE(families().at("Family").isUpdated);  // rendered once the panel is synced
    c->panelState = Synced;
    render();
    // The family and the syncingFonts element, from the second render.
    EXPECT_EQ(payload().children.size(), 2u);
}

// The downloading font would call for the "sync" icon, yet with no changed family not even the
// icon message goes out.
TEST_F(SyncedScreenTest, NothingChangedSendsNothing) {
    FontFamily family = MakeFamily("Family", {{"1", "A", "1", "downloading"}});
    family.isUpdated = false;
    add(family);
    render();
    EXPECT_TRUE(testhost::Sent().empty());
}

// Unlike the wrong panel state, a user interface that is not ready still lets the update run: the
// icon changes and the mark is cleared, and just the screen message is held back.
TEST_F(SyncedScreenTest, UserInterfaceNotInitialized) {
    c->uiInitialized = false;
    add(MakeFamily("Family", {{"1", "A", "1", "downloading"}}));
    render();
    EXPECT_EQ(iconTypes(), std::vector<std::string>{"sync"});
    EXPECT_TRUE(SentNamed("UPDATE_SYNCED_SCREEN").empty());
    EXPECT_FALSE(families().at("Family").isUpdated);
}

TEST_F(SyncedScreenTest, OddTextsAnywhereAreWrittenAsTheTreeWritesThem) {
    struct Odd {
        std::string text;
        bool refused;  // XML cannot hold it: the builder leaves its element out
    };
    // The refused texts are of two kinds: bytes that are not valid UTF-8, such as a lone
    // continuation byte, and characters that are well encoded but not allowed in XML, such as
    // U+FFFE or the bell. The last one needs an explicit length of 12, since a plain C string
    // would stop at the nul after four characters.
    const Odd odds[] = {
        {"Tom & \"Jerry\" <b>'s", false},
        {"]]> &amp; &#38; &lt;", false},
        {"@#num@# twice @#num@#", false},
        {"Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 \xc2\x85", false},
        {"\xee\x80\x80 \xef\xbf\xbd \xf4\x8f\xbf\xbf", false},  // U+E000, U+FFFD, U+10FFFF
        {"cr\r lf\n tab\t del\x7f", false},
        {"", false},
        {"bad \xff byte", true},
        {"cut at the end \xc3", true},
        {"\xa9 a lone continuation", true},
        {"overlong \xc0\xaf", true},
        {"overlong \xe0\x80\xaf", true},
        {"surrogate \xed\xa0\x80", true},
        {"not a character \xef\xbf\xbe", true},
        {"past the range \xf4\x90\x80\x80", true},
        {"bell \x07", true},
        {"unit separator \x1f", true},
        {std::string("nul \0 inside", 12), true},
    };
    struct Place {
        const char* name;
        void (*put)(FontFamily&, FontsAppMessageManager&, const std::string&);
        // Listed in the order in which the elements are built, because the expected log lines are
        // compared in that order.
        std::vector<std::string> elements;  // those that hold the text
    };
    // The first font appears in both lists, the sixth only in the long one, as the short list ends
    // after four. The syncing text puts the odd part last, so a character cut at the end really is
    // at the end of the element.
    const Place places[] = {
        {"family name",
         [](FontFamily& f, FontsAppMessageManager&, const std::string& t) { f.familyName = t; },
         {"fontFamilyName"}},
        {"family URL",
         [](FontFamily& f, FontsAppMessageManager&, const std::string& t) { f.familyURL = t; },
         {"fontFamilyURL"}},
        {"first font",
         [](FontFamily& f, FontsAppMessageManager&, const std::string& t) {
             f.fonts[0].variationName = t;
         },
         {"fontChildrenShortList", "fontChildrenLongList"}},
        {"sixth font",
         [](FontFamily& f, FontsAppMessageManager&, const std::string& t) {
             f.fonts[5].variationName = t;
         },
         {"fontChildrenLongList"}},
        {"others text",
         [](FontFamily&, FontsAppMessageManager& c, const std::string& t) {
             c.locOthers = t + " +@#num@#";
         },
         {"fontChildrenOthers"}},
        {"syncing text",
         [](FontFamily&, FontsAppMessageManager& c, const std::string& t) {
             c.locFontSyncing = "@#num@# " + t;
         },
         {"syncingFonts"}},
    };
    for (const Place& place : places) {
        for (const Odd& odd : odds) {
            SCOPED_TRACE(std::string(place.name) + ": " + odd.text);
            FontsFamilyList::Finalize();
            testhost::Reset();
            // A place may have written to the localized texts, which would carry over into the
            // next case. The panel state and the interface flag are set again after it.
            ResetMembers();
            c->panelState = Synced;
            c->uiInitialized = true;
            // Six fonts with two downloading leave none of the elements empty by themselves, so
            // every place has an element in which its text shows up.
            FontFamily family = MakeFamily("Family", {{"1", "A", "1", "activated"},
                                                      {"2", "B", "2", "downloading"},
                                                      {"3", "C", "3", "activated"},
                                                      {"4", "D", "4", "activated"},
                                                      {"5", "E", "5", "activated"},
                                                      {"6", "F", "6", "downloading"}});
            // The text is written into the finished family, past the model's own operations, and
            // before add() hands the family over.
            place.put(family, *c, odd.text);
            add(family);
            render();
            // One refused text gives three log lines per element: a refused first font gives six,
            // three for the short list and three for the long one. Accepted texts must give none.
            std::vector<std::string> refusals;
            if (odd.refused)
                for (const std::string& element : place.elements)
                    refusals.insert(
                        refusals.end(),
                        {"20 ESKAUtils Error in createNodeWithNameAndValue, invalid text for " +
                             element,
                         "20 ESKAUtils Error in createNodeWithNameAndValue, XML Not initialized.",
                         "20 ESKAUtils createNodeWithNameAndValue fails inside addChildToNode!"});
            // render() has already matched these lines with the reference's; the literal list also
            // catches both being wrong in the same way.
            EXPECT_EQ(layerLines, refusals);
        }
    }
}

TEST_F(SyncedScreenTest, TheSerialisersSettingsOfThisThreadAreFollowed) {
    // libxml2 keeps them per thread; a host may have changed them.
    struct Case {
        const char* name;
        int noEmptyTags;
        int indentTree;
        const char* indent;
        std::string seen;
    };
    // Named strings, because the cases keep pointers into them that must stay valid through the
    // loop.
    const std::string dots31(31, '.');
    const std::string dots61(61, '.');
    // The state element lies two levels deep, so the default unit gives four spaces and a tab
    // gives two tabs. libxml2 repeats the unit only as often as it fits into 60 characters: 60 /
    // 31 is 1, so the dots appear once and not twice, and 60 / 61 is 0, so there is no indentation
    // at all. The line breaks remain in each of these cases.
    const Case cases[] = {
        {"as installed", 0, 1, "  ", "\n    <fontChildrenLongList/>\n"},
        {"no empty tags", 1, 1, "  ", "<fontChildrenLongList></fontChildrenLongList>\n"},
        {"a tab", 0, 1, "\t", "\n\t\t<state>"},
        {"no indentation", 0, 0, "  ", "\n<state>"},
        {"an empty unit", 0, 1, "", "\n<state>"},
        {"no unit", 0, 1, nullptr, "\n<state>"},
        {"a unit that fits once", 0, 1, dots31.c_str(), "\n" + dots31 + "<state>"},
        {"a unit too long to fit", 0, 1, dots61.c_str(), "\n<state>"},
    };
    const int noEmptyTags = xmlSaveNoEmptyTags;
    const int indentTree = xmlIndentTreeOutput;
    const char* const indent = xmlTreeIndentString;
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        FontsFamilyList::Finalize();
        testhost::Reset();
        // Set before render(), so the reference and the real update both work under the changed
        // settings.
        xmlSaveNoEmptyTags = cs.noEmptyTags;
        xmlIndentTreeOutput = cs.indentTree;
        xmlTreeIndentString = cs.indent;
        add(MakeFamily("Family", {{"1", "A", "1", "activated"}}));
        render();
        // Put back before the assertions: a fatal one leaves the test at once, and later tests on
        // this thread would inherit the settings, with an indent pointer into a string that is
        // gone.
        xmlSaveNoEmptyTags = noEmptyTags;
        xmlIndentTreeOutput = indentTree;
        xmlTreeIndentString = indent;
        const auto sent = SentNamed("UPDATE_SYNCED_SCREEN");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_NE(sent[0].xmlData.find(cs.seen), std::string::npos) << sent[0].xmlData;
    }
}

// The text is changed in place. An ampersand is escaped even where it already begins an entity, so
// a second call on the same text escapes it again: "&" becomes "&amp;" and then "&amp;amp;". Bytes
// beyond ASCII pass through unchanged.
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

// Every occurrence is replaced in place, and the search goes on behind the inserted text;
// otherwise a replacement that contains the placeholder would be found again without end. An empty
// search text would match at every position, so it has to leave the text as it is.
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
