// The host's and the user interface's messages, called on the controller directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hostclients/CmdCntrClient.h"
#include "hostclients/ContainerNoticeRecords.h"
#include "tests/fontspanel/PanelTestSupport.h"

namespace {

using paneltest::CountLog;
using paneltest::Parse;
using paneltest::SentNamed;

// Two update-preferences requests can carry the same syncStatus, so the tests tell them apart by
// request id. With nothing stored, the turn-on of the start decision is ("ON", kSyncOnId), while
// the choice pushed by dravikLaunched is ("ON", kOfflineId).
const char* const kSyncOnId = FontsAppMessageManager::kSyncOnRequestId;
const char* const kSyncOffId = FontsAppMessageManager::kSyncOffRequestId;
const char* const kOfflineId = FontsAppMessageManager::kOfflineModeRequestId;

const char* const kUpdatePreferences = "drvk.fonts.UpdatePreferencesRequest";
const char* const kFontsInfoRequest = "drvk.fonts.FontsInfoRequest";

// SignInCredentials expects these literals and searches the log for this password. A password
// changed here and not there would leave that search looking for text that cannot occur.
const char* const kSignIn =
    "<SignInData><proxy-preferences><proxy-user>proxy-user-1</proxy-user>"
    "<proxy-password>secret-pw-1</proxy-password></proxy-preferences></SignInData>";

// The entries are pasted in unescaped, so several Entry results can be joined. An empty string
// gives a well-formed context without entries, which still counts as a received context.
std::string Context(const std::string& entries) {
    return "<feature-response>" + entries + "</feature-response>";
}

// Both attributes are always written. Cases that need a missing id or a missing state spell the
// element out by hand.
std::string Entry(const std::string& id, const std::string& state) {
    return "<feature-entry id=\"" + id + "\" state=\"" + state + "\"/>";
}

const char* const kEnabledId = "com.vantor.eska.kor.v1.fontsPanelEnabled";
// What this entry says ends up in defaultFontsSyncForUser: 0 for "ON" or a missing state, 1 for
// "OFF" with nothing stored, and 9999 when no default applies, which includes "OFF" beside a
// stored choice.
const char* const kDefaultSyncId = "com.vantor.eska.kor.v1.fonts.defaultFontSync";

// The separate withFamily flag keeps two inputs apart that the family text alone cannot: an empty
// familyName element (flag true, family "") and no data element at all (flag false).
std::string Property(const std::string& property, const std::string& family = "",
                     bool withFamily = false) {
    std::string xml = "<propertyChange><propertyID>" + property + "</propertyID>";
    if (withFamily)
        xml += "<data><applet><CommandLineArguments><familyName>" + family +
               "</familyName></CommandLineArguments></applet></data>";
    return xml + "</propertyChange>";
}

// xmlData need not be XML: "OnUIQuit" is played with the bare view id, while "Init" takes a
// document.
MessageObject FromUI(const std::string& name, const std::string& xmlData) {
    MessageObject m;
    m.targetType = "Applet";
    m.targetID = "FontsPanel_BL";
    m.sourceID = "FontsPanel_UI";
    m.message = name;
    m.xmlData = xmlData;
    return m;
}

std::string InitData(const std::string& id, const std::string& reload = "") {
    std::string xml = "<data><sourceInstanceID>" + id + "</sourceInstanceID>";
    // An empty reload text leaves the element out, so this helper cannot produce an empty
    // reloadData element.
    if (!reload.empty()) xml += "<reloadData>" + reload + "</reloadData>";
    return xml + "</data>";
}

// The (syncStatus, requestId) of each update-preferences request sent.
std::vector<std::pair<std::string, std::string>> PreferenceRequests() {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& m : SentNamed(kUpdatePreferences)) {
        auto doc = Parse(m.xmlData);
        // A request that does not parse is left out of the result, so the length of the list
        // counts readable requests, not sent ones.
        if (!doc) continue;
        const auto* prefs = doc->child("preferences");
        // The marker makes a request without a preferences element show up as a pair that can
        // equal neither "ON" nor "OFF".
        found.emplace_back(prefs != nullptr ? prefs->childText("syncStatus") : "<missing>",
                           doc->childText("requestId"));
    }
    return found;
}

// A parsed document as one comparable text: names, attributes and texts of every element.
std::string Flatten(const paneltest::Element& e) {
    std::string text = "<" + e.name;
    for (const auto& a : e.attributes) text += " " + a.first + "=" + a.second;
    text += ">";
    // Text is taken from elements without children only. Whitespace between nested elements is
    // therefore ignored, and two documents that differ just in indentation compare equal.
    if (e.children.empty()) text += e.text;
    for (const auto& child : e.children) text += Flatten(child);
    return text + "</" + e.name + ">";
}

std::vector<std::string> Screens() {
    std::vector<std::string> screens;
    for (const auto& m : SentNamed("SWITCH_SCREEN")) {
        auto doc = Parse(m.xmlData);
        // An unreadable message still adds an entry, so the list has one element for every
        // SWITCH_SCREEN sent and an exact comparison also checks the number of messages.
        screens.push_back(doc ? doc->childText("screen") : "<not xml>");
    }
    return screens;
}

class HostMessagesTest : public paneltest::PanelTest {
protected:
    void SetUp() override {
        // The base fixture has to run first, because the lines below already use the controller
        // pointer.
        PanelTest::SetUp();
        // A client is created just when the controller has none, so one that is already there is
        // not overwritten.
        if (c->cmdCntrClient == nullptr) {
            CmdCntrClientInfo info{"FontsPanel_BL", "1.0", "inst-1"};
            c->cmdCntrClient = new CmdCntrClient(&c->mGateway, info);
        }
    }

    std::string reply(const ProcessMessageOutput& out) { return out.GetOutputStr(); }

    // A family with one font in `status`, as font info would leave it.
    void AddFamily(const std::string& name, const std::string& url, const std::string& fontId,
                   const std::string& status) {
        // The family carries exactly one font, so the font's status alone decides what the
        // handlers see: a failed download can be retried, an activated font cannot.
        FontFamily family;
        family.familyName = name;
        family.familyURL = url;
        UserFontInfo font;
        font.fontID = fontId;
        font.fullName = name + " Regular";
        font.variationName = "Regular";
        font.status = status;
        family.addFontToFontFamily(font);
        family.isUpdated = true;
        // The list is shared with the update thread, which works on it under messengerLock. The
        // family is built beforehand, so the lock covers just the insertion.
        ESKAUtils::CriticalSectionGuard guard(c->messengerLock);
        FontsFamilyList::GetInstance()->addFontFamilyInfo(&family);
    }
};

// ---- The start decision ----

enum class Step { Launched, SignedIn, Context };

// The names are used both in failure traces and in the generated test names, where GoogleTest
// accepts letters, digits and underscores only. A new step needs a name that keeps to that.
std::string StepName(Step s) {
    switch (s) {
        case Step::Launched:
            return "Launched";
        case Step::SignedIn:
            return "SignedIn";
        case Step::Context:
            return "Context";
    }
    // Reached only for a value outside the enumeration; it gives every path a return value.
    return "";
}

class StartDecisionTest : public HostMessagesTest,
                          public ::testing::WithParamInterface<std::vector<Step>> {
protected:
    // Plays one of the three events that the start decision waits for and checks that its handler
    // answers "Success", whichever events came before.
    void play(Step s) {
        switch (s) {
            case Step::Launched:
                EXPECT_EQ(reply(c->dravikLaunched("")), "Success");
                break;
            case Step::SignedIn:
                EXPECT_EQ(reply(c->SignInComplete(kSignIn)), "Success");
                break;
            case Step::Context:
                // The entry says "true" so that the later context with "false" in the test has a
                // visible effect on fontsEnabledForUser.
                EXPECT_EQ(reply(c->UserContextData(Context(Entry(kEnabledId, "true")))), "Success");
                break;
        }
    }
};

