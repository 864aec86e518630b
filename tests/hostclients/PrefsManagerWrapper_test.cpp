/*
 * Checks the requests that PrefsManagerWrapper sends to the host and how it turns the replies into
 * results. A test stores a reply under a message name, calls the wrapper, and then reads back what
 * the recording host received through the gateway. The fixture registers that host, and
 * OnlyRequest checks the addressing of a single message and parses its payload. The recorder is
 * shared state, so a test that calls OnlyRequest again must reset it first, which also drops the
 * stored replies. The last test leaves the gateway without a host to show what the wrapper returns
 * then.
 */
#include "hostclients/PrefsManagerWrapper.h"

#include <gtest/gtest.h>

#include <functional>

#include "frame/ExternalGatewayBase.h"
#include "frame/Logging.h"
#include "tests/support/XmlView.h"
#include "tests/support/RecordingHost.h"

using Names = std::vector<std::string>;

namespace {

// The values are positional: id, version and instance of the sender, id and version of the target,
// the application id and the encrypted flag. OnlyRequest expects these same texts in the envelope,
// so the two must change together.
PrefsManagerClientInfo PanelInfo() {
    return {"FontsPanel_BL",         "1.0", "inst-3", "Z8Prefs_CoreExt", "1.0",
            "com.vantor.korv.fonts", true};
}

class PrefsManagerWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        testhost::Reset();
        InitializationStructure callbacks = testhost::Callbacks();
        gateway.registerHost(&callbacks);
        // Log lines go through a global function pointer. Pointing it at the recorder is what
        // gives the checks for an empty log their meaning.
        kLogMessageFnPtr = testhost::Log;
    }
    // The pointer outlives the fixture, so it is cleared to keep tests outside this fixture from
    // logging into the recorder.
    void TearDown() override { kLogMessageFnPtr = nullptr; }

    // The one message sent since the last reset, checked for the fixed envelope; its payload's
    // root is returned.
    xmlview::Element OnlyRequest(const std::string& message) {
        const auto sent = testhost::Sent();
        EXPECT_EQ(sent.size(), 1u);
        // Fatal gtest assertions need a function that returns void, so failures here are recorded
        // with EXPECT and the function leaves by hand with an empty element.
        if (sent.size() != 1u) return {};
        const testhost::SentMessage& m = sent[0];
        EXPECT_EQ(m.message, message);
        EXPECT_EQ(m.targetType, "Applet");
        EXPECT_EQ(m.targetID, "Z8Prefs_CoreExt");
        EXPECT_EQ(m.targetVersion, "1.0");
        EXPECT_EQ(m.targetInstanceID, "");
        EXPECT_EQ(m.sourceID, "FontsPanel_BL");
        EXPECT_EQ(m.sourceVersion, "1.0");
        EXPECT_EQ(m.sourceInstanceID, "inst-3");
        EXPECT_EQ(m.requestID, "");
        EXPECT_FALSE(m.isAsync);
        EXPECT_TRUE(m.enableLog);
        EXPECT_FALSE(m.mainThread);
        EXPECT_FALSE(m.isMsgExternal);
        auto root = xmlview::Parse(m.xmlData);
        EXPECT_TRUE(root) << m.xmlData;
        if (!root) return {};
        EXPECT_EQ(root->name, "z8prefs");
        // Values travel as the text of child elements, never as attributes, which is why the tests
        // compare only names and texts.
        for (const auto& child : root->children) EXPECT_TRUE(child.attributes.empty());
        return *root;
    }

    // The texts keep document order, so they line up with childNames() and a value under the wrong
    // element is noticed.
    static std::vector<std::string> Texts(const xmlview::Element& root) {
        std::vector<std::string> texts;
        for (const auto& c : root.children) texts.push_back(c.text);
        return texts;
    }

    ExternalGatewayBase gateway;
    // A test that wants other settings must change this before it builds the wrapper, because the
    // wrapper works on its own copy.
    PrefsManagerClientInfo info = PanelInfo();
};

