#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "hostclients/CmdCntrClient.h"
#include "tests/fontspanel/PanelTestSupport.h"

namespace {

using paneltest::CountLog;
using paneltest::Parse;
using paneltest::SentNamed;

const char* const kStatusAnswer = "vtrproduct.fonts.getGlyphoraFontsSyncStatusResponse";
const char* const kChangeAnswer = "vtrproduct.fonts.setGlyphoraFontsSyncStatusResponse";

// What the answers depend on.
struct Gates {
    bool running, signedIn, enabled, syncOff, awaiting;
};

struct Answer {
    std::string requestId;
    std::string sync;  // "<missing>" when absent
    std::string status;
    std::string errorId;  // "" when there is no error element
    std::vector<std::string> children;
};

class ExternalStatusTest : public paneltest::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        if (c->cmdCntrClient == nullptr) {
            CmdCntrClientInfo info{"FontsPanel_BL", "1.0", "inst-1"};
            c->cmdCntrClient = new CmdCntrClient(&c->mGateway, info);
        }
        c->extProcessRequests.clear();
        c->extProcessRequestOrder.clear();
        c->extProcessRequestSequence.clear();
        c->awaitingPrefsResponse = false;
        c->syncProcessRunning = true;
        c->isSignedIn = true;
        c->fontsEnabledForUser = true;
        c->isSyncOff = false;
    }

    void apply(const Gates& g) {
        c->syncProcessRunning = g.running;
        c->isSignedIn = g.signedIn;
        c->fontsEnabledForUser = g.enabled;
        c->isSyncOff = g.syncOff;
        c->awaitingPrefsResponse = g.awaiting;
    }

    static MessageObject Request(const std::string& name, const std::string& xmlData,
                                 const std::string& sourceID = "SVXP",
                                 const std::string& sourceVersion = "2.5") {
        MessageObject m;
        m.targetType = "Applet";
        m.targetID = "FontsPanel_BL";
        m.targetVersion = "1.0";
        m.sourceID = sourceID;
        m.sourceVersion = sourceVersion;
        m.sourceInstanceID = "svxp-7";
        m.requestID = "transport-id";
        m.message = name;
        m.xmlData = xmlData;
        m.isAsync = true;
        m.isMsgExternal = true;
        return m;
    }

    static MessageObject StatusRequest(const std::string& id) {
        return Request("korv.fonts.getGlyphoraFontsSyncStatusRequest",
                       "<request><request-id>" + id + "</request-id></request>");
    }

    static MessageObject ChangeRequest(const std::string& id, const std::string& sync,
                                       const std::string& sourceID = "SVXP") {
        return Request(
            "korv.fonts.setGlyphoraFontsSyncStatusRequest",
            "<request><request-id>" + id + "</request-id><sync>" + sync + "</sync></request>",
            sourceID);
    }

    // Every answer sent under `name`, checked for its route and read back.
    static std::vector<Answer> Answers(const std::string& name,
                                       const std::string& sourceID = "SVXP",
                                       const std::string& sourceVersion = "2.5") {
        std::vector<Answer> answers;
        for (const auto& m : SentNamed(name)) {
            EXPECT_EQ(m.targetType, "CmdCtr");
            EXPECT_EQ(m.targetID, sourceID);
            EXPECT_EQ(m.targetVersion, sourceVersion);
            EXPECT_EQ(m.targetInstanceID, "");
            EXPECT_EQ(m.sourceID, "FontsPanel_BL");
            EXPECT_TRUE(m.isAsync);
            auto doc = Parse(m.xmlData);
            if (!doc) {
                ADD_FAILURE() << "not XML: " << m.xmlData;
                continue;
            }
            EXPECT_EQ(doc->name, "response");
            Answer a;
            a.requestId = doc->childText("request-id");
            a.sync = doc->childText("sync");
            a.status = doc->childText("status");
            a.children = doc->childNames();
            if (const auto* error = doc->child("error")) {
                EXPECT_EQ(error->text, "");
                EXPECT_EQ(error->attributes, (std::map<std::string, std::string>{
                                                 {"id", error->attributes.at("id")}, {"msg", ""}}));
                a.errorId = error->attributes.at("id");
            }
            answers.push_back(a);
        }
        return answers;
    }

    // The update-preferences requests sent to the sync engine: (requestId, syncStatus).
    static std::vector<std::pair<std::string, std::string>> EngineRequests() {
        std::vector<std::pair<std::string, std::string>> found;
        for (const auto& m : SentNamed("drvk.fonts.UpdatePreferencesRequest")) {
            auto doc = Parse(m.xmlData);
            if (!doc) continue;
            const auto* prefs = doc->child("preferences");
            found.emplace_back(doc->childText("requestId"),
                               prefs != nullptr ? prefs->childText("syncStatus") : "<missing>");
        }
        return found;
    }
};