TEST_P(StartDecisionTest, TheLastOfTheThreeDecides) {
    const std::vector<Step> order = GetParam();
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(StepName(order[i]));
        play(order[i]);
        const bool last = i + 1 == order.size();
        // The log is not cleared between steps, so the count is a running total: 0 after the first
        // and second step, 1 after the third. A decision taken too early or taken twice would both
        // show here.
        EXPECT_EQ(CountLog("Enable Preferences"), last ? 1 : 0);
    }
    // Nothing stored: sync on, one turn-on request; dravikLaunched also pushed the stored choice.
    const auto requests = PreferenceRequests();
    // The pairs are counted instead of comparing the whole list, because the place of the
    // dravikLaunched request relative to the other one is not part of the rule. The push belongs
    // to one step, the turn-on to whichever step comes last.
    EXPECT_EQ(std::count(requests.begin(), requests.end(),
                         std::make_pair(std::string("ON"), std::string(kSyncOnId))),
              1);
    EXPECT_EQ(std::count(requests.begin(), requests.end(),
                         std::make_pair(std::string("ON"), std::string(kOfflineId))),
              1);
    // A decision for sync on leaves the panel waiting. A default of off would have moved it to
    // StartSync.
    EXPECT_EQ(c->panelState.load(), Waiting);

    // A later user context updates the flags without deciding again.
    c->UserContextData(Context(Entry(kEnabledId, "false")));
    // All three conditions still hold at this point, so a handler that looked at them alone would
    // decide again and the total would become 2. The first-context flag is what prevents it.
    EXPECT_EQ(CountLog("Enable Preferences"), 1);
    EXPECT_FALSE(c->fontsEnabledForUser.load());
}

// Three events have 3 x 2 x 1 = 6 orders, and all six are listed, so each event comes last in two
// of them.
INSTANTIATE_TEST_SUITE_P(
    EveryOrder, StartDecisionTest,
    ::testing::Values(std::vector<Step>{Step::Launched, Step::SignedIn, Step::Context},
                      std::vector<Step>{Step::Launched, Step::Context, Step::SignedIn},
                      std::vector<Step>{Step::SignedIn, Step::Launched, Step::Context},
                      std::vector<Step>{Step::SignedIn, Step::Context, Step::Launched},
                      std::vector<Step>{Step::Context, Step::Launched, Step::SignedIn},
                      std::vector<Step>{Step::Context, Step::SignedIn, Step::Launched}),
    [](const ::testing::TestParamInfo<std::vector<Step>>& info) {
        // The joined names identify the order, for example "LaunchedSignedInContext". GoogleTest
        // needs them to be unique within the suite, which holds as long as no order is listed
        // twice.
        std::string name;
        for (Step s : info.param) name += StepName(s);
        return name;
    });

// The default arrives in the very context that completes the three events, so the handler must
// take in the entry before it decides. Deciding first would turn sync on.
TEST_F(HostMessagesTest, DefaultSyncOffWithNothingStoredDecidesStartSync) {
    c->dravikLaunched("");
    c->SignInComplete(kSignIn);
    EXPECT_EQ(reply(c->UserContextData(Context(Entry(kDefaultSyncId, "OFF")))), "Success");
    EXPECT_EQ(CountLog("UserContextData: Default Fonts Sync is disabled for user"), 1);
    EXPECT_EQ(c->defaultFontsSyncForUser.load(), 1u);
    EXPECT_EQ(c->panelState.load(), StartSync);
    // Both states are equal afterwards. The update thread compares the two, so a previous state
    // left at Waiting would look like a pending change.
    EXPECT_EQ(c->previousPanelState.load(), StartSync);
    EXPECT_FALSE(c->waitingForSyncEngine.load());
    const auto requests = PreferenceRequests();
    ASSERT_FALSE(requests.empty());
    // The decision's request comes last. An earlier one stems from dravikLaunched, which ran
    // before the default was known and pushed "ON" under kOfflineId.
    EXPECT_EQ(requests.back(), std::make_pair(std::string("OFF"), std::string(kSyncOffId)));
}

// The update thread compares panelState with previousPanelState under messengerLock; a default
// of sync off writes both under the same lock, so the thread never finds one without the other.
TEST_F(HostMessagesTest, DefaultSyncOffWritesBothStatesUnderTheMessengerLock) {
    // An empty answer takes the path without a stored choice. With a stored one, the entry would
    // change just the default.
    testhost::state().replies["GetValue"] = "";  // nothing stored
    std::atomic<bool> stop{false};
    // Counts how often the reader found the two states different while holding the lock. It is
    // atomic because the reader thread writes it and the test thread reads it.
    std::atomic<int> halfDone{0};
    std::thread reader([&] {
        while (!stop.load()) {
            ESKAUtils::CriticalSectionGuard guard(c->messengerLock);
            // Holding the lock rules out a difference only if every writer changes both states
            // within one locked section. A handler that released the lock between its two writes
            // could be caught here.
            if (c->panelState.load() != c->previousPanelState.load()) ++halfDone;
        }
    });
    // One round seldom hits the moment between two writes, so the change is repeated 400 times
    // against a reader that keeps polling.
    for (int round = 0; round < 400; ++round) {
        {
            // The test's own two writes need the lock as well, or the reader would count them as a
            // half-done change.
            ESKAUtils::CriticalSectionGuard guard(c->messengerLock);
            c->panelState = Waiting;
            c->previousPanelState = Waiting;
        }
        // Called after the block above has released the lock, since the handler takes
        // messengerLock itself.
        c->UserContextData(Context(Entry(kDefaultSyncId, "OFF")));
        ASSERT_EQ(c->panelState.load(), StartSync);
        ASSERT_EQ(c->previousPanelState.load(), StartSync);
    }
    // The flag has to be set before the join, because the reader loops until it sees it.
    stop = true;
    reader.join();
    // Read after the join, so no cycle of the reader can still add to the count.
    EXPECT_EQ(halfDone.load(), 0);
}

TEST_F(HostMessagesTest, DefaultSyncEntryWithAStoredChoiceChangesOnlyTheDefault) {
    // The stored choice and the default are both "OFF", so the outcome shows that the mere
    // presence of a stored value decides the path, not a difference between the two.
    testhost::state().replies["GetValue"] = "OFF";
    // Starting from 0 makes the 9999 below a value that the handler wrote, not one that was left
    // over.
    c->defaultFontsSyncForUser = 0;
    c->UserContextData(Context(Entry(kDefaultSyncId, "OFF")));
    EXPECT_EQ(CountLog("UserContextData: User Pref Already present"), 1);
    EXPECT_EQ(c->defaultFontsSyncForUser.load(), 9999u);
    // The stored value is asked global, with an empty default.
    auto gets = SentNamed("GetValue");
    // front() on an empty list is undefined, hence the fatal check before the first request is
    // read.
    ASSERT_FALSE(gets.empty());
    auto doc = Parse(gets.front().xmlData);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->childText("appID"), "com.vantor.kor.fonts");
    EXPECT_EQ(doc->childText("key"), "fontSync");
    EXPECT_EQ(doc->childText("default"), "");
    EXPECT_EQ(doc->childText("global"), "true");
}

