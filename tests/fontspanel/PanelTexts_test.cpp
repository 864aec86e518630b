#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fontspanel/FontsPanel.h"
#include "tests/fontspanel/PanelTestSupport.h"

namespace {

using paneltest::CountLog;
using paneltest::CurrentResponder;
using paneltest::Element;
using paneltest::Parse;
using paneltest::SentNamed;

// The keys as they go to the host, in the order they are asked.
const char* const kPanelKeys[] = {
    "$$$/KORV/FontsPanel/Others=+@#num@# Others",
    "$$$/KORV/FontsPanel/MainNotify1= Find the perfect fonts",
    "$$$/KORV/FontsPanel/MainNotify2= Sync them to your computer in seconds",
    "$$$/KORV/FontsPanel/MainNotify3= Use them in any application",
    "$$$/KORV/FontsPanel/StartSyncingDescription=Glyphora is turned off. When you turn it on, "
    "fonts\nyou have selected from the Glyphora library will be\nsynced to your computer.",
    "$$$/KORV/FontsPanel/StartSyncing=Turn Glyphora On",
    "$$$/KORV/FontsPanel/LearnMoreBarDescription=New to Glyphora?",
    "$$$/KORV/FontsPanel/LearnMoreBarLink=Learn More->",
    "$$$/KORV/FontsPanel/TextOnHeroImage=Fonts from Glyphora",
    "$$$/KORV/FontsPanel/BrowseGlyphora=Add Fonts from Glyphora",
    "$$$/KORV/FontsPanel/WelcomeScreenDescription=Browse the Glyphora library for fonts you'd "
    "like to\nsync. You can add and remove fonts from your\nsynced list at any time.",
    "$$$/KORV/SyncOffDlg/FontSyncOff=Glyphora is Off",
    "$$$/KORV/SyncOffDlg/FontSyncOffDesc=Synced fonts are only available to use when\nGlyphora is "
    "turned on.",
    "$$$/KORV/SyncOffDlg/ResumeSync=Turn Glyphora On",
    "$$$/KORV/FontsPanel/BrowseGlyphora=Add Fonts from Glyphora",
    "$$$/KORV/FontsPanel/ManageFonts=Manage Fonts",
    "$$$/KORV/FontsPanel/Installed=synced",
    "$$$/KORV/FontsPanel/Retry=Retry",
    "$$$/KORV/FontsPanel/LearnMore=Learn More",
    "$$$/KORV/FontsPanel/FontsConflict=A font with the same name is already installed -",
    "$$$/KORV/FontsPanel/SyncFailed=Unable to sync one or more fonts -",
    "$$$/KORV/FontsPanel/FontSyncingOneFont=Syncing @#num@# font...",
    "$$$/KORV/FontsPanel/FontSyncing=Syncing @#num@# fonts...",
    "$$$/KORV/FontsPanel/TabTitle=Fonts",
    "$$$/KORV/FontsPanel/MaskDisabledByAdministrator=Your account administrator has disabled "
    "access to Glyphora Fonts. Please contact them to enable the service.",
    "$$$/KORV/FontsPanel/MaskDisabledFontsUnaccessible=You don't have access to Glyphora Fonts",
};

const char* const kErrorDialogKeys[] = {
    "$$$/KORV/ErDlg/Heading=There was a problem syncing one or more fonts",
    "$$$/KORV/ErDlg/SubHeading=For more info, click the specific errors below",
    "$$$/KORV/ErDlg/SyncFailHeading=There was a problem adding",
    "$$$/KORV/ErDlg/SyncFailSubHeading=The font failed to sync.",
    "$$$/KORV/ErDlg/MoreInfo=More Info",
    "$$$/KORV/ErDlg/ConflictHeading=There was a problem installing",
    "$$$/KORV/ErDlg/ConflictSubHeading=Font named @#name@# conflicts with the one from Glyphora.",
    "$$$/KORV/ErDlg/Done=Done",
};

const std::string kImages = "../../../FontsPanel/resource/ui/resources/img/1x/";

class PanelTextsTest : public paneltest::PanelTest {
protected:
    Element init() {
        c->initLocalization();
        c->initErrDlgLocalization();
        std::optional<Element> doc = Parse(c->initializeUI());
        EXPECT_TRUE(doc.has_value());
        return doc.value_or(Element());
    }