TEST_F(ExternalStatusTest, StatusAnswers) {
    const struct {
        const char* label;
        Gates gates;
        std::string status, sync, error;
    } cases[] = {
        {"on", {true, true, true, false, false}, "success", "on", ""},
        {"off", {true, true, true, true, false}, "success", "off", ""},
        {"on though fonts are disabled", {true, true, false, false, false}, "success", "on", ""},
        {"on while a change is outstanding", {true, true, true, false, true}, "success", "on", ""},
        {"before sign-in",
         {true, false, true, false, false},
         "failure",
         "<missing>",
         "SignInPending"},
        {"before sign-in, fonts disabled",
         {true, false, false, false, false},
         "failure",
         "<missing>",
         "FontsDisabledForUser"},
        {"sync process down",
         {false, true, true, false, false},
         "failure",
         "<missing>",
         "UnresponsivePlugin"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        testhost::Reset();
        apply(k.gates);
        EXPECT_EQ(
            c->getGlyphoraFontsSyncStatusRequestHandler(StatusRequest("ext-1")).GetOutputStr(),
            "Success");
        const auto answers = Answers(kStatusAnswer);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].requestId, "ext-1");
        EXPECT_EQ(answers[0].status, k.status);
        EXPECT_EQ(answers[0].sync, k.sync);
        EXPECT_EQ(answers[0].errorId, k.error);
        EXPECT_EQ(answers[0].children,
                  k.error.empty() ? (std::vector<std::string>{"request-id", "sync", "status"})
                                  : (std::vector<std::string>{"request-id", "status", "error"}));
        EXPECT_EQ(CountLog("Handling getGlyphoraFontsSyncStatusRequest from external process"), 1);
    }
}

TEST_F(ExternalStatusTest, UnreadableStatusRequestsAreNotAnswered) {
    const struct {
        std::string data;
        const char* log;
    } cases[] = {
        {"not xml", "XML failed to load"},
        {"", "XML failed to load"},
        {"<request/>", "Request-Id Field Empty, Returning"},
        {"<request><request-id></request-id></request>", "Request-Id Field Empty, Returning"},
        {"<other><request-id>x</request-id></other>", "Request-Id Field Empty, Returning"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.data);
        testhost::Reset();
        const auto reply = c->getGlyphoraFontsSyncStatusRequestHandler(
            Request("korv.fonts.getGlyphoraFontsSyncStatusRequest", k.data));
        EXPECT_EQ(reply.GetOutputStr(), "Failure");
        EXPECT_EQ(CountLog(k.log), 1);
        EXPECT_TRUE(SentNamed(kStatusAnswer).empty());
    }
}

TEST_F(ExternalStatusTest, UnreadableChangeRequestsChangeNothing) {
    const struct {
        std::string data;
        const char* log;
    } cases[] = {
        {"<request><request-id>x", "XML Parsing Failed"},
        {"<request><sync>on</sync></request>", "Request-Id is empty, Returning"},
        {"<request><request-id>x</request-id></request>", "Sync Field is empty, Returning"},
        {"<request><request-id>x</request-id><sync></sync></request>",
         "Sync Field is empty, Returning"},
        {"<request><request-id>x</request-id><sync>On</sync></request>", "Undefined Sync Value"},
        {"<request><request-id>x</request-id><sync>ON</sync></request>", "Undefined Sync Value"},
        {"<request><request-id>x</request-id><sync> on</sync></request>", "Undefined Sync Value"},
        {"<request><request-id>x</request-id><sync>maybe</sync></request>", "Undefined Sync Value"},
    };
    c->isSyncOff = true;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.data);
        testhost::Reset();
        const auto reply = c->setGlyphoraFontsSyncStatusRequestHandler(
            Request("korv.fonts.setGlyphoraFontsSyncStatusRequest", k.data));
        EXPECT_EQ(reply.GetOutputStr(), "Failure");
        EXPECT_EQ(CountLog(k.log), 1);
        EXPECT_TRUE(SentNamed(kChangeAnswer).empty());
        EXPECT_TRUE(EngineRequests().empty());
        EXPECT_TRUE(c->extProcessRequests.empty());
        EXPECT_FALSE(c->awaitingPrefsResponse);
    }
}

