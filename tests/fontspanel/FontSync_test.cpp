#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/fontspanel/PanelTestSupport.h"
#include "tests/fontspanel/PrefsStoreTestSupport.h"

namespace {

using paneltest::CountLog;
using paneltest::Element;
using paneltest::LogTexts;
using paneltest::Parse;
using paneltest::SentNamed;

const char* const kOn = FontsAppMessageManager::kSyncOnRequestId;
const char* const kOff = FontsAppMessageManager::kSyncOffRequestId;
const char* const kOffline = FontsAppMessageManager::kOfflineModeRequestId;
const char* const kUpdateRequest = "drvk.fonts.UpdatePreferencesRequest";

std::string Answer(const std::string& id, const std::string& status) {
    return "<response><type>UpdatePreferencesResponse</type><requestId>" + id +
           "</requestId><status>" + status + "</status></response>";
}

// The screens sent with SWITCH_SCREEN, in order.
std::vector<std::string> Screens() {
    std::vector<std::string> screens;
    for (const auto& m : SentNamed("SWITCH_SCREEN")) {
        std::optional<Element> e = Parse(m.xmlData);
        screens.push_back(e ? e->childText("screen") : "<not xml>");
    }
    return screens;
}

// True when `lines` appear in the log in this order (others may come between).
bool LoggedInOrder(const std::vector<std::string>& lines) {
    size_t next = 0;
    for (const std::string& text : LogTexts())
        if (next < lines.size() && text == lines[next]) ++next;
    return next == lines.size();
}

class SyncTest : public paneltest::PrefsPanelTest {
protected:
    void AddView() {
        ESKAUtils::CriticalSectionGuard guard(c->messengerLock);
        c->viewInstanceList.insert("FontsPanel_UI-1");
        c->uiInitialized = true;
    }

    // What the start decision waits for: the sync process up, signed in, the user context.
    void StartCanBeDecided() {
        c->syncProcessRunning = true;
        c->isSignedIn = true;
        c->userContextReceived = true;
    }

    // The update-preferences requests sent so far, as (requestId, syncStatus).
    std::vector<std::pair<std::string, std::string>> UpdateRequests() {
        std::vector<std::pair<std::string, std::string>> found;
        for (const auto& m : SentNamed(kUpdateRequest)) {
            EXPECT_EQ(m.targetType, "CmdCtr");
            EXPECT_EQ(m.targetID, "DRVK");
            EXPECT_TRUE(m.isAsync);
            std::optional<Element> e = Parse(m.xmlData);
            if (!e) {
                ADD_FAILURE() << m.xmlData;
                continue;
            }
            EXPECT_EQ(e->name, "request");
            EXPECT_EQ(e->childNames(),
                      (std::vector<std::string>{"type", "requestId", "preferences"}));
            EXPECT_EQ(e->childText("type"), "UpdatePreferencesRequest");
            const Element* prefs = e->child("preferences");
            std::string status = "<missing>";
            if (prefs != nullptr) {
                EXPECT_EQ(prefs->childNames(), (std::vector<std::string>{"syncStatus"}));
                status = prefs->childText("syncStatus");
            }
            found.emplace_back(e->childText("requestId"), status);
        }
        return found;
    }

    std::optional<std::string> StoredSync() {
        return store.get(paneltest::kFontsApp, "fontSync", true);
    }
};

using Requests = std::vector<std::pair<std::string, std::string>>;

TEST_F(SyncTest, SyncOnWithoutAView) {
    c->panelState = Synced;
    c->previousPanelState = Synced;
    c->waitingForSyncEngine = false;
    c->SyncOn();
    EXPECT_EQ(c->panelState.load(), Waiting);
    EXPECT_EQ(c->previousPanelState.load(), Waiting);
    EXPECT_TRUE(c->waitingForSyncEngine.load());
    EXPECT_TRUE(c->awaitingPrefsResponse);
    EXPECT_TRUE(Screens().empty());
    EXPECT_EQ(UpdateRequests(), (Requests{{kOn, "ON"}}));
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"SyncOn Called", "Showing Waiting State",
                                                    "Send Update Preferences to Quillcast: ON"}));
    for (const auto& line : testhost::Logs()) {
        EXPECT_EQ(line.level, 30);
        EXPECT_EQ(line.component, "FONTS_PANEL");
    }
}

TEST_F(SyncTest, SyncOnWithAViewSwitchesToWaiting) {
    AddView();
    c->panelState = Synced;
    c->SyncOn();
    EXPECT_EQ(Screens(), (std::vector<std::string>{"WaitingScreen"}));
    EXPECT_EQ(UpdateRequests(), (Requests{{kOn, "ON"}}));
}

TEST_F(SyncTest, SyncOffChangesNoStateUntilTheAnswer) {
    AddView();
    c->panelState = Synced;
    c->previousPanelState = Synced;
    c->waitingForSyncEngine = false;
    c->SyncOff();
    EXPECT_EQ(c->panelState.load(), Synced);
    EXPECT_FALSE(c->waitingForSyncEngine.load());
    EXPECT_TRUE(Screens().empty());
    EXPECT_TRUE(c->awaitingPrefsResponse);
    EXPECT_EQ(UpdateRequests(), (Requests{{kOff, "OFF"}}));
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"SyncOff Called",
                                                    "Send Update Preferences to Quillcast: OFF"}));
}

