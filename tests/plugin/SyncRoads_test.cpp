// Font sync on and off and the preferences tab, through the whole plug-in and the fake host's
// sync engine. Each case runs in a process of its own.
#include "tests/plugin/RoadSupport.h"

namespace {

using namespace road;

using Requests = std::vector<std::pair<std::string, std::string>>;

const char* const kFonts = "com.vantor.kor.fonts";
const char* const kNotifications = "com.vantor.kor.notifications";

std::string PrefAction(const std::string& action, const std::string& value) {
    return "<data><UserAction>" + action + "</UserAction><Value>" + value + "</Value></data>";
}

class SyncRoadTest : public RoadTest {
protected:
    // A view, the sync process, sign-in and a user context without a default for sync.
    void startSignedIn() {
        startWithAView();
        host.engine().setFontsInfo(ReadData("fonts-info-syncing.xml"));
        signIn();
    }

    // The value children of the last `name` sent to the preferences tab.
    std::string tabValue(const std::string& name, const std::string& child) {
        auto sent = host.lastSent(name);
        if (!sent) return "<not sent>";
        EXPECT_EQ(sent->message.targetID, "FontsPanel_UI");
        return Value(sent->message.xmlData, "/data/" + child);
    }

    std::string showingPreferences(const std::string& child) {
        deliver(host.message("ShowingPreferences"));
        return tabValue("ShowingPreferences", child);
    }
};

// Nothing stored, no default: the offline-mode request and the turn-on request go out; the
// engine's answer to the first is ignored, the second stores "ON" and asks for font info.
TEST_F(SyncRoadTest, EngineAnswersTheOfflineModeAndSyncOnRequests) {
    size_t mark = host.sentCount();
    startSignedIn();
    EXPECT_EQ(preferenceRequestsSince(mark), (Requests{{"ON", kOfflineId}, {"ON", kSyncOnId}}));
    EXPECT_TRUE(host.sentNamed("drvk.fonts.FontsInfoRequest").empty());

    mark = host.sentCount();
    host.deliverQueued();
    EXPECT_TRUE(host.logged("Ignoring UpdatePreferencesResponse from QuillCast for OfflineMode"));
    EXPECT_TRUE(host.logged("Changing sync status to On"));
    EXPECT_EQ(host.preference(kFonts, "fontSync"), std::optional<std::string>("ON"));
    auto info = host.sentNamed("drvk.fonts.FontsInfoRequest");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].message.targetID, "DRVK");
    EXPECT_EQ(Value(info[0].message.xmlData, "/request/type"), "FontsInfoRequest");
    EXPECT_EQ(Value(info[0].message.xmlData, "/request/requestId").size(), 36u);
    ASSERT_TRUE(waitForScreen("SyncedScreen", mark)) << host.transcript(mark);
    deliver(host.message("ShuttingDown"));
}

// The engine refuses to turn sync on: "OFF" is stored, and the tab shows sync off. The waiting
// screen stays until font info comes, which nothing else would ask for now: the answer asks
// once, and its font info shows the sync-off screen.
TEST_F(SyncRoadTest, EngineRefusesToTurnSyncOn) {
    host.engine().setPreferencesAnswer(fakehost::FakeSyncEngine::PreferencesAnswer::Failure);
    startSignedIn();
    size_t mark = host.sentCount();
    host.deliverQueued();
    EXPECT_TRUE(host.logged("Changing sync status to Off as quillcast sent failure in SYNCON"));
    EXPECT_EQ(host.preference(kFonts, "fontSync"), std::optional<std::string>("OFF"));
    EXPECT_EQ(host.sentNamed("drvk.fonts.FontsInfoRequest").size(), 1u);
    ASSERT_TRUE(waitForScreen("SyncOffScreen", mark)) << host.transcript(mark);
    const std::vector<std::string> screens = screensSince(mark);
    for (size_t i = 0; i + 1 < screens.size(); ++i) EXPECT_EQ(screens[i], "WaitingScreen");
    EXPECT_EQ(screens.back(), "SyncOffScreen");
    EXPECT_EQ(showingPreferences("userPreferenceIsFontSyncOn"), "false");
    deliver(host.message("ShuttingDown"));
}

// From the synced screen the user turns sync off in the preferences tab, and on again.
TEST_F(SyncRoadTest, SyncOffFromThePreferencesTabAndOnAgain) {
    startSignedIn();
    size_t mark = host.sentCount();
    host.deliverQueued();
    ASSERT_TRUE(waitForScreen("SyncedScreen", mark)) << host.transcript(mark);

    // The tab: metadata, then its content with the values.
    {
        fakehost::PluginReply reply = host.deliver(host.message("GetPreferencesMetadata"));
        EXPECT_EQ(Value(reply.text, "/PanelPreferencesMetadata/icon"), "Fonts");
        EXPECT_EQ(Value(reply.text, "/PanelPreferencesMetadata/tabName"), "Fonts");
    }
    deliver(host.message("CreatePrefsView"));
    EXPECT_EQ(tabValue("CreatePrefView", "locSyncOnOffHeader"), "Glyphora On/Off");
    EXPECT_EQ(tabValue("CreatePrefView", "userPreferenceIsFontSyncOn"), "true");
    EXPECT_EQ(tabValue("CreatePrefView", "syncOnOffControlState"), "undisabled");
    EXPECT_EQ(tabValue("CreatePrefView", "notificationPref1Value"), "checked");

    // Off: the request goes out; until the engine answers the tab shows the stored value.
    mark = host.sentCount();
    deliver(host.message("HandlePrefMessagesFromUI", PrefAction("SyncOn", "false")));
    EXPECT_EQ(preferenceRequestsSince(mark), (Requests{{"OFF", kSyncOffId}}));
    EXPECT_TRUE(screensSince(mark).empty());
    EXPECT_EQ(showingPreferences("userPreferenceIsFontSyncOn"), "true");

    mark = host.sentCount();
    host.deliverQueued();
    EXPECT_EQ(screensSince(mark), std::vector<std::string>{"SyncOffScreen"});
    EXPECT_EQ(host.preference(kFonts, "fontSync"), std::optional<std::string>("OFF"));
    EXPECT_EQ(showingPreferences("userPreferenceIsFontSyncOn"), "false");

    // On again: waiting, the request, then font info and the synced screen.
    mark = host.sentCount();
    deliver(host.message("HandlePrefMessagesFromUI", PrefAction("SyncOn", "true")));
    EXPECT_EQ(screensSince(mark), std::vector<std::string>{"WaitingScreen"});
    EXPECT_EQ(preferenceRequestsSince(mark), (Requests{{"ON", kSyncOnId}}));

    mark = host.sentCount();
    host.deliverQueued();
    EXPECT_EQ(host.preference(kFonts, "fontSync"), std::optional<std::string>("ON"));
    EXPECT_EQ(host.sentNamed("drvk.fonts.FontsInfoRequest").size(), 2u);
    ASSERT_TRUE(waitForScreen("SyncedScreen", mark)) << host.transcript(mark);
    EXPECT_EQ(showingPreferences("userPreferenceIsFontSyncOn"), "true");
    deliver(host.message("ShuttingDown"));
}

