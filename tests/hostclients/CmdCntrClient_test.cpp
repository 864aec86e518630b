/*
 * Drives the command-centre client against a recording host and checks both the messages that
 * arrive there and how replies become return values. A call goes from the client through the
 * gateway to the host's send callback, which stores the message and answers from a table keyed by
 * message name. Asynchronous sends succeed whatever the reply, while synchronous queries interpret
 * it. The recording and the reply table are shared by the tests, so each test that uses them
 * resets them first.
 */
#include "hostclients/CmdCntrClient.h"

#include <gtest/gtest.h>

#include "frame/ExternalGatewayBase.h"
#include "tests/support/XmlView.h"
#include "tests/support/RecordingHost.h"

namespace {

class CmdCntrClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting before the callbacks are registered gives each test an empty record of sent
        // messages.
        testhost::Reset();
        InitializationStructure callbacks = testhost::Callbacks();
        gateway.registerHost(&callbacks);
    }

    // The sender every message of the client must carry, and the fixed fields.
    static void ExpectCommandCenterMessage(const testhost::SentMessage& m) {
        // Anything that varies by command, such as target ID, message name, data and isAsync, is
        // left to the calling test.
        EXPECT_EQ(m.version, 2);
        EXPECT_EQ(m.targetType, "CmdCtr");
        EXPECT_EQ(m.sourceID, "FontsPanel_BL");
        EXPECT_EQ(m.sourceVersion, "1.0");
        EXPECT_EQ(m.sourceInstanceID, "inst-7");
        EXPECT_EQ(m.requestID, "");
        EXPECT_TRUE(m.enableLog);
        EXPECT_FALSE(m.mainThread);
        EXPECT_FALSE(m.isMsgExternal);
    }

    // These three values must match the sender fields that ExpectCommandCenterMessage compares.
    CmdCntrClientInfo info{"FontsPanel_BL", "1.0", "inst-7"};
    ExternalGatewayBase gateway;
};

TEST_F(CmdCntrClientTest, FixedReceivers) {
    CmdCntrClient client(&gateway, info);
    struct Case {
        // The four senders share one signature, so a member pointer lets a single loop drive them
        // all.
        bool (CmdCntrClient::*send)(const std::string&, const std::string&);
        const char* targetID;
    };
    const Case cases[] = {
        {&CmdCntrClient::sendMessageToDravik, "DRVK"},
        {&CmdCntrClient::sendMessageToSVLibrary, "LIBS"},
        {&CmdCntrClient::sendMessageToSVXProcess, "SVXP"},
        {&CmdCntrClient::sendBroadcastMessage, "Broadcast"},
    };
    // The payload already contains an escaped ampersand; a client that escaped it again would send
    // "&amp;amp;" and fail the comparison below.
    const std::string payload = "<request><id>1 &amp; 2</id></request>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targetID);
        testhost::Reset();
        // This reply isn't "1", yet the send must still return true, which shows that an
        // asynchronous send doesn't depend on the answer.
        testhost::state().replies["drvk.fonts.FontsInfoRequest"] = "ignored";
        // The parentheses around client.*c.send are required because a call binds tighter than the
        // .* operator.
        EXPECT_TRUE((client.*c.send)("drvk.fonts.FontsInfoRequest", payload));
        const auto sent = testhost::Sent();
        ASSERT_EQ(sent.size(), 1u);
        ExpectCommandCenterMessage(sent[0]);
        EXPECT_EQ(sent[0].targetID, c.targetID);
        EXPECT_EQ(sent[0].targetVersion, "");
        EXPECT_EQ(sent[0].targetInstanceID, "");
        EXPECT_EQ(sent[0].message, "drvk.fonts.FontsInfoRequest");
        EXPECT_EQ(sent[0].xmlData, payload);  // passed through byte for byte
        EXPECT_TRUE(sent[0].isAsync);
    }
}