TEST_F(SyncTest, RequestsOfOtherProgramsCarryTheirIds) {
    c->SyncOnRequestByExternalProcess("ext-1");
    EXPECT_EQ(c->panelState.load(), Waiting);
    c->panelState = Synced;
    c->SyncOffRequestByExternalProcess("ext-<2>");
    EXPECT_EQ(c->panelState.load(), Synced);
    EXPECT_EQ(UpdateRequests(), (Requests{{"ext-1", "ON"}, {"ext-<2>", "OFF"}}));
    EXPECT_TRUE(LoggedInOrder({"SyncOn Called By External Process", "Showing Waiting State",
                               "Send Update Preferences to Quillcast: ON",
                               "SyncOff Called By External Process",
                               "Send Update Preferences to Quillcast: OFF"}));
}

TEST_F(SyncTest, ShowWaitingStateViewAlone) {
    AddView();
    c->panelState = Welcome;
    c->waitingForSyncEngine = false;
    c->showWaitingStateView();
    EXPECT_EQ(c->panelState.load(), Waiting);
    EXPECT_TRUE(c->waitingForSyncEngine.load());
    EXPECT_EQ(Screens(), (std::vector<std::string>{"WaitingScreen"}));
    EXPECT_TRUE(SentNamed(kUpdateRequest).empty());
    EXPECT_EQ(LogTexts().at(0), "Showing Waiting State");
}