// Every request against the replies that matter: which of them count as success, and what an
// out-parameter receives.
TEST_F(PrefsManagerWrapperTest, RequestTable) {
    struct Case {
        // Serves both as the key under which the reply is stored and as the message name expected
        // in the request.
        const char* message;
        // Requests without an out-parameter ignore the string, so it must still read "before"
        // afterwards.
        std::function<bool(PrefsManagerWrapper&, std::string&)> request;
        Names children;
        bool needsSuccess;  // true exactly on "Success"; otherwise true whatever the reply
        bool givesReply;    // the out-parameter receives the reply unchanged
    };
    // All calls that take a global flag pass false, so no row lists a `global` child. The order of
    // the children is part of the check.
    const Case cases[] = {
        {"GetLocalConfigXmlPath",
         [](PrefsManagerWrapper& p, std::string& out) { return p.getKORVConfigXmlPath(out); },
         {"appID"},
         false,
         true},
        {"GetValue",
         [](PrefsManagerWrapper& p, std::string& out) { return p.getValue("k", "d", out, false); },
         {"appID", "key", "default", "encrypted"},
         false,
         true},
        {"SetValue",
         [](PrefsManagerWrapper& p, std::string&) { return p.setValue("k", "v", true, false); },
         {"appID", "key", "value", "encrypted", "persist"},
         true,
         false},
        {"Save",
         [](PrefsManagerWrapper& p, std::string&) { return p.save(true); },
         {"appID"},
         true,
         false},
        {"ClearPrefCache",
         [](PrefsManagerWrapper& p, std::string&) { return p.clearPrefCache(false); },
         {"appID", "encrypted"},
         false,
         false},
    };
    const char* replies[] = {"Success", "Failed", "<r><output>/p</output></r>", ""};
    PrefsManagerWrapper prefs(&gateway, info);
    for (const Case& c : cases) {
        for (const char* reply : replies) {
            SCOPED_TRACE(std::string(c.message) + " replied '" + reply + "'");
            // Clears the message of the previous round; otherwise OnlyRequest would count more
            // than one.
            testhost::Reset();
            testhost::state().replies[c.message] = reply;
            std::string out = "before";
            const bool success = std::string(reply) == "Success";
            // With the reply "Failed", getValue still returns true and hands out the text
            // "Failed", while setValue returns false. A true result from getValue therefore does
            // not tell the caller that the host found a value.
            EXPECT_EQ(c.request(prefs, out), c.needsSuccess ? success : true);
            EXPECT_EQ(out, c.givesReply ? std::string(reply) : std::string("before"));
            EXPECT_EQ(OnlyRequest(c.message).childNames(), c.children);
        }
    }
    EXPECT_TRUE(testhost::Logs().empty());
}

TEST_F(PrefsManagerWrapperTest, GetValueRequest) {
    PrefsManagerWrapper prefs(&gateway, info);
    testhost::state().replies["GetValue"] = " ON ";
    std::string out = "old";
    EXPECT_TRUE(prefs.getValue("fontSync", "ON", out, false));
    EXPECT_EQ(out, " ON ");  // the reply as it came
    xmlview::Element root = OnlyRequest("GetValue");
    EXPECT_EQ(root.childNames(), (Names{"appID", "key", "default", "encrypted"}));
    EXPECT_EQ(Texts(root), (Names{"com.vantor.korv.fonts", "fontSync", "ON", "true"}));

    // The reset also removes the stored GetValue reply, so the next call gets no answer.
    testhost::Reset();
    EXPECT_TRUE(prefs.getValue("fontSync", "", out, true));
    EXPECT_EQ(out, "");  // no reply replaces what out held
    root = OnlyRequest("GetValue");
    // `global` is added as the last child only when the flag is set. When it is not, the element
    // is missing rather than "false".
    EXPECT_EQ(root.childNames(), (Names{"appID", "key", "default", "encrypted", "global"}));
    EXPECT_EQ(root.children[2].text, "");
    EXPECT_EQ(root.children[4].text, "true");
}