TEST_F(ExternalStatusTest, ChangeRequestsAnsweredAtOnce) {
    const struct {
        const char* label;
        Gates gates;
        std::string sync, status, error;
    } cases[] = {
        {"on while on", {true, true, true, false, false}, "on", "success", ""},
        {"off while off", {true, true, true, true, false}, "off", "success", ""},
        {"sync process down",
         {false, true, true, true, false},
         "on",
         "failure",
         "UnresponsivePlugin"},
        {"not signed in", {true, false, true, true, false}, "on", "failure", "SignInPending"},
        {"fonts disabled",
         {true, true, false, true, false},
         "on",
         "failure",
         "FontsDisabledForUser"},
        {"a change outstanding", {true, true, true, true, true}, "on", "failure", "Waiting"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        testhost::Reset();
        apply(k.gates);
        EXPECT_EQ(c->setGlyphoraFontsSyncStatusRequestHandler(ChangeRequest("ext-2", k.sync))
                      .GetOutputStr(),
                  "Success");
        const auto answers = Answers(kChangeAnswer);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].requestId, "ext-2");
        EXPECT_EQ(answers[0].status, k.status);
        EXPECT_EQ(answers[0].errorId, k.error);
        EXPECT_EQ(answers[0].children,
                  k.error.empty() ? (std::vector<std::string>{"request-id", "status"})
                                  : (std::vector<std::string>{"request-id", "status", "error"}));
        EXPECT_TRUE(EngineRequests().empty());
        EXPECT_TRUE(c->extProcessRequests.empty());
        EXPECT_EQ(CountLog("Handling setGlyphoraFontsSyncStatusRespone for external process"), 1);
    }
}

TEST_F(ExternalStatusTest, ChangeRequestWaitsForTheEngine) {
    const struct {
        const char* sync;
        bool syncOff;
        const char* engineStatus;
        const char* engineAnswer;
        const char* answerStatus;
        const char* answerError;
    } cases[] = {
        {"off", false, "OFF", "success", "success", ""},
        {"off", false, "OFF", "failure", "failure", "UnknownError"},
        {"on", true, "ON", "success", "success", ""},
        {"on", true, "ON", "failure", "failure", "UnknownError"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.sync) + " / " + k.engineAnswer);
        testhost::Reset();
        c->extProcessRequests.clear();
        c->awaitingPrefsResponse = false;
        c->isSyncOff = k.syncOff;
        c->setGlyphoraFontsSyncStatusRequestHandler(ChangeRequest("ext-3", k.sync));
        EXPECT_TRUE(SentNamed(kChangeAnswer).empty());
        EXPECT_EQ(EngineRequests(),
                  (std::vector<std::pair<std::string, std::string>>{{"ext-3", k.engineStatus}}));
        ASSERT_EQ(c->extProcessRequests.count("ext-3"), 1u);
        const auto& entry = c->extProcessRequests["ext-3"];
        EXPECT_EQ(entry.requestedState, k.engineStatus);
        // Only what the answer needs is kept.
        EXPECT_EQ(entry.requestMessage.sourceID, "SVXP");
        EXPECT_EQ(entry.requestMessage.sourceVersion, "2.5");
        EXPECT_EQ(entry.requestMessage.xmlData, "");
        EXPECT_EQ(entry.requestMessage.message, "");

        // A second request meanwhile is refused at once.
        c->setGlyphoraFontsSyncStatusRequestHandler(ChangeRequest("ext-4", k.sync, "LIBS"));
        auto refused = Answers(kChangeAnswer, "LIBS");
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].requestId, "ext-4");
        EXPECT_EQ(refused[0].errorId, "Waiting");

        testhost::Reset();
        c->UpdatePreferencesResponse("<response><status>" + std::string(k.engineAnswer) +
                                     "</status><requestId>ext-3</requestId></response>");
        const auto answers = Answers(kChangeAnswer);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].requestId, "ext-3");
        EXPECT_EQ(answers[0].status, k.answerStatus);
        EXPECT_EQ(answers[0].errorId, k.answerError);
        EXPECT_TRUE(c->extProcessRequests.empty());
    }
}