TEST_F(HostMessagesTest, UserContextEntries) {
    // Each row gives a context document with the flag, the default and the reply expected after
    // it. A default of "OFF" has tests of its own, because its result also depends on the stored
    // choice and it changes the panel state.
    struct Case {
        const char* name;
        std::string xml;
        bool enabled;
        uint32_t defaultSync;
        const char* reply;
    };
    // The state is compared exactly: "false" disables, while "False" and a missing state count as
    // enabled. Entries are applied in document order, so "false" followed by "true" for the same
    // id ends enabled. An entry with no id or an empty one is passed over even though its state
    // says "false".
    const Case cases[] = {
        {"exact false disables", Context(Entry(kEnabledId, "false")), false, 9999, "Success"},
        {"False stays enabled", Context(Entry(kEnabledId, "False")), true, 9999, "Success"},
        {"missing state enables",
         Context("<feature-entry id=\"" + std::string(kEnabledId) + "\"/>"), true, 9999, "Success"},
        {"default ON", Context(Entry(kDefaultSyncId, "ON")), true, 0, "Success"},
        {"default missing state is on",
         Context("<feature-entry id=\"" + std::string(kDefaultSyncId) + "\"/>"), true, 0,
         "Success"},
        {"no id skipped", Context("<feature-entry state=\"false\"/>"), true, 9999, "Success"},
        {"empty id skipped", Context("<feature-entry id=\"\" state=\"false\"/>"), true, 9999,
         "Success"},
        {"other id ignored", Context(Entry("com.vantor.other", "false")), true, 9999, "Success"},
        {"later entry wins", Context(Entry(kEnabledId, "false") + Entry(kEnabledId, "true")), true,
         9999, "Success"},
        {"not XML", "feature-response", true, 9999, "Failure"},
        {"no entries", "<other/>", true, 9999, "Success"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The controller lives through the whole loop, so each case restores the three members.
        // Otherwise the disabled flag of the first case would still be there in the second.
        c->fontsEnabledForUser = true;
        c->defaultFontsSyncForUser = 9999;
        c->userContextReceived = false;
        EXPECT_EQ(reply(c->UserContextData(k.xml)), k.reply);
        // Holds for the "Failure" row too: an unreadable document counts as a received context, so
        // the start decision does not wait for another one.
        EXPECT_TRUE(c->userContextReceived);
        EXPECT_EQ(c->fontsEnabledForUser.load(), k.enabled);
        EXPECT_EQ(c->defaultFontsSyncForUser.load(), k.defaultSync);
    }
}

TEST_F(HostMessagesTest, UserContextThatIsNotXmlStillCompletesTheFirstContext) {
    // Two of the three conditions are set directly, so the unreadable context is the last event
    // and must trigger the decision by itself.
    c->syncProcessRunning = true;
    c->isSignedIn = true;
    EXPECT_EQ(reply(c->UserContextData("<feature-response>")), "Failure");
    EXPECT_TRUE(c->userContextReceived);
    // The first context is used up even though nothing could be read from it, which is why the
    // second unreadable document below leaves the count at 1.
    EXPECT_FALSE(c->firstUserContextPending);
    EXPECT_EQ(CountLog("Enable Preferences"), 1);
    c->UserContextData("not xml");
    EXPECT_EQ(CountLog("Enable Preferences"), 1);
}

TEST_F(HostMessagesTest, AfterSigningOutTheNextContextIsTheFirstAgain) {
    c->syncProcessRunning = true;
    // An empty sign-in document is enough: signing in does not depend on readable credentials.
    c->SignInComplete("");
    c->UserContextData(Context(""));
    EXPECT_EQ(CountLog("Enable Preferences"), 1);
    // Signing out clears the sign-in and the received context and marks the first context as
    // pending again. The running sync process is not touched, so the second decision needs no new
    // dravikLaunched. The running total goes 1, 1, 2, 2: the new sign-in alone does not decide,
    // the next context does, and the one after it does not.
    c->SigningOut(FromUI("SigningOut", ""));
    c->SignInComplete("");
    EXPECT_EQ(CountLog("Enable Preferences"), 1);
    c->UserContextData(Context(""));
    EXPECT_EQ(CountLog("Enable Preferences"), 2);
    c->UserContextData(Context(""));
    EXPECT_EQ(CountLog("Enable Preferences"), 2);
}

// ---- The reset table ----

enum class Reset { InitReload, OnUIQuit, SigningOut };

// Every member of the reset table away from its value after construction.
void Dirty(FontsAppMessageManager* c) {
    // For a row of the table to prove anything, the value set here must differ from the one that a
    // reset writes. A member added to a reset needs a line here and an expectation in the test
    // below.
    c->panelState = Synced;
    c->previousPanelState = Synced;
    c->mainViewRefreshEnabled = false;
    c->waitingForSyncEngine = false;
    c->panelVisible = true;
    c->errorPinShown = true;
    c->fontsInfoResponseReceived = true;
    c->lastParseResult = kParseOk;
    c->awaitingPrefsResponse = true;
    c->isSignedIn = true;
    c->uiInitialized = true;
    c->uiUpdatePending = true;
    c->suppressErrorPinOnNextResponse = true;
    c->userContextReceived = true;
    c->isSyncOff = false;
    c->fontsEnabledForUser = false;
    c->firstUserContextPending = false;
    // 0 stands for a default of on; 9999 is the value for no default, which signing out restores.
    c->defaultFontsSyncForUser = 0;
    c->proxyUserName = "user";
    c->proxyPassword = "password";
    c->lastClickedFontFamilyURL = "https://fonts.example/family";
    c->lastSSOURL = "https://fonts.example/help";
    c->lastURLClickedState = kLastClickFontFamily;
    // Two views are needed to tell the columns apart: quitting removes view-1 alone, signing out
    // removes both, and a reload keeps both.
    c->viewInstanceList = {"view-1", "view-2"};
    c->extProcessRequests["ext-1"] = FontsAppMessageManager::ExtProcessInfo{"ON", MessageObject()};
    // Keeps the start decision of a reload from running: it is tested on its own.
    c->syncProcessRunning = false;
}

// The parameter names the handler, which is one column of the table. The same expectations run for
// all three, with the differences written as conditions.
class ResetTableTest : public HostMessagesTest, public ::testing::WithParamInterface<Reset> {};

TEST_P(ResetTableTest, WritesExactlyItsColumn) {
    const Reset which = GetParam();
    Dirty(c);
    switch (which) {
        case Reset::InitReload:
            EXPECT_EQ(reply(c->Init(FromUI("Init", InitData("view-1", "true")))), "Success");
            break;
        case Reset::OnUIQuit:
            // "OnUIQuit" takes the bare view id as its payload and answers "0", not "Success".
            EXPECT_EQ(reply(c->OnUIQuit(FromUI("OnUIQuit", "view-1"))), "0");
            break;
        case Reset::SigningOut:
            EXPECT_EQ(reply(c->SigningOut(FromUI("SigningOut", ""))), "Success");
            break;
    }
    // Exactly one of the three flags is true in a run. An expectation such as `!out` therefore
    // reads: reset by signing out, left dirty by the other two.
    const bool init = which == Reset::InitReload;
    const bool quit = which == Reset::OnUIQuit;
    const bool out = which == Reset::SigningOut;

    // Rows written by all three. A reload's font-info request (sync is on here) leaves the
    // members as the reset wrote them.
    EXPECT_EQ(c->panelState.load(), Waiting);
    EXPECT_EQ(c->previousPanelState.load(), Waiting);
    EXPECT_TRUE(c->mainViewRefreshEnabled.load());
    EXPECT_TRUE(c->waitingForSyncEngine.load());
    EXPECT_FALSE(c->panelVisible);
    EXPECT_FALSE(c->errorPinShown.load());

    // These three rows split differently. The received flag survives a quit only. The parse result
    // stays kParseOk after a reload only and becomes kParseNone otherwise. The awaited preferences
    // answer also survives a reload only.
    EXPECT_EQ(c->fontsInfoResponseReceived, quit);
    EXPECT_EQ(c->lastParseResult.load(), init ? kParseOk : kParseNone);
    EXPECT_EQ(c->awaitingPrefsResponse, init);

    // Rows written by "SigningOut" only ("Init" sets uiInitialized itself).
    EXPECT_EQ(c->isSignedIn, !out);
    EXPECT_EQ(c->uiInitialized.load(), !out);
    EXPECT_EQ(c->uiUpdatePending.load(), !out);
    EXPECT_EQ(c->suppressErrorPinOnNextResponse, !out);
    EXPECT_EQ(c->userContextReceived, !out);
    EXPECT_EQ(c->isSyncOff.load(), out);
    EXPECT_EQ(c->fontsEnabledForUser.load(), out);
    EXPECT_EQ(c->firstUserContextPending, out);
    // Signing out goes back to 9999; the 0 written by Dirty remains after the other two.
    EXPECT_EQ(c->defaultFontsSyncForUser.load(), out ? 9999u : 0u);
    EXPECT_EQ(c->proxyUserName, out ? "" : "user");
    EXPECT_EQ(c->proxyPassword, out ? "" : "password");
    EXPECT_EQ(c->lastClickedFontFamilyURL, out ? "" : "https://fonts.example/family");
    EXPECT_EQ(c->lastSSOURL, out ? "" : "https://fonts.example/help");
    EXPECT_EQ(c->lastURLClickedState, out ? kLastClickNone : kLastClickFontFamily);
    EXPECT_EQ(c->extProcessRequests.size(), out ? 0u : 1u);

    // The reload names view-1, which is already listed. The list is a set, so it still holds two
    // ids afterwards.
    std::set<std::string> views = {"view-1", "view-2"};
    if (quit) views = {"view-2"};
    if (out) views.clear();
    EXPECT_EQ(c->viewInstanceList, views);
}

INSTANTIATE_TEST_SUITE_P(ThreeHandlers, ResetTableTest,
                         ::testing::Values(Reset::InitReload, Reset::OnUIQuit, Reset::SigningOut),
                         [](const ::testing::TestParamInfo<Reset>& info) {
                             // Every value needs its own name of letters and digits, since
                             // GoogleTest builds the test name from it.
                             switch (info.param) {
                                 case Reset::InitReload:
                                     return std::string("InitWithReload");
                                 case Reset::OnUIQuit:
                                     return std::string("OnUIQuit");
                                 case Reset::SigningOut:
                                     return std::string("SigningOut");
                             }
                             return std::string();
                         });

// ---- "Init" ----

TEST_F(HostMessagesTest, InitSendsThePayloadRegistersTheViewAndAsksForFontInfo) {
    // Needed for the font-info request at the end, which is not sent while sync is off.
    c->isSyncOff = false;
    EXPECT_EQ(reply(c->Init(FromUI("Init", InitData("view-1")))), "Success");
    EXPECT_TRUE(c->uiInitialized.load());
    EXPECT_TRUE(c->isViewCreatedForInstance("view-1"));
    EXPECT_GT(SentNamed("LocalizeData").size(), 0u);
    auto inits = SentNamed("INIT");
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0].targetID, "FontsPanel_UI");
    EXPECT_EQ(inits[0].targetVersion, "1.0");
    EXPECT_FALSE(inits[0].isAsync);
    auto sentPayload = Parse(inits[0].xmlData);
    // The expected payload is produced by a second call to initializeUI. The two are compared as
    // parsed trees, so the check follows their content and not their formatting.
    auto expectedPayload = Parse(c->initializeUI());
    // Both results are dereferenced on the next line, so a document that did not parse has to end
    // the test here.
    ASSERT_TRUE(sentPayload && expectedPayload);
    EXPECT_EQ(Flatten(*sentPayload), Flatten(*expectedPayload));
    EXPECT_EQ(CountLog("sending INIT message to UI"), 1);
    EXPECT_EQ(Screens(), std::vector<std::string>{"WaitingScreen"});
    EXPECT_EQ(SentNamed(kFontsInfoRequest).size(), 1u);
}

