/*
 * Drives ProcessMessageManager against a recording host. Tests register handlers, initialize a
 * manager with an argument string and the host's callbacks, dispatch or send messages, then
 * compare the manager's state with what the host recorded. The handler tables and the instance
 * registry are static: the fixture clears the tables before each of its tests, while every
 * registry test has to leave the registry empty itself. New registry entries come from
 * createNewInstance on the one process-wide manager, which the function at the end of the file
 * hands to the frame, so static switches on TestManager steer what the registry receives.
 */
#include "frame/ProcessMessageManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "frame/Logging.h"
#include "tests/support/RecordingHost.h"

namespace {

// A manager with handlers of each kind; records which one ran.
class TestManager : public ProcessMessageManager {
public:
    std::string lastCall;

    ProcessMessageOutput TextHandler(const std::string& data) {
        lastCall = "text:" + data;
        // A std::string result lands in the output member, while the literals returned by the
        // other handlers land in staticOutput, so the tests can tell owned from static replies.
        return ProcessMessageOutput(std::string("text"));
    }
    // Keeps the raw pointer as well as a copy of the text, because the tests compare addresses to
    // prove that nothing was copied. The pointer is good only while the payload behind it lives.
    ProcessMessageOutput BorrowingHandler(BorrowedText data) {
        lastCall = std::string("borrowed:") + data.c_str();
        lastText = data.c_str();
        lastSize = data.size();
        return ProcessMessageOutput("borrowed");
    }
    const char* lastText = nullptr;
    std::size_t lastSize = 0;
    ProcessMessageOutput MessageHandler(const MessageObject& m) {
        lastCall = "message:" + m.requestID;
        return ProcessMessageOutput("message");
    }
    // The hook runs before the new object is made, which lets a test change the registry in the
    // middle of a getInstance call. The registry takes over the returned object and deletes it on
    // removal.
    ProcessMessageManager* createNewInstance() override {
        if (onCreate) onCreate();
        return makesInstances ? new TestManager : nullptr;
    }
    // Both switches are shared by every TestManager and outlive a test, so a test that changes one
    // must put it back.
    static inline bool makesInstances = true;
    static inline std::function<void()> onCreate;
};

// The frame asks the process's manager for new registry entries.
TestManager& ProcessManager() {
    // Built on first use and alive until the process exits. It serves as the factory and is never
    // itself an entry in the registry.
    static TestManager manager;
    return manager;
}

class ManagerTest : public ::testing::Test {
protected:
    // The host is reset before its callbacks are taken. The log pointer is stored here because
    // several tests dispatch without calling initialize and still expect their warnings to be
    // recorded. The instance registry is not cleared.
    void SetUp() override {
        testhost::Reset();
        callbacks = testhost::Callbacks();
        kLogMessageFnPtr.store(callbacks.logCallback);
        ProcessMessageManager::mFunctionMapper.clear();
        ProcessMessageManager::mBorrowedTextMapper.clear();
        ProcessMessageManager::mFunctionMessageObjectMapper.clear();
    }
    void TearDown() override { kLogMessageFnPtr.store(nullptr); }

    void Init(TestManager& m, const char* commandLine) { m.initialize(commandLine, &callbacks); }