TEST_F(ExternalStatusTest, ThePanelsOwnRequestIdsAreRefused) {
    c->isSyncOff = true;
    const char* const ids[] = {FontsAppMessageManager::kSyncOnRequestId,
                               FontsAppMessageManager::kSyncOffRequestId,
                               FontsAppMessageManager::kOfflineModeRequestId};
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        testhost::Reset();
        EXPECT_EQ(
            c->setGlyphoraFontsSyncStatusRequestHandler(ChangeRequest(id, "on")).GetOutputStr(),
            "Success");
        auto answers = Answers(kChangeAnswer);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].requestId, id);
        EXPECT_EQ(answers[0].errorId, "UnknownError");
        EXPECT_TRUE(EngineRequests().empty());
        EXPECT_TRUE(c->extProcessRequests.empty());
        EXPECT_FALSE(c->awaitingPrefsResponse);
        EXPECT_EQ(c->panelState.load(), Waiting);

        EXPECT_EQ(c->getGlyphoraFontsSyncStatusRequestHandler(StatusRequest(id)).GetOutputStr(),
                  "Success");
        answers = Answers(kStatusAnswer);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].errorId, "UnknownError");
    }
}

TEST_F(ExternalStatusTest, PendingRequestsAreBounded) {
    const size_t limit = FontsAppMessageManager::kMaxExtProcessRequests;
    for (size_t i = 0; i < limit; ++i)
        c->addExtProcessRequest("id-" + std::to_string(i), ChangeRequest("x", "on"), "ON");
    EXPECT_EQ(c->extProcessRequests.size(), limit);
    EXPECT_TRUE(SentNamed(kChangeAnswer).empty());

    // Entries that left the map by other ways are not the oldest any more.
    c->extProcessRequests.erase("id-0");
    c->addExtProcessRequest("id-0", ChangeRequest("x", "on"), "ON");  // now the newest
    EXPECT_TRUE(SentNamed(kChangeAnswer).empty());
    // Replaces: the replaced requester is answered, nothing else is dropped.
    c->addExtProcessRequest("id-1", ChangeRequest("x", "off", "SVXP"), "OFF");
    auto replaced = Answers(kChangeAnswer);
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0].requestId, "id-1");
    EXPECT_EQ(replaced[0].status, "failure");
    EXPECT_EQ(replaced[0].errorId, "UnknownError");
    EXPECT_EQ(c->extProcessRequests.size(), limit);
    EXPECT_EQ(c->extProcessRequests["id-1"].requestedState, "OFF");
    EXPECT_EQ(c->extProcessRequests["id-1"].requestMessage.sourceID, "SVXP");

    testhost::Reset();
    c->addExtProcessRequest("new-1", ChangeRequest("x", "on", "LIBS"), "ON");
    c->addExtProcessRequest("new-2", ChangeRequest("x", "on", "LIBS"), "ON");
    EXPECT_EQ(c->extProcessRequests.size(), limit);
    const auto dropped = Answers(kChangeAnswer);
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0].requestId, "id-2");
    EXPECT_EQ(dropped[1].requestId, "id-3");
    for (const auto& a : dropped) {
        EXPECT_EQ(a.status, "failure");
        EXPECT_EQ(a.errorId, "UnknownError");
    }
    EXPECT_EQ(c->extProcessRequests.count("id-2"), 0u);
    EXPECT_EQ(c->extProcessRequests.count("id-0"), 1u);

    // After sign-out empties the map, the bookkeeping does not grow without end.
    for (int round = 0; round < 10; ++round) {
        c->extProcessRequests.clear();
        for (size_t i = 0; i < limit; ++i)
            c->addExtProcessRequest("r-" + std::to_string(i), ChangeRequest("x", "on"), "ON");
    }
    EXPECT_LE(c->extProcessRequestOrder.size(), 2 * limit + 1);
    EXPECT_LE(c->extProcessRequestSequence.size(), 2 * limit + 1);
}

