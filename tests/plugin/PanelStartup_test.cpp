// The panel's start-up and shut-down, through the fake host. Each case runs in a process of its
// own: the controller is a process singleton.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "HostXml.h"

namespace {

using fakehost::FakeHost;
using fakehost::XmlValue;
using fakehost::XmlValues;

// The order counts: the registration text is compared character by character with one built from
// this table. A type listed here need not have a handler, as PreferencesResponseHasNoHandler
// shows.
const char* const kRegisteredTypes[] = {
    "korv.fonts.FontsInfoResponse",
    "korv.fonts.PreferencesResponse",
    "korv.fonts.FontsInfoPush",
    "korv.fonts.RetryFontSyncResponse",
    "korv.fonts.UpdatePreferencesResponse",
    "korv.fonts.getGlyphoraFontsSyncStatusRequest",
    "korv.fonts.setGlyphoraFontsSyncStatusRequest",
    "korv.app.UserContextData",
};

// One font still downloading, enough to give the update thread something to pick up.
const char* const kPush =
    "<push><font><id>f1</id><status>downloading</status><properties><familyName>Arial"
    "</familyName><fullName>Arial Regular</fullName></properties></font></push>";

// A font that failed, and the user's click on its family's retry button.
const char* const kFailedPush =
    "<push><font><id>f9</id><status>downloadFailed</status><properties><familyName>Didot"
    "</familyName><fullName>Didot Regular</fullName></properties></font></push>";
// The family name has to match the one in kFailedPush, so that the click concerns the font that
// failed.
const char* const kRetryClick =
    "<propertyChange><propertyID>handleRetryButtonClick</propertyID><data><applet>"
    "<CommandLineArguments><familyName>Didot</familyName></CommandLineArguments></applet>"
    "</data></propertyChange>";
// The update thread's sleep in the cycle after a retry.
constexpr std::chrono::seconds kRetrySleep{4};

// Turns durations into plain numbers that a failed check can print. Fractions are cut off, which
// does not weaken the sleep check: 4000.5 ms becomes 4000, still not less than the 4000 of
// kRetrySleep.
template <typename Duration>
long long Milliseconds(Duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// Each test gets its own host with the plug-in loaded but not initialized, so it can set the
// host's answers before the panel starts.
class PanelStartupTest : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so no test runs against a
    // plug-in that did not load.
    void SetUp() override { ASSERT_TRUE(host.load(FONTSPANEL_PLUGIN)) << host.lastError(); }

    FakeHost host;
};

TEST_F(PanelStartupTest, InitializeSendsItsFourAnnouncementsInOrder) {
    ASSERT_EQ(host.initialize(), 0);
    // A copy of the list, which the references below point into. Its size is asserted first
    // because they index it up to 3.
    const auto sent = host.sent();
    ASSERT_EQ(sent.size(), 4u);

    const auto& reg = sent[0].message;
    EXPECT_EQ(reg.message, "KORV.CmdCntr.registerMsg");
    EXPECT_EQ(reg.targetType, "CmdCtr");
    // One fixed text: nineteen tabs and a blank before every line.
    const std::string indent = std::string(19, '\t') + " ";
    // The indent adds no line break, so the expected text is a single line: the opening tag, then
    // for each type nineteen tabs, a blank and its element, and the closing tag after one more
    // indent.
    std::string expected = "<msgTypes>";
    for (const char* type : kRegisteredTypes)
        expected += indent + "<msgType>" + type + "</msgType>";
    expected += indent + "</msgTypes>";
    EXPECT_EQ(reg.xmlData, expected);
    // What the host made of the registration, eight like the entries of kRegisteredTypes. A type
    // added to that table has to be counted here too.
    EXPECT_EQ(host.registeredTypes().size(), 8u);

    const auto& config = sent[1].message;
    EXPECT_EQ(config.message, "GetLocalConfigXmlPath");
    EXPECT_EQ(config.targetID, "Z8Prefs_CoreExt");

    const auto& locale = sent[2].message;
    EXPECT_EQ(locale.message, "GetLocaleForApplet");
    EXPECT_EQ(locale.targetType, "Applet");
    EXPECT_EQ(locale.targetID, "LocManager_CoreExt");
    EXPECT_EQ(locale.targetVersion, "1.0");
    // The call has to be synchronous: its reply is the locale that the panel logs before
    // initialize returns.
    EXPECT_FALSE(locale.isAsync);
    EXPECT_EQ(XmlValue(locale.xmlData, "/localize/appletID"), "FontsPanel_BL");
    EXPECT_EQ(XmlValue(locale.xmlData, "/localize/appletVersion"), "1.0");
    EXPECT_EQ(XmlValue(locale.xmlData, "/localize/path"),
              "/opt/Z8Host/Applets/Resources/Dictionary");
    // Exactly the three elements checked above, so an extra one fails the test.
    EXPECT_EQ(XmlValues(locale.xmlData, "/localize/*").size(), 3u);

    const auto& bindings = sent[3].message;
    EXPECT_EQ(bindings.message, "RegisterProperties");
    EXPECT_EQ(bindings.targetType, "Core");
    EXPECT_FALSE(bindings.isAsync);
    EXPECT_EQ(bindings.sourceID, "FontsPanel_BL");
    EXPECT_EQ(XmlValue(bindings.xmlData, "/propertyBindings/@targetID"), "FontsPanel_BL");
    EXPECT_EQ(XmlValue(bindings.xmlData, "/propertyBindings/@targetVersion"), "1.0");
    EXPECT_EQ(XmlValue(bindings.xmlData, "/propertyBindings/@targetInstanceID"), "FontsPanel_BL-1");
    EXPECT_EQ(XmlValue(bindings.xmlData, "/propertyBindings/@targetMessage"),
              "HandleMessagesFromUI");
    // The count covers the four attributes checked above and rules out any other.
    EXPECT_EQ(XmlValues(bindings.xmlData, "/propertyBindings/@*").size(), 4u);
    // Compares names and order, so a property that is added, dropped or moved has to be changed
    // here as well.
    EXPECT_EQ(
        XmlValues(bindings.xmlData, "/propertyBindings/*"),
        (std::vector<std::string>{
            "handleFooterLinkClick", "handleBrowseGlyphoraButtonClick", "handleSyncOnButtonClick",
            "handleAddFontsFromGlyphoraButtonClick", "handleManageFontsButtonClick",
            "handleLearnMoreLinkClick", "handleRetryButtonClick", "fontFamilyNameClick",
            "showFontsTab", "handleFontsLearnMoreClickOnMaskScreen"}));

    EXPECT_TRUE(host.logged("Inside getLocaleForApplet"));
    EXPECT_TRUE(host.logged("Locale Used for applet: en_US"));
}

TEST_F(PanelStartupTest, ShuttingDownReturnsAtOnceAndAgain) {
    ASSERT_EQ(host.initialize(), 0);
    // A stop must not wait for the thread's sleep to end. The longest sleep the plug-in takes
    // is the one after a retry, so the stops come while the thread sleeps it. Measured from the
    // line the thread logs before the sleep, a stop that waited shows the whole sleep however
    // late the host delivers it, and a stop that does not has the whole sleep as its margin.
    ASSERT_EQ(host.deliver(host.fromCommandCenter("korv.fonts.FontsInfoPush", kFailedPush)).text,
              "Success");
    // Taken before the click, because the thread may log its line before the wait below begins.
    // Searching from here still finds it.
    const size_t from = host.logCount();
    ASSERT_EQ(host.deliver(host.message("HandleMessagesFromUI", kRetryClick)).text, "Success");
    ASSERT_TRUE(host.logged("Retrying Syncing of fonts"));
    const auto sleeping =
        host.waitForLog([](const fakehost::LogLine& l) { return l.text == "Before Retry Sleep"; },
                        fakehost::kHangGuard, from);
    // Fatal, because the time of this line is read in the loop.
    ASSERT_TRUE(sleeping);
    // The first round stops a sleeping thread, the second asks again when it is already stopped.
    // Both are measured from the same log line, so together they have to fit into the one sleep.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto reply = host.deliver(host.message("ShuttingDown"));
        // Read straight after the reply, so the checks themselves do not add to the measured time.
        // A stop that returns 30 ms after the log line gives 30 and passes; one that sat out the
        // sleep gives at least 4000 and fails.
        const auto returned = std::chrono::steady_clock::now();
        EXPECT_EQ(reply.text, "Success");
        EXPECT_LT(Milliseconds(returned - sleeping->time), Milliseconds(kRetrySleep));
    }
    // Handlers stay after the stop.
    EXPECT_EQ(host.deliver(host.fromCommandCenter("korv.fonts.FontsInfoPush", kPush)).text,
              "Success");
}

