// While sync is off the panel never stays on the waiting screen for font info it did not ask
// for: a view closed and opened again, a view shown again, a turn-off before any font info
// came. Through the whole plug-in and the fake host's sync engine, with no "PeriodicRefresh";
// each case runs in a process of its own.
#include "tests/plugin/RoadSupport.h"

namespace {

using namespace road;

const char* const kFontsInfoRequest = "drvk.fonts.FontsInfoRequest";

std::string InitData(const std::string& view) {
    return "<data><sourceInstanceID>" + view + "</sourceInstanceID></data>";
}

class WaitingRoadTest : public RoadTest {
protected:
    // The main road to sync off: a stored "OFF" decides the start, and the engine confirms.
    void startWithSyncOff() {
        host.setPreference("com.vantor.kor.fonts", "fontSync", "OFF");
        startSignedIn();
        host.deliverQueued();
        ASSERT_TRUE(host.lastSent("SWITCH_SCREEN"));
        ASSERT_EQ(Value(host.lastSent("SWITCH_SCREEN")->message.xmlData, "/data/screen"),
                  "SyncOffScreen");
        ASSERT_TRUE(host.sentNamed(kFontsInfoRequest).empty());
    }

    void startSignedIn() {
        startWithAView();
        host.engine().setFontsInfo(ReadData("fonts-info-syncing.xml"));
        signIn();
    }

    size_t fontsInfoRequestsSince(size_t from) const {
        size_t n = 0;
        for (const auto& s : sentSince(from))
            if (s.message.message == kFontsInfoRequest) ++n;
        return n;
    }