// The engine's answers to update-preferences requests, without a view: the members are set
// directly.
TEST_F(SyncTest, AnswerDecisionTable) {
    enum Pref { None, On, Off };
    struct Case {
        const char* name;
        std::string id;
        const char* status;
        uint32_t userDefault;
        bool syncOff;  // isSyncOff afterwards (it starts false)
        Pref stored;
        uint32_t defaultAfter;
        FontsPanelState members;
        bool fontsInfoAsked;
    };
    const FontsPanelState kOffState = FontsPanelState::SyncOff;
    const Case cases[] = {
        {"offline success", kOffline, "success", 9999, false, None, 9999, Waiting, false},
        {"offline failure, default off", kOffline, "failure", 1, false, None, 1, Waiting, false},
        {"on success", kOn, "success", 9999, false, On, 9999, Waiting, true},
        {"on success, default off", kOn, "success", 1, false, On, 9999, Waiting, true},
        {"off success, default off", kOff, "success", 1, true, Off, 9999, StartSync, false},
        {"off success, default on", kOff, "success", 0, true, Off, 9999, kOffState, false},
        {"off success, no default", kOff, "success", 9999, true, Off, 9999, kOffState, false},
        {"on failure, default off", kOn, "failure", 1, false, None, 1, StartSync, false},
        {"off failure, default off", kOff, "failure", 1, false, None, 1, StartSync, false},
        {"other failure, default off", "x-1", "failure", 1, false, None, 1, StartSync, false},
        {"on failure, default on", kOn, "failure", 0, true, Off, 9999, kOffState, false},
        {"on failure, no default", kOn, "failure", 9999, true, Off, 9999, kOffState, false},
        {"on, empty status", kOn, "", 9999, true, Off, 9999, kOffState, false},
        {"on, status in capitals", kOn, "SUCCESS", 9999, true, Off, 9999, kOffState, false},
        {"off failure, default on", kOff, "failure", 0, false, On, 9999, Waiting, true},
        {"off failure, no default", kOff, "failure", 9999, false, On, 9999, Waiting, true},
        {"other success", "x-1", "success", 1, false, None, 1, Waiting, false},
        {"other failure", "x-1", "failure", 9999, false, None, 9999, Waiting, false},
        {"id with blanks", std::string(" ") + kOn, "success", 9999, false, None, 9999, Waiting,
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testhost::Reset();
        store.values.clear();
        c->isSyncOff = false;
        c->panelState = Waiting;
        c->previousPanelState = Waiting;
        c->defaultFontsSyncForUser = k.userDefault;
        c->awaitingPrefsResponse = true;

        c->UpdatePreferencesResponse(Answer(k.id, k.status));

        EXPECT_FALSE(c->awaitingPrefsResponse);
        EXPECT_EQ(c->isSyncOff.load(), k.syncOff);
        const std::optional<std::string> stored = StoredSync();
        const std::optional<std::string> expected =
            k.stored == None ? std::nullopt
                             : std::optional<std::string>(k.stored == On ? "ON" : "OFF");
        EXPECT_EQ(stored, expected);
        EXPECT_EQ(c->defaultFontsSyncForUser.load(), k.defaultAfter);
        EXPECT_EQ(c->panelState.load(), k.members);
        EXPECT_EQ(c->previousPanelState.load(), k.members);
        EXPECT_EQ(CountLog("Handling FontsInfoRequest"), k.fontsInfoAsked ? 1 : 0);
        EXPECT_TRUE(SentNamed("drvk.fonts.FontsInfoRequest").empty());  // no view
        EXPECT_TRUE(Screens().empty());
        EXPECT_EQ(LogTexts().at(0), "Handling UpdatePreferencesResponse from QuillCast");
    }
}

TEST_F(SyncTest, AnswerLogLines) {
    struct Case {
        std::string id;
        const char* status;
        uint32_t userDefault;
        std::vector<std::string> lines;
    };
    const std::string first = "Handling UpdatePreferencesResponse from QuillCast";
    const Case cases[] = {
        {kOffline,
         "success",
         9999,
         {first, "Ignoring UpdatePreferencesResponse from QuillCast for OfflineMode"}},
        {kOn,
         "success",
         9999,
         {first, "Quillcast sent success response", "Changing sync status to On"}},
        {kOff,
         "success",
         9999,
         {first, "Quillcast sent success response", "Changing sync status to Off"}},
        {kOff,
         "failure",
         9999,
         {first, "Quillcast sent failure response",
          "Changing sync status to On as quillcast sent failure in SYNCOFF"}},
        {kOn,
         "failure",
         9999,
         {first, "Quillcast sent failure response",
          "Changing sync status to Off as quillcast sent failure in SYNCON"}},
        {kOn,
         "failure",
         1,
         {first, "Quillcast sent failure response",
          "Deafult Fonts Sync is off for user...should ignore failures from quillcast"}},
        {"x", "success", 9999, {first, "Quillcast sent success response"}},
        {"x", "failure", 9999, {first, "Quillcast sent failure response"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id + " " + k.status);
        testhost::Reset();
        c->defaultFontsSyncForUser = k.userDefault;
        c->UpdatePreferencesResponse(Answer(k.id, k.status));
        std::vector<std::string> texts = LogTexts();
        EXPECT_TRUE(LoggedInOrder(k.lines));  // the outcomes add lines of their own
        if (k.userDefault == 1) {
            for (const auto& line : testhost::Logs())
                if (line.text == k.lines.back()) {
                    EXPECT_EQ(line.level, 20);
                }
        }
        if (k.id == "x") {
            EXPECT_EQ(texts, k.lines);  // an unknown id does nothing else
        }
    }
}

TEST_F(SyncTest, AnswersThatAreNotUsable) {
    struct Case {
        const char* answer;
        bool refusedTurnOn;  // the id is there but no status: a failure for the turn-on
    };
    const Case cases[] = {
        {"", false},
        {"not xml <", false},
        {"<response/>", false},
        {"<other><requestId>1111-9831-5716-1234</requestId><status>success</status></other>",
         false},
        {"<response><requestId>1111-9831-5716-1234</requestId><status>success</status>", false},
        {"<response><requestId>1111-9831-5716-1234</requestId></response>", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        testhost::Reset();
        store.values.clear();
        c->defaultFontsSyncForUser = 9999;
        c->awaitingPrefsResponse = true;
        c->isSyncOff = false;
        c->panelState = Welcome;
        c->previousPanelState = Welcome;
        EXPECT_STREQ(c->UpdatePreferencesResponseHandler(k.answer).staticOutput, "Success");
        EXPECT_FALSE(c->awaitingPrefsResponse);
        EXPECT_TRUE(LoggedInOrder({"Quillcast sent failure response"}));
        if (k.refusedTurnOn) {
            EXPECT_EQ(StoredSync(), std::string("OFF"));
            EXPECT_TRUE(c->isSyncOff.load());
        } else {
            EXPECT_FALSE(StoredSync().has_value());
            EXPECT_EQ(c->panelState.load(), Welcome);
            EXPECT_FALSE(c->isSyncOff.load());
            EXPECT_TRUE(testhost::Sent().empty());
        }
    }
}

TEST_F(SyncTest, UnusableAnswerWhileTheUserDefaultIsOff) {
    c->defaultFontsSyncForUser = 1;
    c->UpdatePreferencesResponse("garbage");
    EXPECT_EQ(c->panelState.load(), StartSync);
    EXPECT_EQ(c->defaultFontsSyncForUser.load(), 1u);
    EXPECT_TRUE(SentNamed("SetValue").empty());
}

TEST_F(SyncTest, OfflineAnswerOnlyClearsTheFlag) {
    AddView();
    for (const char* status : {"success", "failure"}) {
        SCOPED_TRACE(status);
        testhost::Reset();
        c->awaitingPrefsResponse = true;
        c->defaultFontsSyncForUser = 1;
        c->UpdatePreferencesResponse(Answer(kOffline, status));
        EXPECT_FALSE(c->awaitingPrefsResponse);
        EXPECT_EQ(c->defaultFontsSyncForUser.load(), 1u);
        EXPECT_EQ(testhost::Sent().size(), 0u);
    }
}

TEST_F(SyncTest, SuccessForOnWithoutAViewWritesOnAndStaysWaiting) {
    c->SyncOn();
    testhost::Reset();
    c->UpdatePreferencesResponse(Answer(kOn, "success"));
    EXPECT_TRUE(SentNamed("drvk.fonts.FontsInfoRequest").empty());
    EXPECT_TRUE(LoggedInOrder(
        {"Handling FontsInfoRequest", "Request will not be made until view is created"}));
    EXPECT_EQ(StoredSync(), std::string("ON"));
    EXPECT_EQ(c->panelState.load(), Waiting);
    auto sets = SentNamed("SetValue");
    ASSERT_EQ(sets.size(), 1u);
    std::optional<Element> e = Parse(sets[0].xmlData);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->childText("persist"), "true");
    EXPECT_EQ(e->childText("global"), "true");
}

TEST_F(SyncTest, SuccessForOnWithAViewAsksForFontInfo) {
    AddView();
    c->SyncOn();
    testhost::Reset();
    c->UpdatePreferencesResponse(Answer(kOn, "success"));
    auto infos = SentNamed("drvk.fonts.FontsInfoRequest");
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_FALSE(c->isSyncOff.load());
    EXPECT_TRUE(Screens().empty());  // the font info decides the screen
}

TEST_F(SyncTest, RefusedTurnOnWithAViewWaitsForTheNextFontInfo) {
    AddView();
    c->SyncOn();
    testhost::Reset();
    c->UpdatePreferencesResponse(Answer(kOn, "failure"));
    EXPECT_TRUE(c->isSyncOff.load());
    EXPECT_EQ(StoredSync(), std::string("OFF"));
    EXPECT_EQ(c->panelState.load(), Waiting);
    EXPECT_EQ(Screens(), (std::vector<std::string>{"WaitingScreen"}));

    testhost::Reset();
    c->FontsInfoResponse(paneltest::ReadFixture("statuses.xml"));
    c->UpdateUI();
    EXPECT_EQ(c->panelState.load(), FontsPanelState::SyncOff);
    EXPECT_EQ(Screens(), (std::vector<std::string>{"SyncOffScreen"}));
}

TEST_F(SyncTest, SuccessForOffWithAViewShowsSyncOffOrStartSync) {
    struct Case {
        uint32_t userDefault;
        const char* screen;
    };
    for (const Case& k : {Case{9999, "SyncOffScreen"}, Case{1, "StartSyncScreen"}}) {
        SCOPED_TRACE(k.screen);
        testhost::Reset();
        AddView();
        c->panelState = Synced;
        c->previousPanelState = Synced;
        c->waitingForSyncEngine = false;
        c->defaultFontsSyncForUser = k.userDefault;
        c->UpdatePreferencesResponse(Answer(kOff, "success"));
        EXPECT_EQ(Screens(), (std::vector<std::string>{k.screen}));
        EXPECT_EQ(c->previousPanelState.load(), c->panelState.load());
        EXPECT_EQ(c->defaultFontsSyncForUser.load(), 9999u);
    }
}

// The update thread compares panelState with previousPanelState under messengerLock; an
// answer's screen refresh computes the state and copies it under the same lock, so the thread
// never finds the new state without its copy.
TEST_F(SyncTest, ScreenRefreshCopiesTheStateUnderTheMessengerLock) {
    AddView();
    c->isSyncOff = true;
    c->waitingForSyncEngine = false;
    c->panelState = FontsPanelState::SyncOff;
    c->previousPanelState = FontsPanelState::SyncOff;
    std::atomic<bool> stop{false};
    std::atomic<int> halfDone{0};
    std::thread reader([&] {
        while (!stop.load()) {
            ESKAUtils::CriticalSectionGuard guard(c->messengerLock);
            if (c->panelState.load() != c->previousPanelState.load()) ++halfDone;
        }
    });
    for (int round = 0; round < 400; ++round) {
        // A refused request while the user's default is off shows StartSync; a turn-off
        // accepted with no default in force shows SyncOff again.
        const bool toStartSync = round % 2 == 0;
        c->defaultFontsSyncForUser = toStartSync ? 1 : 9999;
        c->UpdatePreferencesResponse(toStartSync ? Answer(kOn, "failure")
                                                 : Answer(kOff, "success"));
        ASSERT_EQ(c->panelState.load(), toStartSync ? StartSync : FontsPanelState::SyncOff);
        ASSERT_EQ(c->previousPanelState.load(), c->panelState.load());
    }
    stop = true;
    reader.join();
    EXPECT_EQ(halfDone.load(), 0);
    EXPECT_EQ(Screens().size(), 400u);
}

TEST_F(SyncTest, AnswerForARequestOfAnotherProgram) {
    MessageObject request;
    request.sourceID = "SomeApp";
    request.sourceVersion = "2.0";
    request.message = "korv.fonts.setGlyphoraFontsSyncStatusRequest";
    c->extProcessRequests["ext-7"] = {"OFF", request};
    c->extProcessRequests["ext-8"] = {"ON", request};
    c->isSyncOff = false;

    c->UpdatePreferencesResponse(Answer("ext-7", "success"));

    EXPECT_EQ(c->extProcessRequests.count("ext-7"), 0u);
    EXPECT_EQ(c->extProcessRequests.count("ext-8"), 1u);
    auto answers = SentNamed("vtrproduct.fonts.setGlyphoraFontsSyncStatusResponse");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].targetID, "SomeApp");
    std::optional<Element> e = Parse(answers[0].xmlData);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->childText("request-id"), "ext-7");
    EXPECT_EQ(e->childText("status"), "success");
    // Then as the panel's own turn-off.
    EXPECT_TRUE(c->isSyncOff.load());
    EXPECT_EQ(StoredSync(), std::string("OFF"));
    EXPECT_EQ(c->panelState.load(), FontsPanelState::SyncOff);
    EXPECT_TRUE(
        LoggedInOrder({"Handling UpdatePreferencesResponse from QuillCast - For Requests made by "
                       "external process",
                       "Quillcast sent success response", "Changing sync status to Off"}));
    // The answer goes out before the preference is written.
    auto sent = testhost::Sent();
    size_t answerAt = sent.size(), setAt = sent.size();
    for (size_t i = 0; i < sent.size(); ++i) {
        if (sent[i].message == "vtrproduct.fonts.setGlyphoraFontsSyncStatusResponse") answerAt = i;
        if (sent[i].message == "SetValue") setAt = i;
    }
    EXPECT_LT(answerAt, setAt);
}