TEST_F(HostMessagesTest, InitThatIsNotXmlChangesNothing) {
    // The unclosed element makes parsing fail. The handler must notice that before it sets a flag,
    // registers a view or sends a message, so the four checks together show that it stops at the
    // start.
    EXPECT_EQ(reply(c->Init(FromUI("Init", "<data>"))), "<error/>");
    EXPECT_FALSE(c->uiInitialized.load());
    EXPECT_TRUE(testhost::Sent().empty());
    EXPECT_TRUE(c->viewInstanceList.empty());
}

TEST_F(HostMessagesTest, InitWhileSyncIsOffAsksForNoFontInfo) {
    // Just the font-info request depends on this flag. The INIT message and the waiting screen go
    // out either way.
    c->isSyncOff = true;
    c->Init(FromUI("Init", InitData("view-1")));
    EXPECT_EQ(SentNamed("INIT").size(), 1u);
    EXPECT_EQ(Screens(), std::vector<std::string>{"WaitingScreen"});
    EXPECT_TRUE(SentNamed(kFontsInfoRequest).empty());
}

TEST_F(HostMessagesTest, InitWithoutAnIdRegistersTheEmptyId) {
    c->Init(FromUI("Init", "<data/>"));
    // A missing sourceInstanceID is read as an empty id and registered like another one, so the
    // list has one element here and is not empty.
    EXPECT_EQ(c->viewInstanceList, std::set<std::string>{""});
}

TEST_F(HostMessagesTest, InitWithReloadAfterTheSyncedScreenDecidesAndAsksAgain) {
    // With all three conditions in place, the reload can take the start decision again at once and
    // does not wait for a further event.
    c->syncProcessRunning = true;
    c->isSignedIn = true;
    c->userContextReceived = true;
    c->isSyncOff = false;
    // The panel looks finished: synced, answer received, nothing awaited. Without the reset, the
    // received answer would hold back the new font-info request checked at the end.
    c->panelState = Synced;
    c->previousPanelState = Synced;
    c->fontsInfoResponseReceived = true;
    c->waitingForSyncEngine = false;
    c->viewInstanceList = {"view-1"};
    c->Init(FromUI("Init", InitData("view-1", "true")));
    EXPECT_EQ(CountLog("Handling resetFlagsOnReload"), 1);
    EXPECT_EQ(CountLog("Enable Preferences"), 1);
    // The exact list shows that the reload sends the decision's turn-on alone, without a push
    // under kOfflineId.
    EXPECT_EQ(PreferenceRequests(),
              (std::vector<std::pair<std::string, std::string>>{{"ON", kSyncOnId}}));
    EXPECT_EQ(c->panelState.load(), Waiting);
    EXPECT_EQ(SentNamed(kFontsInfoRequest).size(), 1u);
}

TEST_F(HostMessagesTest, ReloadOnlyForTheExactTextTrue) {
    for (const char* value : {"TRUE", "1", "false"}) {
        SCOPED_TRACE(value);
        // Clears the recorded log, so the count below concerns this value alone.
        testhost::Reset();
        // A reload would clear this flag, so finding it still set shows that no reset ran.
        c->fontsInfoResponseReceived = true;
        c->Init(FromUI("Init", InitData("view-1", value)));
        EXPECT_EQ(CountLog("Handling resetFlagsOnReload"), 0);
        EXPECT_TRUE(c->fontsInfoResponseReceived);
    }
}

// ---- The view list ----

TEST_F(HostMessagesTest, ViewsComeWithInitAndGoWithOnUIQuit) {
    c->Init(FromUI("Init", InitData("view-1")));
    // The same id a second time must not add an entry. Otherwise a single quit would leave the
    // view registered.
    c->Init(FromUI("Init", InitData("view-1")));
    EXPECT_EQ(c->viewInstanceList.size(), 1u);
    // A document naming the id is not the id.
    EXPECT_EQ(reply(c->OnUIQuit(FromUI("OnUIQuit", InitData("view-1")))), "0");
    EXPECT_TRUE(c->isViewCreatedForInstance("view-1"));
    c->OnUIQuit(FromUI("OnUIQuit", "view-1"));
    EXPECT_FALSE(c->isViewCreatedForInstance("view-1"));
    EXPECT_TRUE(c->viewInstanceList.empty());
    c->removeInstanceReferenceFromViewList("view-1");  // absent: nothing happens
    EXPECT_TRUE(c->viewInstanceList.empty());
}

// ---- "ShowView" ----