    // Managers are given the address of this member; it outlives them because they are local to
    // the test bodies.
    InitializationStructure callbacks{};
};

const char* kArgs =
    "<CommandLineArguments><appletID>FontsPanel_BL</appletID><appletVersion>1.0</appletVersion>"
    "<appletInstanceID>inst-1</appletInstanceID><appletDIR>/opt/panel</appletDIR>"
    "<isHighDPI>1</isHighDPI></CommandLineArguments>";

TEST_F(ManagerTest, InitializeReadsIdentity) {
    TestManager m;
    EXPECT_EQ(m.initialize(kArgs, &callbacks), 1);
    EXPECT_EQ(m.mAppletID, "FontsPanel_BL");
    EXPECT_EQ(m.mAppletVersion, "1.0");
    EXPECT_EQ(m.mAppletInstanceID, "inst-1");
    EXPECT_EQ(m.mAppletDIR, "/opt/panel");
    EXPECT_TRUE(m.mIsHighDPI);
    // The gateway is a member of the manager, so the pointer handed out is valid no longer than
    // the manager is.
    EXPECT_EQ(m.getExternalGateway(), &m.mGateway);
    EXPECT_EQ(m.mGateway.mSendCallback.load(), callbacks.sendCallback);
}

TEST_F(ManagerTest, InitializeHighDpiOnlyForOne) {
    // The flag needs the exact text "1". The last value shows that a leading space is not trimmed
    // away, and "true" does not count either.
    for (const char* value : {"true", "0", "", " 1"}) {
        SCOPED_TRACE(value);
        TestManager m;
        std::string args = std::string("<CommandLineArguments><isHighDPI>") + value +
                           "</isHighDPI></CommandLineArguments>";
        m.initialize(args.c_str(), &callbacks);
        EXPECT_FALSE(m.mIsHighDPI);
    }
}

TEST_F(ManagerTest, InitializeWithTextThatIsNotXml) {
    TestManager m;
    // Text that cannot be parsed is not an initialization failure: the result is still 1 and the
    // identity fields keep their empty defaults.
    EXPECT_EQ(m.initialize("not xml", &callbacks), 1);
    EXPECT_EQ(m.mAppletID, "");
    EXPECT_FALSE(m.mIsHighDPI);
}

TEST_F(ManagerTest, DispatchOrder) {
    TestManager m;
    // Registration is static, yet a handler registered without an object runs on whichever manager
    // processMessage is called on. "Both" sits in the text and the message table, and the text
    // handler is the one that runs.
    ProcessMessageManager::registerTextHandler("Both", &TestManager::TextHandler);
    ProcessMessageManager::registerMessageHandler("Both", &TestManager::MessageHandler);
    ProcessMessageManager::registerMessageHandler("Whole", &TestManager::MessageHandler);
    TestManager bound;
    ProcessMessageManager::registerTextHandler("Bound", &TestManager::TextHandler, &bound);
    // A whole-message entry with a bound object is never called.
    ProcessMessageManager::registerMessageHandler("BoundWhole", &TestManager::MessageHandler,
                                                  &bound);

    MessageObject msg;
    msg.requestID = "r1";
    ProcessMessageOutput out;
    EXPECT_TRUE(m.processMessage("Both", "<d/>", out, msg));
    EXPECT_EQ(m.lastCall, "text:<d/>");
    EXPECT_EQ(out.output, "text");

    EXPECT_TRUE(m.processMessage("Whole", "<d/>", out, msg));
    EXPECT_EQ(m.lastCall, "message:r1");
    EXPECT_STREQ(out.staticOutput, "message");

    // Cleared so that a call wrongly made on the dispatching manager, instead of the bound one,
    // would show up below.
    m.lastCall.clear();
    EXPECT_TRUE(m.processMessage("Bound", "x", out, msg));
    EXPECT_EQ(bound.lastCall, "text:x");
    EXPECT_EQ(m.lastCall, "");

    // A failed dispatch must leave the caller's output as it was, hence a fresh object with known
    // content.
    ProcessMessageOutput untouched(std::string("kept"));
    EXPECT_FALSE(m.processMessage("BoundWhole", "x", untouched, msg));
    EXPECT_EQ(untouched.output, "kept");
    // The three successful dispatches log nothing; the single entry comes from "BoundWhole".
    EXPECT_TRUE(testhost::Logs().size() == 1);
}

// A text handler that borrows the payload reads the host's own characters when the message
// object was built to borrow them, and the text it is given otherwise.
TEST_F(ManagerTest, BorrowingHandlerReadsThePayloadWhereTheHostPutIt) {
    TestManager m;
    TestManager bound;
    ProcessMessageManager::registerTextHandler("Borrow", &TestManager::BorrowingHandler);
    ProcessMessageManager::registerTextHandler("BoundBorrow", &TestManager::BorrowingHandler,
                                               &bound);
    ProcessMessageManager::registerTextHandler("Text", &TestManager::TextHandler);
    // The question is answered by name alone, before any message object exists, and an unknown
    // name counts as not borrowing.
    EXPECT_TRUE(ProcessMessageManager::borrowsText("Borrow"));
    EXPECT_TRUE(ProcessMessageManager::borrowsText("BoundBorrow"));
    EXPECT_FALSE(ProcessMessageManager::borrowsText("Text"));
    EXPECT_FALSE(ProcessMessageManager::borrowsText("Unknown"));

    const char* const payload = "<font>the host's text</font>";
    MessageStruct s{};
    s.version = 2;
    s.targetType = s.targetID = s.targetVersion = s.targetInstanceID = "";
    s.sourceID = s.sourceVersion = s.sourceInstanceID = s.requestID = "";
    s.message = "Borrow";
    s.xmlData = payload;
    // The tag leaves xmlData empty and keeps referring to the characters behind the struct, so
    // those must outlive the message object.
    const MessageObject borrowed(s, MessageObject::BorrowXmlData{});
    EXPECT_TRUE(borrowed.xmlData.empty());
    ProcessMessageOutput out;
    // The data argument is the empty xmlData, yet the handler sees the host's characters: they are
    // reached through the message object passed last.
    EXPECT_TRUE(m.processMessage("Borrow", borrowed.xmlData, out, borrowed));
    EXPECT_EQ(m.lastText, payload);  // the very characters, not a copy
    EXPECT_EQ(m.lastSize, std::strlen(payload));
    EXPECT_STREQ(out.staticOutput, "borrowed");
    EXPECT_TRUE(m.processMessage("BoundBorrow", borrowed.xmlData, out, borrowed));
    EXPECT_EQ(bound.lastText, payload);

    // Called with a text of its own, or with a message that owns its payload.
    EXPECT_TRUE(m.processMessage("Borrow", "direct", out, borrowed));
    // Text passed explicitly takes precedence over the payload that the message object borrows.
    EXPECT_EQ(m.lastCall, "borrowed:direct");
    const MessageObject copied(s);
    EXPECT_TRUE(m.processMessage("Borrow", copied.xmlData, out, copied));
    // With an owning message the handler views the string's own buffer, so even here the text is
    // not copied again on its way to the handler.
    EXPECT_EQ(m.lastText, copied.xmlData.c_str());
    EXPECT_EQ(m.lastCall, std::string("borrowed:") + payload);

    // One text handler per name: the later registration wins, of either kind.
    ProcessMessageManager::registerTextHandler("Borrow", &TestManager::TextHandler);
    // Registering one kind has to drop the name from the other kind's table, otherwise two text
    // handlers would compete for it. The reverse direction is checked through mFunctionMapper
    // below.
    EXPECT_FALSE(ProcessMessageManager::borrowsText("Borrow"));
    EXPECT_TRUE(m.processMessage("Borrow", "d", out, MessageObject()));
    EXPECT_EQ(m.lastCall, "text:d");
    ProcessMessageManager::registerTextHandler("Borrow", &TestManager::BorrowingHandler);
    EXPECT_EQ(ProcessMessageManager::mFunctionMapper.count("Borrow"), 0u);
    EXPECT_TRUE(m.processMessage("Borrow", "e", out, MessageObject()));
    EXPECT_EQ(m.lastCall, "borrowed:e");
}

TEST_F(ManagerTest, UnknownNameWarns) {
    TestManager m;
    ProcessMessageManager::registerTextHandler("Init", &TestManager::TextHandler);
    ProcessMessageOutput out;
    // Names are case-sensitive: "Init" is registered, "init" is not found.
    EXPECT_FALSE(m.processMessage("init", "", out, MessageObject()));
    EXPECT_EQ(out.GetOutputStr(), "");
    auto logs = testhost::Logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].level, 20);
    EXPECT_EQ(logs[0].module, "FontsAppBL");
    EXPECT_EQ(logs[0].component, "ProcessMessageManager");
    EXPECT_EQ(logs[0].text1, "");
    EXPECT_EQ(logs[0].text2, "MethodNotFound");
    EXPECT_EQ(logs[0].text, "WARN: init message is not defined");
}

