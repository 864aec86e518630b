/*
 * Checks how the controller picks the panel's screen and sends it to the interface, by setting its
 * members, running one step and reading the recorded messages and log lines. getFontsPanelState
 * derives the state from the views, the sync flags and the font families, and switchUI turns a
 * state into a SWITCH_SCREEN message. UpdateUI works out the state for a pending update, switches
 * the screen if it changed and may render the families. The later tests go through the update
 * thread, whose periods they set before starting it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fontspanel/FontsPanel.h"
#include "tests/fontspanel/PanelTestSupport.h"

namespace {

using paneltest::CountLog;
using paneltest::Parse;
using paneltest::SentNamed;

const char* const kPush =
    "<push><font><id>f1</id><status>activated</status><properties><familyName>Arial"
    "</familyName><variationName>Regular</variationName></properties></font></push>";

class PanelStatesTest : public paneltest::PanelTest {
protected:
    void addFamily(const std::string& name, fontFamilyStatus status) {
        FontFamily family;
        family.familyName = name;
        family.status = status;
        FontsFamilyList::GetInstance()->addFontFamilyInfo(&family);
    }

    std::vector<std::string> screensSent() {
        std::vector<std::string> screens;
        for (const auto& m : SentNamed("SWITCH_SCREEN")) {
            auto doc = Parse(m.xmlData);
            // A message that can't be parsed yields a text no screen is called, so the comparison
            // fails in place of a crash.
            screens.push_back(doc ? doc->childText("screen") : "<not xml>");
        }
        return screens;
    }

    // Waits for a log line from the update thread.
    bool waitForLog(const std::string& text, int count = 1) {
        // Lines recorded since the last reset count, so one logged before the call satisfies it at
        // once. A false return means the hang guard ran out.
        return paneltest::WaitUntil([&] { return CountLog(text) >= count; });
    }

    int logIndex(const std::string& text) {
        const auto texts = paneltest::LogTexts();
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == text) return static_cast<int>(i);
        // Smaller than every index, so a caller comparing two positions must first rule out -1 for
        // the earlier one.
        return -1;
    }
};

// The rows fix which condition wins: no view, then defaultSync 1, then waiting, then syncOff, and
// the families last. The row named "waiting" also has syncOff true and a synced family, and still
// gives Waiting.
struct StateCase {
    const char* name;
    bool view;
    // Of the values used, 1 leads to StartSync once there is a view, while 0 and 9999 leave the
    // choice to the later fields.
    uint32_t defaultSync;
    bool waiting;
    bool syncOff;
    std::vector<fontFamilyStatus> families;
    bool computed;
    FontsPanelState state;
};

TEST_F(PanelStatesTest, StateTable) {
    const StateCase cases[] = {
        {"no view keeps the state", false, 1, false, false, {kFamilySynced}, false, SyncOff},
        {"sync off by default wins over waiting",
         true,
         1,
         true,
         true,
         {kFamilySynced},
         true,
         StartSync},
        {"waiting", true, 9999, true, true, {kFamilySynced}, true, Waiting},
        {"waiting with default sync on", true, 0, true, false, {}, true, Waiting},
        {"sync off", true, 9999, false, true, {kFamilySynced}, true, SyncOff},
        {"one family with fonts",
         true,
         9999,
         false,
         false,
         {kFamilyEmpty, kFamilyError},
         true,
         Synced},
        {"syncing family", true, 9999, false, false, {kFamilySyncing}, true, Synced},
        {"never evaluated family counts as having fonts",
         true,
         9999,
         false,
         false,
         {kFamilyUnknown},
         true,
         Synced},
        {"only empty families",
         true,
         9999,
         false,
         false,
         {kFamilyEmpty, kFamilyEmpty},
         true,
         Welcome},
        {"no family", true, 9999, false, false, {}, true, Welcome},
    };
    for (const StateCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        // Empties the model, which the "no family" row relies on, since the controller and the
        // model are shared by all rows.
        FontsFamilyList::Finalize();
        testhost::Reset();
        c->viewInstanceList.clear();
        if (sc.view) c->viewInstanceList.insert("FontsPanel_UI-1");
        c->defaultFontsSyncForUser = sc.defaultSync;
        c->waitingForSyncEngine = sc.waiting;
        c->isSyncOff = sc.syncOff;
        int n = 0;
        for (fontFamilyStatus status : sc.families) addFamily("F" + std::to_string(n++), status);
        // The "no view" row must find this value unchanged. The "sync off" row expects the same
        // value as a result, so there the return value and the log line tell that it was computed.
        c->panelState = SyncOff;
        EXPECT_EQ(c->getFontsPanelState(), sc.computed);
        EXPECT_EQ(c->panelState.load(), sc.state);
        EXPECT_EQ(CountLog("Inside getFontsPanelState"), 1);
        if (sc.computed) {
            EXPECT_EQ(CountLog("View already created- Changing fonts panel state"), 1);
            EXPECT_EQ(CountLog("Fonts Panel State set to " + std::to_string(sc.state)), 1);
        } else {
            EXPECT_EQ(CountLog("Default Fonts Panel State was found to be 3"), 1);
        }
        EXPECT_TRUE(testhost::Sent().empty());
    }
}

struct ScreenCase {
    const char* name;
    bool initialized;
    bool enabled;
    // An int, so that a row can hold a number with no screen of its own, here 7. If the enum runs
    // from 0 to 4 without a fixed underlying type, 7 is also the largest value that may be cast to
    // it.
    int state;
    const char* screen;  // null: nothing sent
    const char* line;
};

TEST_F(PanelStatesTest, SwitchUI) {
    const ScreenCase cases[] = {
        {"waiting", true, true, Waiting, "WaitingScreen", "UI is Updating to Waiting State"},
        {"welcome", true, true, Welcome, "WelcomeScreen", "UI is Updating to Welcome State"},
        {"synced", true, true, Synced, "SyncedScreen", "UI is Updating to Synced State"},
        {"sync off", true, true, SyncOff, "SyncOffScreen", "UI is Updating to Sync Off State"},
        {"start sync", true, true, StartSync, "StartSyncScreen",
         "UI is Updating to Default Sync Off State"},
        {"disabled whatever the state", true, false, Synced, "DisabledScreen",
         "Fonts panel is disabled for this user. So disabled screen is being shown up"},
        {"not initialized", false, false, Synced, nullptr, nullptr},
        {"a state above 4", true, true, 7, nullptr, nullptr},
    };
    for (const ScreenCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        testhost::Reset();
        c->uiInitialized = sc.initialized;
        c->fontsEnabledForUser = sc.enabled;
        c->panelState = static_cast<FontsPanelState>(sc.state);
        c->switchUI();
        // Nothing may be logged either. The row has to end here, as a std::string can't be built
        // from a null screen or line.
        if (sc.screen == nullptr) {
            EXPECT_TRUE(testhost::Sent().empty());
            EXPECT_TRUE(testhost::Logs().empty());
            continue;
        }
        EXPECT_EQ(screensSent(), std::vector<std::string>{sc.screen});
        EXPECT_EQ(paneltest::LogTexts(),
                  (std::vector<std::string>{sc.line, "Sending SWITCHSCREEN message to UI"}));
        const auto sent = SentNamed("SWITCH_SCREEN");
        EXPECT_EQ(sent[0].targetID, "FontsPanel_UI");
        EXPECT_EQ(sent[0].targetVersion, "1.0");
        EXPECT_EQ(sent[0].sourceID, "FontsPanel_BL");
        EXPECT_FALSE(sent[0].isAsync);
    }
}

TEST_F(PanelStatesTest, PinStatusIsSentOnlyWhenItChanges) {
    // errorPinShown starts as false, so the calls true, true, false, false change it at the first
    // and the third, which gives two messages. The return value tells whether one was sent.
    EXPECT_TRUE(c->sendPinStatusToUI(true));
    EXPECT_FALSE(c->sendPinStatusToUI(true));
    EXPECT_TRUE(c->sendPinStatusToUI(false));
    EXPECT_FALSE(c->sendPinStatusToUI(false));
    const auto sent = SentNamed("SET_PIN_STATUS");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Parse(sent[0].xmlData)->childText("showError"), "TRUE");
    EXPECT_EQ(Parse(sent[1].xmlData)->childText("showError"), "FALSE");
    EXPECT_EQ(CountLog("Sending SetPinStatus message to UI"), 2);
    EXPECT_FALSE(c->errorPinShown.load());
}

TEST_F(PanelStatesTest, UpdateWaitsForAView) {
    c->uiInitialized = true;
    // The fixture starts with waitingForSyncEngine true and the test never clears it, so the
    // Synced screen expected below also shows that the wait has ended by then.
    c->HandleMessageFromQuillcast(kPush, kFontsInfoPush);
    c->isSyncOff = false;
    c->UpdateUI();
    // Without a view the update is kept, not dropped, and the next call that finds a view carries
    // it out.
    EXPECT_TRUE(c->uiUpdatePending.load());
    EXPECT_TRUE(testhost::Sent().empty());
    c->viewInstanceList.insert("FontsPanel_UI-1");
    c->UpdateUI();
    EXPECT_FALSE(c->uiUpdatePending.load());
    EXPECT_EQ(screensSent(), std::vector<std::string>{"SyncedScreen"});
    EXPECT_EQ(SentNamed("UPDATE_SYNCED_SCREEN").size(), 1u);
    EXPECT_EQ(c->previousPanelState.load(), Synced);
    // 0 is Waiting, the fixture's starting value, and 2 is Synced.
    EXPECT_EQ(CountLog("Fonts Panel Previous State : 0"), 1);
    EXPECT_EQ(CountLog("Fonts Panel Current State : 2"), 1);
    EXPECT_EQ(CountLog("Updating fonts panel main view"), 1);

    // Nothing pending: nothing happens.
    testhost::Reset();
    c->UpdateUI();
    EXPECT_TRUE(testhost::Sent().empty());
}

struct UpdateCase {
    const char* name;
    // The computed state is Synced in every row, so Welcome here means a change and a screen
    // switch, and Synced means none.
    FontsPanelState previous;
    int parseResult;
    bool refreshEnabled;
    std::vector<std::string> screens;
    size_t renders;
};

TEST_F(PanelStatesTest, UpdateUI) {
    const UpdateCase cases[] = {
        {"state changed", Welcome, kParseOk, true, {"SyncedScreen"}, 1},
        {"state unchanged still renders", Synced, kParseOk, true, {}, 1},
        {"unreadable font info switches but does not render",
         Welcome,
         kParseNothing,
         true,
         {"SyncedScreen"},
         0},
        {"no render while a retry backs off", Synced, kParseOk, false, {}, 0},
    };
    for (const UpdateCase& uc : cases) {
        SCOPED_TRACE(uc.name);
        FontsFamilyList::Finalize();
        // UpdateUI uses up the pending update, so each row needs a new push; the reset after it
        // drops what the push itself logged and sent.
        c->HandleMessageFromQuillcast(kPush, kFontsInfoPush);
        testhost::Reset();
        c->uiInitialized = true;
        c->isSyncOff = false;
        c->viewInstanceList = {"FontsPanel_UI-1"};
        c->previousPanelState = uc.previous;
        // Set after the push so that the row's value, not the outcome of parsing, is what UpdateUI
        // sees.
        c->lastParseResult = uc.parseResult;
        c->mainViewRefreshEnabled = uc.refreshEnabled;
        c->UpdateUI();
        EXPECT_EQ(screensSent(), uc.screens);
        EXPECT_EQ(SentNamed("UPDATE_SYNCED_SCREEN").size(), uc.renders);
        // Holds in the rows without a render as well: the state is remembered whether or not the
        // families were drawn.
        EXPECT_EQ(c->previousPanelState.load(), Synced);
        EXPECT_EQ(CountLog("Updating UI"), 1);
    }
}

TEST_F(PanelStatesTest, ParseRaisesTheUpdateSignalAgain) {
    // The thread may consume the handler's signal before the parse takes the lock.
    c->globalMessageHandler->isUpdateRequired = false;
    c->HandleMessageFromQuillcast(kPush, kFontsInfoPush);
    EXPECT_TRUE(c->globalMessageHandler->isUpdateRequired.load());
}

TEST_F(PanelStatesTest, ThreadAppliesAnUpdate) {
    prepareFastRendering();
    ASSERT_TRUE(c->globalMessageHandler->initMessageHandler());
    EXPECT_FALSE(c->globalMessageHandler->initMessageHandler());  // one body at a time
    EXPECT_EQ(c->FontsInfoPushHandler(kPush).staticOutput, std::string("Success"));
    ASSERT_TRUE(waitForLog("Updating fonts panel main view"));
    // The values below are read after the thread has ended, so a later cycle can't change them
    // meanwhile.
    c->globalMessageHandler->closeThread();
    EXPECT_EQ(c->globalMessageHandler->threadState.load(),
              FontsPanel::GlobalMessageHandler::kNotRunning);
    // At least one, because the handler and the parse each raise the signal and may cause two
    // cycles. Just one render follows, since the cycle that handles the update clears
    // uiUpdatePending.
    EXPECT_GE(CountLog("GlobalMessageHandler: Update"), 1);
    EXPECT_EQ(SentNamed("UPDATE_SYNCED_SCREEN").size(), 1u);
    EXPECT_FALSE(c->uiUpdatePending.load());
}

TEST_F(PanelStatesTest, AfterARetryTheThreadBacksOffThenApplies) {
    prepareFastRendering();
    // Together with the push made before the start, this gives the thread an update it may not
    // render yet, so it has to back off first.
    c->mainViewRefreshEnabled = false;
    c->FontsInfoPushHandler(kPush);
    ASSERT_TRUE(c->globalMessageHandler->initMessageHandler());
    ASSERT_TRUE(waitForLog("Updating fonts panel main view"));
    c->globalMessageHandler->closeThread();
    EXPECT_TRUE(c->mainViewRefreshEnabled.load());
    const int before = logIndex("Before Retry Sleep");
    const int after = logIndex("After Retry Sleep");
    const int update = logIndex("GlobalMessageHandler: Update");
    // Needed before the comparisons: a missing line gives -1, which would pass as earlier than
    // anything.
    ASSERT_GE(before, 0);
    EXPECT_LT(before, after);
    EXPECT_LT(after, update);
    EXPECT_EQ(CountLog("Before Retry Sleep"), 1);
}

TEST_F(PanelStatesTest, CloseThreadEndsTheSleepAndCanBeRepeated) {
    // A stop must not wait for the sleep to end. The periods are long and the measure starts
    // before the thread does: a stop that waited would take the whole period.
    useLongPeriods();
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(c->globalMessageHandler->initMessageHandler());
    c->globalMessageHandler->closeThread();
    c->globalMessageHandler->closeThread();
    EXPECT_LT(paneltest::Milliseconds(std::chrono::steady_clock::now() - start),
              paneltest::Milliseconds(paneltest::kLongPeriod));
    EXPECT_EQ(c->globalMessageHandler->threadState.load(),
              FontsPanel::GlobalMessageHandler::kNotRunning);
    // Stopped, it can be started again; this time the stop surely comes during a sleep (the
    // one after a retry, whose line the thread logs first).
    c->mainViewRefreshEnabled = false;
    start = std::chrono::steady_clock::now();
    ASSERT_TRUE(c->globalMessageHandler->initMessageHandler());
    ASSERT_TRUE(waitForLog("Before Retry Sleep"));
    c->globalMessageHandler->closeThread();
    EXPECT_LT(paneltest::Milliseconds(std::chrono::steady_clock::now() - start),
              paneltest::Milliseconds(paneltest::kLongPeriod));
    // A stop that cuts a sleep short also skips the update step that would follow it, in both
    // runs.
    EXPECT_EQ(CountLog("GlobalMessageHandler: Update"), 0);
}

TEST_F(PanelStatesTest, StopRequestedBeforeTheThreadRuns) {
    FontsPanel::GlobalMessageHandler* handler = c->globalMessageHandler;
    // A stop that lands between the start and the body's first instruction: the body must not
    // overwrite it and must end without a cycle.
    // With long periods a cycle would take the whole period.
    useLongPeriods();
    // Sets by hand the state that a stop in that gap would leave, then runs the body on the test's
    // own thread, so the outcome doesn't depend on timing.
    handler->threadState = FontsPanel::GlobalMessageHandler::kStopRequested;
    handler->isUpdateRequired = true;
    const auto start = std::chrono::steady_clock::now();
    FontsPanel::GlobalMessageHandler::updateUISpawnProc(handler);
    EXPECT_LT(paneltest::Milliseconds(std::chrono::steady_clock::now() - start),
              paneltest::Milliseconds(paneltest::kLongPeriod));
    EXPECT_EQ(handler->threadState.load(), FontsPanel::GlobalMessageHandler::kNotRunning);
    EXPECT_EQ(CountLog("GlobalMessageHandler: Update"), 0);

    // Through the real start: the state says running before the thread exists, so a stop at
    // once is seen by the body whenever it starts.
    ASSERT_TRUE(handler->initMessageHandler());
    EXPECT_NE(handler->threadState.load(), FontsPanel::GlobalMessageHandler::kNotRunning);
    handler->closeThread();
    EXPECT_EQ(handler->threadState.load(), FontsPanel::GlobalMessageHandler::kNotRunning);
    EXPECT_EQ(handler->updateThread.getHandle(), pthread_t{});
    EXPECT_EQ(CountLog("GlobalMessageHandler: Update"), 0);
}

TEST_F(PanelStatesTest, IconReturnsToNormalOnceTheSyncedStateIsLeft) {
    c->uiInitialized = true;
    c->isSyncOff = false;
    c->viewInstanceList.insert("FontsPanel_UI-1");
    c->HandleMessageFromQuillcast(
        "<push><font><id>f1</id><status>downloading</status><properties><familyName>Arial"
        "</familyName></properties></font></push>",
        kFontsInfoPush);
    c->UpdateUI();
    ASSERT_EQ(SentNamed("ChangeNotificationIcon").size(), 1u);
    c->restoreNotificationIcon();  // still synced: nothing
    EXPECT_EQ(SentNamed("ChangeNotificationIcon").size(), 1u);
    // Leaving Synced allows the return to normal once: the two calls below add a single message,
    // for two in total.
    c->panelState = SyncOff;
    c->restoreNotificationIcon();
    c->restoreNotificationIcon();
    const auto icons = SentNamed("ChangeNotificationIcon");
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(Parse(icons[0].xmlData)->childText("iconType"), "sync");
    EXPECT_EQ(Parse(icons[1].xmlData)->childText("iconType"), "normal");
}

TEST_F(PanelStatesTest, SetPinStatusChangesNothing) {
    FontsPanel::setPinStatus(true);
    EXPECT_FALSE(c->errorPinShown.load());
    EXPECT_TRUE(testhost::Sent().empty());
}

TEST(SynchronizedQueueTest, PushAndMessageQueue) {
    FontsPanel::SynchronizedQueue<int> queue;
    EXPECT_TRUE(queue.push(1));
    EXPECT_TRUE(queue.push(2));
    EXPECT_EQ(queue.size(), 2u);
    // A handler of its own, with no thread started, so the queue and the counter are tested apart
    // from the controller.
    FontsPanel::GlobalMessageHandler handler;
    FontsPanel::MessageData message;
    EXPECT_TRUE(handler.addMessagetoQueue(&message));
    EXPECT_EQ(handler.messageQueue.size(), 1u);
    // Announcing the update leaves uiUpdated at 0; the call to UIUpdated is what raises it to 1.
    handler.UpdatingUI();
    EXPECT_EQ(handler.uiUpdated.load(), 0);
    handler.UIUpdated();
    EXPECT_EQ(handler.uiUpdated.load(), 1);
}

}  // namespace