TEST_F(HostMessagesTest, ShowViewValues) {
    struct Case {
        const char* name;
        std::string xml;
        bool visibleBefore;
        bool visibleAfter;
        const char* reply;
        // The number of visited notices expected, 1 or 0. It also tells the loop whether the
        // screen checks apply.
        size_t visited;
    };
    // Just "1" and "0" change the visibility. Another value or a missing element is answered
    // "Success" and leaves it as it was, which is why "other value" runs once from visible and
    // once from hidden. A document that does not parse is answered "<error/>".
    const Case cases[] = {
        {"shown", "<data><isvisible>1</isvisible></data>", false, true, "Success", 1},
        {"shown again", "<data><isvisible>1</isvisible></data>", true, true, "Success", 1},
        {"hidden", "<data><isvisible>0</isvisible></data>", true, false, "Success", 0},
        {"other value", "<data><isvisible>yes</isvisible></data>", true, true, "Success", 0},
        {"other value hidden", "<data><isvisible>2</isvisible></data>", false, false, "Success", 0},
        {"no element", "<data/>", true, true, "Success", 0},
        {"not XML", "<data><isvisible>1", false, false, "<error/>", 0},
    };
    // Set once for all cases; the loop itself rewrites nothing but the visibility and the host's
    // record.
    c->uiInitialized = true;
    c->viewInstanceList = {"view-1"};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testhost::Reset();
        c->panelVisible = k.visibleBefore;
        // In "shown again" the panel is already visible, yet the notice and the screen are sent
        // once more: the handler reacts to the message, not to a change of the flag.
        EXPECT_EQ(reply(c->ShowView(k.xml)), k.reply);
        EXPECT_EQ(c->panelVisible, k.visibleAfter);
        auto visited = SentNamed("UpdatePanelsVisitedStatus");
        ASSERT_EQ(visited.size(), k.visited);
        if (k.visited == 0) {
            // Hiding the panel or sending an ignored value must not switch the screen either. The
            // checks below need a notice to look at, so such cases stop here.
            EXPECT_TRUE(SentNamed("SWITCH_SCREEN").empty());
            continue;
        }
        EXPECT_EQ(visited[0].targetID, "HomePanel_BL");
        EXPECT_EQ(visited[0].targetVersion, "1.0");
        EXPECT_TRUE(visited[0].isAsync);
        EXPECT_EQ(visited[0].xmlData, "<TabId>FontsPanel_BL</TabId>");
        EXPECT_EQ(Screens(), std::vector<std::string>{"WaitingScreen"});
        EXPECT_EQ(CountLog("ShowView called with focus on fonts panel"), 1);
    }
}

TEST_F(HostMessagesTest, ShowViewWithTheErrorPinShownKeepsIt) {
    c->errorPinShown = true;
    c->ShowView("<data><isvisible>1</isvisible></data>");
    EXPECT_TRUE(c->errorPinShown.load());  // setPinStatus changes nothing
    EXPECT_TRUE(SentNamed("SET_PIN_STATUS").empty());
}

TEST_F(HostMessagesTest, ShowViewAsksForFontInfoLikeInit) {
    c->viewInstanceList = {"view-1"};
    c->isSyncOff = false;
    c->panelState = Synced;
    // An answer that has already arrived holds back the request. With the same view, state and
    // sync choice, clearing this one flag brings it back.
    c->fontsInfoResponseReceived = true;
    c->ShowView("<data><isvisible>1</isvisible></data>");
    EXPECT_TRUE(SentNamed(kFontsInfoRequest).empty());
    c->fontsInfoResponseReceived = false;
    c->ShowView("<data><isvisible>1</isvisible></data>");
    EXPECT_EQ(SentNamed(kFontsInfoRequest).size(), 1u);
}

// ---- Sync process, sign-in, credentials, refresh ----

TEST_F(HostMessagesTest, SyncProcessUpAndDown) {
    EXPECT_EQ(reply(c->dravikLaunched("")), "Success");
    EXPECT_TRUE(c->syncProcessRunning);
    EXPECT_EQ(CountLog("Inside dravikLaunched"), 1);
    EXPECT_EQ(CountLog("Returning from updateFontsStateBasedOnPref"), 1);
    // A launch on its own just pushes the choice under kOfflineId. Sign-in and user context have
    // not come, so no turn-on from the start decision is in the list.
    EXPECT_EQ(PreferenceRequests(),
              (std::vector<std::pair<std::string, std::string>>{{"ON", kOfflineId}}));
    testhost::Reset();
    c->panelState = Synced;
    EXPECT_EQ(reply(c->dravikTerminated("")), "Success");
    EXPECT_FALSE(c->syncProcessRunning);
    // The exact list shows that the handler writes its entry line and nothing else. The panel
    // state stays Synced: losing the sync process does not reset what is shown.
    EXPECT_EQ(paneltest::LogTexts(), std::vector<std::string>{"Inside dravikTerminated"});
    EXPECT_TRUE(testhost::Sent().empty());
    EXPECT_EQ(c->panelState.load(), Synced);
}