TEST_F(CmdCntrClientTest, ExplicitTarget) {
    CmdCntrClient client(&gateway, info);
    EXPECT_TRUE(client.sendMessageToCmdCntr("vtrproduct.fonts.getGlyphoraFontsSyncStatusResponse",
                                            "<response/>", "OtherApp", "2.5", "i9"));
    const auto sent = testhost::Sent();
    ASSERT_EQ(sent.size(), 1u);
    ExpectCommandCenterMessage(sent[0]);
    EXPECT_EQ(sent[0].targetID, "OtherApp");
    EXPECT_EQ(sent[0].targetVersion, "2.5");
    EXPECT_EQ(sent[0].targetInstanceID, "i9");
    EXPECT_EQ(sent[0].xmlData, "<response/>");
    EXPECT_TRUE(sent[0].isAsync);
}

// An empty message name or application ID is rejected before anything reaches the host, and each
// method returns its own failure value: false, an empty string or 0.
TEST_F(CmdCntrClientTest, EmptyMessageOrAppIdSendsNothing) {
    CmdCntrClient client(&gateway, info);
    EXPECT_FALSE(client.sendMessageToCmdCntr("", "<x/>", "DRVK", "", ""));
    EXPECT_FALSE(client.sendMessageToDravik("", "<x/>"));
    EXPECT_EQ(client.getAppPath(""), "");
    EXPECT_FALSE(client.isAppInstalled(""));
    EXPECT_FALSE(client.isAppRunning(""));
    EXPECT_EQ(client.getProcessId(""), 0);
    EXPECT_FALSE(client.launchApp("", true, "--x", false));
    EXPECT_TRUE(testhost::Sent().empty());
}

TEST_F(CmdCntrClientTest, QueriesSendTheAppIdAsPlainText) {
    CmdCntrClient client(&gateway, info);
    testhost::state().replies["getAppPath"] = "/opt/Some App/bin";
    testhost::state().replies["isAppInstalled"] = "1";
    testhost::state().replies["isAppRunning"] = "1";
    testhost::state().replies["getProcessId"] = "4711";
    // The ampersand shows that the queries send the ID raw. It isn't XML data here, so escaping it
    // would name a different application.
    EXPECT_EQ(client.getAppPath("com.example.a&b"), "/opt/Some App/bin");
    EXPECT_TRUE(client.isAppInstalled("com.example.a&b"));
    EXPECT_TRUE(client.isAppRunning("com.example.a&b"));
    EXPECT_EQ(client.getProcessId("com.example.a&b"), 4711);

    const auto sent = testhost::Sent();
    const char* names[] = {"getAppPath", "isAppInstalled", "isAppRunning", "getProcessId"};
    // This has to be an ASSERT, since the loop uses the index of each sent message to read the
    // four-entry names array.
    ASSERT_EQ(sent.size(), 4u);
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(names[i]);
        ExpectCommandCenterMessage(sent[i]);
        EXPECT_EQ(sent[i].message, names[i]);
        EXPECT_EQ(sent[i].xmlData, "com.example.a&b");
        EXPECT_EQ(sent[i].targetID, "");
        EXPECT_EQ(sent[i].targetVersion, "");
        EXPECT_EQ(sent[i].targetInstanceID, "");
        EXPECT_FALSE(sent[i].isAsync);
    }
}

// The reply is compared as a whole: "1 " with a trailing space and "true" both count as no, as
// does a missing reply.
TEST_F(CmdCntrClientTest, YesNoRepliesMustBeExactlyOne) {
    CmdCntrClient client(&gateway, info);
    const struct {
        const char* reply;  // null: the host answers nothing
        bool expected;
    } cases[] = {{"1", true},  {"1 ", false}, {"true", false},
                 {"0", false}, {"", false},   {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply != nullptr ? c.reply : "(null)");
        testhost::Reset();
        // A null reply stands for no table entry at all; assigning the null pointer to a
        // std::string would be undefined.
        if (c.reply != nullptr) {
            testhost::state().replies["isAppRunning"] = c.reply;
            testhost::state().replies["isAppInstalled"] = c.reply;
        }
        EXPECT_EQ(client.isAppRunning("app"), c.expected);
        EXPECT_EQ(client.isAppInstalled("app"), c.expected);
    }
}

