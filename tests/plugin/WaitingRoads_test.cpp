// While sync is off the panel never stays on the waiting screen for font info it did not ask
// for: a view closed and opened again, a view shown again, a turn-off before any font info
// came, the engine's answers in every order or unreadable, font info while no view is open,
// two programs under one request id. Through the whole plug-in and the fake host's sync engine
// (or the test playing it), with no "PeriodicRefresh"; each case runs in a process of its own.
#include <algorithm>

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

    // ---- The engine played by the test: nothing is answered until the test answers it.

    void answerPreferences(const std::string& id, const std::string& status) {
        deliver(host.fromCommandCenter(
            "korv.fonts.UpdatePreferencesResponse",
            fakehost::FakeSyncEngine::UpdatePreferencesResponse(id, status)));
    }

    void answerPreferencesWith(const std::string& xml) {
        deliver(host.fromCommandCenter("korv.fonts.UpdatePreferencesResponse", xml));
    }

    // The answer to the panel's font-info requests (they all carry one id).
    void answerFontsInfo() {
        const auto asked = host.sentNamed(kFontsInfoRequest);
        ASSERT_FALSE(asked.empty());
        deliver(
            host.fromCommandCenter("korv.fonts.FontsInfoResponse",
                                   fakehost::FakeSyncEngine::FontsInfoResponse(
                                       Value(asked.back().message.xmlData, "/request/requestId"),
                                       host.engine().fontsInfo())));
    }

    void pushFontsInfo() {
        deliver(host.fromCommandCenter("korv.fonts.FontsInfoPush", ReadData("push-activated.xml")));
    }

    void userTurnsSync(bool on) {
        deliver(host.message("HandlePrefMessagesFromUI",
                             std::string("<data><UserAction>SyncOn</UserAction><Value>") +
                                 (on ? "true" : "false") + "</Value></data>"));
    }

    Message changeRequest(const std::string& id, const std::string& sync,
                          const std::string& from) const {
        return host.fromCommandCenter(
            "korv.fonts.setGlyphoraFontsSyncStatusRequest",
            "<request><request-id>" + id + "</request-id><sync>" + sync + "</sync></request>", from,
            "1.5");
    }

    // The change answers sent to `to` from record `from` on.
    size_t changeAnswersTo(const std::string& to, size_t from) const {
        size_t n = 0;
        for (const auto& s : sentSince(from))
            if (s.message.message == "vtrproduct.fonts.setGlyphoraFontsSyncStatusResponse" &&
                s.message.targetID == to)
                ++n;
        return n;
    }

    // A refused turn-on while sync is off: the panel waits, then asks for font info once.
    void refusedTurnOn() {
        const size_t mark = host.sentCount();
        userTurnsSync(true);
        ASSERT_EQ(preferenceRequestsSince(mark),
                  (std::vector<std::pair<std::string, std::string>>{{"ON", kSyncOnId}}));
        answerPreferences(kSyncOnId, "failure");
        // The turn-on's screen, and the answer's refresh while the flag is still up.
        EXPECT_EQ(screensSince(mark), (std::vector<std::string>{"WaitingScreen", "WaitingScreen"}));
        ASSERT_EQ(fontsInfoRequestsSince(mark), 1u) << host.transcript(mark);
    }

    // Font info answered, then the update thread shows the sync-off screen.
    void expectSyncOffScreenAfterAnsweringFontsInfo() {
        const size_t answered = host.sentCount();
        answerFontsInfo();
        ASSERT_TRUE(waitForScreen("SyncOffScreen", answered)) << host.transcript(answered);
        EXPECT_EQ(screensSince(answered), std::vector<std::string>{"SyncOffScreen"});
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

// ---- Every order of the engine's answers

// The offline-mode request, the start's turn-on and the user's turn-off, answered in the order
// a row gives ("O" the offline-mode answer, "N+"/"N-" the turn-on's success or failure,
// "F+"/"F-" the turn-off's), an absent "O" never answered; "Xon"/"Xoff" another program asks
// to turn sync on or off, "X+"/"X-" its answer. Every row ends with sync off and a view: the
// wait asks for font info exactly once, never while a change is in flight, and its answer
// brings the sync-off screen.
struct AnswerOrder {
    std::string name;  // the steps, "+" written "S" and "-" written "F"
    std::vector<std::string> steps;
};

void PrintTo(const AnswerOrder& order, std::ostream* os) {
    *os << order.name;
}

std::vector<AnswerOrder> AnswerOrders() {
    std::vector<AnswerOrder> rows;
    auto add = [&rows](std::vector<std::string> steps) {
        std::string name;
        for (const std::string& step : steps) {
            std::string part = step;
            for (char& ch : part) {
                if (ch == '+') ch = 'S';
                if (ch == '-') ch = 'F';
            }
            name += (name.empty() ? "" : "_") + part;
        }
        rows.push_back({name, std::move(steps)});
    };
    // The turn-on alone, refused, with the offline-mode answer first, last or never.
    add({"O", "N-"});
    add({"N-", "O"});
    add({"N-"});
    // The user's turn-off during the turn-on: every order of the two that ends with sync off,
    // with the offline-mode answer first, between, last or never.
    for (const std::vector<std::string>& pair : std::vector<std::vector<std::string>>{
             {"N+", "F+"}, {"N-", "F+"}, {"F+", "N-"}, {"F-", "N-"}}) {
        add({"O", pair[0], pair[1]});
        add({pair[0], "O", pair[1]});
        add({pair[0], pair[1], "O"});
        add({pair[0], pair[1]});
    }
    // Another program's change answered last.
    add({"O", "Xon", "N-", "X-"});
    add({"O", "Xon", "N+", "X-"});
    add({"O", "N+", "Xoff", "X+"});
    add({"N+", "Xoff", "X+"});
    return rows;
}

class AnswerOrderTest : public WaitingRoadTest,
                        public ::testing::WithParamInterface<AnswerOrder> {};

TEST_P(AnswerOrderTest, EndsWithOneFontsInfoRequestAndTheSyncOffScreen) {
    const std::vector<std::string>& steps = GetParam().steps;
    const bool userTurnsOff = std::find_if(steps.begin(), steps.end(), [](const std::string& s) {
                                  return s[0] == 'F';
                              }) != steps.end();
    startWithAView();
    host.engine().setFontsInfo(ReadData("fonts-info-syncing.xml"));
    host.engine().setAnswering(false);
    const size_t start = host.sentCount();
    signIn();
    ASSERT_EQ(preferenceRequestsSince(start), (std::vector<std::pair<std::string, std::string>>{
                                                  {"ON", kOfflineId}, {"ON", kSyncOnId}}));
    if (userTurnsOff) userTurnsSync(false);
    ASSERT_EQ(fontsInfoRequestsSince(start), 0u);

    const char* const program = "libs-1";
    size_t inFlight = userTurnsOff ? 2 : 1;
    for (const std::string& step : steps) {
        SCOPED_TRACE(step);
        const size_t mark = host.sentCount();
        const size_t askedBefore = fontsInfoRequestsSince(start);
        if (step == "O") {
            answerPreferences(kOfflineId, "success");
        } else if (step == "Xon" || step == "Xoff") {
            deliver(changeRequest(program, step == "Xon" ? "on" : "off", "LIBS"));
            ASSERT_EQ(preferenceRequestsSince(mark),
                      (std::vector<std::pair<std::string, std::string>>{
                          {step == "Xon" ? "ON" : "OFF", program}}))
                << host.transcript(mark);
            ++inFlight;
        } else {
            const std::string id = step[0] == 'N'   ? kSyncOnId
                                   : step[0] == 'F' ? kSyncOffId
                                                    : program;
            answerPreferences(id, step[1] == '+' ? "success" : "failure");
            --inFlight;
        }
        // The wait asks only once no change is in flight; an accepted turn-on, or a refused
        // turn-off, asks for the font info of sync on.
        const bool onOutcome = step == "N+" || step == "F-";
        if (inFlight > 0 && !onOutcome) {
            EXPECT_EQ(fontsInfoRequestsSince(start), askedBefore) << host.transcript(mark);
        }
    }
    EXPECT_EQ(fontsInfoRequestsSince(start), 1u) << host.transcript(start);
    EXPECT_LE(host.sentNamed(kFontsInfoRequest).size(), 1u);
    EXPECT_EQ(host.preference("com.vantor.kor.fonts", "fontSync"),
              std::optional<std::string>("OFF"));
    expectSyncOffScreenAfterAnsweringFontsInfo();
    EXPECT_EQ(changeAnswersTo("LIBS", start), std::count(steps.begin(), steps.end(), "Xon") +
                                                  std::count(steps.begin(), steps.end(), "Xoff"));
    deliver(host.message("ShuttingDown"));
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, AnswerOrderTest, ::testing::ValuesIn(AnswerOrders()),
                         [](const ::testing::TestParamInfo<AnswerOrder>& info) {
                             return info.param.name;
                         });

// ---- Answers without a readable id

// The start's turn-off is answered with something whose id cannot be read: it is still that
// request's answer, so later waits ask for font info: the view closed and opened again, a
// refused turn-on, and a sign-out and in again that turns sync on and is refused. A
// well-formed answer is the control.
class UnreadableAnswerTest : public WaitingRoadTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(UnreadableAnswerTest, LaterWaitsStillAskForFontInfo) {
    host.setPreference("com.vantor.kor.fonts", "fontSync", "OFF");
    startWithAView();
    host.engine().setFontsInfo(ReadData("fonts-info-syncing.xml"));
    host.engine().setAnswering(false);
    signIn();
    ASSERT_EQ(screensSince(0).back(), "SyncOffScreen");
    const std::string answer = GetParam();
    answerPreferencesWith(
        answer == "well-formed"
            ? fakehost::FakeSyncEngine::UpdatePreferencesResponse(kSyncOffId, "success")
            : answer);
    answerPreferences(kOfflineId, "success");

    {
        SCOPED_TRACE("the view closed and opened again");
        deliver(host.fromUI("OnUIQuit", "FontsPanel_UI-1"), "0");
        const size_t mark = host.sentCount();
        deliver(host.fromUI("Init", InitData("FontsPanel_UI-1")));
        ASSERT_EQ(fontsInfoRequestsSince(mark), 1u) << host.transcript(mark);
        expectSyncOffScreenAfterAnsweringFontsInfo();
    }
    {
        SCOPED_TRACE("a refused turn-on");
        const size_t mark = host.sentCount();
        refusedTurnOn();
        expectSyncOffScreenAfterAnsweringFontsInfo();
        EXPECT_EQ(fontsInfoRequestsSince(mark), 1u);
    }
    {
        SCOPED_TRACE("sign-out and in again, sync stored on meanwhile, the turn-on refused");
        deliver(host.message("SigningOut"));
        host.setPreference("com.vantor.kor.fonts", "fontSync", "ON");
        const size_t mark = host.sentCount();
        deliver(host.fromUI("Init", InitData("FontsPanel_UI-1")));
        deliver(host.message("SignInComplete", SignInData()));
        deliver(host.message("UserContextData", UserContext(Feature(kPanelEnabled, "true"))));
        ASSERT_EQ(preferenceRequestsSince(mark),
                  (std::vector<std::pair<std::string, std::string>>{{"ON", kSyncOnId}}));
        EXPECT_EQ(fontsInfoRequestsSince(mark), 0u);
        answerPreferences(kSyncOnId, "failure");
        ASSERT_EQ(fontsInfoRequestsSince(mark), 1u) << host.transcript(mark);
        expectSyncOffScreenAfterAnsweringFontsInfo();
    }
    deliver(host.message("ShuttingDown"));
}

INSTANTIATE_TEST_SUITE_P(Answers, UnreadableAnswerTest,
                         ::testing::Values("garbage", "",
                                           "<response><status>success</status></response>",
                                           "<response/>", "well-formed"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string answer = info.param;
                             if (answer == "garbage") return std::string("NotXml");
                             if (answer.empty()) return std::string("Empty");
                             if (answer == "<response/>") return std::string("EmptyResponse");
                             if (answer == "well-formed") return std::string("WellFormed");
                             return std::string("StatusWithoutId");
                         });

// ---- Font info while no view is open

// After a refused turn-on the panel waits with sync off and has asked for font info; the view
// closes. Font info (a push, or the answer to that request) comes before the view opens again:
// the view opens on the sync-off screen, not on a wait that font info has already ended. It
// comes after: the closed view raised the wait again, so the new view asks once, and the font
// info brings the sync-off screen. The control: the view stays open.
struct NoViewCase {
    std::string name;
    bool push;     // else the answer to the panel's request
    int timing;    // kBeforeInit, kAfterInit, kViewOpen
};
enum { kBeforeInit, kAfterInit, kViewOpen };

void PrintTo(const NoViewCase& k, std::ostream* os) {
    *os << k.name;
}

class FontInfoWhileNoViewTest : public WaitingRoadTest,
                                public ::testing::WithParamInterface<NoViewCase> {
protected:
    void fontInfo() {
        if (GetParam().push)
            pushFontsInfo();
        else
            answerFontsInfo();
    }
};

TEST_P(FontInfoWhileNoViewTest, AViewNeverOpensOnAnEndedWait) {
    startWithSyncOff();
    host.engine().setAnswering(false);
    refusedTurnOn();
    const int timing = GetParam().timing;
    if (timing == kViewOpen) {
        const size_t mark = host.sentCount();
        fontInfo();
        ASSERT_TRUE(waitForScreen("SyncOffScreen", mark)) << host.transcript(mark);
        EXPECT_EQ(fontsInfoRequestsSince(mark), 0u);
    } else if (timing == kBeforeInit) {
        deliver(host.fromUI("OnUIQuit", "FontsPanel_UI-1"), "0");
        fontInfo();
        const size_t mark = host.sentCount();
        deliver(host.fromUI("Init", InitData("FontsPanel_UI-1")));
        EXPECT_EQ(screensSince(mark), std::vector<std::string>{"SyncOffScreen"});
        EXPECT_EQ(fontsInfoRequestsSince(mark), 0u) << host.transcript(mark);
    } else {
        deliver(host.fromUI("OnUIQuit", "FontsPanel_UI-1"), "0");
        const size_t mark = host.sentCount();
        deliver(host.fromUI("Init", InitData("FontsPanel_UI-1")));
        EXPECT_EQ(screensSince(mark), std::vector<std::string>{"WaitingScreen"});
        EXPECT_EQ(fontsInfoRequestsSince(mark), 1u) << host.transcript(mark);
        const size_t answered = host.sentCount();
        fontInfo();
        ASSERT_TRUE(waitForScreen("SyncOffScreen", answered)) << host.transcript(answered);
    }
    deliver(host.message("ShuttingDown"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FontInfoWhileNoViewTest,
    ::testing::Values(NoViewCase{"PushBeforeInit", true, kBeforeInit},
                      NoViewCase{"AnswerBeforeInit", false, kBeforeInit},
                      NoViewCase{"PushAfterInit", true, kAfterInit},
                      NoViewCase{"AnswerAfterInit", false, kAfterInit},
                      NoViewCase{"PushWithTheViewOpen", true, kViewOpen},
                      NoViewCase{"AnswerWithTheViewOpen", false, kViewOpen}),
    [](const ::testing::TestParamInfo<NoViewCase>& info) { return info.param.name; });

// With sync on the same holds: the view opens on the synced screen the push gave.
TEST_F(WaitingRoadTest, PushWhileNoViewIsOpenShowsTheSyncedScreenOnInit) {
    startSignedIn();
    host.deliverQueued();
    ASSERT_TRUE(waitForScreen("SyncedScreen", 0)) << host.transcript();
    deliver(host.fromUI("OnUIQuit", "FontsPanel_UI-1"), "0");
    pushFontsInfo();
    const size_t mark = host.sentCount();
    deliver(host.fromUI("Init", InitData("FontsPanel_UI-1")));
    EXPECT_EQ(screensSince(mark), std::vector<std::string>{"SyncedScreen"});
    ASSERT_TRUE(waitFor("UPDATE_SYNCED_SCREEN", mark)) << host.transcript(mark);
    deliver(host.message("ShuttingDown"));
}

// ---- Two views, one closes right after font info

// The refused turn-on's font info arrives and one of two views closes at once, before the
// update thread's cycle applies it: the close raises the wait again, the panel asks, and the
// other view leaves the spinner.
TEST_F(WaitingRoadTest, OneOfTwoViewsClosingRightAfterFontInfoLeavesNoSpinner) {
    startWithSyncOff();
    deliver(host.fromUI("Init", InitData("FontsPanel_UI-2"), "FontsPanel_UI-2"));
    host.engine().setAnswering(false);
    refusedTurnOn();
    answerFontsInfo();
    const size_t mark = host.sentCount();
    deliver(host.fromUI("OnUIQuit", "FontsPanel_UI-2", "FontsPanel_UI-2"), "0");
    ASSERT_EQ(fontsInfoRequestsSince(mark), 1u) << host.transcript(mark);
    expectSyncOffScreenAfterAnsweringFontsInfo();
    deliver(host.message("ShuttingDown"));
}

// ---- Two programs under one request id

// A second program's change under the id of one still pending replaces it: the first is
// answered failure at once, the second when the change ends, each exactly once.
class SameRequestIdTest : public WaitingRoadTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(SameRequestIdTest, EachRequesterIsAnsweredOnce) {
    startWithSyncOff();
    host.engine().setAnswering(false);
    const size_t mark = host.sentCount();
    deliver(changeRequest("same-1", "on", "LIBS"));
    deliver(host.fromUI("OnUIQuit", "FontsPanel_UI-1"), "0");  // ends the wait for the answer
    deliver(changeRequest("same-1", "on", "SVXP"));
    EXPECT_EQ(preferenceRequestsSince(mark), (std::vector<std::pair<std::string, std::string>>{
                                                 {"ON", "same-1"}, {"ON", "same-1"}}));
    EXPECT_EQ(changeAnswersTo("LIBS", mark), 1u);  // replaced: failure at once
    EXPECT_EQ(changeAnswersTo("SVXP", mark), 0u);
    EXPECT_EQ(
        Value(host.lastSent("vtrproduct.fonts.setGlyphoraFontsSyncStatusResponse")->message.xmlData,
              "/response/status"),
        "failure");

    const std::string end = GetParam();
    if (end == std::string("answers")) {
        answerPreferences("same-1", "success");
        answerPreferences("same-1", "success");
    } else if (end == std::string("sign-out")) {
        deliver(host.message("SigningOut"));
    } else {
        deliver(host.message("dravikTerminated"));
    }
    EXPECT_EQ(changeAnswersTo("SVXP", mark), 1u) << host.transcript(mark);
    // Late answers reach nobody a second time.
    answerPreferences("same-1", "success");
    answerPreferences("same-1", "failure");
    EXPECT_EQ(changeAnswersTo("LIBS", mark), 1u) << host.transcript(mark);
    EXPECT_EQ(changeAnswersTo("SVXP", mark), 1u) << host.transcript(mark);
    deliver(host.message("ShuttingDown"));
}

INSTANTIATE_TEST_SUITE_P(Ends, SameRequestIdTest,
                         ::testing::Values("answers", "sign-out", "termination"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             if (name == "sign-out") name = "signout";
                             return name;
                         });

}  // namespace