TEST_F(HostMessagesTest, SignInCredentials) {
    struct Case {
        const char* name;
        const char* xml;
        const char* user;
        const char* password;
    };
    // Absent and empty are different inputs: a missing password element keeps the old password, an
    // empty one replaces it with "". The credentials are read only below a SignInData root, so the
    // bare proxy-preferences document leaves both values alone.
    const Case cases[] = {
        {"both", kSignIn, "proxy-user-1", "secret-pw-1"},
        {"user only",
         "<SignInData><proxy-preferences><proxy-user>u2</proxy-user></proxy-preferences>"
         "</SignInData>",
         "u2", "old-password"},
        {"empty elements",
         "<SignInData><proxy-preferences><proxy-user/><proxy-password/></proxy-preferences>"
         "</SignInData>",
         "", ""},
        {"other document", "<proxy-preferences><proxy-user>u3</proxy-user></proxy-preferences>",
         "old-user", "old-password"},
        {"not XML", "<SignInData>", "old-user", "old-password"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testhost::Reset();
        // Cleared for each case, so the check after the call shows that this very document signed
        // the user in, even the one that is not XML.
        c->isSignedIn = false;
        c->proxyUserName = "old-user";
        c->proxyPassword = "old-password";
        EXPECT_EQ(reply(c->SignInComplete(k.xml)), "Success");
        EXPECT_TRUE(c->isSignedIn);
        EXPECT_EQ(c->proxyUserName, k.user);
        EXPECT_EQ(c->proxyPassword, k.password);
        EXPECT_EQ(CountLog("Inside SignInComplete"), 1);
        // The handler works with a password, so each log line is searched for it. The search can
        // find something in the first case only, the one that carries this text.
        for (const auto& line : paneltest::LogTexts())
            EXPECT_EQ(line.find("secret-pw-1"), std::string::npos) << line;
    }
}

TEST_F(HostMessagesTest, NewCredentialsReplayTheLastLink) {
    c->appletLocale = "en_US";
    struct Case {
        const char* name;
        const char* xml;
        const char* user;
    };
    // Here the root is proxy-preferences itself, unlike the sign-in document. An unreadable update
    // keeps the old name but is still answered "Success" and still opens the link again.
    const Case cases[] = {
        {"credentials",
         "<proxy-preferences><proxy-user>u1</proxy-user><proxy-password>p-secret</proxy-password>"
         "</proxy-preferences>",
         "u1"},
        {"not XML", "<proxy-preferences>", "old-user"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testhost::Reset();
        testhost::state().replies["OpenORVJumpURL"] = "190";  // keeps the link remembered
        c->proxyUserName = "old-user";
        c->proxyPassword = "old-password";
        // Set for every case, because the remembered link is what gets opened; with kLastClickNone
        // there would be nothing to replay.
        c->lastURLClickedState = kLastClickManageFonts;
        EXPECT_EQ(reply(c->proxyCredentialsUpdated(k.xml)), "Success");
        EXPECT_EQ(c->proxyUserName, k.user);
        EXPECT_EQ(CountLog("Proxy Credentials Updated"), 1);
        auto jumps = SentNamed("OpenORVJumpURL");
        ASSERT_EQ(jumps.size(), 1u);
        auto doc = Parse(jumps[0].xmlData);
        ASSERT_TRUE(doc);
        // The link has to carry the name in force after the update, "u1" in the first case.
        // Replaying before storing the credentials would send "old-user".
        EXPECT_EQ(doc->childText("proxyUserName"), k.user);
        EXPECT_NE(doc->childText("redirectURI").find("d/c584715345?locale=en_US"),
                  std::string::npos);
        for (const auto& line : paneltest::LogTexts())
            EXPECT_EQ(line.find("p-secret"), std::string::npos) << line;
    }
}

TEST_F(HostMessagesTest, NoInternetScrimClickReplaysTheLastLink) {
    // With no link remembered, the click is logged and answered "Success", and nothing is opened.
    c->lastURLClickedState = kLastClickNone;
    EXPECT_EQ(reply(c->NoInternetScrimClick("")), "Success");
    EXPECT_EQ(CountLog("Retry on No Network"), 1);
    EXPECT_TRUE(SentNamed("OpenORVJumpURL").empty());
    c->lastURLClickedState = kLastClickFooterLink;
    c->NoInternetScrimClick("");
    // The record was not cleared, so the total of 1 also confirms that the first click opened
    // nothing.
    EXPECT_EQ(SentNamed("OpenORVJumpURL").size(), 1u);
}

TEST_F(HostMessagesTest, PeriodicRefresh) {
    c->viewInstanceList = {"view-1"};
    // While sync is off, the refresh ends after its entry line: no request goes out and the error
    // pin flag stays as it was.
    c->panelState = SyncOff;
    EXPECT_EQ(reply(c->PeriodicRefresh("")), "Success");
    EXPECT_EQ(paneltest::LogTexts(), std::vector<std::string>{"Inside Periodic Refresh"});
    EXPECT_FALSE(c->suppressErrorPinOnNextResponse);
    EXPECT_TRUE(testhost::Sent().empty());

    c->panelState = Synced;
    c->PeriodicRefresh("");
    EXPECT_EQ(CountLog("Refresh Panel"), 1);
    // The user did not ask for this refresh, so the flag is set along with the request to keep its
    // answer from raising the error pin.
    EXPECT_TRUE(c->suppressErrorPinOnNextResponse);
    EXPECT_EQ(SentNamed(kFontsInfoRequest).size(), 1u);
}

TEST_F(HostMessagesTest, RetryAnswersOnlySayThanks) {
    EXPECT_EQ(reply(c->RetryFontSyncResponse("<response/>")), "Success");
    // The text is not XML and is still answered "Success" without a log line, so the answer does
    // not depend on the payload.
    EXPECT_EQ(reply(c->RetryFontSyncResponseHandler("not xml")), "Success");
    EXPECT_TRUE(testhost::Logs().empty());
    EXPECT_TRUE(testhost::Sent().empty());
}

// ---- "SigningOut" ----

TEST_F(HostMessagesTest, SigningOutTellsTheInterfaceAndEmptiesTheModel) {
    AddFamily("Arial", "https://fonts.example/arial", "a1", kFontStatusActivated);
    c->awaitingPrefsResponse = true;
    // One pending request of another program, so that signing out has something to answer before
    // it clears the map.
    c->extProcessRequests["ext-1"] = FontsAppMessageManager::ExtProcessInfo{"OFF", MessageObject()};
    // Drops whatever the setup recorded, because the log is compared line by line below.
    testhost::Reset();
    EXPECT_EQ(reply(c->SigningOut(FromUI("SigningOut", ""))), "Success");
    auto signOut = SentNamed("SIGNOUT");
    ASSERT_EQ(signOut.size(), 1u);
    EXPECT_EQ(signOut[0].targetID, "FontsPanel_UI");
    EXPECT_FALSE(signOut[0].isAsync);
    auto doc = Parse(signOut[0].xmlData);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->name, "data");
    EXPECT_TRUE(doc->children.empty());
    EXPECT_TRUE(families().empty());
    EXPECT_TRUE(c->extProcessRequests.empty());
    EXPECT_FALSE(c->awaitingPrefsResponse);
    // The pending request is answered failure before the reset, never dropped.
    auto answers = SentNamed("vtrproduct.fonts.setGlyphoraFontsSyncStatusResponse");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].targetType, "CmdCtr");
    auto answer = Parse(answers[0].xmlData);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->childText("request-id"), "ext-1");
    EXPECT_EQ(answer->childText("status"), "failure");
    ASSERT_NE(answer->child("error"), nullptr);
    EXPECT_EQ(answer->child("error")->attributes.at("id"), "SignInPending");
    // The order carries the rule: pending requests are answered first, then the interface is told,
    // then the model is erased and the remembered link cleared. The comparison is exact, so an
    // extra or moved log line in this path also fails here.
    const std::vector<std::string> expected = {
        "Inside SigningOut",
        "Answering 1 pending requests of other programs with failure",
        "Handling setGlyphoraFontsSyncStatusRespone for external process",
        "Inside getFontsPanelErrorState",
        "Sending SigningOut message to UI",
        "Font Structures Erased",
        "Inside resetLastURLClickedState"};
    std::vector<std::string> lines = paneltest::LogTexts();
    EXPECT_EQ(lines, expected);
}

TEST_F(HostMessagesTest, SigningOutWhileSyncingPutsTheIconBackToNormal) {
    // A font that is still downloading is what turns the notification icon to "sync" in the update
    // below.
    AddFamily("Arial", "https://fonts.example/arial", "a1", kFontStatusDownloading);
    c->panelState = Synced;
    c->uiInitialized = true;
    {
        // updateFontsMainview works on the shared families, so the caller holds messengerLock, as
        // the update thread would.
        ESKAUtils::CriticalSectionGuard guard(c->messengerLock);
        c->updateFontsMainview(families());
    }
    auto icons = SentNamed("ChangeNotificationIcon");
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(NotificationIconData(icons[0].xmlData).iconType, NotificationIconData::ICON_SYNC);

    c->SigningOut(FromUI("SigningOut", ""));
    icons = SentNamed("ChangeNotificationIcon");
    // The record is kept through the whole test, so the totals run 1, 2, 2: the sync icon, the
    // normal icon from the first sign-out, and nothing from the second, which finds the icon
    // already normal.
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(NotificationIconData(icons[1].xmlData).iconType, NotificationIconData::ICON_NORMAL);
    // Once only.
    c->SigningOut(FromUI("SigningOut", ""));
    EXPECT_EQ(SentNamed("ChangeNotificationIcon").size(), 2u);
}

