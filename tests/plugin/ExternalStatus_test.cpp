// Other programs asking for and changing the font sync state, through the fake host's command
// center: every answer goes back to the program that asked. Each case runs in a process of its
// own.
#include "tests/plugin/RoadSupport.h"

namespace {

using namespace road;

const char* const kStatusAnswer = "vtrproduct.fonts.getGlyphoraFontsSyncStatusResponse";
const char* const kChangeAnswer = "vtrproduct.fonts.setGlyphoraFontsSyncStatusResponse";

class ExternalStatusRoadTest : public RoadTest {
protected:
    Message statusRequest(const std::string& id, const std::string& from,
                          const std::string& version) const {
        return host.fromCommandCenter("korv.fonts.getGlyphoraFontsSyncStatusRequest",
                                      "<request><request-id>" + id + "</request-id></request>",
                                      from, version);
    }

    Message changeRequest(const std::string& id, const std::string& sync, const std::string& from,
                          const std::string& version) const {
        return host.fromCommandCenter(
            "korv.fonts.setGlyphoraFontsSyncStatusRequest",
            "<request><request-id>" + id + "</request-id><sync>" + sync + "</sync></request>", from,
            version);
    }

    // The answers named `name` from record `from` on, each checked for its route.
    std::vector<std::string> answersSince(const std::string& name, size_t from,
                                          const std::string& to, const std::string& version) {
        std::vector<std::string> found;
        for (const auto& s : sentSince(from)) {
            if (s.message.message != name) continue;
            EXPECT_EQ(s.message.targetType, "CmdCtr");
            EXPECT_EQ(s.message.targetID, to);
            EXPECT_EQ(s.message.targetVersion, version);
            EXPECT_EQ(s.message.targetInstanceID, "");
            EXPECT_TRUE(s.message.isAsync);
            found.push_back(s.message.xmlData);
        }
        return found;
    }

    // Two programs' turn-off requests pending at once; the engine's answers wait in the queue.
    // "OnUIQuit" ends the wait for the first answer and keeps its entry, so the second is taken.
    void twoPendingChanges() {
        ASSERT_EQ(host.initialize(), 0);
        signInWithSyncOn();
        const size_t mark = host.sentCount();
        deliver(changeRequest("libs-1", "off", "LIBS", "1.5"));
        deliver(host.fromUI("OnUIQuit", "FontsPanel_UI-1"), "0");
        deliver(changeRequest("svx-1", "off", "SVXP", "3.0"));
        EXPECT_EQ(preferenceRequestsSince(mark), (std::vector<std::pair<std::string, std::string>>{
                                                     {"OFF", "libs-1"}, {"OFF", "svx-1"}}));
        EXPECT_TRUE(answersTo(kChangeAnswer, mark, "LIBS").empty());
        EXPECT_TRUE(answersTo(kChangeAnswer, mark, "SVXP").empty());
        EXPECT_EQ(host.queued().size(), 2u);
    }

    // The change answers from `from` on: one to each program, failure with `word`.
    void expectBothAnsweredFailure(size_t from, const std::string& word) {
        const auto toLibs = answersTo(kChangeAnswer, from, "LIBS");
        const auto toSvxp = answersTo(kChangeAnswer, from, "SVXP");
        ASSERT_EQ(toLibs.size(), 1u);
        ASSERT_EQ(toSvxp.size(), 1u);
        EXPECT_EQ(toLibs[0].message.targetVersion, "1.5");
        EXPECT_EQ(toSvxp[0].message.targetVersion, "3.0");
        EXPECT_EQ(Value(toLibs[0].message.xmlData, "/response/request-id"), "libs-1");
        EXPECT_EQ(Value(toSvxp[0].message.xmlData, "/response/request-id"), "svx-1");
        for (const auto* answer : {&toLibs[0], &toSvxp[0]}) {
            EXPECT_EQ(answer->message.targetType, "CmdCtr");
            EXPECT_EQ(answer->message.targetInstanceID, "");
            EXPECT_EQ(Value(answer->message.xmlData, "/response/status"), "failure");
            EXPECT_EQ(Value(answer->message.xmlData, "/response/error/@id"), word);
            EXPECT_EQ(Value(answer->message.xmlData, "/response/error/@msg"), "");
        }
    }