TEST_F(SyncTest, RefusedRequestOfAnotherProgramToTurnOn) {
    MessageObject request;
    request.sourceID = "SomeApp";
    c->extProcessRequests["ext-9"] = {"ON", request};
    c->UpdatePreferencesResponse(Answer("ext-9", "failure"));
    EXPECT_TRUE(c->extProcessRequests.empty());
    auto answers = SentNamed("vtrproduct.fonts.setGlyphoraFontsSyncStatusResponse");
    ASSERT_EQ(answers.size(), 1u);
    std::optional<Element> e = Parse(answers[0].xmlData);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->childText("status"), "failure");
    EXPECT_EQ(StoredSync(), std::string("OFF"));  // as a refused turn-on of the panel's own
}

TEST_F(SyncTest, RetrySendsOneRequestPerFontInKeyOrder) {
    AddView();
    c->FontsInfoRequest();
    const std::string id = c->syncRequestId;
    testhost::Reset();
    std::map<std::string, std::string> fonts{
        {"f-3", "conflict"}, {"f-1", "downloadFailed"}, {"f-2", "conflict"}};
    c->RetryFontSyncRequest(fonts);
    EXPECT_FALSE(c->mainViewRefreshEnabled.load());

    auto retries = SentNamed("drvk.fonts.RetryFontSyncRequest");
    ASSERT_EQ(retries.size(), 3u);
    const char* const expected[] = {"f-1", "f-2", "f-3"};
    for (size_t i = 0; i < retries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(retries[i].targetID, "DRVK");
        std::optional<Element> e = Parse(retries[i].xmlData);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->childNames(), (std::vector<std::string>{"type", "requestId", "fontId"}));
        EXPECT_EQ(e->childText("type"), "RetryFontSyncRequest");
        EXPECT_EQ(e->childText("requestId"), id);
        EXPECT_EQ(e->childText("fontId"), expected[i]);
    }
    // Each request is followed by its analytics event.
    std::vector<std::string> order;
    for (const auto& m : testhost::Sent())
        if (m.message == "drvk.fonts.RetryFontSyncRequest" ||
            m.message == "korv.analytics.yrt.sendEvent")
            order.push_back(m.message);
    ASSERT_EQ(order.size(), 6u);
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i],
                  i % 2 == 0 ? "drvk.fonts.RetryFontSyncRequest" : "korv.analytics.yrt.sendEvent");
    EXPECT_EQ(LogTexts().at(0), "Retrying Syncing of fonts");
}