    static const Element& at(const Element& e, const std::string& path) {
        static const Element missing;
        const Element* node = &e;
        std::string::size_type start = 0;
        while (start <= path.size()) {
            const std::string::size_type slash = path.find('/', start);
            const std::string name = path.substr(start, slash - start);
            node = node->child(name);
            if (node == nullptr) return missing;
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        return *node;
    }
};

TEST_F(PanelTextsTest, RequestsInRowOrder) {
    CurrentResponder() = paneltest::DefaultTexts;
    c->initLocalization();
    c->initErrDlgLocalization();
    const auto sent = testhost::Sent();
    ASSERT_EQ(sent.size(), 34u);
    std::vector<std::string> keys;
    for (const auto& m : sent) {
        EXPECT_EQ(m.message, "LocalizeData");
        EXPECT_EQ(m.targetType, "Applet");
        EXPECT_EQ(m.targetID, "LocManager_CoreExt");
        EXPECT_EQ(m.targetVersion, "1.0");
        EXPECT_EQ(m.sourceID, "");
        EXPECT_FALSE(m.isAsync);
        std::optional<Element> doc = Parse(m.xmlData);
        ASSERT_TRUE(doc.has_value());
        EXPECT_EQ(doc->name, "localize");
        EXPECT_EQ(doc->childNames(),
                  (std::vector<std::string>{"appletID", "appletVersion", "path", "localizeData"}));
        EXPECT_EQ(doc->childText("appletID"), "FontsPanel_BL");
        EXPECT_EQ(doc->childText("appletVersion"), "1.0");
        EXPECT_EQ(doc->childText("path"), "/Applications/Host/Panels/Resources/Dictionary");
        keys.push_back(doc->child("localizeData")->childText("data"));
    }
    std::vector<std::string> expected(std::begin(kPanelKeys), std::end(kPanelKeys));
    expected.insert(expected.end(), std::begin(kErrorDialogKeys), std::end(kErrorDialogKeys));
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(CountLog("Inside initLocalization"), 1);
    EXPECT_EQ(CountLog("Inside initErrDlgLocalization"), 1);
    EXPECT_EQ(c->locErDlgConflictSubHeading,
              "Font named @#name@# conflicts with the one from Glyphora.");
    EXPECT_EQ(c->locOthers, "+@#num@# Others");
}

TEST_F(PanelTextsTest, InitDocumentWithDefaultTexts) {
    CurrentResponder() = paneltest::DefaultTexts;
    const Element doc = init();
    EXPECT_EQ(doc.name, "data");
    EXPECT_EQ(doc.childNames(), (std::vector<std::string>{"tabDisplayName", "screens"}));
    EXPECT_EQ(doc.childText("tabDisplayName"), "Fonts");
    EXPECT_EQ(at(doc, "screens").childNames(),
              (std::vector<std::string>{"startSync", "welcome", "syncOff", "fontsDisabled",
                                        "synced", "waiting"}));

    const std::vector<std::string> hero = {"heroImgPath", "headerText",     "bulletPoints",
                                           "infoText",    "syncButtonText", "footerText",
                                           "footerLink"};
    for (const char* screen : {"startSync", "welcome"}) {
        SCOPED_TRACE(screen);
        const Element& s = at(doc, std::string("screens/") + screen);
        EXPECT_EQ(s.childNames(), hero);
        EXPECT_EQ(s.childText("heroImgPath"), kImages + "glyphoraSyncOn.png");
        EXPECT_EQ(s.childText("headerText"), "Fonts from Glyphora");
        EXPECT_EQ(at(s, "bulletPoints").childNames(),
                  (std::vector<std::string>{"point1", "point2", "point3"}));
        // Leading blanks are kept.
        EXPECT_EQ(at(s, "bulletPoints/point1").text, " Find the perfect fonts");
        EXPECT_EQ(at(s, "bulletPoints/point2").text, " Sync them to your computer in seconds");
        EXPECT_EQ(at(s, "bulletPoints/point3").text, " Use them in any application");
        EXPECT_EQ(s.childText("footerText"), "New to Glyphora?");
        EXPECT_EQ(s.childText("footerLink"), "Learn More->");
    }
    // Line feeds are kept.
    EXPECT_EQ(at(doc, "screens/startSync/infoText").text,
              "Glyphora is turned off. When you turn it on, fonts\nyou have selected from the "
              "Glyphora library will be\nsynced to your computer.");
    EXPECT_EQ(at(doc, "screens/startSync/syncButtonText").text, "Turn Glyphora On");
    EXPECT_EQ(at(doc, "screens/welcome/infoText").text,
              "Browse the Glyphora library for fonts you'd like to\nsync. You can add and remove "
              "fonts from your\nsynced list at any time.");
    EXPECT_EQ(at(doc, "screens/welcome/syncButtonText").text, "Add Fonts from Glyphora");

    const Element& syncOff = at(doc, "screens/syncOff");
    EXPECT_EQ(syncOff.childNames(),
              (std::vector<std::string>{"syncOffImagePath", "syncOffTitle", "syncOffDescription",
                                        "synOnButtonText"}));
    EXPECT_EQ(syncOff.childText("syncOffImagePath"), kImages + "Fonts-Pause.png");
    EXPECT_EQ(syncOff.childText("syncOffTitle"), "Glyphora is Off");
    EXPECT_EQ(syncOff.childText("syncOffDescription"),
              "Synced fonts are only available to use when\nGlyphora is turned on.");
    EXPECT_EQ(syncOff.childText("synOnButtonText"), "Turn Glyphora On");

    const Element& disabled = at(doc, "screens/fontsDisabled");
    EXPECT_EQ(disabled.childNames(), (std::vector<std::string>{"maskDisabledByAdministrator",
                                                               "maskDisabledFontsUnaccessible"}));
    EXPECT_EQ(disabled.childText("maskDisabledByAdministrator"),
              "Your account administrator has disabled access to Glyphora Fonts. Please contact "
              "them to enable the service.");
    EXPECT_EQ(disabled.childText("maskDisabledFontsUnaccessible"),
              "You don't have access to Glyphora Fonts");

    const Element& synced = at(doc, "screens/synced");
    EXPECT_EQ(
        synced.childNames(),
        (std::vector<std::string>{
            "headerBrowseFontsText", "headerManageFontsText", "installedStateText",
            "retryButtonText", "learnMoreText", "conflictErrorText", "downloadFailedText",
            "errorIconPath", "syncedIconPath", "syncingNSpinnerImgPath", "waitingSpinnerImgPath"}));
    EXPECT_EQ(synced.childText("headerBrowseFontsText"), "Add Fonts from Glyphora");
    EXPECT_EQ(synced.childText("headerManageFontsText"), "Manage Fonts");
    EXPECT_EQ(synced.childText("installedStateText"), "synced");
    EXPECT_EQ(synced.childText("retryButtonText"), "Retry");
    EXPECT_EQ(synced.childText("learnMoreText"), "Learn More");
    EXPECT_EQ(synced.childText("conflictErrorText"),
              "A font with the same name is already installed -");
    EXPECT_EQ(synced.childText("downloadFailedText"), "Unable to sync one or more fonts -");
    EXPECT_EQ(synced.childText("errorIconPath"), kImages + "fonts-error-icon.png");
    EXPECT_EQ(synced.childText("syncedIconPath"), kImages + "notification-checkmark.png");
    EXPECT_EQ(synced.childText("syncingNSpinnerImgPath"), kImages + "spinner-small-blue.png");
    EXPECT_EQ(synced.childText("waitingSpinnerImgPath"), kImages + "spinner-small-white.png");

    EXPECT_EQ(at(doc, "screens/waiting").childNames(),
              std::vector<std::string>{"waitingBlueSpinnerPath"});
    EXPECT_EQ(at(doc, "screens/waiting/waitingBlueSpinnerPath").text,
              kImages + "spinner-big-blue.png");

    // The synced screen's own texts never go into INIT.
    const std::string xml = c->initializeUI();
    EXPECT_EQ(xml.find("Others"), std::string::npos);
    EXPECT_EQ(xml.find("Syncing"), std::string::npos);
    EXPECT_EQ(CountLog("Sending INIT message to UI"), 2);
}

TEST_F(PanelTextsTest, MarkupInAnAnswerIsEscapedOnce) {
    CurrentResponder() = [](const testhost::SentMessage& m) -> std::optional<std::string> {
        if (m.message != "LocalizeData") return std::nullopt;
        if (m.xmlData.find("TabTitle") != std::string::npos)
            return std::string(
                "<localizedData><data>Fonts &amp; &lt;more&gt;</data></localizedData>");
        return paneltest::DefaultTexts(m);
    };
    const Element doc = init();
    EXPECT_EQ(doc.childText("tabDisplayName"), "Fonts & <more>");
    EXPECT_NE(c->initializeUI().find("Fonts &amp; &lt;more&gt;"), std::string::npos);
}

TEST_F(PanelTextsTest, UnansweredTextsAreUndefined) {
    CurrentResponder() = [](const testhost::SentMessage& m) -> std::optional<std::string> {
        if (m.xmlData.find("TabTitle") != std::string::npos) return std::string("<undefined/>");
        if (m.xmlData.find("ManageFonts") != std::string::npos)
            return std::string("<localizedData><data></data></localizedData>");
        return paneltest::DefaultTexts(m);
    };
    const Element doc = init();
    EXPECT_EQ(doc.childText("tabDisplayName"), "Undefined");
    EXPECT_EQ(at(doc, "screens/synced/headerManageFontsText").text, "Undefined");
    EXPECT_EQ(at(doc, "screens/synced/retryButtonText").text, "Retry");
}

TEST_F(PanelTextsTest, ASecondInitAsksAgainAndTakesTheNewAnswer) {
    CurrentResponder() = paneltest::DefaultTexts;
    init();
    CurrentResponder() = [](const testhost::SentMessage& m) -> std::optional<std::string> {
        if (m.xmlData.find("Retry") != std::string::npos)
            return std::string("<localizedData><data>Encore</data></localizedData>");
        return paneltest::DefaultTexts(m);
    };
    const Element doc = init();
    EXPECT_EQ(SentNamed("LocalizeData").size(), 68u);
    EXPECT_EQ(at(doc, "screens/synced/retryButtonText").text, "Encore");
    EXPECT_EQ(c->locSyncedRetry, "Encore");
}

struct ReplyCase {
    const char* name;
    std::optional<std::string> reply;  // nullopt: the host gives no reply
    const char* text;
};

TEST_F(PanelTextsTest, GetLocalizedData) {
    const ReplyCase cases[] = {
        {"a text", std::string("<localizedData><data>Réessayer</data></localizedData>"),
         "Réessayer"},
        {"nested deeper", std::string("<r><localizedData><data>Deep</data></localizedData></r>"),
         "Deep"},
        {"undefined", std::string("<undefined/>"), "Undefined"},
        {"not XML", std::string("Retry"), "Undefined"},
        {"empty data", std::string("<localizedData><data/></localizedData>"), "Undefined"},
        {"no data element", std::string("<localizedData/>"), "Undefined"},
        {"empty reply", std::string(""), "Undefined"},
        {"no reply", std::nullopt, "Undefined"},
    };
    for (const ReplyCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        testhost::Reset();
        CurrentResponder() = nullptr;
        if (rc.reply) testhost::state().replies["LocalizeData"] = *rc.reply;
        EXPECT_EQ(FontsPanel::getLocalizedData("$$$/KORV/FontsPanel/Retry=Retry"), rc.text);
        EXPECT_TRUE(testhost::Logs().empty());
    }
}

TEST_F(PanelTextsTest, GetLocaleForApplet) {
    const ReplyCase cases[] = {
        {"a locale", std::string("fr_FR"), "fr_FR"},
        {"XML taken as it is", std::string("<locale>de_DE</locale>"), "<locale>de_DE</locale>"},
        {"empty", std::string(""), "en_US"},
        {"no reply", std::nullopt, "en_US"},
    };
    for (const ReplyCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        testhost::Reset();
        if (rc.reply) testhost::state().replies["GetLocaleForApplet"] = *rc.reply;
        EXPECT_EQ(FontsPanel::getLocaleForApplet(), rc.text);
        const auto logs = testhost::Logs();
        ASSERT_EQ(logs.size(), 2u);
        EXPECT_EQ(logs[0].level, 10);
        EXPECT_EQ(logs[0].text, "Inside getLocaleForApplet");
        EXPECT_EQ(logs[1].level, 30);
        EXPECT_EQ(logs[1].text, "Locale Used for applet: " + rc.reply.value_or(""));
        const auto sent = SentNamed("GetLocaleForApplet");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(Parse(sent[0].xmlData)->childNames(),
                  (std::vector<std::string>{"appletID", "appletVersion", "path"}));
    }
}

TEST_F(PanelTextsTest, DictionaryPathFromTheAppletFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"/Applications/Host/Panels/FontsPanel", "/Applications/Host/Panels/Resources/Dictionary"},
        {"", "/Resources/Dictionary"},
    };
    for (const auto& pc : cases) {
        SCOPED_TRACE(pc.first);
        testhost::Reset();
        c->mAppletDIR = pc.first;
        FontsPanel::getLocaleForApplet();
        EXPECT_EQ(Parse(SentNamed("GetLocaleForApplet").at(0).xmlData)->childText("path"),
                  pc.second);
    }
}

}  // namespace