    // The engine's font info arrives; the update thread shows the sync-off screen.
    void expectSyncOffScreenAfterTheAnswer(size_t from) {
        host.deliverQueued();
        ASSERT_TRUE(waitForScreen("SyncOffScreen", from)) << host.transcript(from);
        EXPECT_FALSE(host.logged("Inside Periodic Refresh"));
    }
};

// The main road to sync off, then the view closes and opens again. "Init" finds the waiting flag
// that "OnUIQuit" raised and asks once; the answer brings the sync-off screen back.
TEST_F(WaitingRoadTest, ViewReopenedWhileSyncIsOffShowsTheSyncOffScreen) {
    startWithSyncOff();
    deliver(host.fromUI("OnUIQuit", "FontsPanel_UI-1"), "0");
    const size_t mark = host.sentCount();
    deliver(host.fromUI("Init", InitData("FontsPanel_UI-1")));
    EXPECT_EQ(screensSince(mark), std::vector<std::string>{"WaitingScreen"});
    ASSERT_EQ(fontsInfoRequestsSince(mark), 1u) << host.transcript(mark);
    EXPECT_TRUE(host.logged("Sync is off and the panel waits: asking for font info once"));
    expectSyncOffScreenAfterTheAnswer(mark);
    EXPECT_EQ(fontsInfoRequestsSince(mark), 1u);
    deliver(host.message("ShuttingDown"));
}

// With sync off and nothing awaited, a further view asks for nothing: the sync-off screen at
// once.
TEST_F(WaitingRoadTest, AnotherViewWhileSyncIsOffAsksNothing) {
    startWithSyncOff();
    const size_t mark = host.sentCount();
    deliver(host.fromUI("Init", InitData("FontsPanel_UI-2"), "FontsPanel_UI-2"));
    EXPECT_EQ(screensSince(mark), std::vector<std::string>{"SyncOffScreen"});
    EXPECT_EQ(fontsInfoRequestsSince(mark), 0u);
    deliver(host.message("ShowView", "<data><isvisible>1</isvisible></data>"));
    EXPECT_EQ(fontsInfoRequestsSince(mark), 0u);
    deliver(host.message("ShuttingDown"));
}

// Two views; one closes, which resets the state to waiting while the other stays: the panel
// asks once at once, and the view shown again asks no more.
TEST_F(WaitingRoadTest, ViewShownAgainWhileSyncIsOffShowsTheSyncOffScreen) {
    startWithSyncOff();
    deliver(host.fromUI("Init", InitData("FontsPanel_UI-2"), "FontsPanel_UI-2"));
    const size_t mark = host.sentCount();
    deliver(host.fromUI("OnUIQuit", "FontsPanel_UI-2", "FontsPanel_UI-2"), "0");
    ASSERT_EQ(fontsInfoRequestsSince(mark), 1u) << host.transcript(mark);
    deliver(host.message("ShowView", "<data><isvisible>1</isvisible></data>"));
    EXPECT_EQ(screensSince(mark), std::vector<std::string>{"WaitingScreen"});
    EXPECT_EQ(fontsInfoRequestsSince(mark), 1u) << host.transcript(mark);
    expectSyncOffScreenAfterTheAnswer(mark);
    deliver(host.message("ShuttingDown"));
}

// Sync is turned on at the start, then off from the preferences before any font info came:
// the engine has not yet answered the fonts-info request that the turn-on asked. The off
// answer asks nothing more: that request is still to be answered, and its answer brings the
// sync-off screen.
TEST_F(WaitingRoadTest, TurnedOffFromThePreferencesBeforeAnyFontInfo) {
    startSignedIn();
    host.engine().setAnswering(false);  // from here the engine answers nothing by itself
    host.deliverQueued();               // the offline-mode and turn-on answers
    ASSERT_EQ(host.sentNamed(kFontsInfoRequest).size(), 1u);  // asked, not yet answered
    const std::string requestId =
        Value(host.sentNamed(kFontsInfoRequest)[0].message.xmlData, "/request/requestId");
    deliver(host.message("HandlePrefMessagesFromUI",
                         "<data><UserAction>SyncOn</UserAction><Value>false</Value></data>"));
    ASSERT_EQ(preferenceRequestsSince(0).back(),
              (std::pair<std::string, std::string>{"OFF", kSyncOffId}));

    host.engine().setAnswering(true);
    const size_t mark = host.sentCount();
    host.queue(host.fromCommandCenter(
        "korv.fonts.UpdatePreferencesResponse",
        fakehost::FakeSyncEngine::UpdatePreferencesResponse(kSyncOffId, "success")));
    host.deliverQueued();
    EXPECT_EQ(host.preference("com.vantor.kor.fonts", "fontSync"),
              std::optional<std::string>("OFF"));
    EXPECT_EQ(fontsInfoRequestsSince(mark), 0u) << host.transcript(mark);
    host.queue(host.fromCommandCenter(
        "korv.fonts.FontsInfoResponse",
        fakehost::FakeSyncEngine::FontsInfoResponse(requestId, host.engine().fontsInfo())));
    expectSyncOffScreenAfterTheAnswer(mark);
    deliver(host.message("ShuttingDown"));
}

// Sync is off; a turn-on is asked for and its answer held. The view closes and opens again
// while the engine has not answered: "Init" asks no font info (its answer would bring back the
// sync-off screen during the turn-on) and the waiting screen stays. The engine's answer then
// turns sync on and the synced screen follows.
class TurnOnInFlightTest : public WaitingRoadTest,
                           public ::testing::WithParamInterface<const char*> {
protected:
    void askForTurnOn() {
        const std::string who = GetParam();
        if (who == std::string("panel")) {
            deliver(
                host.message("HandlePrefMessagesFromUI",
                             "<data><UserAction>SyncOn</UserAction><Value>true</Value></data>"));
        } else {
            deliver(host.fromCommandCenter(
                "korv.fonts.setGlyphoraFontsSyncStatusRequest",
                "<request><request-id>libs-1</request-id><sync>on</sync></request>", "LIBS",
                "1.5"));
        }
    }
};

TEST_P(TurnOnInFlightTest, ViewReopenedDuringATurnOnWaitsForTheEngine) {
    startWithSyncOff();
    const size_t asked = host.sentCount();
    askForTurnOn();
    ASSERT_EQ(preferenceRequestsSince(asked).size(), 1u) << host.transcript(asked);
    EXPECT_EQ(preferenceRequestsSince(asked)[0].first, "ON");
    ASSERT_EQ(host.queued().size(), 1u);  // the engine's answer, held
    EXPECT_EQ(screensSince(asked), std::vector<std::string>{"WaitingScreen"});

    deliver(host.fromUI("OnUIQuit", "FontsPanel_UI-1"), "0");
    const size_t reopened = host.sentCount();
    deliver(host.fromUI("Init", InitData("FontsPanel_UI-1")));
    EXPECT_EQ(screensSince(reopened), std::vector<std::string>{"WaitingScreen"});
    EXPECT_EQ(fontsInfoRequestsSince(reopened), 0u) << host.transcript(reopened);
    deliver(host.message("ShowView", "<data><isvisible>1</isvisible></data>"));
    EXPECT_EQ(fontsInfoRequestsSince(reopened), 0u) << host.transcript(reopened);
    EXPECT_FALSE(host.logged("Sync is off and the panel waits: asking for font info once"));

    const size_t answered = host.sentCount();
    host.deliverQueued();  // the turn-on succeeds; the panel asks for font info
    EXPECT_EQ(fontsInfoRequestsSince(answered), 1u) << host.transcript(answered);
    EXPECT_EQ(host.preference("com.vantor.kor.fonts", "fontSync"),
              std::optional<std::string>("ON"));
    host.deliverQueued();  // the font info
    ASSERT_TRUE(waitForScreen("SyncedScreen", answered)) << host.transcript(answered);
    for (const std::string& screen : screensSince(answered)) EXPECT_NE(screen, "SyncOffScreen");
    EXPECT_FALSE(host.logged("Inside Periodic Refresh"));
    deliver(host.message("ShuttingDown"));
}

INSTANTIATE_TEST_SUITE_P(ByWhoAsks, TurnOnInFlightTest, ::testing::Values("panel", "program"));

}  // namespace