TEST_F(ManagerTest, SecondRegistrationReplaces) {
    TestManager m;
    ProcessMessageManager::registerMessageHandler("X", &TestManager::MessageHandler);
    // Registering the same name again is accepted without complaint. The text handler added last
    // then takes the call.
    ProcessMessageManager::registerMessageHandler("X", &TestManager::MessageHandler);
    ProcessMessageManager::registerTextHandler("X", &TestManager::TextHandler);
    ProcessMessageOutput out;
    EXPECT_TRUE(m.processMessage("X", "d", out, MessageObject()));
    EXPECT_EQ(m.lastCall, "text:d");
}

TEST_F(ManagerTest, SendFillsOnlyEmptySenderFields) {
    TestManager m;
    Init(m, kArgs);
    MessageObject msg;
    msg.sourceID = "Other";
    msg.message = "Hello";
    // The message is completed in place, so the caller's object changes too. Each field is judged
    // alone: the given "Other" stays while version and instance come from the manager, producing
    // the mixed sender Other, 1.0, inst-1.
    m.sendMessage(msg);
    EXPECT_EQ(msg.sourceID, "Other");
    EXPECT_EQ(msg.sourceVersion, "1.0");
    EXPECT_EQ(msg.sourceInstanceID, "inst-1");
    auto sent = testhost::Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sourceID, "Other");
    EXPECT_EQ(sent[0].sourceVersion, "1.0");
    EXPECT_EQ(sent[0].version, 2);
}