TEST_F(SyncTest, RetryWithNothingToRetry) {
    std::map<std::string, std::string> fonts;
    c->RetryFontSyncRequest(fonts);
    EXPECT_FALSE(c->mainViewRefreshEnabled.load());
    EXPECT_TRUE(SentNamed("drvk.fonts.RetryFontSyncRequest").empty());
    EXPECT_TRUE(SentNamed("korv.analytics.yrt.sendEvent").empty());
}

TEST_F(SyncTest, RetryBeforeAnyFontInfoRequestCarriesAnEmptyId) {
    std::map<std::string, std::string> fonts{{"f&1", "conflict"}};
    c->RetryFontSyncRequest(fonts);
    auto retries = SentNamed("drvk.fonts.RetryFontSyncRequest");
    ASSERT_EQ(retries.size(), 1u);
    std::optional<Element> e = Parse(retries[0].xmlData);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->childText("requestId"), "");
    EXPECT_EQ(e->childText("fontId"), "f&1");
    EXPECT_TRUE(c->syncRequestId.empty());
}

TEST_F(SyncTest, FontsInfoRequestWaitsForAView) {
    c->FontsInfoRequest();
    EXPECT_TRUE(SentNamed("drvk.fonts.FontsInfoRequest").empty());
    EXPECT_TRUE(c->syncRequestId.empty());
    EXPECT_EQ(LogTexts(),
              (std::vector<std::string>{"Handling FontsInfoRequest",
                                        "Request will not be made until view is created"}));
}

