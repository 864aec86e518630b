/*
 * Feeds font-info documents to the panel and checks the families, parse results, flags and log
 * lines that come out. A document goes in either through the panel object, which leaves its result
 * in lastParseResult, or through the static parseFontsFamily, which returns it. Both ways fill the
 * same FontsFamilyList, and a message adds to what is already there. Tests that run several
 * documents therefore call Finalize where each must start with no families, and testhost::Reset
 * where log lines are counted per case.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "fontspanel/FontsPanel.h"
#include "tests/fontspanel/PanelTestSupport.h"
#include "tests/support/ModelText.h"
#include "utils/XMLParser.h"

namespace {

using paneltest::CountLog;
using paneltest::ReadFixture;

// Keeps the order of the family's fonts, so comparing the result checks order and duplicates as
// well as membership.
std::vector<std::string> FontIds(const FontFamily& family) {
    std::vector<std::string> ids;
    for (const auto& f : family.fonts) ids.push_back(f.fontID);
    return ids;
}

// The text a response hands on: the markup of its fontsInfo element.
std::string FontsInfoMarkup(const std::string& response) {
    // Gives an empty string both when the response does not parse and when it holds no fontsInfo.
    // The markup is copied into `text` while the parser that owns the node is still alive.
    ESKAUtils::XMLParser parser;
    std::string text;
    if (!parser.initWithXMLString(response)) return text;
    // The leading "//" finds a response at any depth, not just at the root.
    void* node = parser.getNodeForXQuery("//response/fontsInfo");
    if (node != nullptr) parser.getXMLStringOfNode(node, text);
    return text;
}

class IntakeTest : public paneltest::PanelTest {};

TEST_F(IntakeTest, ResponseWithEveryStatus) {
    c->FontsInfoResponse(ReadFixture("statuses.xml"));
    EXPECT_EQ(c->lastParseResult.load(), kParseConflict);  // the last failure word decides
    EXPECT_TRUE(c->fontsInfoResponseReceived);
    EXPECT_FALSE(c->waitingForSyncEngine.load());
    EXPECT_TRUE(c->uiUpdatePending.load());

    auto& map = families();
    std::vector<std::string> keys;
    for (const auto& e : map) keys.push_back(e.first);
    // The map hands out its keys in sorted order, so the list does not depend on the order of
    // fonts in the fixture.
    EXPECT_EQ(keys, (std::vector<std::string>{"Arial", "Baskerville", "Courier", "Didot"}));

    // The key was listed as "Arial" above and is found as "arial": lookup ignores case, while the
    // stored key and familyName keep their spelling.
    const FontFamily& arial = map.at("arial");
    EXPECT_EQ(arial.familyName, "Arial");
    EXPECT_EQ(arial.familyURL, "https://fonts.example/arial");  // the stored URL wins
    EXPECT_EQ(FontIds(arial), (std::vector<std::string>{"a1", "a2"}));
    // One font still downloading is enough to make the whole family syncing, though it holds two.
    EXPECT_EQ(arial.status, kFamilySyncing);
    EXPECT_EQ(arial.downloadingFontsCount, 1);
    EXPECT_EQ(arial.fonts[1].variationName, "Bold");
    EXPECT_EQ(arial.fonts[1].sortOrder, "2");
    EXPECT_EQ(arial.fonts[1].fullName, "Arial Bold");

    const FontFamily& baskerville = map.at("Baskerville");
    EXPECT_EQ(baskerville.status, kFamilyError);
    // The map goes from font id to the status word that kept the font from being in sync.
    EXPECT_EQ(baskerville.unSynchedFontids,
              (std::map<std::string, std::string>{{"b1", "downloadFailed"}}));

    const FontFamily& courier = map.at("Courier");
    EXPECT_EQ(courier.status, kFamilyError);
    EXPECT_EQ(courier.fonts.at(0).conflictingFontName, "Courier Old");

    // A status word outside the five files the font as deactivated: not added.
    const FontFamily& didot = map.at("Didot");
    EXPECT_TRUE(didot.fonts.empty());
    EXPECT_EQ(didot.status, kFamilyEmpty);
    // Didot counts as updated too: a family is marked when a message names it, even if no font was
    // added.
    for (const auto& e : map) EXPECT_TRUE(e.second.isUpdated) << e.first;
}

TEST_F(IntakeTest, ResponseLogLines) {
    const std::string response = ReadFixture("statuses.xml");
    c->FontsInfoResponse(response);
    const auto texts = paneltest::LogTexts();
    // The checks below index the first two lines and take the last, so too short a log must stop
    // the test here.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "FontsInfoResponse Message Received from QuillCast");
    // The line carries the markup of the fontsInfo element and not the whole response.
    EXPECT_EQ(texts[1], "Quillcast Message Received: " + FontsInfoMarkup(response));
    // Code 1 is the conflict result that the test above finds in lastParseResult for the same
    // fixture. It is the closing line, written once the parsing is done.
    EXPECT_EQ(texts.back(), "Parsed Quillcast Message with return code: 1");
    EXPECT_EQ(CountLog("Current OS Locale: en_US"), 5);
    EXPECT_EQ(CountLog("Updated Font Arial Bold from family Arial with status downloading"), 1);
}

// One document, the type it is read as, and what must come out. `families` is the size of the map
// afterwards, and a family with an empty name counts as well.
struct ResultCase {
    const char* name;
    FontsMessageType type;
    // Borrowed, not copied: several rows point into strings declared ahead of the table, which
    // must stay alive and unchanged until the loop is done.
    const char* xml;
    int result;
    std::size_t families;
};

TEST_F(IntakeTest, ParseResults) {
    const auto font = [](const char* id, const char* status, const char* family) {
        return std::string("<font><id>") + id + "</id><status>" + status +
               "</status><properties><familyName>" + family + "</familyName></properties></font>";
    };
    // The same two failure words in either order show that the last one wins: downloadFailed then
    // conflict gives kParseConflict, the reverse gives kParseDownloadFailed.
    const std::string failedThenConflict =
        "<push>" + font("a", "downloadFailed", "A") + font("b", "conflict", "B") + "</push>";
    const std::string conflictThenFailed =
        "<push>" + font("a", "conflict", "A") + font("b", "downloadFailed", "B") + "</push>";
    // The result is noted as each status word is read, and a later good word does not take it
    // back. Here the font ends as activated, yet the parse result stays kParseDownloadFailed.
    const std::string repeatedStatus =
        "<push><font><id>a</id><status>downloadFailed</status><status>activated</status>"
        "<properties><familyName>A</familyName></properties></font></push>";
    const std::string okFont = "<push>" + font("a", "activated", "A") + "</push>";
    const std::string responseFont = "<fontsInfo>" + font("a", "activated", "A") + "</fontsInfo>";
    // The type decides which container is looked for. An empty fontsInfo read as a response is
    // kParseOk, while a push with no font in it, or a type that is neither, is kParseNothing.
    const ResultCase cases[] = {
        {"empty text", kFontsInfoResponse, "", kParseNothing, 0},
        {"not XML", kFontsInfoResponse, "fonts & more", kParseNothing, 0},
        {"response without fonts", kFontsInfoResponse, "<fontsInfo/>", kParseOk, 0},
        {"push without fonts", kFontsInfoPush, "<push/>", kParseNothing, 0},
        {"push read as a response", kFontsInfoResponse, okFont.c_str(), kParseOk, 0},
        {"response read as a push", kFontsInfoPush, responseFont.c_str(), kParseNothing, 0},
        {"other message type", static_cast<FontsMessageType>(7), okFont.c_str(), kParseNothing, 0},
        {"one font", kFontsInfoPush, okFont.c_str(), kParseOk, 1},
        {"response font", kFontsInfoResponse, responseFont.c_str(), kParseOk, 1},
        {"failed then conflict", kFontsInfoPush, failedThenConflict.c_str(), kParseConflict, 2},
        {"conflict then failed", kFontsInfoPush, conflictThenFailed.c_str(), kParseDownloadFailed,
         2},
        {"a second status overwrites", kFontsInfoPush, repeatedStatus.c_str(), kParseDownloadFailed,
         1},
        {"font without children", kFontsInfoPush, "<push><font/></push>", kParseOk, 1},
        {"font nested in a container of another name", kFontsInfoPush,
         "<push><group><font><id>a</id><status>activated</status></font></group></push>",
         kParseNothing, 0},
    };
    for (const ResultCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        // Without this the family count would include what earlier rows left behind.
        FontsFamilyList::Finalize();
        EXPECT_EQ(FontsPanel::parseFontsFamily(rc.xml, rc.type), rc.result);
        EXPECT_EQ(families().size(), rc.families);
    }
}

// The model's side of the repeated status: the last word is the one stored, and the font is not
// left among the unsynched ones, although the parse result still reports the failed download.
TEST_F(IntakeTest, SecondStatusChildOverwritesTheFirst) {
    FontsPanel::parseFontsFamily(
        "<push><font><id>a</id><status>downloadFailed</status><status>activated</status>"
        "<properties><familyName>A</familyName></properties></font></push>",
        kFontsInfoPush);
    EXPECT_EQ(families().at("A").fonts.at(0).status, "activated");
    EXPECT_TRUE(families().at("A").unSynchedFontids.empty());
}

// With no familyName to go by, the font is filed under the empty string. That creates the family
// and marks it updated, but the font itself, having no usable status, is not added.
TEST_F(IntakeTest, FontWithoutChildrenTouchesTheUnnamedFamily) {
    EXPECT_EQ(FontsPanel::parseFontsFamily("<push><font/></push>", kFontsInfoPush), kParseOk);
    const FontFamily& unnamed = families().at("");
    EXPECT_TRUE(unnamed.fonts.empty());
    EXPECT_TRUE(unnamed.isUpdated);
    EXPECT_EQ(unnamed.status, kFamilyEmpty);
}

// A locale as the host gives it, and the font and family names that must be chosen for it.
struct LocaleCase {
    const char* locale;
    const char* fullName;
    const char* family;
};

TEST_F(IntakeTest, LocalizedNames) {
    // The two names are looked up separately: for zh_TW the family name comes from a matching
    // locale while the full name, which that locale lacks, stays the base one. An unmatched locale
    // such as fr_FR keeps both base names.
    const LocaleCase cases[] = {
        {"en_US", "EN Name", "EN Family"},    // "en" matches, "en-US" and "en_GB" do not
        {"zh_TW", "Base Name", "ZH Family"},  // zh-Hant, then zh without a full name
        {"zh_CN", "Base Name", "ZH Family"},  // zh only
        {"en", "Bare Name", "Bare Family"},   // no "_": a locale without ianaTag matches too
        {"fr_FR", "Base Name", "Base"},       // nothing matches
    };
    const std::string response = ReadFixture("localized.xml");
    for (const LocaleCase& lc : cases) {
        SCOPED_TRACE(lc.locale);
        // The same response is read for each locale, so families named by the previous one have to
        // go first, or the size check below would see more than one.
        FontsFamilyList::Finalize();
        testhost::Reset();
        c->appletLocale = lc.locale;
        c->FontsInfoResponse(response);
        // Has to be an ASSERT: the next line dereferences begin(), which an empty map does not
        // allow.
        ASSERT_EQ(families().size(), 1u);
        const FontFamily& family = families().begin()->second;
        EXPECT_EQ(family.familyName, lc.family);
        EXPECT_EQ(family.fonts.at(0).fullName, lc.fullName);
        EXPECT_EQ(CountLog(std::string("Current OS Locale: ") + lc.locale), 1);
    }
}

// A push adds or replaces fonts within the family it names and does not search the others for the
// same id. So x1, first sent under one family and then under another, is listed in both
// afterwards.
TEST_F(IntakeTest, FontMovingFamilyStaysInBoth) {
    c->FontsInfoPush(ReadFixture("push_two_families.xml"));
    EXPECT_EQ(c->lastParseResult.load(), kParseDownloadFailed);
    c->FontsInfoPush(ReadFixture("push_moved.xml"));
    EXPECT_EQ(FontIds(families().at("Garamond")), std::vector<std::string>{"x1"});
    EXPECT_EQ(FontIds(families().at("Futura")), std::vector<std::string>{"x1"});
    EXPECT_EQ(families().at("Helvetica").unSynchedFontids.size(), 2u);
}

TEST_F(IntakeTest, ResponseWithoutFontsInfo) {
    // A family put in by hand, so that a response which wrongly emptied or touched the model would
    // show up. The description must be taken after this line.
    FontsFamilyList::GetInstance()->fontFamilyMap["Kept"].familyName = "Kept";
    const std::string before = modeltext::Describe();
    c->FontsInfoResponse("<response><status>ok</status></response>");
    // No fontsInfo at all gives kParseNothing, while the next test gets kParseOk for one that is
    // present but empty.
    EXPECT_EQ(c->lastParseResult.load(), kParseNothing);
    // Even a response with nothing to read ends the wait for the sync engine and asks for a UI
    // update; otherwise the panel would go on waiting for an answer it already has.
    EXPECT_FALSE(c->waitingForSyncEngine.load());
    EXPECT_TRUE(c->uiUpdatePending.load());
    EXPECT_EQ(CountLog("Quillcast Message Received: "), 1);
    EXPECT_EQ(modeltext::Describe(), before);
}

// An empty fontsInfo is a valid answer that says there are no fonts: the result is Ok, no family
// is made and the wait is over.
TEST_F(IntakeTest, ResponseWithEmptyFontsInfo) {
    c->FontsInfoResponse(ReadFixture("response_empty.xml"));
    EXPECT_EQ(c->lastParseResult.load(), kParseOk);
    EXPECT_TRUE(families().empty());
    EXPECT_FALSE(c->waitingForSyncEngine.load());
}

TEST_F(IntakeTest, BadInputLeavesTheModel) {
    // Starts from a model with families in it, since "unchanged" would say little about an empty
    // one.
    FontsPanel::parseFontsFamily(ReadFixture("push_two_families.xml"), kFontsInfoPush);
    const std::string before = modeltext::Describe();
    std::string deep = "<push>";
    // The font sits below 5,000 nested elements, against the 100 levels that DeepButAllowedNesting
    // expects to be read.
    for (int i = 0; i < 5000; ++i) deep += "<g>";
    deep += "<font><id>z</id><status>activated</status></font>";
    for (int i = 0; i < 5000; ++i) deep += "</g>";
    deep += "</push>";
    // Each kind of input has its own reason to yield nothing: no markup, a cut-off document, bytes
    // that are not UTF-8, extreme depth, and entities that each repeat the one before, so that a
    // short document would expand into a huge id.
    const std::string inputs[] = {
        "not xml at all",
        "<push><font><id>z</id>",                                                  // cut off
        "<push><font><id>z\xff\xfe</id><status>activated</status></font></push>",  // bad UTF-8
        deep,
        "<!DOCTYPE push [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;"
        "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"
        "&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
        "<push><font><id>&e;</id><status>activated</status></font></push>",
    };
    for (const std::string& input : inputs) {
        // Forty characters tell the inputs apart without printing the thousands of tags in `deep`.
        SCOPED_TRACE(input.substr(0, 40));
        c->FontsInfoPush(input);
        EXPECT_EQ(c->lastParseResult.load(), kParseNothing);
        EXPECT_EQ(modeltext::Describe(), before);
        // Wrapping changes what goes wrong. "not xml at all" becomes the text of a well-formed
        // response that merely lacks fontsInfo, and the DOCTYPE now stands inside an element,
        // where XML does not allow it. So only the model is checked here, not the result.
        c->FontsInfoResponse("<response>" + input + "</response>");
        EXPECT_EQ(modeltext::Describe(), before);
    }
}

TEST_F(IntakeTest, ATextBeyondTenMillionCharactersIsReadWhole) {
    FontsPanel::parseFontsFamily(ReadFixture("push_two_families.xml"), kFontsInfoPush);
    const size_t before = families().size();
    kLogMessageFnPtr.store(nullptr);  // the line would carry the whole text
    // A text node beyond libxml2's ordinary limit (10,000,000 bytes) is read, not cut.
    const std::string name(10000001, 'n');
    const std::string push =
        "<push><font><id>big</id><status>activated</status><properties>"
        "<familyName>" +
        name + "</familyName></properties></font></push>";
    c->FontsInfoPush(push);
    EXPECT_EQ(c->lastParseResult.load(), kParseOk);
    EXPECT_EQ(families().size(), before + 1);
    // Looking the family up by its full name shows that no character was lost, because a shortened
    // name would be a different key.
    ASSERT_EQ(families().count(name), 1u);
    ASSERT_EQ(families().at(name).fonts.size(), 1u);
    EXPECT_EQ(families().at(name).fonts[0].fontID, "big");
}

// The font is the child of a second push, 100 levels below the root, and is still found. What
// matters is that its parent is a push: in ParseResults a font directly inside a group gives
// kParseNothing.
TEST_F(IntakeTest, DeepButAllowedNesting) {
    std::string doc = "<push>";
    for (int i = 0; i < 100; ++i) doc += "<g>";
    doc +=
        "<push><font><id>z</id><status>activated</status><properties><familyName>Deep"
        "</familyName></properties></font></push>";
    for (int i = 0; i < 100; ++i) doc += "</g>";
    doc += "</push>";
    EXPECT_EQ(FontsPanel::parseFontsFamily(doc, kFontsInfoPush), kParseOk);
    EXPECT_EQ(families().count("Deep"), 1u);
}

// Where a response's fontsInfo element is read in place, the result must be that of parsing its
// markup again; namespaces, comments, character data and references included.
TEST_F(IntakeTest, ReadingInPlaceEqualsParsingTheMarkupAgain) {
    // Some of these lean on what lies outside fontsInfo: the x prefix is bound on the response,
    // and the entity is declared in the DOCTYPE. Markup cut out of the document has to give the
    // same fonts without those surroundings.
    const char* const responses[] = {
        "<response><fontsInfo><font><id>a</id><!-- note --><status>activated</status><properties>"
        "<familyName>A&amp;B</familyName><fullName><![CDATA[<Full>]]></fullName><i18n><locales>"
        "<locale><ianaTag>en</ianaTag><fullName>Loc &#233;</fullName></locale></locales></i18n>"
        "</properties></font></fontsInfo></response>",
        "<response xmlns:x=\"urn:x\"><fontsInfo><font><id>a</id><status>activated</status>"
        "<x:properties><familyName>NS</familyName></x:properties></font></fontsInfo></response>",
        "<response xmlns:x=\"urn:x\"><fontsInfo><font><id>a</id><status>activated</status>"
        "<properties><familyName>P</familyName><i18n><locales><locale><ianaTag>en</ianaTag>"
        "<x:fullName>X</x:fullName><fullName>L</fullName></locale></locales></i18n></properties>"
        "</font></fontsInfo></response>",
        "<response><fontsInfo xmlns=\"urn:d\"><font><id>a</id><status>activated</status>"
        "</font></fontsInfo></response>",
        "<!DOCTYPE response [<!ENTITY fam \"Entity Family\">]><response><fontsInfo><font><id>a"
        "</id><status>activated</status><properties><familyName>&fam;</familyName></properties>"
        "</font></fontsInfo></response>",
        "<response><fontsInfo><fontsInfo><font><id>n</id><status>downloading</status></font>"
        "</fontsInfo><font><id>m</id><status>conflict</status></font></fontsInfo></response>",
    };
    for (const char* response : responses) {
        SCOPED_TRACE(response);
        FontsFamilyList::Finalize();
        c->FontsInfoResponse(response);
        // Result and model are saved before the list is emptied, because the second parse fills
        // the same FontsFamilyList.
        const int inPlace = c->lastParseResult.load();
        const std::string inPlaceModel = modeltext::Describe();
        FontsFamilyList::Finalize();
        const int again =
            FontsPanel::parseFontsFamily(FontsInfoMarkup(response), kFontsInfoResponse);
        // Checks that the two ways agree, not that either gives a particular value; the expected
        // values are the business of the other tests.
        EXPECT_EQ(inPlace, again);
        EXPECT_EQ(inPlaceModel, modeltext::Describe());
    }
}

// A locale's children are elements: a processing instruction or a comment named like one is no
// child, whether the properties are read in place or from their markup parsed again (a
// namespace declaration sends them there).
TEST_F(IntakeTest, ALocalesChildrenAreElementsOnly) {
    const std::string markupPath = " xmlns:x=\"urn:x\"";
    for (const std::string& namespaces : {std::string(), markupPath}) {
        // If the impostor were taken for the locale's tag, "en" would match en_US and the names
        // would turn into "Nom" and "Famille". The real tag is fr, so the base names must stay.
        // Two impostors with and without the namespace make four documents.
        for (const char* impostor : {"<?ianaTag en?>", "<!--ianaTag en-->"}) {
            SCOPED_TRACE(std::string(impostor) + (namespaces.empty() ? " in place" : " markup"));
            const std::string response =
                "<response><fontsInfo><font><id>a</id><status>activated</status><properties" +
                namespaces +
                "><familyName>Base</familyName><fullName>Base Name</fullName><i18n><locales>"
                "<locale>" +
                impostor +
                "<ianaTag>fr</ianaTag><fullName>Nom</fullName><familyName>Famille</familyName>"
                "</locale></locales></i18n></properties></font></fontsInfo></response>";
            c->appletLocale = "en_US";
            FontsFamilyList::Finalize();
            c->FontsInfoResponse(response);
            // An ASSERT, since at("Base") below throws when the key is missing; the model is
            // printed to show which family was made in its place.
            ASSERT_EQ(families().count("Base"), 1u) << modeltext::Describe();
            EXPECT_EQ(families().count("Famille"), 0u);
            EXPECT_EQ(families().at("Base").fonts.at(0).fullName, "Base Name");

            FontsFamilyList::Finalize();
            // The same document once more through its markup, so that both ways of reading are
            // held to the base name.
            FontsPanel::parseFontsFamily(FontsInfoMarkup(response), kFontsInfoResponse);
            ASSERT_EQ(families().count("Base"), 1u) << modeltext::Describe();
            EXPECT_EQ(families().at("Base").fonts.at(0).fullName, "Base Name");
        }
    }
}

// The panel's state before a message, the message, and whether the error pin line must be logged.
// `suppressed` is the starting value of suppressErrorPinOnNextResponse.
struct PinCase {
    const char* name;
    bool panelVisible;
    bool isSyncOff;
    FontsMessageType type;
    bool suppressed;
    const char* doc;
    bool pinLine;
};

// The pin takes a hidden panel, sync switched on and a parse result of failed download. The
// suppression holds back the pin for a response only: a push logs it regardless and leaves the
// flag set for the response still to come.
TEST_F(IntakeTest, ErrorPinDecision) {
    const char* failed =
        "<push><font><id>a</id><status>conflict</status></font><font><id>b</id>"
        "<status>downloadFailed</status></font></push>";
    // This one holds a failed download too, but the conflict comes last and so decides the parse
    // result, which is why no pin is expected. In `failed` the order is reversed.
    const char* conflict =
        "<push><font><id>a</id><status>downloadFailed</status></font><font><id>b</id>"
        "<status>conflict</status></font></push>";
    const char* failedResponse =
        "<fontsInfo><font><id>b</id><status>downloadFailed</status></font></fontsInfo>";
    const PinCase cases[] = {
        {"hidden, sync on, failed push", false, false, kFontsInfoPush, false, failed, true},
        {"a conflict alone does not count", false, false, kFontsInfoPush, false, conflict, false},
        {"visible", true, false, kFontsInfoPush, false, failed, false},
        {"sync off", false, true, kFontsInfoPush, false, failed, false},
        {"response", false, false, kFontsInfoResponse, false, failedResponse, true},
        {"response after a periodic refresh", false, false, kFontsInfoResponse, true,
         failedResponse, false},
        {"push after a periodic refresh", false, false, kFontsInfoPush, true, failed, true},
    };
    for (const PinCase& pc : cases) {
        SCOPED_TRACE(pc.name);
        // Clears the log so that the count covers this row alone. The families are left in place
        // between rows.
        testhost::Reset();
        c->panelVisible = pc.panelVisible;
        c->isSyncOff = pc.isSyncOff;
        c->suppressErrorPinOnNextResponse = pc.suppressed;
        c->HandleMessageFromQuillcast(pc.doc, pc.type);
        EXPECT_EQ(CountLog("Setting Error Pin on Menu Bar"), pc.pinLine ? 1 : 0);
        // Only a response clears the suppression.
        EXPECT_EQ(c->suppressErrorPinOnNextResponse,
                  pc.suppressed && pc.type != kFontsInfoResponse);
        EXPECT_FALSE(c->errorPinShown.load());  // setPinStatus changes nothing
    }
}

TEST_F(IntakeTest, HandlersSignalAndAnswerSuccess) {
    ProcessMessageOutput out = c->FontsInfoPushHandler(ReadFixture("push_two_families.xml"));
    EXPECT_STREQ(out.staticOutput, "Success");
    EXPECT_TRUE(c->globalMessageHandler->isUpdateRequired.load());
    auto texts = paneltest::LogTexts();
    ASSERT_GE(texts.size(), 2u);
    // The update signal is logged ahead of the message's own first line, so it is raised before
    // the message is processed.
    EXPECT_EQ(texts[0], "GlobalMessageHandler: UpdateRequired");
    EXPECT_EQ(texts[1], "FontsInfoPush Message Received from QuillCast");

    // Cleared by hand, or the check after the second handler would pass on the value left by the
    // first.
    c->globalMessageHandler->isUpdateRequired = false;
    testhost::Reset();
    // Unreadable text gets the same "Success" and the same update signal. The handler's answer
    // says that the message was taken, and the failure shows only in lastParseResult.
    out = c->FontsInfoResponseHandler("garbage");
    EXPECT_STREQ(out.staticOutput, "Success");
    EXPECT_TRUE(c->globalMessageHandler->isUpdateRequired.load());
    EXPECT_EQ(paneltest::LogTexts().at(0), "GlobalMessageHandler: UpdateRequired");
    EXPECT_EQ(c->lastParseResult.load(), kParseNothing);
}

TEST_F(IntakeTest, SignOutEmptiesTheModel) {
    c->FontsInfoPush(ReadFixture("push_two_families.xml"));
    // Makes sure there is something to remove, so that the empty map at the end proves the
    // removal.
    ASSERT_FALSE(families().empty());
    FontsPanel::removeFontsInfoOnSignOut();
    EXPECT_TRUE(families().empty());
}

TEST_F(IntakeTest, ReplacingEveryFontOfALargeFamilyKeepsItsOrder) {
    std::string push = "<push>";
    for (int i = 0; i < 3000; ++i)
        push += "<font><id>f" + std::to_string(i) +
                "</id><status>activated</status><properties><familyName>Big</familyName>"
                "</properties></font>";
    push += "</push>";
    kLogMessageFnPtr.store(nullptr);
    c->FontsInfoPush(push);
    // The identical push again: each of the 3,000 ids is already present, so fonts are replaced
    // where they stand. Appending would give 6,000, and removing and adding again could change the
    // order.
    c->FontsInfoPush(push);
    const FontFamily& big = families().at("Big");
    // Guards the indexing in the loop below, which reads big.fonts up to 2,999.
    ASSERT_EQ(big.fonts.size(), 3000u);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(big.fonts[i].fontID, "f" + std::to_string(i));
    // The batch that handled the push must be closed when it returns, not left open on the family.
    EXPECT_FALSE(big.inBatch());
}

}  // namespace