TEST_F(ManagerTest, SendOperationsTable) {
    TestManager m;
    Init(m, kArgs);
    testhost::state().replies["M"] = "reply";
    EXPECT_EQ(m.sendSyncMessageToCore("M", "<a/>"), "reply");
    m.sendAsyncMessageToCore("M", "<a/>");
    m.sendSyncMessageToContainer("M", "<a/>");
    m.sendAsyncMessageToContainer("M", "<a/>");
    m.sendSyncMessageToApplet("FontsPanel_UI", "1.0", "M", "<a/>");
    m.sendAsyncMessageToApplet("FontsPanel_UI", "1.0", "M", "<a/>");
    // Rows follow the order of the six calls above, since they are matched to the recorded
    // messages by index.
    struct Expect {
        const char* type;
        const char* id;
        bool async;
    } expected[] = {{"Core", "", false},
                    {"Core", "", true},
                    {"Container", "", false},
                    {"Container", "", true},
                    {"Applet", "FontsPanel_UI", false},
                    {"Applet", "FontsPanel_UI", true}};
    auto sent = testhost::Sent();
    ASSERT_EQ(sent.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].targetType, expected[i].type);
        EXPECT_EQ(sent[i].targetID, expected[i].id);
        EXPECT_EQ(sent[i].isAsync, expected[i].async);
        EXPECT_EQ(sent[i].message, "M");
        EXPECT_EQ(sent[i].xmlData, "<a/>");
        EXPECT_TRUE(sent[i].enableLog);
        EXPECT_FALSE(sent[i].mainThread);
        EXPECT_EQ(sent[i].sourceID, "FontsPanel_BL");
        EXPECT_EQ(sent[i].targetInstanceID, "");
    }
    // One release per call, asynchronous ones included, although the test reads just the first
    // reply.
    EXPECT_EQ(testhost::state().freed, 6);
}

TEST_F(ManagerTest, ParentRelationAskedOnce) {
    TestManager m;
    Init(m, kArgs);
    testhost::state().replies["GetAppletRelation"] =
        "<relation><relative_name>HomePanel_BL</relative_name>"
        "<relative_version>2.0</relative_version></relation>";
    // The first call sends the relation query and then the message; the second reuses the stored
    // answer and sends the message alone, which makes 1 + 1 + 1 = 3.
    m.sendMessageToParent("Ping", "<p/>", true);
    m.sendMessageToParent("Ping", "<p/>", false);
    auto sent = testhost::Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].message, "GetAppletRelation");
    EXPECT_EQ(sent[0].targetType, "Core");
    for (int i : {1, 2}) {
        EXPECT_EQ(sent[i].message, "Ping");
        EXPECT_EQ(sent[i].targetType, "Applet");
        EXPECT_EQ(sent[i].targetID, "HomePanel_BL");
        EXPECT_EQ(sent[i].targetVersion, "2.0");
    }
    EXPECT_TRUE(sent[1].isAsync);
    EXPECT_FALSE(sent[2].isAsync);
}