// Two programs' changes pending at once: "OnUIQuit" ends the wait for the engine and keeps the
// first entry, so the second is taken too.
TEST_F(ExternalStatusTest, SignOutAndTheSyncProcessEndAnswerPendingChangesFailure) {
    const struct {
        const char* name;
        bool signOut;  // else the sync process ends
        bool enabled;  // fonts still enabled for the user when it happens
        const char* word;
    } cases[] = {
        {"sign-out", true, true, "SignInPending"},
        {"sign-out, fonts disabled", true, false, "FontsDisabledForUser"},
        {"sync process ends", false, true, "UnresponsivePlugin"},
        {"sync process ends, fonts disabled", false, false, "FontsDisabledForUser"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        testhost::Reset();
        apply({true, true, true, false, false});
        c->extProcessRequests.clear();
        c->setGlyphoraFontsSyncStatusRequestHandler(ChangeRequest("svx-1", "off", "SVXP"));
        c->OnUIQuit(Request("OnUIQuit", "FontsPanel_UI-1"));
        EXPECT_EQ(c->extProcessRequests.size(), 1u);  // "OnUIQuit" keeps it
        c->setGlyphoraFontsSyncStatusRequestHandler(ChangeRequest("libs-1", "off", "LIBS"));
        ASSERT_EQ(c->extProcessRequests.size(), 2u);
        ASSERT_TRUE(SentNamed(kChangeAnswer).empty());

        c->fontsEnabledForUser = k.enabled;
        if (k.signOut)
            c->SigningOut(Request("SigningOut", ""));
        else
            c->dravikTerminated("");
        EXPECT_TRUE(c->extProcessRequests.empty());
        EXPECT_TRUE(c->extProcessRequestOrder.empty());
        EXPECT_TRUE(c->extProcessRequestSequence.empty());
        // Each to its own sender.
        ASSERT_EQ(SentNamed(kChangeAnswer).size(), 2u);
        std::set<std::string> ids;
        for (const auto& m : SentNamed(kChangeAnswer)) {
            auto doc = Parse(m.xmlData);
            ASSERT_TRUE(doc);
            const std::string id = doc->childText("request-id");
            EXPECT_EQ(m.targetID, id == "svx-1" ? "SVXP" : "LIBS");
            EXPECT_EQ(doc->childText("status"), "failure");
            ASSERT_NE(doc->child("error"), nullptr);
            EXPECT_EQ(doc->child("error")->attributes.at("id"), k.word);
            EXPECT_EQ(doc->child("error")->attributes.at("msg"), "");
            EXPECT_EQ(m.targetVersion, "2.5");
            EXPECT_EQ(m.targetInstanceID, "");
            ids.insert(id);
        }
        EXPECT_EQ(ids, (std::set<std::string>{"libs-1", "svx-1"}));

        // The engine answers late: nobody is answered a second time.
        testhost::Reset();
        for (const char* id : {"svx-1", "libs-1"})
            c->UpdatePreferencesResponse("<response><status>success</status><requestId>" +
                                         std::string(id) + "</requestId></response>");
        EXPECT_TRUE(SentNamed(kChangeAnswer).empty());
    }
}

TEST_F(ExternalStatusTest, ErrorWords) {
    const struct {
        bool enabled, signedIn, running, awaiting;
        const char* word;
    } cases[] = {
        {false, false, false, true, "FontsDisabledForUser"},
        {true, false, false, true, "SignInPending"},
        {true, true, false, true, "UnresponsivePlugin"},
        {true, true, true, false, "UnknownError"},
        {true, true, true, true, "Waiting"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.word);
        c->fontsEnabledForUser = k.enabled;
        c->isSignedIn = k.signedIn;
        c->syncProcessRunning = k.running;
        c->awaitingPrefsResponse = k.awaiting;
        EXPECT_EQ(c->getFontsPanelErrorState(), k.word);
    }
    EXPECT_EQ(CountLog("Inside getFontsPanelErrorState"), 5);
}

}  // namespace
