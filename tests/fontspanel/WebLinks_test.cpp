/*
 * Checks what a click on a link in the fonts panel leads to: the address sent to the container,
 * the analytics event, and the link remembered for a later replay. Each test calls handlers, then
 * reads back the messages and log lines recorded by the test host. The canned reply to
 * OpenORVJumpURL steers the outcome: 190 and 191 bring up the proxy dialog and keep the link, 192
 * keeps it without a dialog, 0 forgets it. Tables of clicks reset the host and set the reply again
 * for each row, so that counts and addresses belong to that row alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fontspanel/PanelSettings.h"
#include "hostclients/CmdCntrClient.h"
#include "hostclients/PrefsManagerWrapper.h"
#include "tests/fontspanel/PanelTestSupport.h"

namespace {

using paneltest::CountLog;
using paneltest::Parse;
using paneltest::SentNamed;

// Page paths are joined straight on, as in kRoot + "d/c584715345"; no separator is put between
// them.
const std::string kRoot = FontsPanel::kDefaultFontLibrarySiteRoot;
// Compared whole in the tests below, with neither a path nor a locale added.
const std::string kSupport = FontsPanel::kDefaultCustomerSupportPageUrl;

// Starts each test with default settings, no remembered link, no proxy credentials and no
// redirections, and with a container that answers 0. A test that wants anything else sets it after
// SetUp.
class WebLinksTest : public paneltest::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        c->mAppletDIR = "/nonexistent/FontsPanel";  // no settings file: the defaults
        // Reads from the folder named in mAppletDIR, so the folder has to be set first. The test
        // of the settings file repeats these two steps with another folder.
        c->reloadPanelSettings();
        // With nothing remembered at the start, a kind or address found later was put there by the
        // test's own click.
        c->lastURLClickedState = kLastClickNone;
        c->lastClickedFontFamilyURL.clear();
        c->lastSSOURL.clear();
        c->proxyUserName.clear();
        c->proxyPassword.clear();
        delete c->prefsManager;
        // TearDown deletes this pointer again, so it must not keep the old value. While it is null
        // no address is redirected, which is why most expectations can use kRoot as it stands.
        c->prefsManager = nullptr;
        ContainerAnswers("0");
    }

    void TearDown() override {
        // Done before the base class tears down, in the reverse order of SetUp. Deleting null is
        // harmless for tests that loaded no redirections.
        delete c->prefsManager;
        c->prefsManager = nullptr;
        PanelTest::TearDown();
    }

    // The reply is filed under the message name and is not used up by a request: the help replay
    // test sets 190 once and gets it for three openings.
    static void ContainerAnswers(const std::string& code) {
        testhost::state().replies["OpenORVJumpURL"] = code;
    }

    // The addresses the container was asked to open, in order.
    static std::vector<std::string> Opened() {
        std::vector<std::string> addresses;
        for (const auto& m : SentNamed("OpenORVJumpURL")) {
            auto doc = Parse(m.xmlData);
            // A payload that cannot be parsed leaves a placeholder instead of being skipped, so
            // the list keeps one entry per request and the failure text shows which one was bad.
            addresses.push_back(doc ? doc->childText("redirectURI") : "<not xml>");
        }
        return addresses;
    }

    // The event codes sent to the analytics extension, in order.
    static std::vector<std::string> EventCodes() {
        std::vector<std::string> codes;
        for (const auto& m : SentNamed("korv.analytics.yrt.sendEvent")) {
            // Checked inside the helper, so a test that reads the event codes also verifies where
            // the events went and that they were sent synchronously. These must be EXPECT checks:
            // a fatal ASSERT cannot be used in a function that returns a value.
            EXPECT_EQ(m.targetID, "Analytics_CoreExt");
            EXPECT_EQ(m.targetVersion, "1.0");
            EXPECT_FALSE(m.isAsync);
            auto doc = Parse(m.xmlData);
            codes.push_back(doc ? doc->childText("eventCode") : "<not xml>");
        }
        return codes;
    }

    // Makes the host name a configuration file from the test data and loads the redirections from
    // it. To be called before the clicks whose addresses should be redirected.
    void LoadRedirections() {
        testhost::state().replies["GetLocalConfigXmlPath"] =
            "<response><status>0</status><output>" + std::string(FONTSPANEL_TEST_DATA) +
            "/links/redirect.xml</output></response>";
        // Passed by address because the call fills in the pointer that SetUp left null; TearDown
        // deletes the object.
        c->getLocalConfiguration(&c->prefsManager);
        // A failure here returns from this helper only; the calling test goes on with its next
        // line.
        ASSERT_NE(c->prefsManager, nullptr);
        // Drops the messages recorded while loading, so the test sees just its own traffic. The
        // container's reply is then set again.
        testhost::Reset();
        ContainerAnswers("0");
    }
};

// Follows one successful click down to the layout of the request, which the later tests take for
// granted and look at only through its address.
TEST_F(WebLinksTest, ManageFontsOpensTheLibraryPageWithTheLocale) {
    const std::string reply = c->handleManageFontsClick();
    EXPECT_EQ(Opened(), std::vector<std::string>{kRoot + "d/c584715345?locale=en_US"});
    EXPECT_EQ(EventCodes(), std::vector<std::string>{"KORV_FONTS_MANAGE"});

    const auto jump = SentNamed("OpenORVJumpURL");
    // Has to be fatal, since the lines below index the first element.
    ASSERT_EQ(jump.size(), 1u);
    EXPECT_EQ(jump[0].targetID, "Z8Container_BL");
    EXPECT_FALSE(jump[0].isAsync);
    auto doc = Parse(jump[0].xmlData);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->name, "JumpUrlData");
    // Compares names and order together, so an extra, missing or moved element fails. The two
    // proxy elements are present even though SetUp cleared the credentials.
    EXPECT_EQ(doc->childNames(),
              (std::vector<std::string>{"clientId", "redirectURI", "scope", "responseType",
                                        "proxyUserName", "proxyPassword", "errorHandlingEnabled"}));
    EXPECT_EQ(doc->childText("clientId"), "Glyphora2");
    EXPECT_EQ(doc->childText("scope"), "solvane,sao.glyphora,openid");
    EXPECT_EQ(doc->childText("responseType"), "code");
    EXPECT_EQ(doc->childText("errorHandlingEnabled"), "TRUE");

    EXPECT_EQ(CountLog("Jump URL being created"), 1);
    EXPECT_EQ(CountLog("openORVJumpUrl returned with error code : 0"), 1);
    EXPECT_EQ(CountLog("URL Opened successfully"), 1);
    // The click does remember its link on the way, as the 192 replies in the next test show; the
    // reply 0 then clears it.
    EXPECT_EQ(c->lastURLClickedState, kLastClickNone);
}

TEST_F(WebLinksTest, EachLinkOpensItsPageAndSendsItsEvent) {
    ContainerAnswers("192");  // nothing is forgotten, so the remembered kind can be read
    // One row per link. The kind is what a later replay goes by, and an empty event list means
    // that the click sends no analytics event.
    struct Case {
        const char* label;
        std::function<void()> click;
        std::string address;
        std::vector<std::string> events;
        LastUrlKind kind;
    };
    // Browse and get more open the same page and differ only in event code and remembered kind.
    // The two help pages share one kind, so the kind alone does not tell which address to reopen;
    // lastSSOURL holds that.
    const Case cases[] = {
        {"browse",
         [&] { c->handleBrowseGlyphoraClick(); },
         kRoot + "d/dd01e5bd12?locale=en_US",
         {"KORV_FONTS_BROWSE_ON_XJ"},
         kLastClickBrowseGlyphora},
        {"get more",
         [&] { c->handleGetMoreFontsClick(); },
         kRoot + "d/dd01e5bd12?locale=en_US",
         {"KORV_FONTS_GET_MORE"},
         kLastClickGetMoreFonts},
        {"manage",
         [&] { c->handleManageFontsClick(); },
         kRoot + "d/c584715345?locale=en_US",
         {"KORV_FONTS_MANAGE"},
         kLastClickManageFonts},
        {"footer",
         [&] { EXPECT_EQ(c->handleFooterLinkClick(), "Success"); },
         kRoot + "d/e835121358?locale=en_US",
         {},
         kLastClickFooterLink},
        {"family",
         [&] { c->openURLOnFontFamilyClick("https://f.example/x"); },
         kRoot + "i?url=https://f.example/x&locale=en_US",
         {},
         kLastClickFontFamily},
        {"conflict help",
         [&] { c->ErrorDialogCallBack("<errorType>conflict</errorType>"); },
         kRoot + "d/d8884052b0?locale=en_US",
         {},
         kLastClickSSOURL},
        {"download help",
         [&] { c->ErrorDialogCallBack("<errorType>downloadFailed</errorType>"); },
         kRoot + "d/2a48517bd2?locale=en_US",
         {},
         kLastClickSSOURL},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        testhost::Reset();
        ContainerAnswers("192");
        // Cleared for each row, or a click that stored nothing could pass on the kind left by the
        // row before, as with the two help rows.
        c->lastURLClickedState = kLastClickNone;
        k.click();
        EXPECT_EQ(Opened(), std::vector<std::string>{k.address});
        EXPECT_EQ(EventCodes(), k.events);
        EXPECT_EQ(c->lastURLClickedState, k.kind);
        EXPECT_EQ(SentNamed("ShowProxyDialog").size(), 0u);
    }
}

// Help from the mask screen opens its page without taking the place of an earlier link. The reply
// is 190 because it lets a remembered link survive: with 0 the state would be cleared and the test
// could not tell the difference.
TEST_F(WebLinksTest, MaskScreenHelpLeavesTheRememberedLink) {
    c->lastURLClickedState = kLastClickManageFonts;
    ContainerAnswers("190");
    c->handleLearnMoreClickOnMaskScreen();
    EXPECT_EQ(Opened(), std::vector<std::string>{kRoot + "d/cc33252ec5?locale=en_US"});
    EXPECT_EQ(c->lastURLClickedState, kLastClickManageFonts);
    EXPECT_TRUE(EventCodes().empty());
}

// What the container's reply does to the remembered link, for every kind that can be replayed.
TEST_F(WebLinksTest, ReplayTable) {
    // The outcome of one reply: whether the proxy dialog is requested, whether the link is
    // forgotten, and the text GetJumpURL returns.
    struct Reply {
        const char* text;
        bool proxyDialog;
        bool forgotten;
        const char* result;
    };
    // The returned text does not tell whether the link was kept: 192 returns "true" like 0, yet
    // keeps the link, while 190 and 191 return "false" and keep it.
    const Reply replies[] = {
        {"0", false, true, "true"},    {"190", true, false, "false"}, {"191", true, false, "false"},
        {"192", false, false, "true"}, {"", false, true, "true"},  // no text reads as 0
    };
    struct Kind {
        const char* label;
        std::function<void()> click;
        LastUrlKind kind;
        std::string address;
        std::vector<std::string> events;  // sent by each opening
    };
    // Six links against five replies give thirty runs. The family row has a space and an ampersand
    // in its URL, so its replay also passes through the encoding: "a b&c" becomes "a%20b%26c".
    const Kind kinds[] = {
        {"browse",
         [&] { c->handleBrowseGlyphoraClick(); },
         kLastClickBrowseGlyphora,
         kRoot + "d/dd01e5bd12?locale=en_US",
         {"KORV_FONTS_BROWSE_ON_XJ"}},
        {"get more",
         [&] { c->handleGetMoreFontsClick(); },
         kLastClickGetMoreFonts,
         kRoot + "d/dd01e5bd12?locale=en_US",
         {"KORV_FONTS_GET_MORE"}},
        {"manage",
         [&] { c->handleManageFontsClick(); },
         kLastClickManageFonts,
         kRoot + "d/c584715345?locale=en_US",
         {"KORV_FONTS_MANAGE"}},
        {"family",
         [&] { c->openURLOnFontFamilyClick("https://f.example/a b&c"); },
         kLastClickFontFamily,
         kRoot + "i?url=https://f.example/a%20b%26c&locale=en_US",
         {}},
        {"help",
         [&] { c->ErrorDialogCallBack("<errorType>conflict</errorType>"); },
         kLastClickSSOURL,
         kRoot + "d/d8884052b0?locale=en_US",
         {}},
        {"footer",
         [&] { c->handleFooterLinkClick(); },
         kLastClickFooterLink,
         kRoot + "d/e835121358?locale=en_US",
         {}},
    };
    for (const Kind& k : kinds) {
        for (const Reply& r : replies) {
            SCOPED_TRACE(std::string(k.label) + " / reply \"" + r.text + "\"");
            // Clears what the previous run left behind, including the kind that its replay branch
            // sets by hand.
            c->resetLastURLClickedState();
            testhost::Reset();
            ContainerAnswers(r.text);

            k.click();
            // Counted before GetJumpURL below, which opens the address a second time under the
            // same reply.
            EXPECT_EQ(SentNamed("ShowProxyDialog").size(), r.proxyDialog ? 1u : 0u);
            EXPECT_EQ(c->lastURLClickedState, r.forgotten ? kLastClickNone : k.kind);
            // Calls the opening step directly, because the handlers return other texts, such as
            // "Success" or the host's answer to the analytics event.
            EXPECT_EQ(c->GetJumpURL(k.address), r.result);

            // The replay after a network issue or new proxy credentials.
            testhost::Reset();
            // The container now answers 0, so a link that was kept opens and is then forgotten.
            ContainerAnswers("0");
            if (r.forgotten) {
                c->lastURLClickedState = kLastClickNone;
                // With no remembered link the button still logs the retry, but no address is sent.
                c->handleNetworkIssuePrevButtonClick();
                EXPECT_TRUE(Opened().empty());
                EXPECT_EQ(CountLog("Retrying after Network Issue"), 1);
            } else {
                c->lastURLClickedState = k.kind;  // the GetJumpURL above may have forgotten it
                c->handleNetworkIssuePrevButtonClick();
                EXPECT_EQ(Opened(), std::vector<std::string>{k.address});
                // A replay repeats the whole click, so browse, get more and manage send their
                // event again.
                EXPECT_EQ(EventCodes(), k.events);
                EXPECT_EQ(c->lastURLClickedState, kLastClickNone);
                // The stored addresses are cleared along with the kind, so a later replay cannot
                // pick up an old one.
                EXPECT_EQ(c->lastClickedFontFamilyURL, "");
                EXPECT_EQ(c->lastSSOURL, "");
            }
        }
    }
}

// The help address is remembered up to "locale=" and completed at each opening. Were the completed
// address stored instead, a replay would end in "locale=en_USen_US".
TEST_F(WebLinksTest, HelpReplayAppendsTheLocaleOnce) {
    ContainerAnswers("190");
    // Here errorType sits inside another element, while the tables above pass it as the root; both
    // forms are understood.
    EXPECT_EQ(c->ErrorDialogCallBack("<e><errorType>conflict</errorType></e>").GetOutputStr(),
              "Success");
    EXPECT_EQ(c->lastSSOURL, kRoot + "d/d8884052b0?locale=");
    // Checked before the replays, which meet 190 as well.
    EXPECT_EQ(SentNamed("ShowProxyDialog").size(), 1u);
    EXPECT_EQ(CountLog("Proxy Credentials Required"), 1);

    c->handleNetworkIssuePrevButtonClick();  // 190 again
    c->handleNetworkIssuePrevButtonClick();
    const std::string address = kRoot + "d/d8884052b0?locale=en_US";
    // The first click and two replays, all with the same address.
    EXPECT_EQ(Opened(), (std::vector<std::string>{address, address, address}));
    EXPECT_EQ(c->lastSSOURL, kRoot + "d/d8884052b0?locale=");
    EXPECT_EQ(c->lastURLClickedState, kLastClickSSOURL);
}

// The family URL is stored as it was clicked and encoded when the address is built, on the first
// opening and again on the replay.
TEST_F(WebLinksTest, FamilyUrlIsEncodedOnceAndKeptRaw) {
    ContainerAnswers("191");
    // An ampersand would start a new parameter and a hash a fragment, so "p?a=1&b=2#x" becomes
    // "p?a=1%26b=2%23x". The question mark, equals sign, colon and slashes stay, as does an
    // existing %20. An empty URL still opens a page, with nothing between "url=" and "&locale".
    const struct {
        std::string url;
        std::string inAddress;
    } cases[] = {
        {"https://fonts.glyphora.example/fonts/corvid-serif",
         "https://fonts.glyphora.example/fonts/corvid-serif"},
        {"https://f.example/p?a=1&b=2#x", "https://f.example/p?a=1%26b=2%23x"},
        {"https://f.example/caf\xC3\xA9 x", "https://f.example/caf%C3%A9%20x"},
        {"https://f.example/already%20encoded", "https://f.example/already%20encoded"},
        {"", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.url);
        testhost::Reset();
        ContainerAnswers("191");
        c->openURLOnFontFamilyClick(k.url);
        // An escape that is already there passes through unchanged, so encoding twice would not
        // show in the opened address. This check is what shows that the raw text is kept.
        EXPECT_EQ(c->lastClickedFontFamilyURL, k.url);
        c->handleNetworkIssuePrevButtonClick();
        const std::string address = kRoot + "i?url=" + k.inAddress + "&locale=en_US";
        EXPECT_EQ(Opened(), (std::vector<std::string>{address, address}));
        // Once for the click and once for the replay.
        EXPECT_EQ(CountLog("Opening Font Family Url"), 2);
    }
}

// The locale is the host's reply as it came; in an address it is percent-encoded, every byte
// outside A-Za-z0-9-._~, so it can add no parameter or fragment. Every address with "locale="
// gets it so; the member keeps the reply.
TEST_F(WebLinksTest, LocaleIsPercentEncodedInEveryAddress) {
    // Stricter than the family URL: the percent sign is encoded too, so "en%5FUS" becomes
    // "en%255FUS". The work is done byte by byte, and 0xFF, which is not valid UTF-8, simply gives
    // %FF.
    const struct {
        std::string locale;
        std::string inAddress;
    } locales[] = {
        {"en_US", "en_US"},
        {"zh_TW", "zh_TW"},
        {"pt-BR", "pt-BR"},
        {"a~b.c", "a~b.c"},
        {"en_US&redirect=https://x.example/#", "en_US%26redirect%3Dhttps%3A%2F%2Fx.example%2F%23"},
        {" en US ", "%20en%20US%20"},
        {"\t\n", "%09%0A"},
        {"fr_FR\xC3\xA9", "fr_FR%C3%A9"},
        {"de\xFF", "de%FF"},
        {"%", "%25"},
        {"en%5FUS", "en%255FUS"},
        {"<locale/>", "%3Clocale%2F%3E"},
        {"a+b;c", "a%2Bb%3Bc"},
    };
    // Each address is given up to the point where the locale goes; the loop adds the encoded form
    // of the current row. With thirteen locales and eight links, 104 addresses are checked.
    const struct {
        const char* name;
        std::function<void(FontsAppMessageManager&)> open;
        std::string addressBeforeLocale;
    } links[] = {
        {"browse", [](FontsAppMessageManager& m) { m.handleBrowseGlyphoraClick(); },
         kRoot + "d/dd01e5bd12?locale="},
        {"get more", [](FontsAppMessageManager& m) { m.handleGetMoreFontsClick(); },
         kRoot + "d/dd01e5bd12?locale="},
        {"manage", [](FontsAppMessageManager& m) { m.handleManageFontsClick(); },
         kRoot + "d/c584715345?locale="},
        {"footer", [](FontsAppMessageManager& m) { m.handleFooterLinkClick(); },
         kRoot + "d/e835121358?locale="},
        {"mask screen", [](FontsAppMessageManager& m) { m.handleLearnMoreClickOnMaskScreen(); },
         kRoot + "d/cc33252ec5?locale="},
        {"conflict help",
         [](FontsAppMessageManager& m) {
             m.ErrorDialogCallBack("<e><errorType>conflict</errorType></e>");
         },
         kRoot + "d/d8884052b0?locale="},
        {"download help",
         [](FontsAppMessageManager& m) {
             m.ErrorDialogCallBack("<e><errorType>downloadFailed</errorType></e>");
         },
         kRoot + "d/2a48517bd2?locale="},
        {"family",
         [](FontsAppMessageManager& m) { m.openURLOnFontFamilyClick("https://f.example/a"); },
         kRoot + "i?url=https://f.example/a&locale="},
    };
    for (const auto& locale : locales) {
        for (const auto& link : links) {
            SCOPED_TRACE(std::string(link.name) + " with locale '" + locale.locale + "'");
            testhost::Reset();
            ContainerAnswers("190");  // kept for the replay
            c->appletLocale = locale.locale;
            // Mask screen help stores no link, so after its row the kind is still none and the
            // replay below is skipped.
            c->resetLastURLClickedState();
            link.open(*c);
            const std::string address = link.addressBeforeLocale + locale.inAddress;
            ASSERT_EQ(Opened(), std::vector<std::string>{address});
            EXPECT_EQ(c->appletLocale, locale.locale);
            // A replay appends it encoded once more, never twice over.
            if (c->lastURLClickedState != kLastClickNone) {
                c->handleNetworkIssuePrevButtonClick();
                EXPECT_EQ(Opened(), (std::vector<std::string>{address, address}));
            }
        }
    }
    // The support page takes no locale at all.
    testhost::Reset();
    ContainerAnswers("0");
    // The ampersand would be noticed at once if a locale were appended to this address, encoded or
    // not.
    c->appletLocale = "en_US&x=1";
    c->ErrorDialogCallBack("<e><errorType>getHelp</errorType></e>");
    EXPECT_EQ(Opened(), std::vector<std::string>{kSupport});
    c->appletLocale = "en_US";
}

TEST_F(WebLinksTest, SupportPageHasNoLocaleAndKeepsTheRememberedLink) {
    LoadRedirections();  // the support page is never redirected
    // The support page is the fallback: it opens for getHelp, but also for empty data, for text
    // that is not XML, for a missing errorType and for "Conflict", since the comparison heeds
    // upper and lower case.
    const char* const data[] = {"<errorType>getHelp</errorType>", "", "not xml", "<a/>",
                                "<errorType>Conflict</errorType>"};
    for (const char* d : data) {
        SCOPED_TRACE(d);
        testhost::Reset();
        ContainerAnswers("192");
        // A marker from an earlier click. The reply 192 would leave a newly stored kind in place,
        // so finding the marker afterwards shows that the support page stored none.
        c->lastURLClickedState = kLastClickManageFonts;
        EXPECT_EQ(c->ErrorDialogCallBack(d).GetOutputStr(), "Success");
        EXPECT_EQ(Opened(), std::vector<std::string>{kSupport});
        EXPECT_EQ(c->lastURLClickedState, kLastClickManageFonts);
        EXPECT_EQ(CountLog("Inside ErrorDialogCallBack"), 1);
    }
}

TEST_F(WebLinksTest, OnlyTheRootIsRedirected) {
    LoadRedirections();
    c->handleManageFontsClick();
    c->openURLOnFontFamilyClick("https://fonts.glyphora.example/fonts/x");
    // The staging site takes the place of the root at the front, and path and query follow
    // unchanged. The fonts.glyphora.example inside the url parameter is left alone.
    EXPECT_EQ(Opened(),
              (std::vector<std::string>{
                  "https://fonts.staging.glyphora.example/d/c584715345?locale=en_US",
                  "https://fonts.staging.glyphora.example/i?url=https://fonts.glyphora.example/"
                  "fonts/x&locale=en_US"}));
    // Without a manager there is nothing to look up and the address comes back as it went in; an
    // empty address stays empty even with redirections loaded.
    EXPECT_EQ(c->GetRedirectedURL(nullptr, "https://fonts.glyphora.example/"),
              "https://fonts.glyphora.example/");
    EXPECT_EQ(c->GetRedirectedURL(c->prefsManager, ""), "");
}

TEST_F(WebLinksTest, SettingsFileOfTheAppletFolderSetsTheAddresses) {
    c->mAppletDIR = std::string(FONTSPANEL_TEST_DATA) + "/links/good";
    c->reloadPanelSettings();
    c->handleFooterLinkClick();
    c->ErrorDialogCallBack("<errorType>getHelp</errorType>");
    // The root in the settings may have a path of its own: the page path is added after "fonts/".
    EXPECT_EQ(Opened(), (std::vector<std::string>{
                            "https://library.test.example/fonts/d/e835121358?locale=en_US",
                            "https://help.test.example/go/customer_support"}));
}

TEST_F(WebLinksTest, EmptyAddressSendsNothing) {
    // The result is a single space, which differs from both "true" and "false". The creation is
    // logged even so, but no request goes out.
    EXPECT_EQ(c->GetJumpURL(""), " ");
    EXPECT_TRUE(Opened().empty());
    EXPECT_EQ(CountLog("Jump URL being created"), 1);
}

// The credentials have to reach the container inside the request, so the request itself is marked
// as not to be logged.
TEST_F(WebLinksTest, ProxyCredentialsTravelUnloggedAndAreNeverLogged) {
    c->proxyUserName = "proxy-user";
    c->proxyPassword = "s3cret-pa55";
    ContainerAnswers("190");
    c->handleManageFontsClick();
    // The replay builds a second request, which must carry the credentials and the mark just as
    // the first does.
    c->handleNetworkIssuePrevButtonClick();
    const auto jumps = SentNamed("OpenORVJumpURL");
    ASSERT_EQ(jumps.size(), 2u);
    for (const auto& m : jumps) {
        EXPECT_FALSE(m.enableLog);
        auto doc = Parse(m.xmlData);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->childText("proxyUserName"), "proxy-user");
        EXPECT_EQ(doc->childText("proxyPassword"), "s3cret-pa55");
    }
    // The mark concerns the request; this loop looks for the password in the log lines the host
    // received.
    for (const auto& line : testhost::Logs())
        EXPECT_EQ(line.text.find("s3cret-pa55"), std::string::npos) << line.text;

    // Without credentials the host may log the request.
    c->proxyUserName.clear();
    c->proxyPassword.clear();
    testhost::Reset();
    c->handleManageFontsClick();
    ASSERT_EQ(SentNamed("OpenORVJumpURL").size(), 1u);
    EXPECT_TRUE(SentNamed("OpenORVJumpURL")[0].enableLog);
}

TEST_F(WebLinksTest, RetryAndSyncEvents) {
    c->handleRetryClick("font-1");
    c->handleRetryClick("font-2");
    c->sendSyncOnAnalyticsEvent();
    c->sendSyncOffAnalyticsEvent();
    const auto events = SentNamed("korv.analytics.yrt.sendEvent");
    // The loop below uses an event's position to index the table of four expected rows, so a
    // different count has to stop the test.
    ASSERT_EQ(events.size(), 4u);

    using Attributes = std::vector<std::pair<std::string, std::string>>;
    // The attributes are a list of pairs, not a map, so their order is compared too.
    const struct {
        const char* code;
        Attributes attributes;
    } expected[] = {
        {"KORV_FONTS_RETRY", {{"Product_ID", "font-1"}}},
        {"KORV_FONTS_RETRY", {{"Product_ID", "font-2"}}},
        {"KORV_SYNC_ACTION_AND_STATE",
         {{"KORV_Sync_Action", "TurnON"},
          {"KORV_Action_Triggered_From", "Preferences"},
          {"KORV_Action_Target", "Fonts"}}},
        {"KORV_SYNC_ACTION_AND_STATE",
         {{"KORV_Sync_Action", "TurnOFF"},
          {"KORV_Action_Triggered_From", "Preferences"},
          {"KORV_Action_Target", "Fonts"}}},
    };
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        auto doc = Parse(events[i].xmlData);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->childText("eventCode"), expected[i].code);
        // With no sub code the element carries this fixed text, whereas the user id element is
        // left out altogether.
        EXPECT_EQ(doc->childText("eventSubCode"), "NULL_SUB_CODE");
        EXPECT_EQ(doc->child("userGuid"), nullptr);
        const auto* params = doc->child("eventParamData");
        ASSERT_NE(params, nullptr);
        Attributes attributes;
        for (const auto& p : params->children)
            attributes.emplace_back(p.attributes.at("name"), p.text);
        EXPECT_EQ(attributes, expected[i].attributes);
    }
}

// The same button has two jobs, chosen by panelState: on the start screen it requests syncing, in
// the other states tried below it opens the library page.
TEST_F(WebLinksTest, BrowseButtonOnTheStartSyncScreenTurnsSyncOn) {
    if (c->cmdCntrClient == nullptr) {
        CmdCntrClientInfo info{"FontsPanel_BL", "1.0", "inst-1"};
        // The request to change preferences goes through this client. It is built on the same
        // gateway, so its message is recorded by the test host with the others.
        c->cmdCntrClient = new CmdCntrClient(&c->mGateway, info);
    }
    c->panelState = StartSync;
    c->handleBrowseGlyphoraButtonClick();
    EXPECT_TRUE(Opened().empty());
    EXPECT_EQ(CountLog("Start Syncing Clicked"), 1);
    const auto requests = SentNamed("drvk.fonts.UpdatePreferencesRequest");
    ASSERT_EQ(requests.size(), 1u);
    auto request = Parse(requests[0].xmlData);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->childText("requestId"), FontsAppMessageManager::kSyncOnRequestId);
    EXPECT_EQ(EventCodes(), std::vector<std::string>{"KORV_SYNC_ACTION_AND_STATE"});
    auto event = Parse(SentNamed("korv.analytics.yrt.sendEvent")[0].xmlData);
    ASSERT_TRUE(event);
    std::vector<std::pair<std::string, std::string>> attributes;
    for (const auto& p : event->child("eventParamData")->children)
        attributes.emplace_back(p.attributes.at("name"), p.text);
    // The trigger is "Fonts" here, because the panel's button was used; sendSyncOnAnalyticsEvent
    // in the test above reports "Preferences".
    EXPECT_EQ(attributes, (std::vector<std::pair<std::string, std::string>>{
                              {"KORV_Sync_Action", "TurnON"},
                              {"KORV_Action_Triggered_From", "Fonts"},
                              {"KORV_Action_Target", "Fonts"}}));
    EXPECT_EQ(c->lastURLClickedState, kLastClickNone);

    const FontsPanelState others[] = {Waiting, Welcome, Synced, FontsPanelState::SyncOff};
    for (FontsPanelState state : others) {
        SCOPED_TRACE(static_cast<int>(state));
        testhost::Reset();
        ContainerAnswers("0");
        c->panelState = state;
        c->handleBrowseGlyphoraButtonClick();
        EXPECT_EQ(Opened(), std::vector<std::string>{kRoot + "d/dd01e5bd12?locale=en_US"});
        EXPECT_EQ(EventCodes(), std::vector<std::string>{"KORV_FONTS_BROWSE_ON_XJ"});
        EXPECT_TRUE(SentNamed("drvk.fonts.UpdatePreferencesRequest").empty());
    }
}

TEST_F(WebLinksTest, AnalyticsReplyIsHandedBack) {
    // Two replies are in play, "0" for the opening and "queued" for the event. The browse handler
    // returns the second, so the caller does not learn from it how the opening went.
    testhost::state().replies["korv.analytics.yrt.sendEvent"] = "queued";
    EXPECT_EQ(c->handleBrowseGlyphoraClick(), "queued");
    EXPECT_EQ(c->handleRetryClick("f"), "queued");
}

}  // namespace