TEST_F(PrefsManagerWrapperTest, SetValueRequest) {
    PrefsManagerWrapper prefs(&gateway, info);
    testhost::state().replies["SetValue"] = "Success";
    EXPECT_TRUE(prefs.setValue("notify", "1", false, false));
    xmlview::Element root = OnlyRequest("SetValue");
    EXPECT_EQ(root.childNames(), (Names{"appID", "key", "value", "encrypted", "persist"}));
    // Unlike `global`, `persist` is sent in both states. `encrypted` is not an argument of the
    // call; it comes from the client info.
    EXPECT_EQ(Texts(root), (Names{"com.vantor.korv.fonts", "notify", "1", "true", "false"}));

    testhost::Reset();
    // The reset dropped the reply, and without a new one setValue would return false.
    testhost::state().replies["SetValue"] = "Success";
    EXPECT_TRUE(prefs.setValue("", "", true, true));
    root = OnlyRequest("SetValue");
    EXPECT_EQ(root.childNames(),
              (Names{"appID", "key", "value", "encrypted", "persist", "global"}));
    // An empty key and value still produce their elements, so the positions of the others do not
    // shift.
    EXPECT_EQ(Texts(root), (Names{"com.vantor.korv.fonts", "", "", "true", "true", "true"}));
    EXPECT_TRUE(testhost::Logs().empty());
}

TEST_F(PrefsManagerWrapperTest, SetValueFailsUnlessExactlySuccess) {
    PrefsManagerWrapper prefs(&gateway, info);
    // The null entry means that no reply is stored; the empty string is a stored reply without
    // text. Both count as failure, as do a different case and a trailing blank.
    const char* replies[] = {"success", "Success ", "SUCCESS", "Failed", "", nullptr};
    for (const char* reply : replies) {
        SCOPED_TRACE(reply != nullptr ? reply : "(no reply)");
        testhost::Reset();
        if (reply != nullptr) testhost::state().replies["SetValue"] = reply;
        EXPECT_FALSE(prefs.setValue("proxyPass", "s3cret-value", true, false));
        // The client reports only through its result; the caller logs the failure.
        EXPECT_TRUE(testhost::Logs().empty());
        // A refused value is sent once and not tried again.
        EXPECT_EQ(testhost::Sent().size(), 1u);
    }
}

TEST_F(PrefsManagerWrapperTest, EncryptedFlagFromClientInfo) {
    // Has to come before the wrapper is built, since later changes to the info do not reach it.
    info.encrypted = false;
    PrefsManagerWrapper prefs(&gateway, info);
    std::string out;
    prefs.getValue("k", "d", out, false);
    prefs.setValue("k", "v", true, false);
    prefs.clearPrefCache(false);
    const auto sent = testhost::Sent();
    ASSERT_EQ(sent.size(), 3u);
    // The three messages are the ones that carry the flag; Save is left out because its only child
    // is `appID`.
    for (const auto& m : sent) {
        SCOPED_TRACE(m.message);
        const auto root = xmlview::Parse(m.xmlData);
        ASSERT_TRUE(root);
        // Without the counter the loop would pass on a payload that lacks the element. It also
        // rules out a second one.
        int found = 0;
        for (const auto& c : root->children) {
            if (c.name == "encrypted") {
                EXPECT_EQ(c.text, "false");
                ++found;
            }
        }
        EXPECT_EQ(found, 1);
    }
}

TEST_F(PrefsManagerWrapperTest, SaveIgnoresItsArgument) {
    PrefsManagerWrapper prefs(&gateway, info);
    testhost::state().replies["Save"] = "Success";
    EXPECT_TRUE(prefs.save(true));
    EXPECT_TRUE(prefs.save(false));
    // No reset here, because all three messages are counted below. The line break alone turns the
    // result to false, so the reply is compared without trimming.
    testhost::state().replies["Save"] = "Success\n";
    EXPECT_FALSE(prefs.save(true));
    const auto sent = testhost::Sent();
    ASSERT_EQ(sent.size(), 3u);
    // Identical payloads for true and false prove that the argument is not sent in any form.
    EXPECT_EQ(sent[0].xmlData, sent[1].xmlData);
    const auto root = xmlview::Parse(sent[0].xmlData);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->childNames(), (Names{"appID"}));
    EXPECT_EQ(sent[0].message, "Save");
}

