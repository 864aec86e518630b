/*
 * Checks the gateway between message objects and a host's C callbacks: registering the callbacks,
 * sending through them, and taking over the reply. A host has to be registered before a message
 * can reach it, and a reply is copied into a string before the host's buffer is released.
 */
#include "frame/ExternalGatewayBase.h"

#include <gtest/gtest.h>

#include "tests/support/RecordingHost.h"

namespace {

class GatewayTest : public ::testing::Test {
protected:
    void SetUp() override { testhost::Reset(); }
};

TEST_F(GatewayTest, RegisterHostCopiesWordsOneToFour) {
    ExternalGatewayBase gateway;
    // A null structure is refused and leaves the callbacks unset.
    EXPECT_FALSE(gateway.registerHost(nullptr));
    EXPECT_EQ(gateway.mSendCallback.load(), nullptr);
    int a = 0, b = 0;
    InitializationStructure s = testhost::Callbacks();
    s.hostData = &a;
    s.hostCallback3 = &a;
    s.hostCallback4 = &b;
    EXPECT_TRUE(gateway.registerHost(&s));
    EXPECT_EQ(gateway.mSendCallback.load(), s.sendCallback);
    EXPECT_EQ(gateway.mLogCallback.load(), s.logCallback);
    EXPECT_EQ(gateway.mHostCallback3.load(), &a);
    EXPECT_EQ(gateway.mHostCallback4.load(), &b);
}

TEST_F(GatewayTest, ReplyCopiedAndFreedOnce) {
    ExternalGatewayBase gateway;
    InitializationStructure s = testhost::Callbacks();
    gateway.registerHost(&s);
    testhost::state().replies["Ask"] = "answer";
    MessageObject m;
    m.message = "Ask";
    EXPECT_EQ(gateway.sendMessage(m), "answer");
    // The text returned above is a copy, so it outlives the host's buffer, which is released
    // exactly once.
    EXPECT_EQ(testhost::state().freed, 1);

    testhost::state().replyOnHeap = false;  // static reply, null free function
    EXPECT_EQ(gateway.sendMessageToHost(m), "answer");
    EXPECT_EQ(testhost::state().freed, 1);

    m.message = "Unanswered";  // the host returns null
    EXPECT_EQ(gateway.sendMessage(m), "");
}

TEST_F(GatewayTest, TargetTypeHelpers) {
    ExternalGatewayBase gateway;
    InitializationStructure s = testhost::Callbacks();
    gateway.registerHost(&s);
    MessageObject m;
    gateway.sendMessageToCore(m);
    // The helper writes the type into the caller's own message, so the object is changed after the
    // call.
    EXPECT_EQ(m.targetType, "Core");
    gateway.sendMessageToProcContainer(m);
    EXPECT_EQ(m.targetType, "ProcessExe");
    auto sent = testhost::Sent();
    ASSERT_EQ(sent.size(), 2u);
    // Still "Core" although the same object was sent again as "ProcessExe": the host recorded the
    // values at each call.
    EXPECT_EQ(sent[0].targetType, "Core");
    EXPECT_EQ(sent[1].targetType, "ProcessExe");
}

TEST_F(GatewayTest, NoCallbackGivesEmpty) {
    ExternalGatewayBase gateway;
    // Without a registered host, sending gives an empty text instead of calling through a null
    // pointer.
    EXPECT_EQ(gateway.sendMessage(MessageObject()), "");
    EXPECT_TRUE(testhost::Sent().empty());
}

}  // namespace