// No "ShuttingDown" comes first, so unloading has to end the update thread by itself. A thread
// left running would go on in code that is being taken away.
TEST_F(PanelStartupTest, UnloadWithoutShuttingDownDoesNotCrash) {
    ASSERT_EQ(host.initialize(), 0);
    host.deliver(host.fromCommandCenter("korv.fonts.FontsInfoPush", kPush));
    // Let the thread run one cycle with the update, then unload it in the middle of the next.
    ASSERT_TRUE(host.waitForLog(
        [](const fakehost::LogLine& l) { return l.text == "GlobalMessageHandler: Update"; }));
    EXPECT_EQ(host.unload(), 0);
    EXPECT_FALSE(host.loaded());
}

// The other extreme of the case above: the thread may not have finished, or even begun, its first
// cycle when the plug-in goes.
TEST_F(PanelStartupTest, UnloadRightAfterInitialize) {
    ASSERT_EQ(host.initialize(), 0);
    EXPECT_EQ(host.unload(), 0);
}

// The reply is "Success" even for text that cannot be parsed, so the sender learns nothing of a
// failure. The result shows only in the logged return code, which is what tells the cases apart.
TEST_F(PanelStartupTest, FontInfoMessagesAreAnsweredSuccess) {
    ASSERT_EQ(host.initialize(), 0);
    struct Case {
        const char* name;
        const char* data;
        const char* code;
    };
    // All cases run on one initialized panel, so fonts from an earlier case are still known to it
    // in a later one. Text that is not XML, a response without font info and an empty one all give
    // "0".
    const Case cases[] = {
        {"korv.fonts.FontsInfoPush", kPush, "3"},
        {"korv.fonts.FontsInfoPush", "not xml", "0"},
        {"korv.fonts.FontsInfoResponse",
         "<response><fontsInfo><font><id>f2</id><status>conflict</status></font></fontsInfo>"
         "</response>",
         "1"},
        {"korv.fonts.FontsInfoResponse", "<response/>", "0"},
        {"korv.fonts.FontsInfoResponse", "", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.data);
        // Each case searches only its own log lines. Three cases expect "0", and without this
        // start the line of an earlier one would satisfy a later one.
        const size_t from = host.logCount();
        EXPECT_EQ(host.deliver(host.fromCommandCenter(c.name, c.data)).text, "Success");
        // A string object is needed here, since two character pointers cannot be joined with a
        // plus sign below.
        const std::string code = c.code;
        bool found = false;
        // No waiting is needed: the message is parsed before deliver returns, so its line is
        // already in this copy.
        const auto logs = host.logs();
        for (size_t i = from; i < logs.size(); ++i)
            if (logs[i].text == "Parsed Quillcast Message with return code: " + code) found = true;
        EXPECT_TRUE(found);
    }
}