// A stored "OFF" decides the start: the sync-off screen, and the engine told so twice (the
// offline-mode push and the decision); its answers change nothing and no font info is asked.
TEST_F(SyncRoadTest, SyncOffByPreference) {
    host.setPreference(kFonts, "fontSync", "OFF");
    size_t mark = host.sentCount();
    startSignedIn();
    EXPECT_TRUE(host.logged("Sync Off was found to be true..setting syncoff state"));
    EXPECT_EQ(preferenceRequestsSince(mark), (Requests{{"OFF", kOfflineId}, {"OFF", kSyncOffId}}));
    // "Init" shows the waiting screen; the decision then the sync-off screen.
    EXPECT_EQ(screensSince(mark), (std::vector<std::string>{"WaitingScreen", "SyncOffScreen"}));

    mark = host.sentCount();
    host.deliverQueued();
    for (const std::string& screen : screensSince(mark)) EXPECT_EQ(screen, "SyncOffScreen");
    EXPECT_TRUE(host.sentNamed("drvk.fonts.FontsInfoRequest").empty());
    EXPECT_EQ(host.preference(kFonts, "fontSync"), std::optional<std::string>("OFF"));

    deliver(host.message("CreatePrefsView"));
    EXPECT_EQ(tabValue("CreatePrefView", "userPreferenceIsFontSyncOn"), "false");
    EXPECT_EQ(tabValue("CreatePrefView", "syncOnOffControlState"), "undisabled");
    deliver(host.message("ShuttingDown"));
}

// The notification settings of the tab are stored at once, per user (not global).
TEST_F(SyncRoadTest, NotificationSettingsFromTheTab) {
    ASSERT_EQ(host.initialize(), 0);
    deliver(host.message("HandlePrefMessagesFromUI", PrefAction("fontShowHomeFeed", "false")));
    deliver(host.message("HandlePrefMessagesFromUI", PrefAction("fontShowOsNotification", "true")));
    EXPECT_EQ(host.preference(kNotifications, "fonts.general.showTimelineNotifications", false),
              std::optional<std::string>("0"));
    EXPECT_EQ(host.preference(kNotifications, "fonts.general.showTrayNotifications", false),
              std::optional<std::string>("1"));
    deliver(host.message("ShowingPreferences"));
    EXPECT_EQ(tabValue("ShowingPreferences", "notificationPref1Value"), "checked");
    EXPECT_EQ(tabValue("ShowingPreferences", "notificationPref2Value"), "unchecked");
    EXPECT_EQ(tabValue("ShowingPreferences", "syncOnOffControlState"), "disabled");

    deliver(host.message("HandlePrefMessagesFromUI", "not xml"), "Failure");
    deliver(host.message("HandlePrefMessagesFromUI", "<data><Value>true</Value></data>"),
            "Failure");
    deliver(host.message("ShuttingDown"));
}

// Answers the panel cannot use: each is taken as a failure with no known id and changes
// nothing; the reply is "Success" all the same. The first still answers the turn-on in flight,
// so the panel, waiting with sync off, asks for font info once.
TEST_F(SyncRoadTest, UnusableEngineAnswers) {
    host.engine().setPreferencesAnswer(fakehost::FakeSyncEngine::PreferencesAnswer::Silent);
    startSignedIn();
    ASSERT_EQ(preferenceRequestsSince(0), (Requests{{"ON", kOfflineId}, {"ON", kSyncOnId}}));
    host.engine().setAnswering(false);  // the font info asked for stays unanswered
    const struct {
        const char* answer;
        std::vector<std::string> sent;
    } cases[] = {
        {"not xml <", {"drvk.fonts.FontsInfoRequest"}},
        {"<response/>", {}},
        {"<response><requestId>someone-else</requestId><status>success</status></response>", {}},
        {"<other><requestId>1111-9831-5716-1234</requestId><status>success</status></other>", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.answer);
        const size_t mark = host.sentCount();
        host.queue(host.fromCommandCenter("korv.fonts.UpdatePreferencesResponse", k.answer));
        std::vector<fakehost::PluginReply> replies = host.deliverQueued();
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].text, "Success");
        EXPECT_EQ(namesSince(mark), k.sent) << host.transcript(mark);
    }
    EXPECT_FALSE(host.preference(kFonts, "fontSync").has_value());
    deliver(host.message("ShuttingDown"));
}

}  // namespace