// Leading blanks and a sign are accepted and reading stops at the first other character, so
// "123abc" gives 123. A reply with no leading number, such as "pid 5", gives 0.
TEST_F(CmdCntrClientTest, ProcessIdReadsLeadingDigits) {
    CmdCntrClient client(&gateway, info);
    const struct {
        const char* reply;
        int expected;
    } cases[] = {{"123abc", 123}, {"", 0}, {"  42", 42}, {"-7", -7}, {"pid 5", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        testhost::state().replies["getProcessId"] = c.reply;
        EXPECT_EQ(client.getProcessId("app"), c.expected);
    }
}

TEST_F(CmdCntrClientTest, LaunchAppPayload) {
    CmdCntrClient client(&gateway, info);
    // The same "0" reply is used in both halves: the asynchronous launch ignores it and returns
    // true, the synchronous one below returns false.
    testhost::state().replies["launchApp"] = "0";
    EXPECT_TRUE(client.launchApp("com.example.app", false, "", true));  // async: reply ignored
    auto sent = testhost::Sent();
    ASSERT_EQ(sent.size(), 1u);
    ExpectCommandCenterMessage(sent[0]);
    EXPECT_EQ(sent[0].message, "launchApp");
    EXPECT_TRUE(sent[0].isAsync);
    EXPECT_EQ(sent[0].targetID, "");
    // The payload is parsed instead of compared as text, so the test fixes the element order and
    // contents but not the formatting.
    auto root = xmlview::Parse(sent[0].xmlData);
    ASSERT_TRUE(root) << sent[0].xmlData;
    EXPECT_EQ(root->name, "xmlData");
    ASSERT_EQ(root->childNames(), (std::vector<std::string>{"specifier", "focus", "cmdLine"}));
    EXPECT_EQ(root->children[0].text, "com.example.app");
    EXPECT_EQ(root->children[1].text, "0");
    // An empty command line still produces its element, so the payload has three children in
    // either case.
    EXPECT_EQ(root->children[2].text, "");

    testhost::Reset();
    testhost::state().replies["launchApp"] = "0";
    EXPECT_FALSE(client.launchApp("com.example.app", true, "--open \"a & <b>\"", false));
    testhost::state().replies["launchApp"] = "1";
    EXPECT_TRUE(client.launchApp("com.example.app", true, "--open \"a & <b>\"", false));
    sent = testhost::Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[1].isAsync);
    // Both synchronous launches carry the same arguments, so inspecting the second is enough. The
    // command line must come back with its quotes, ampersand and angle brackets intact.
    root = xmlview::Parse(sent[1].xmlData);
    ASSERT_TRUE(root) << sent[1].xmlData;
    EXPECT_EQ(root->children[1].text, "1");
    EXPECT_EQ(root->children[2].text, "--open \"a & <b>\"");
}

// Without a host each reply is empty. Asynchronous calls still report true, and synchronous ones
// fall to their empty-reply result, so launchApp returns false or true depending on its last
// argument alone.
TEST(CmdCntrClientNoHost, EmptyRepliesWithoutSendCallback) {
    ExternalGatewayBase gateway;  // no callbacks
    CmdCntrClientInfo info{"a", "b", "c"};
    CmdCntrClient client(&gateway, info);
    EXPECT_TRUE(client.sendMessageToDravik("m", ""));
    EXPECT_TRUE(client.sendBroadcastMessage("m", ""));
    EXPECT_EQ(client.getAppPath("app"), "");
    EXPECT_FALSE(client.isAppInstalled("app"));
    EXPECT_FALSE(client.isAppRunning("app"));
    EXPECT_EQ(client.getProcessId("app"), 0);
    EXPECT_FALSE(client.launchApp("app", true, "", false));
    EXPECT_TRUE(client.launchApp("app", true, "", true));
}

TEST(CmdCntrClientInfoCopy, ConstructorCopiesTheIdentity) {
    testhost::Reset();
    ExternalGatewayBase gateway;
    InitializationStructure callbacks = testhost::Callbacks();
    gateway.registerHost(&callbacks);
    CmdCntrClientInfo info{"id", "1.0", "inst"};
    CmdCntrClient client(&gateway, info);
    // The caller's record changes after construction, yet the message must still carry "id"; a
    // client that kept a reference would send "changed".
    info.sourceID = "changed";
    client.sendMessageToDravik("m", "");
    ASSERT_EQ(testhost::Sent().size(), 1u);
    EXPECT_EQ(testhost::Sent()[0].sourceID, "id");
}

}  // namespace