TEST_F(PrefsManagerWrapperTest, ClearPrefCacheAndConfigPath) {
    PrefsManagerWrapper prefs(&gateway, info);
    EXPECT_TRUE(prefs.clearPrefCache(false));  // no reply: still true
    xmlview::Element root = OnlyRequest("ClearPrefCache");
    EXPECT_EQ(root.childNames(), (Names{"appID", "encrypted"}));

    testhost::Reset();
    EXPECT_TRUE(prefs.clearPrefCache(true));
    root = OnlyRequest("ClearPrefCache");
    EXPECT_EQ(root.childNames(), (Names{"appID", "encrypted", "global"}));

    testhost::Reset();
    testhost::state().replies["GetLocalConfigXmlPath"] = "<r><output>/x/y.xml</output></r>";
    std::string out;
    EXPECT_TRUE(prefs.getKORVConfigXmlPath(out));
    // The caller gets the whole reply with its markup. Taking the path out of the `output` element
    // is a separate step, which initLocalConfig performs.
    EXPECT_EQ(out, "<r><output>/x/y.xml</output></r>");
    root = OnlyRequest("GetLocalConfigXmlPath");
    EXPECT_EQ(root.childNames(), (Names{"appID"}));
    EXPECT_EQ(root.children[0].text, "com.vantor.korv.fonts");
}

// Keys and defaults are plain text that is escaped exactly once. Text that already looks like an
// escaped ampersand is escaped again, so the host reads back the same characters the caller
// passed.
TEST_F(PrefsManagerWrapperTest, KeyTextIsPlainOnInput) {
    PrefsManagerWrapper prefs(&gateway, info);
    std::string out;
    prefs.getValue("a&b<c>&amp;", "x\"y'", out, false);
    const auto sent = testhost::Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The raw payload shows that escaping took place; the parsed one below shows that it can be
    // undone without loss. The quotes are checked only after parsing, since XML text may hold them
    // escaped or not.
    EXPECT_NE(sent[0].xmlData.find("a&amp;b&lt;c&gt;&amp;amp;"), std::string::npos)
        << sent[0].xmlData;
    const xmlview::Element root = OnlyRequest("GetValue");
    EXPECT_EQ(root.children[1].text, "a&b<c>&amp;");
    EXPECT_EQ(root.children[2].text, "x\"y'");
}

TEST_F(PrefsManagerWrapperTest, ClientInfoIsCopied) {
    PrefsManagerWrapper prefs(&gateway, info);
    info.clientId = "changed";
    info.appId = "changed";
    std::string out;
    prefs.getValue("k", "", out, false);
    // This call also covers clientId, because the envelope check inside OnlyRequest still expects
    // the original ids.
    const xmlview::Element root = OnlyRequest("GetValue");
    EXPECT_EQ(root.children[0].text, "com.vantor.korv.fonts");
}

// Built without the fixture so that registerHost is never called. Each reply is then empty, and
// the results follow the usual rules: requests that ignore the reply return true, while setValue
// and save fail for want of "Success".
TEST(PrefsManagerWrapperNoHost, EmptyRepliesWithoutSendCallback) {
    ExternalGatewayBase gateway;
    PrefsManagerClientInfo info = PanelInfo();
    PrefsManagerWrapper prefs(&gateway, info);
    std::string out = "old";
    EXPECT_TRUE(prefs.getValue("k", "d", out, false));
    // The default "d" is not filled in by the wrapper. It is only sent along for the host to use,
    // so without an answer the caller gets an empty string.
    EXPECT_EQ(out, "");
    out = "old";
    EXPECT_TRUE(prefs.getKORVConfigXmlPath(out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(prefs.setValue("k", "v", true, true));
    EXPECT_FALSE(prefs.save(false));
    EXPECT_TRUE(prefs.clearPrefCache(true));
    std::string reply = "old";
    prefs.sendMessageFromClient("Anything", "", reply);
    // Even the direct send clears the caller's string, so old text cannot pass for a reply.
    EXPECT_EQ(reply, "");
}

}  // namespace