    std::vector<fakehost::SentMessage> answersTo(const std::string& name, size_t from,
                                                 const std::string& to) const {
        std::vector<fakehost::SentMessage> found;
        for (const auto& s : sentSince(from))
            if (s.message.message == name && s.message.targetID == to) found.push_back(s);
        return found;
    }

    void signInWithSyncOn() {
        signIn();
        host.deliverQueued();  // the engine confirms the turn-on
    }
};

TEST_F(ExternalStatusRoadTest, StatusAndChangeAnsweredToTheirSender) {
    ASSERT_EQ(host.initialize(), 0);
    EXPECT_EQ(host.registeredTypes().count("korv.fonts.getGlyphoraFontsSyncStatusRequest"), 1u);
    EXPECT_EQ(host.registeredTypes().count("korv.fonts.setGlyphoraFontsSyncStatusRequest"), 1u);

    // Before sign-in.
    size_t mark = host.sentCount();
    deliver(statusRequest("svx-1", "SVXP", "3.0"));
    auto answers = answersSince(kStatusAnswer, mark, "SVXP", "3.0");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Value(answers[0], "/response/request-id"), "svx-1");
    EXPECT_EQ(Value(answers[0], "/response/status"), "failure");
    EXPECT_EQ(Value(answers[0], "/response/error/@id"), "SignInPending");
    EXPECT_EQ(Value(answers[0], "/response/error/@msg"), "");

    signInWithSyncOn();
    mark = host.sentCount();
    deliver(statusRequest("svx-2", "SVXP", "3.0"));
    answers = answersSince(kStatusAnswer, mark, "SVXP", "3.0");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Value(answers[0], "/response/sync"), "on");
    EXPECT_EQ(Value(answers[0], "/response/status"), "success");

    // A change: the engine is asked with the requester's id; the answer follows the engine's.
    mark = host.sentCount();
    deliver(changeRequest("libs-7", "off", "LIBS", "1.5"));
    EXPECT_TRUE(answersSince(kChangeAnswer, mark, "LIBS", "1.5").empty());
    EXPECT_EQ(preferenceRequestsSince(mark),
              (std::vector<std::pair<std::string, std::string>>{{"OFF", "libs-7"}}));

    // A second change meanwhile is refused at once.
    deliver(changeRequest("svx-3", "on", "SVXP", "3.0"));
    answers = answersSince(kChangeAnswer, mark, "SVXP", "3.0");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Value(answers[0], "/response/error/@id"), "Waiting");

    mark = host.sentCount();
    host.deliverQueued();
    answers = answersSince(kChangeAnswer, mark, "LIBS", "1.5");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Value(answers[0], "/response/request-id"), "libs-7");
    EXPECT_EQ(Value(answers[0], "/response/status"), "success");
    EXPECT_EQ(host.engine().syncStatus(), "OFF");

    mark = host.sentCount();
    deliver(statusRequest("svx-4", "SVXP", "3.0"));
    answers = answersSince(kStatusAnswer, mark, "SVXP", "3.0");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Value(answers[0], "/response/sync"), "off");
}

TEST_F(ExternalStatusRoadTest, EngineRefusalIsAnsweredFailure) {
    ASSERT_EQ(host.initialize(), 0);
    signInWithSyncOn();
    host.engine().setPreferencesAnswer(fakehost::FakeSyncEngine::PreferencesAnswer::Failure);
    const size_t mark = host.sentCount();
    deliver(changeRequest("libs-8", "off", "LIBS", "1.5"));
    host.deliverQueued();
    const auto answers = answersSince(kChangeAnswer, mark, "LIBS", "1.5");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Value(answers[0], "/response/status"), "failure");
    EXPECT_EQ(Value(answers[0], "/response/error/@id"), "UnknownError");
}