TEST_F(SyncTest, FontsInfoRequestMakesItsIdOnce) {
    AddView();
    c->FontsInfoRequest();
    c->FontsInfoRequest();
    auto infos = SentNamed("drvk.fonts.FontsInfoRequest");
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(c->syncRequestId.size(), 36u);
    for (const auto& m : infos) {
        EXPECT_EQ(m.targetType, "CmdCtr");
        EXPECT_EQ(m.targetID, "DRVK");
        std::optional<Element> e = Parse(m.xmlData);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->childNames(), (std::vector<std::string>{"type", "requestId"}));
        EXPECT_EQ(e->childText("type"), "FontsInfoRequest");
        EXPECT_EQ(e->childText("requestId"), c->syncRequestId);
    }
    EXPECT_TRUE(
        LoggedInOrder({"Handling FontsInfoRequest", "Sending FontsInfoRequest msg to Quillcast"}));
}

// While sync is off the panel never stays waiting for font info nobody asked for; before the
// start decision, and while a change awaits the engine's answer, what comes next decides.
TEST_F(SyncTest, FontInfoAskedOnceOnlyWhenLeftWaitingWithSyncOff) {
    struct Case {
        const char* name;
        bool syncOff, waiting, running, signedIn, context;
        unsigned inFlight;
        bool view;
        bool askedSinceRaised;
        bool asks;
    };
    const Case cases[] = {
        {"left waiting", true, true, true, true, true, 0, true, false, true},
        {"not waiting", true, false, true, true, true, 0, true, false, false},
        {"sync on", false, true, true, true, true, 0, true, false, false},
        {"no sync process", true, true, false, true, true, 0, true, false, false},
        {"not signed in", true, true, true, false, true, 0, true, false, false},
        {"no user context", true, true, true, true, false, 0, true, false, false},
        {"a change in flight", true, true, true, true, true, 1, true, false, false},
        {"no view", true, true, true, true, true, 0, false, false, false},
        {"already asked for this wait", true, true, true, true, true, 0, true, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testhost::Reset();
        {
            ESKAUtils::CriticalSectionGuard guard(c->messengerLock);
            c->viewInstanceList.clear();
        }
        if (k.view) AddView();
        c->isSyncOff = k.syncOff;
        c->raiseWaitingForSyncEngine();
        c->waitingForSyncEngine = k.waiting;
        c->fontsInfoAskedSinceWaitRaised = k.askedSinceRaised;
        c->syncProcessRunning = k.running;
        c->isSignedIn = k.signedIn;
        c->userContextReceived = k.context;
        c->prefsChangesInFlight = k.inFlight;
        // What "OnUIQuit" does to it changes nothing.
        c->awaitingPrefsResponse = false;
        c->neverWaitForUnaskedFontsInfo();
        c->neverWaitForUnaskedFontsInfo();  // once per wait
        EXPECT_EQ(SentNamed("drvk.fonts.FontsInfoRequest").size(), k.asks ? 1u : 0u);
        EXPECT_EQ(CountLog("Sync is off and the panel waits: asking for font info once"),
                  k.asks ? 1 : 0);
        EXPECT_EQ(c->waitingForSyncEngine.load(), k.waiting);  // the answer clears it
    }
    c->prefsChangesInFlight = 0;
}

// Raising the flag again makes font info asked before count no more; any request the panel
// sends counts as asked.
TEST_F(SyncTest, EveryRaiseOfTheWaitingFlagWantsItsOwnRequest) {
    AddView();
    StartCanBeDecided();
    c->FontsInfoRequest();
    EXPECT_TRUE(c->fontsInfoAskedSinceWaitRaised);
    c->neverWaitForUnaskedFontsInfo();
    EXPECT_EQ(SentNamed("drvk.fonts.FontsInfoRequest").size(), 1u);

    MessageObject quit;
    quit.message = "OnUIQuit";
    quit.xmlData = "another view";
    c->OnUIQuit(quit);
    EXPECT_FALSE(c->fontsInfoAskedSinceWaitRaised);
    c->neverWaitForUnaskedFontsInfo();
    EXPECT_EQ(SentNamed("drvk.fonts.FontsInfoRequest").size(), 2u);
    c->showWaitingStateView();
    EXPECT_FALSE(c->fontsInfoAskedSinceWaitRaised);
}

// The panel's requests count as in flight until the engine answers each: two turn-offs, one
// answer, one still awaited; the offline-mode request never counts; an answer whose id cannot
// be read answers one request; the sync process ending forgets them all.
TEST_F(SyncTest, ThePanelsRequestsStayInFlightUntilEachIsAnswered) {
    c->syncProcessRunning = true;
    c->handleOfflineMode();
    EXPECT_FALSE(c->prefsChangeInFlight());
    c->SyncOff();
    c->SyncOff();
    EXPECT_TRUE(c->prefsChangeInFlight());
    c->UpdatePreferencesResponse(Answer(kOff, "success"));
    EXPECT_TRUE(c->prefsChangeInFlight());
    c->UpdatePreferencesResponse(Answer("unknown-id", "success"));
    c->UpdatePreferencesResponse(Answer(kOffline, "success"));
    EXPECT_TRUE(c->prefsChangeInFlight());
    c->UpdatePreferencesResponse(Answer(kOff, "success"));
    EXPECT_FALSE(c->prefsChangeInFlight());

    const char* const unreadable[] = {
        "garbage", "", "<response><status>success</status></response>", "<response/>",
        "<response><requestId></requestId><status>failure</status></response>"};
    for (const char* answer : unreadable) {
        SCOPED_TRACE(answer);
        c->SyncOn();
        c->SyncOff();
        c->UpdatePreferencesResponse(answer);
        EXPECT_TRUE(c->prefsChangeInFlight());
        c->UpdatePreferencesResponse(Answer(kOn, "failure"));
        EXPECT_FALSE(c->prefsChangeInFlight());
        EXPECT_TRUE(c->prefsChangesInFlightById.empty());
        // The answer that came later than the one that could not be read.
        c->UpdatePreferencesResponse(Answer(kOff, "success"));
        EXPECT_FALSE(c->prefsChangeInFlight());
    }

    c->SyncOn();
    c->dravikTerminated("");
    EXPECT_FALSE(c->prefsChangeInFlight());
}

// A refused turn-on after the start decision: the rule checked after the answer asks for font
// info once, and that font info shows the sync-off screen.
TEST_F(SyncTest, RefusedTurnOnAfterTheStartAsksForFontInfoOnce) {
    AddView();
    StartCanBeDecided();
    c->SyncOn();
    testhost::Reset();
    c->UpdatePreferencesResponse(Answer(kOn, "failure"));
    c->neverWaitForUnaskedFontsInfo();
    EXPECT_EQ(Screens(), (std::vector<std::string>{"WaitingScreen"}));
    EXPECT_EQ(SentNamed("drvk.fonts.FontsInfoRequest").size(), 1u);

    testhost::Reset();
    c->FontsInfoResponse(paneltest::ReadFixture("statuses.xml"));
    c->UpdateUI();
    EXPECT_EQ(Screens(), (std::vector<std::string>{"SyncOffScreen"}));
}

TEST_F(SyncTest, FirstDecisionWaitsForTheSyncProcessSignInAndUserContext) {
    struct Case {
        bool running, signedIn, context;
    };
    for (const Case& k : {Case{false, true, true}, Case{true, false, true}, Case{true, true, false},
                          Case{false, false, false}}) {
        SCOPED_TRACE(std::to_string(k.running) + std::to_string(k.signedIn) +
                     std::to_string(k.context));
        testhost::Reset();
        c->syncProcessRunning = k.running;
        c->isSignedIn = k.signedIn;
        c->userContextReceived = k.context;
        c->updateFontsStateBasedOnPref();
        EXPECT_TRUE(UpdateRequests().empty());
        EXPECT_EQ(LogTexts(),
                  (std::vector<std::string>{"Handling updateFontsStateBasedOnPref",
                                            "Returning from updateFontsStateBasedOnPref"}));
    }
}

TEST_F(SyncTest, FirstDecisionTable) {
    struct Case {
        const char* name;
        uint32_t userDefault;
        const char* stored;  // nullptr: nothing stored
        Requests requests;
        FontsPanelState state;
        bool waiting;
        const char* line;
        const char* screen;
    };
    const Case cases[] = {
        {"default on",
         0,
         "OFF",
         {{kOn, "ON"}},
         Waiting,
         true,
         "Default Fonts Sync is enabled for user",
         "WaitingScreen"},
        {"default off",
         1,
         "ON",
         {{kOff, "OFF"}},
         StartSync,
         false,
         "Default Fonts Sync is disabled for user",
         "StartSyncScreen"},
        {"stored on",
         9999,
         "ON",
         {{kOn, "ON"}},
         Waiting,
         true,
         "Sync found to be on...switching to SyncOn",
         "WaitingScreen"},
        {"nothing stored",
         9999,
         nullptr,
         {{kOn, "ON"}},
         Waiting,
         true,
         "Sync found to be on...switching to SyncOn",
         "WaitingScreen"},
        {"stored off",
         9999,
         "OFF",
         {{kOff, "OFF"}},
         FontsPanelState::SyncOff,
         false,
         "Sync Off was found to be true..setting syncoff state",
         "SyncOffScreen"},
    };
    for (bool view : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (view ? " with a view" : ""));
            testhost::Reset();
            store.values.clear();
            if (k.stored != nullptr) store.set("com.vantor.kor.fonts", "fontSync", k.stored, true);
            if (view) AddView();
            StartCanBeDecided();
            c->defaultFontsSyncForUser = k.userDefault;
            c->panelState = Synced;
            c->previousPanelState = Synced;
            c->waitingForSyncEngine = !k.waiting;

            c->updateFontsStateBasedOnPref();

            EXPECT_EQ(UpdateRequests(), k.requests);
            EXPECT_EQ(c->panelState.load(), k.state);
            EXPECT_EQ(c->previousPanelState.load(), k.state);
            EXPECT_EQ(c->waitingForSyncEngine.load(), k.waiting);
            EXPECT_EQ(c->defaultFontsSyncForUser.load(), k.userDefault);  // until the answer
            EXPECT_TRUE(LoggedInOrder(
                {"Handling updateFontsStateBasedOnPref", "Enable Preferences", k.line}));
            EXPECT_EQ(Screens(),
                      view ? std::vector<std::string>{k.screen} : std::vector<std::string>{});
            EXPECT_EQ(SentNamed("GetValue").empty(), k.userDefault != 9999);
        }
    }
}