// The host-thread handlers that read or empty the model copy what they need under
// messengerLock and release it before anything crosses to the host: a host that blocks in its
// send callback must never stall the update thread's next cycle.
TEST_F(HostMessagesTest, HandlersCallTheHostWithoutTheMessengerLock) {
    struct Case {
        const char* name;
        std::function<void()> play;
        const char* expected;  // a message the case must send
    };
    // Each case reaches the host in its own way and needs its own part of the setup: a failed font
    // for the retry click, a family with a URL for the family click, a registered view for the
    // screen switch.
    const Case cases[] = {
        {"sign-out while the icon says sync", [&] { c->SigningOut(FromUI("SigningOut", "")); },
         "ChangeNotificationIcon"},
        {"retry click",
         [&] { c->HandleMessagesFromUI(Property("handleRetryButtonClick", "Baskerville", true)); },
         "drvk.fonts.RetryFontSyncRequest"},
        {"family click",
         [&] { c->HandleMessagesFromUI(Property("fontFamilyNameClick", "Arial", true)); },
         "OpenORVJumpURL"},
        {"error dialog",
         [&] {
             c->HandleMessagesFromUI(Property("handleLearnMoreLinkClick", "Baskerville", true));
         },
         "ShowAlertWithList"},
        {"Init", [&] { c->Init(FromUI("Init", InitData("view-1"))); }, "INIT"},
        {"sync-off answer with a view",
         [&] {
             c->viewInstanceList = {"view-1"};
             c->UpdatePreferencesResponse(
                 std::string("<response><status>success</status><requestId>") + kSyncOffId +
                 "</requestId></response>");
         },
         "SWITCH_SCREEN"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Drops the families of the previous case before adding new ones. The first case empties
        // the model itself by signing out, so every case has to start from a list built afresh.
        FontsFamilyList::Finalize();
        AddFamily("Arial", "https://fonts.example/arial", "a1", kFontStatusDownloading);
        AddFamily("Baskerville", "", "b1", kFontStatusDownloadFailed);
        c->panelState = Synced;
        c->uiInitialized = true;
        {
            ESKAUtils::CriticalSectionGuard guard(c->messengerLock);
            c->updateFontsMainview(families());  // the icon now says "sync"
        }
        // The icon message just sent must not count as the one that the sign-out case is expected
        // to send.
        testhost::Reset();

        paneltest::LockProbe probe(c->messengerLock);
        std::vector<std::string> sentUnderLock;
        paneltest::CurrentResponder() =
            [&](const testhost::SentMessage& m) -> std::optional<std::string> {
            // Runs while the handler is inside its call to the host, so a lock that is not free at
            // this point is one held across that call. The message name is kept to show which call
            // it was.
            if (!probe.isFree()) sentUnderLock.push_back(m.message);
            return std::nullopt;
        };
        k.play();
        // The responder refers to locals of this loop body by reference, so it must be removed
        // before they go out of scope.
        paneltest::CurrentResponder() = nullptr;
        probe.join();
        // Without this check, a handler that sent nothing would pass the next one without testing
        // anything.
        EXPECT_FALSE(SentNamed(k.expected).empty());
        EXPECT_EQ(sentUnderLock, std::vector<std::string>{});
        // Views and flags left by one case would change what the next one sends.
        ResetMembers();
    }
}

// ---- "HandleMessagesFromUI" ----

TEST_F(HostMessagesTest, PropertyDispatch) {
    struct Case {
        const char* name;
        std::string xml;
        const char* reply;
        // What must cross to the host; empty: nothing at all.
        std::function<void()> check;
    };
    // A fatal check inside a lambda leaves that lambda only, so a failure here does not stop the
    // remaining cases. It also requires the lambda to return nothing.
    auto redirect = [](const std::string& part) {
        auto jumps = SentNamed("OpenORVJumpURL");
        ASSERT_EQ(jumps.size(), 1u);
        auto doc = Parse(jumps[0].xmlData);
        ASSERT_TRUE(doc);
        // Just the end of the link is compared, which holds the target and the locale; what
        // precedes it is left open.
        EXPECT_NE(doc->childText("redirectURI").find(part), std::string::npos)
            << doc->childText("redirectURI");
    };
    auto event = [](const std::string& code) {
        auto events = SentNamed("korv.analytics.yrt.sendEvent");
        ASSERT_EQ(events.size(), 1u);
        EXPECT_NE(events[0].xmlData.find(code), std::string::npos) << events[0].xmlData;
    };
    auto nothing = []() {
        // Names each message that was sent instead of counting them, so a failure tells what
        // crossed to the host.
        for (const auto& m : testhost::Sent()) ADD_FAILURE() << "sent " << m.message;
    };
    // Compares the font ids in sending order, so one request too many or too few also fails.
    // Baskerville has the single failed font b1, which gives the list {"b1"}.
    auto retried = [](std::vector<std::string> ids) {
        std::vector<std::string> sent;
        for (const auto& m : SentNamed("drvk.fonts.RetryFontSyncRequest")) {
            auto doc = Parse(m.xmlData);
            sent.push_back(doc ? doc->childText("fontId") : "<not xml>");
        }
        EXPECT_EQ(sent, ids);
    };
    // Property names are compared exactly, family names without regard to letter case:
    // "BASKERVILLE" finds Baskerville, while "HANDLEFOOTERLINKCLICK" finds no handler. An unknown
    // property is still "Success"; "Failure" is kept for a document without a propertyID or one
    // that does not parse. An unknown family still opens the dialog for learn more, an empty one
    // does not.
    const Case cases[] = {
        {"footer", Property("handleFooterLinkClick"), "Success",
         [&] { redirect("d/e835121358?locale=en_US"); }},
        {"browse", Property("handleBrowseGlyphoraButtonClick"), "Success",
         [&] {
             redirect("d/dd01e5bd12?locale=en_US");
             event("KORV_FONTS_BROWSE_ON_XJ");
         }},
        {"sync on", Property("handleSyncOnButtonClick"), "Success",
         [&] {
             EXPECT_EQ(PreferenceRequests(),
                       (std::vector<std::pair<std::string, std::string>>{{"ON", kSyncOnId}}));
         }},
        {"get more", Property("handleAddFontsFromGlyphoraButtonClick"), "Success",
         [&] {
             // The target is the same as for the browse button, so the analytics event is what
             // distinguishes the two handlers.
             redirect("d/dd01e5bd12?locale=en_US");
             event("KORV_FONTS_GET_MORE");
         }},
        {"manage", Property("handleManageFontsButtonClick"), "Success",
         [&] {
             redirect("d/c584715345?locale=en_US");
             event("KORV_FONTS_MANAGE");
         }},
        {"learn more, known family", Property("handleLearnMoreLinkClick", "baskerville", true),
         "Success", [&] { EXPECT_EQ(SentNamed("ShowAlertWithList").size(), 1u); }},
        {"learn more, unknown family", Property("handleLearnMoreLinkClick", "Nowhere", true),
         "Success", [&] { EXPECT_EQ(SentNamed("ShowAlertWithList").size(), 1u); }},
        {"learn more, empty family", Property("handleLearnMoreLinkClick", "", true), "Success",
         nothing},
        {"learn more, no family", Property("handleLearnMoreLinkClick"), "Success", nothing},
        {"retry, other letter case", Property("handleRetryButtonClick", "BASKERVILLE", true),
         "Success", [&] { retried({"b1"}); }},
        {"retry, nothing failed", Property("handleRetryButtonClick", "Arial", true), "Success",
         nothing},
        {"retry, unknown family", Property("handleRetryButtonClick", "Nowhere", true), "Success",
         nothing},
        {"retry, empty family", Property("handleRetryButtonClick", "", true), "Success", nothing},
        {"family page", Property("fontFamilyNameClick", "arial", true), "Success",
         [&] { redirect("i?url=https://fonts.example/arial&locale=en_US"); }},
        {"family page, no URL", Property("fontFamilyNameClick", "Baskerville", true), "Success",
         nothing},
        {"family page, unknown family", Property("fontFamilyNameClick", "Nowhere", true), "Success",
         nothing},
        {"mask screen", Property("handleFontsLearnMoreClickOnMaskScreen"), "Success",
         [&] { redirect("d/cc33252ec5?locale=en_US"); }},
        {"fonts tab", Property("showFontsTab"), "Success", nothing},
        {"unknown property", Property("handleSomethingElse"), "Success", nothing},
        {"case matters", Property("HANDLEFOOTERLINKCLICK"), "Success", nothing},
        {"no property", "<propertyChange><other/></propertyChange>", "Failure", nothing},
        {"not XML", "<propertyChange>", "Failure", nothing},
    };
    // The locale becomes part of each link, so the expected "?locale=en_US" and "&locale=en_US"
    // depend on this line.
    c->appletLocale = "en_US";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FontsFamilyList::Finalize();
        // The two families cover opposite cases: Arial has a page and nothing to retry,
        // Baskerville has no page and one failed font.
        AddFamily("Arial", "https://fonts.example/arial", "a1", kFontStatusActivated);
        AddFamily("Baskerville", "", "b1", kFontStatusDownloadFailed);
        // Set again for each case, since a handler such as the sync-on click may leave another
        // state behind.
        c->panelState = Synced;
        testhost::Reset();
        EXPECT_EQ(reply(c->HandleMessagesFromUI(k.xml)), k.reply);
        auto lines = testhost::Logs();
        ASSERT_FALSE(lines.empty());
        // The first log line holds the whole payload and is written before parsing, so it appears
        // for unreadable documents too.
        EXPECT_EQ(lines[0].level, 20);
        EXPECT_EQ(lines[0].component, "FontsPanel_BL");
        EXPECT_EQ(lines[0].text, "HandleMessagesFromUI...." + k.xml);
        k.check();
    }
}

}  // namespace