TEST_F(ManagerTest, ParentRelationWithoutNameAskedEveryTime) {
    TestManager m;
    Init(m, kArgs);
    // Without a relative name the answer is not remembered, so each call asks again: two calls of
    // query plus message give four, with the queries at indexes 0 and 2.
    testhost::state().replies["GetAppletRelation"] =
        "<relation><relative_version>2.0</relative_version></relation>";
    MessageObject msg;
    msg.targetType = "Container";
    m.sendMessageToParent(msg);
    m.sendMessageToParent(msg);
    auto sent = testhost::Sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[2].message, "GetAppletRelation");
    // The target set by the caller survives when the relation names no parent.
    EXPECT_EQ(sent[3].targetType, "Container");
}

TEST_F(ManagerTest, NoSendCallbackGivesEmptyReply) {
    TestManager m;
    // This manager was never initialized and so has no send callback; both paths answer with an
    // empty string instead of failing.
    EXPECT_EQ(m.sendSyncMessageToCore("M", ""), "");
    EXPECT_EQ(m.sendMessageToParent("M", "", false), "");
}

TEST_F(ManagerTest, FinalizeEmptiesRegistry) {
    EXPECT_EQ(ProcessManager().finalize(nullptr), 0);
    // The second argument decides what happens on a missing key: true creates an entry, false just
    // looks it up and may give null.
    ProcessMessageManager* created = ProcessMessageManager::getInstance("a", true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(ProcessMessageManager::getInstance("a", false), created);
    // Every entry is deleted, even though "x" names none of them. From here on the created pointer
    // dangles and is not touched again.
    EXPECT_EQ(ProcessManager().finalize("x"), 0);
    EXPECT_EQ(ProcessMessageManager::getInstance("a", false), nullptr);
    EXPECT_TRUE(ProcessMessageManager::mInstances.empty());
}

TEST_F(ManagerTest, RegistryCreatesUnderFreshGuid) {
    ProcessMessageManager* m = ProcessMessageManager::getInstance("", true);
    ASSERT_NE(m, nullptr);
    // An empty key with creation allowed gets a generated one of 36 characters, the length of a
    // hyphenated GUID (32 digits and 4 hyphens). The manager is filed under that key, not under
    // the empty string.
    EXPECT_EQ(m->mAppletInstanceID.size(), 36u);
    EXPECT_EQ(ProcessMessageManager::getInstance(m->mAppletInstanceID, false), m);
    EXPECT_EQ(ProcessMessageManager::getInstance("", false), nullptr);
    EXPECT_TRUE(ProcessMessageManager::removeInstance(m));
    EXPECT_TRUE(ProcessMessageManager::mInstances.empty());
}

TEST_F(ManagerTest, RegistryWithoutFactoryStaysEmpty) {
    TestManager::makesInstances = false;
    EXPECT_EQ(ProcessMessageManager::getInstance("x", true), nullptr);
    EXPECT_TRUE(ProcessMessageManager::mInstances.empty());
    // The checks above are EXPECT rather than ASSERT, so this line is reached even when they fail
    // and later tests get their factory back.
    TestManager::makesInstances = true;
}

TEST_F(ManagerTest, RemoveTwice) {
    ASSERT_NE(ProcessMessageManager::getInstance("id", true), nullptr);
    EXPECT_TRUE(ProcessMessageManager::removeInstance(std::string("id")));
    EXPECT_FALSE(ProcessMessageManager::removeInstance(std::string("id")));
    EXPECT_FALSE(
        ProcessMessageManager::removeInstance(static_cast<ProcessMessageManager*>(nullptr)));
}

// Counts its deletions; optionally removes itself from the registry while it is deleted.
class CountedManager : public ProcessMessageManager {
public:
    explicit CountedManager(bool removesItself = false) : removesItself(removesItself) {}
    // The derived destructor body runs while the base part is still intact, so the registry can be
    // called with this. The result goes into a static because the object is about to vanish.
    ~CountedManager() override {
        ++deleted;
        if (removesItself) selfRemoval = ProcessMessageManager::removeInstance(this);
    }
    bool removesItself;
    static inline int deleted = 0;
    // Starts as true so that the expected false proves the nested call really ran.
    static inline bool selfRemoval = true;
};

TEST_F(ManagerTest, ReplacedEntryDeletesTheManagerItHeld) {
    CountedManager::deleted = 0;
    auto* old = new CountedManager;
    // A factory that registers under the key itself, so the key is taken when its answer lands.
    TestManager::onCreate = [old] { ProcessMessageManager::mInstances["dup"] = old; };
    // getInstance finds no "dup" and asks the factory, whose hook files the old manager under that
    // key. When the new manager is stored, the key is taken: the old one is deleted and the new
    // one replaces it.
    ProcessMessageManager* created = ProcessMessageManager::getInstance("dup", true);
    // Cleared at once because the hook still holds the pointer to the deleted manager and would
    // file it again on the next creation.
    TestManager::onCreate = nullptr;
    ASSERT_NE(created, nullptr);
    EXPECT_NE(created, old);
    EXPECT_EQ(CountedManager::deleted, 1);
    EXPECT_EQ(ProcessMessageManager::getInstance("dup", false), created);
    EXPECT_EQ(created->mAppletInstanceID, "dup");
    EXPECT_TRUE(ProcessMessageManager::removeInstance(created));
}

TEST_F(ManagerTest, ManagerRemovingItselfWhileDeleted) {
    CountedManager::deleted = 0;
    CountedManager::selfRemoval = true;
    ProcessMessageManager::mInstances["self"] = new CountedManager(true);
    // Inserting directly bypasses getInstance, which would otherwise have set the instance ID to
    // the key.
    ProcessMessageManager::mInstances["self"]->mAppletInstanceID = "self";
    EXPECT_TRUE(ProcessMessageManager::removeInstance(std::string("self")));
    EXPECT_EQ(CountedManager::deleted, 1);
    // The entry must leave the map before its manager is deleted; if it were still listed, the
    // nested removal would delete the same object twice.
    EXPECT_FALSE(CountedManager::selfRemoval);  // already gone from the registry
    EXPECT_TRUE(ProcessMessageManager::mInstances.empty());

    // finalize walks a registry whose entries remove themselves as they go.
    for (const char* id : {"a", "b", "c"}) {
        ProcessMessageManager::mInstances[id] = new CountedManager(true);
        ProcessMessageManager::mInstances[id]->mAppletInstanceID = id;
    }
    EXPECT_EQ(ProcessManager().finalize("x"), 0);
    // One deletion from the first half plus three from finalize; a higher count would mean an
    // entry was deleted twice.
    EXPECT_EQ(CountedManager::deleted, 4);
    EXPECT_TRUE(ProcessMessageManager::mInstances.empty());
}

TEST(ResourceDir, BundleResourcesElseResourceFolder) {
    char templ[] = "/tmp/fp-resourcedir-XXXXXX";
    // mkdtemp writes the final name into the array, so the template must be writable and is copied
    // to root afterwards.
    ASSERT_NE(mkdtemp(templ), nullptr);
    const std::string root = templ;
    // Order matters: the first two cases share the Panel directory, and the second creates the
    // bundle that the first needs to be absent. The bundle name is the last path component plus
    // "UI.bundle". In the backslash case the name is Tool, though the backslash stays in the
    // resulting path.
    const struct {
        const char* label;
        std::string appletDIR;
        std::string bundle;  // created when not empty
        std::string expected;
    } cases[] = {
        {"no bundle", root + "/Panel", "", root + "/Panel/resource"},
        {"bundle", root + "/Panel", root + "/Panel/PanelUI.bundle/Contents/Resources",
         root + "/Panel/PanelUI.bundle/Contents/Resources"},
        {"trailing backslash is not part of the name", root + "/Tool\\",
         root + "/Tool\\/ToolUI.bundle/Contents/Resources",
         root + "/Tool\\/ToolUI.bundle/Contents/Resources"},
        {"bundle of another name", root + "/Other",
         root + "/Other/PanelUI.bundle/Contents/Resources", root + "/Other/resource"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (!c.bundle.empty()) {
            std::filesystem::create_directories(c.bundle);
        }
        TestManager m;
        m.mAppletDIR = c.appletDIR;
        EXPECT_EQ(m.getResourceDir(), c.expected);
    }
    std::filesystem::remove_all(root);
}

}  // namespace

// Defined outside the unnamed namespace so that it has external linkage and the frame can link to
// it.
ProcessMessageManager* GetMessageManager() {
    return &ProcessManager();
}