TEST_F(SyncTest, OfflineModeNeedsOnlyTheSyncProcess) {
    c->handleOfflineMode();
    EXPECT_TRUE(UpdateRequests().empty());
    EXPECT_EQ(LogTexts(),
              (std::vector<std::string>{"Inside handleOfflineMode",
                                        "DravikNotLaunched - Returning from handleOfflineMode"}));

    testhost::Reset();
    c->syncProcessRunning = true;  // not signed in, no user context
    c->handleOfflineMode();
    EXPECT_EQ(UpdateRequests(), (Requests{{kOffline, "ON"}}));
}

TEST_F(SyncTest, OfflineModeTable) {
    struct Case {
        uint32_t userDefault;
        const char* stored;
        const char* status;
        const char* line;
    };
    const Case cases[] = {
        {0, "OFF", "ON",
         "handleOfflineMode - Fonts sync is enabled for user..setting enabled state"},
        {1, "ON", "OFF",
         "handleOfflineMode - Fonts sync is disabled for user..setting disabled state"},
        {9999, "ON", "ON",
         "handleOfflineMode - Sync On was found to be true..setting syncOn state"},
        {9999, "", "ON", "handleOfflineMode - Sync On was found to be true..setting syncOn state"},
        {9999, "OFF", "OFF",
         "handleOfflineMode - Sync Off was found to be true..setting syncOff state"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line + std::string(" ") + k.stored);
        testhost::Reset();
        store.set("com.vantor.kor.fonts", "fontSync", k.stored, true);
        c->syncProcessRunning = true;
        c->defaultFontsSyncForUser = k.userDefault;
        c->panelState = Welcome;
        c->previousPanelState = Welcome;
        c->awaitingPrefsResponse = false;
        c->handleOfflineMode();
        EXPECT_EQ(UpdateRequests(), (Requests{{kOffline, k.status}}));
        EXPECT_TRUE(LoggedInOrder({"Inside handleOfflineMode", k.line}));
        EXPECT_EQ(c->panelState.load(), Welcome);
        EXPECT_EQ(c->previousPanelState.load(), Welcome);
        EXPECT_TRUE(c->awaitingPrefsResponse);
        EXPECT_EQ(c->defaultFontsSyncForUser.load(), k.userDefault);
    }
}