namespace {

// Sign-out and view closes while the update thread applies font info: under ThreadSanitizer
// this shows the resets and the model clear take the lock the thread holds, and afterwards the
// thread has computed no state from the old model.
TEST_F(HostMessagesTest, ResetsWhileTheUpdateThreadRenders) {
    // Periods of one and two milliseconds let the thread run many cycles during the loop, which
    // makes an overlap with the resets likely. They are set before the handler is started.
    FontsAppMessageManager::setUpdatePeriodsForTesting(std::chrono::milliseconds(1),
                                                       std::chrono::milliseconds(2));
    ASSERT_TRUE(c->globalMessageHandler->initMessageHandler());
    const std::string info = paneltest::ReadFixture("statuses.xml");
    for (int round = 0; round < 30; ++round) {
        c->Init(FromUI("Init", InitData("view-1")));
        // Signing out in an odd round turns isSyncOff back to true, so it has to be cleared again
        // in every round before the font info is handed over.
        c->isSyncOff = false;
        c->FontsInfoResponseHandler(info);
        // Even rounds close the view, odd rounds sign out, so both kinds of reset run 15 times
        // against the thread.
        if (round % 2 == 0)
            c->OnUIQuit(FromUI("OnUIQuit", "view-1"));
        else
            c->SigningOut(FromUI("SigningOut", ""));
    }
    c->SigningOut(FromUI("SigningOut", ""));
    // The thread has to end before the checks, so that no late cycle changes the members while
    // they are read.
    c->globalMessageHandler->closeThread();
    EXPECT_TRUE(families().empty());
    EXPECT_TRUE(c->viewInstanceList.empty());
    EXPECT_EQ(c->panelState.load(), Waiting);
    EXPECT_FALSE(c->uiUpdatePending.load());
}

}  // namespace

namespace {

// ---- The handler table ----

// Every message the panel answers, in the table's order, with the map it belongs in: a handler
// in the wrong map gets the wrong argument, or none.
TEST(HandlerTableTest, EveryRowInItsMapWithItsFunction) {
    // There is no fixture here, so the test prepares the XML library, the host's record and the
    // callbacks itself, all before the controller is initialized.
    xmlInitParser();
    testhost::Reset();
    paneltest::CurrentResponder() = nullptr;
    InitializationStructure callbacks = paneltest::Callbacks();
    kLogMessageFnPtr.store(callbacks.logCallback);
    FontsAppMessageManager* c = FontsAppMessageManager::GetInstance();
    const char* const arguments =
        "<CommandLineArguments><appletID>FontsPanel_BL</appletID><appletVersion>1.0"
        "</appletVersion><appletInstanceID>inst-1</appletInstanceID><appletDIR>"
        "/opt/Host/Applets/FontsPanel</appletDIR></CommandLineArguments>";
    ASSERT_EQ(c->initialize(arguments, &callbacks), 0);
    // Only the registered handlers are of interest, so the update thread is stopped before the
    // maps are read.
    c->globalMessageHandler->closeThread();

    using Text = ProcessMessageManager::TextMapper::Function;
    using Borrowed = ProcessMessageManager::BorrowedTextMapper::Function;
    using Whole = ProcessMessageManager::MessageMapper::Function;
    using F = FontsAppMessageManager;
    // Exactly one of the three function pointers is set, and that one names the map in which the
    // message must stand.
    struct Row {
        const char* message;
        Text text;          // a text handler that takes the payload as a string, or null
        Borrowed borrowed;  // a text handler that borrows the payload, or null
        Whole whole;        // a whole-message handler, or null
    };
    // The parameter type fixes the signature, so a handler with another one does not compile in
    // this column. The cast turns the controller's member pointer into the mapper's own type,
    // which makes it comparable with the stored one.
    auto text = [](ProcessMessageOutput (F::*fn)(const std::string&)) {
        return Row{nullptr, static_cast<Text>(fn), nullptr, nullptr};
    };
    auto borrowed = [](ProcessMessageOutput (F::*fn)(BorrowedText)) {
        return Row{nullptr, nullptr, static_cast<Borrowed>(fn), nullptr};
    };
    auto whole = [](ProcessMessageOutput (F::*fn)(const MessageObject&)) {
        return Row{nullptr, nullptr, nullptr, static_cast<Whole>(fn)};
    };
    auto named = [](const char* message, Row row) {
        row.message = message;
        return row;
    };
    // Two names may share a function: "UserContextData" and "korv.app.UserContextData" both lead
    // to UserContextData. The two retry answers, in contrast, have a handler each.
    const Row rows[] = {
        named("Init", whole(&F::Init)),
        named("CreatePrefsView", text(&F::CreatePrefsView)),
        named("ShowView", text(&F::ShowView)),
        named("ErrorDialogCallBack", text(&F::ErrorDialogCallBack)),
        named("RetryFontSyncResponse", text(&F::RetryFontSyncResponse)),
        named("GetPreferencesMetadata", text(&F::GetPreferencesMetadata)),
        named("dravikLaunched", text(&F::dravikLaunched)),
        named("dravikTerminated", text(&F::dravikTerminated)),
        named("SignInComplete", text(&F::SignInComplete)),
        named("SigningOut", whole(&F::SigningOut)),
        named("OnUIQuit", whole(&F::OnUIQuit)),
        named("NoInternetScrimClick", text(&F::NoInternetScrimClick)),
        named("proxyCredentialsUpdated", text(&F::proxyCredentialsUpdated)),
        named("PeriodicRefresh", text(&F::PeriodicRefresh)),
        named("ShuttingDown", text(&F::ShuttingDown)),
        named("HandleMessagesFromUI", text(&F::HandleMessagesFromUI)),
        named("HandlePrefMessagesFromUI", text(&F::HandlePrefMessagesFromUI)),
        named("UserContextData", text(&F::UserContextData)),
        named("ShowingPreferences", text(&F::ShowingPreferences)),
        named("korv.fonts.FontsInfoResponse", borrowed(&F::FontsInfoResponseHandler)),
        named("korv.fonts.FontsInfoPush", borrowed(&F::FontsInfoPushHandler)),
        named("korv.fonts.RetryFontSyncResponse", text(&F::RetryFontSyncResponseHandler)),
        named("korv.fonts.UpdatePreferencesResponse", text(&F::UpdatePreferencesResponseHandler)),
        named("korv.app.UserContextData", text(&F::UserContextData)),
        named("korv.fonts.getGlyphoraFontsSyncStatusRequest",
              whole(&F::getGlyphoraFontsSyncStatusRequestHandler)),
        named("korv.fonts.setGlyphoraFontsSyncStatusRequest",
              whole(&F::setGlyphoraFontsSyncStatusRequestHandler)),
    };
    const auto& texts = ProcessMessageManager::mFunctionMapper;
    const auto& borrowing = ProcessMessageManager::mBorrowedTextMapper;
    const auto& wholes = ProcessMessageManager::mFunctionMessageObjectMapper;
    std::size_t textRows = 0;
    std::size_t borrowedRows = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const auto t = texts.find(row.message);
        const auto b = borrowing.find(row.message);
        const auto w = wholes.find(row.message);
        if (row.text != nullptr) {
            ++textRows;
            // The iterator is dereferenced below, so a message missing from its map has to end the
            // test here.
            ASSERT_NE(t, texts.end());
            EXPECT_TRUE(t->second.function == row.text);
            EXPECT_EQ(t->second.object, nullptr);  // called on the dispatching controller
            // A message may stand in one map only; a second registration elsewhere would leave it
            // open which form of the argument its handler receives.
            EXPECT_EQ(b, borrowing.end());
            EXPECT_EQ(w, wholes.end());
        } else if (row.borrowed != nullptr) {
            ++borrowedRows;
            ASSERT_NE(b, borrowing.end());
            EXPECT_TRUE(b->second.function == row.borrowed);
            EXPECT_EQ(b->second.object, nullptr);
            EXPECT_EQ(t, texts.end());
            EXPECT_EQ(w, wholes.end());
        } else {
            ASSERT_NE(w, wholes.end());
            EXPECT_TRUE(w->second.function == row.whole);
            EXPECT_EQ(w->second.object, nullptr);
            EXPECT_EQ(t, texts.end());
            EXPECT_EQ(b, borrowing.end());
        }
    }
    // Nothing registered beyond the table.
    EXPECT_EQ(texts.size(), textRows);
    EXPECT_EQ(borrowing.size(), borrowedRows);
    // The table has 26 rows, of which 19 take text and 2 borrow it, so 26 - 19 - 2 = 5
    // whole-message handlers remain. Together with the lookups above, equal sizes rule out a
    // registered message that the table does not list.
    EXPECT_EQ(wholes.size(), std::size(rows) - textRows - borrowedRows);
}

}  // namespace