TEST_F(PanelStartupTest, UpdateThreadPicksUpFontInfo) {
    ASSERT_EQ(host.initialize(), 0);
    // Marks the log before the push, so a line from an earlier cycle cannot pass for the one this
    // push causes.
    const size_t from = host.logCount();
    host.deliver(host.fromCommandCenter("korv.fonts.FontsInfoPush", kPush));
    EXPECT_TRUE(host.waitForLog(
        [](const fakehost::LogLine& l) { return l.text == "GlobalMessageHandler: Update"; },
        fakehost::kHangGuard, from));
    // No view yet: the update waits and nothing goes to the user interface.
    EXPECT_TRUE(host.sentNamed("UPDATE_SYNCED_SCREEN").empty());
    // Checked after the thread has logged its update, so the absence means the update was held
    // back and not merely that the thread had yet to run.
    EXPECT_TRUE(host.sentNamed("SWITCH_SCREEN").empty());
    EXPECT_EQ(host.deliver(host.message("ShuttingDown")).text, "Success");
}

TEST_F(PanelStartupTest, SecondInitializeAnnouncesNothingAgain) {
    ASSERT_EQ(host.initialize(), 0);
    const size_t before = host.sentCount();
    ASSERT_EQ(host.initialize(), 0);
    // Compares with the count after the first start, so none of the four announcements may be
    // repeated.
    EXPECT_EQ(host.sentCount(), before);
    // One stop is enough after two starts, and messages are still answered afterwards.
    EXPECT_EQ(host.deliver(host.message("ShuttingDown")).text, "Success");
    EXPECT_EQ(host.deliver(host.fromCommandCenter("korv.fonts.FontsInfoPush", kPush)).text,
              "Success");
}

// The panel registers for this type, so the host may well deliver it, yet nothing in the panel
// handles it. The message ends in a logged warning and does no harm to the caller.
TEST_F(PanelStartupTest, PreferencesResponseHasNoHandler) {
    ASSERT_EQ(host.initialize(), 0);
    const auto reply =
        host.deliver(host.fromCommandCenter("korv.fonts.PreferencesResponse", "<response/>"));
    // An empty reply is how an unhandled message differs from a handled one, which answers
    // "Success" even when its data is bad.
    EXPECT_EQ(reply.text, "");
    EXPECT_TRUE(host.logged("WARN: korv.fonts.PreferencesResponse message is not defined"));
}

TEST_F(PanelStartupTest, LocaleFromTheHostIsTakenAsItIs) {
    // Has to precede initialize, which asks for the locale. Without this answer the panel logs
    // en_US, as the first test shows, so fr_FR in the log can only come from the host's reply.
    host.setAnswer({"Applet", "LocManager_CoreExt", "GetLocaleForApplet"}, "fr_FR");
    ASSERT_EQ(host.initialize(), 0);
    EXPECT_TRUE(host.logged("Locale Used for applet: fr_FR"));
}

}  // namespace