TEST_F(SyncTest, ReloadResetsTheViewFlagsAndDecidesAgain) {
    c->fontsInfoResponseReceived = true;
    c->panelState = Synced;
    c->previousPanelState = Synced;
    c->mainViewRefreshEnabled = false;
    c->waitingForSyncEngine = false;
    c->panelVisible = true;
    c->errorPinShown = true;
    StartCanBeDecided();

    c->handleReload();

    EXPECT_FALSE(c->fontsInfoResponseReceived);
    EXPECT_EQ(c->panelState.load(), Waiting);
    EXPECT_EQ(c->previousPanelState.load(), Waiting);
    EXPECT_TRUE(c->mainViewRefreshEnabled.load());
    EXPECT_TRUE(c->waitingForSyncEngine.load());
    EXPECT_FALSE(c->panelVisible);
    EXPECT_FALSE(c->errorPinShown.load());
    EXPECT_EQ(UpdateRequests(), (Requests{{kOn, "ON"}}));
    EXPECT_EQ(LogTexts().at(0), "Handling resetFlagsOnReload");
    EXPECT_EQ(LogTexts().at(1), "Handling updateFontsStateBasedOnPref");
}

TEST_F(SyncTest, ReloadBeforeSignInOnlyResets) {
    c->panelState = Synced;
    c->handleReload();
    EXPECT_EQ(c->panelState.load(), Waiting);
    EXPECT_TRUE(UpdateRequests().empty());
    EXPECT_TRUE(LoggedInOrder(
        {"Handling resetFlagsOnReload", "Returning from updateFontsStateBasedOnPref"}));
}

}  // namespace