TEST_F(ExternalStatusRoadTest, BadRequestsAreRefused) {
    ASSERT_EQ(host.initialize(), 0);
    signInWithSyncOn();
    size_t mark = host.sentCount();
    const struct {
        const char* message;
        const char* data;
    } unreadable[] = {
        {"korv.fonts.getGlyphoraFontsSyncStatusRequest", "no xml"},
        {"korv.fonts.getGlyphoraFontsSyncStatusRequest", "<request/>"},
        {"korv.fonts.setGlyphoraFontsSyncStatusRequest", "<request><request-id>a</request-id>"},
        {"korv.fonts.setGlyphoraFontsSyncStatusRequest",
         "<request><request-id>a</request-id><sync>OFF</sync></request>"},
        {"korv.fonts.setGlyphoraFontsSyncStatusRequest",
         "<request><request-id>a</request-id></request>"},
    };
    for (const auto& k : unreadable) {
        SCOPED_TRACE(k.data);
        deliver(host.fromCommandCenter(k.message, k.data, "SVXP", "3.0"), "Failure");
    }
    EXPECT_TRUE(answersSince(kStatusAnswer, mark, "SVXP", "3.0").empty());
    EXPECT_TRUE(answersSince(kChangeAnswer, mark, "SVXP", "3.0").empty());
    EXPECT_TRUE(preferenceRequestsSince(mark).empty());

    // The panel's own request id is not another program's to use.
    mark = host.sentCount();
    deliver(changeRequest(kSyncOffId, "off", "SVXP", "3.0"));
    const auto answers = answersSince(kChangeAnswer, mark, "SVXP", "3.0");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Value(answers[0], "/response/error/@id"), "UnknownError");
    EXPECT_TRUE(preferenceRequestsSince(mark).empty());
    host.deliverQueued();
    EXPECT_EQ(host.engine().syncStatus(), "ON");
}

// At sign-out both pending requesters are answered failure ("SignInPending"); the engine's
// late answers then answer nobody again.
TEST_F(ExternalStatusRoadTest, SignOutAnswersEveryPendingChangeFailure) {
    twoPendingChanges();
    size_t mark = host.sentCount();
    deliver(host.message("SigningOut"));
    expectBothAnsweredFailure(mark, "SignInPending");

    mark = host.sentCount();
    EXPECT_EQ(host.deliverQueued().size(), 2u);
    EXPECT_TRUE(answersTo(kChangeAnswer, mark, "LIBS").empty());
    EXPECT_TRUE(answersTo(kChangeAnswer, mark, "SVXP").empty());
}

// Signed out while fonts are disabled for the user: the word says so.
TEST_F(ExternalStatusRoadTest, SignOutWhileFontsAreDisabledAnswersWithThatWord) {
    twoPendingChanges();
    deliver(host.message("UserContextData", UserContext(Feature(kPanelEnabled, "false"))));
    const size_t mark = host.sentCount();
    deliver(host.message("SigningOut"));
    expectBothAnsweredFailure(mark, "FontsDisabledForUser");
}

// The sync process ends before it answered: that engine never will, so both requesters are
// answered failure ("UnresponsivePlugin") at once, and nothing more if an answer comes late.
TEST_F(ExternalStatusRoadTest, SyncProcessEndAnswersEveryPendingChangeFailure) {
    twoPendingChanges();
    size_t mark = host.sentCount();
    deliver(host.message("dravikTerminated"));
    expectBothAnsweredFailure(mark, "UnresponsivePlugin");

    mark = host.sentCount();
    EXPECT_EQ(host.deliverQueued().size(), 2u);
    EXPECT_TRUE(answersTo(kChangeAnswer, mark, "LIBS").empty());
    EXPECT_TRUE(answersTo(kChangeAnswer, mark, "SVXP").empty());
}

// "OnUIQuit" keeps the pending requests: the engine's answer still reaches the requester.
TEST_F(ExternalStatusRoadTest, ViewClosedKeepsThePendingChange) {
    twoPendingChanges();
    const size_t mark = host.sentCount();
    host.deliverQueued();
    const auto toLibs = answersTo(kChangeAnswer, mark, "LIBS");
    const auto toSvxp = answersTo(kChangeAnswer, mark, "SVXP");
    ASSERT_EQ(toLibs.size(), 1u);
    ASSERT_EQ(toSvxp.size(), 1u);
    EXPECT_EQ(Value(toLibs[0].message.xmlData, "/response/status"), "success");
    EXPECT_EQ(Value(toSvxp[0].message.xmlData, "/response/status"), "success");
}

}  // namespace
