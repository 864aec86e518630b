/*
 * Tests the container client from the command call to the message the host receives, and from the
 * host's reply back to the return value. Every command passes through the virtual
 * sendMessageFromClient, so the tests watch it from two places: a recording host behind the
 * gateway, and a derived client that replaces or forwards the delivery. Tables of commands keep
 * the message name, data and flags in one place and are run against many replies. A further
 * concern is the per-thread mark that keeps a jump URL with proxy credentials out of the log,
 * which must end with its command, also after an exception and with two threads at work.
 */
#include "hostclients/ContainerClient.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "frame/Logging.h"
#include "tests/support/RecordingHost.h"
#include "utils/ESKALog.h"

namespace {

// The first three values identify the sender and the last two the target, as
// ExpectAddressedByThePanelsClient compares them.
const ContainerClientInfo kPanelInfo = {"FontsPanel_BL", "1.0", "I1", "Z8Container_BL", "1.0"};

class ContainerClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        testhost::Reset();
        InitializationStructure callbacks = testhost::Callbacks();
        gateway.registerHost(&callbacks);
    }

    void Reply(const std::string& message, const std::string& reply) {
        // Replies are looked up by message name, so an entry answers every later command of that
        // name until it is replaced or reset.
        testhost::state().replies[message] = reply;
    }

    testhost::SentMessage OnlySent() {
        const std::vector<testhost::SentMessage> sent = testhost::Sent();
        // EXPECT records a wrong count but lets the function go on, so the empty case needs its
        // own return; back() on an empty vector would be undefined.
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? testhost::SentMessage() : sent.back();
    }

    // The gateway must be declared before the client: members are built in this order, and the
    // client is given the gateway's address.
    ExternalGatewayBase gateway;
    ContainerClient client{kPanelInfo, &gateway};
};

// A client whose fill-client-info flag is off.
class NoFillClient : public ContainerClient {
public:
    using ContainerClient::ContainerClient;
    // The flag is set from inside a derived class, and turning it off stops the client from
    // overwriting the sender identity in records, except where a call forces it.
    void clearFillFlag() { fillClientInfoFlag = false; }
};

// Replaces the delivery of every command, declared with the slot's own signature. Either answers
// by itself or hands the command on to the base delivery.
class RecordingClient : public ContainerClient {
public:
    using ContainerClient::commandMustNotBeLogged;
    using ContainerClient::ContainerClient;

    // One delivery as the override saw it; unlogged holds the state of the mark at that moment.
    struct Call {
        std::string message;
        std::string xmlData;
        bool isAsync;
        bool mainThread;
        bool unlogged;
    };

    // Records first, then throws, forwards or answers, in that order. A delivery that throws is
    // therefore still found in Calls().
    std::string sendMessageFromClient(const std::string& message, const std::string& xmlData,
                                      bool isAsync, bool mainThread) override {
        {
            // The lock covers just the recording. It is released before the command is forwarded,
            // so two threads can be inside the base delivery at once.
            std::lock_guard<std::mutex> lock(mutex);
            // The mark has to be read here, during the delivery, because it is gone once the
            // command returns.
            calls.push_back({message, xmlData, isAsync, mainThread, commandMustNotBeLogged()});
        }
        // With the default empty throwOn nothing throws for a named command, since the comparison
        // needs an equal message name.
        if (throwOn == message) throw std::runtime_error("delivery failed");
        if (forward)
            return ContainerClient::sendMessageFromClient(message, xmlData, isAsync, mainThread);
        // The jump command reads its reply as a number and the other commands compare theirs with
        // a text, so one fixed answer wouldn't suit both. The number also reveals the mark: 7 for
        // a logged jump, 0 for an unlogged one.
        if (message != "OpenORVJumpURL") return "true";
        return commandMustNotBeLogged() ? "0" : "7";
    }

    std::vector<Call> Calls() {
        // Returns a copy made under the lock, so the caller can read it while another thread still
        // adds calls.
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

    bool forward = false;
    std::string throwOn;

private:
    std::mutex mutex;
    std::vector<Call> calls;
};

// The commands whose result is true exactly when the reply is "true".
struct TrueReplyCase {
    const char* message;
    // A callable instead of a member pointer, because some of these commands take data and
    // ShowFileOpenDialog is overloaded.
    std::function<bool(ContainerClient&)> command;
    std::string xmlData;
    bool isAsync;
    bool mainThread;
};

const char kData[] = "<data><x>1</x></data>";

// Each row gives the command, the data it must send, then isAsync and mainThread. Most rows send
// "<container/>" asynchronously off the main thread. The exceptions are the two file dialogs,
// which ask for the main thread, the synchronous offline and window commands, and the spinner,
// which is synchronous with empty data.
std::vector<TrueReplyCase> TrueReplyCases() {
    return {
        {"HideStatusBar", [](ContainerClient& c) { return c.hideStatusBar(); }, "<container/>",
         true, false},
        {"ShowFileOpenDialog", [](ContainerClient& c) { return c.ShowFileOpenDialog(); },
         "<container/>", true, true},
        {"ShowFileOpenDialogWithData",
         [](ContainerClient& c) { return c.ShowFileOpenDialog(kData); }, kData, true, true},
        {"ShowProxyDialog", [](ContainerClient& c) { return c.ShowProxyDialog(); }, "<container/>",
         true, false},
        {"ShowNavigationBar", [](ContainerClient& c) { return c.showNavigationBar(); },
         "<container/>", true, false},
        {"HideNavigationBar", [](ContainerClient& c) { return c.hideNavigationBar(); },
         "<container/>", true, false},
        {"ShowBottomBarWithClose",
         [](ContainerClient& c) { return c.showBottomBarWithClose(kData); }, kData, true, false},
        {"RemoveBottomBarWithClose",
         [](ContainerClient& c) { return c.removeBottomBarWithClose(kData); }, kData, true, false},
        {"HideHeaderBar", [](ContainerClient& c) { return c.hideHeaderBar(); }, "<container/>",
         true, false},
        {"ShowWaitingSpinner", [](ContainerClient& c) { return c.showWaitingSpinnerToUI(); }, "",
         false, false},
        {"EnableSignOut", [](ContainerClient& c) { return c.enableSignOut(); }, "<container/>",
         true, false},
        {"DisableSignOut", [](ContainerClient& c) { return c.disableSignOut(); }, "<container/>",
         true, false},
        {"EnableMainWindowToHide", [](ContainerClient& c) { return c.enableMainWindowToHide(); },
         "<container/>", true, false},
        {"DisableMainWindowToHide", [](ContainerClient& c) { return c.disableMainWindowToHide(); },
         "<container/>", true, false},
        {"OpenHelpLink", [](ContainerClient& c) { return c.openHelpLink(); }, "<container/>", true,
         false},
        {"EnableQuit", [](ContainerClient& c) { return c.enableQuit(); }, "<container/>", true,
         false},
        {"DisableQuit", [](ContainerClient& c) { return c.disableQuit(); }, "<container/>", true,
         false},
        {"EnablePreferences", [](ContainerClient& c) { return c.enablePreferences(); },
         "<container/>", true, false},
        {"DisablePreferences", [](ContainerClient& c) { return c.disablePreferences(); },
         "<container/>", true, false},
        {"RestartDravik", [](ContainerClient& c) { return c.restartDravik(); }, "<container/>",
         true, false},
        {"IsOfflineMode", [](ContainerClient& c) { return c.isOfflineMode(); }, "<container/>",
         false, false},
        {"ShowContainerWindow", [](ContainerClient& c) { return c.ShowContainerWindow(); },
         "<container/>", false, false},
    };
}

// One command of the whole table, as a caller makes it, and whether it must go unlogged.
struct AnyCommand {
    // A label for the failure trace. It differs from message because one message can appear in
    // several rows, as the four jump cases do.
    std::string name;
    std::string message;
    std::function<void(ContainerClient&)> command;
    bool unlogged;
};

std::function<void(ContainerClient&)> JumpWith(const char* user, const char* password) {
    // The pointers are captured, not the texts, so the arguments must outlive the returned
    // function; string literals, as used in EveryCommand, do.
    return [user, password](ContainerClient& c) {
        ORVJumpUrlData data;
        data.redirectURI = "https://fonts.example/d/x?locale=en_US";
        data.proxyUserName = user;
        data.proxyPassword = password;
        c.openORVJumpUrl(data);
    };
}

// Wraps a command that takes a record by reference. Record is deduced from the member pointer, and
// each call gets a fresh default record, so nothing filled in by one run shows up in the next.
template <typename Record>
std::function<void(ContainerClient&)> WithRecord(bool (ContainerClient::*command)(Record&)) {
    return [command](ContainerClient& c) {
        Record data;
        (c.*command)(data);
    };
}

// Joins the true-reply table with the remaining commands. A command added to the client needs a
// row in one of the two tables to be covered by the test of log marks.
std::vector<AnyCommand> EveryCommand() {
    std::vector<AnyCommand> all;
    for (const TrueReplyCase& c : TrueReplyCases()) {
        // The callable is copied before it is captured: the table is a temporary that ends with
        // this loop, so a reference to its entry would dangle in the returned list.
        auto command = c.command;
        all.push_back({c.message, c.message, [command](ContainerClient& k) { command(k); }, false});
    }
    // The last value says whether the command must go unlogged. That holds for the three jump rows
    // with a user name, a password or both; a user name alone is enough.
    const AnyCommand others[] = {
        {"jump, no credentials", "OpenORVJumpURL", JumpWith("", ""), false},
        {"jump, user and password", "OpenORVJumpURL", JumpWith("u", "s3cret-pw"), true},
        {"jump, user only", "OpenORVJumpURL", JumpWith("u", ""), true},
        {"jump, password only", "OpenORVJumpURL", JumpWith("", "s3cret-pw"), true},
        {"host file check", "DoHostFileSanityCheckAndShowErrorIfAny",
         [](ContainerClient& c) { c.doHostFileSanityCheckAndShowErrorIfAny("<hosts/>"); }, false},
        {"host file bar", "RemoveHostFileIssueUIBar",
         [](ContainerClient& c) { c.removeHostFileIssueUIBar(); }, false},
        {"launch jump", "LaunchORVJumpURL",
         [](ContainerClient& c) { c.launchORVJumpUrl("https://x.example/"); }, false},
        {"profile", "GetUserProfileXml",
         [](ContainerClient& c) {
             std::string xml;
             c.getProfileDataXml(xml);
         },
         false},
        {"self-update", "DoSelfUpdate", WithRecord(&ContainerClient::doSelfUpdate), false},
        {"proxy credentials", "GetProxyCredentials",
         WithRecord(&ContainerClient::getProxyCredentials), false},
        {"PII", "showPII", [](ContainerClient& c) { c.showPII(); }, false},
        {"alert", "ShowAlert", WithRecord(&ContainerClient::showAlert), false},
        {"offline bar", "ShowContinueOfflineBar",
         WithRecord(&ContainerClient::ShowContinueOfflineBar), false},
        {"alert with list", "ShowAlertWithList", WithRecord(&ContainerClient::showAlertWithList),
         false},
        {"notification icon", "ChangeNotificationIcon",
         WithRecord(&ContainerClient::changeNotificationIcon), false},
        {"status bar", "ShowStatusBar", WithRecord(&ContainerClient::showStatusBar), false},
        {"tray", "ShowTrayNotification",
         [](ContainerClient& c) {
             TrayNotificationData data;
             c.showTrayNotification(data, false);
         },
         false},
        {"dock", "UpdateDock", WithRecord(&ContainerClient::updateDock), false},
        {"pin", "PinNavigationTab", WithRecord(&ContainerClient::pinNavigationTab), false},
        {"header bar", "ShowHeaderBar", WithRecord(&ContainerClient::showHeaderBar), false},
    };
    all.insert(all.end(), std::begin(others), std::end(others));
    return all;
}

// The envelope every command of the panel's client has, whatever its message.
void ExpectAddressedByThePanelsClient(const testhost::SentMessage& m) {
    // Log flag, isAsync and mainThread are left out because they differ between commands.
    EXPECT_EQ(m.targetType, "Applet");
    EXPECT_EQ(m.targetID, "Z8Container_BL");
    EXPECT_EQ(m.targetVersion, "1.0");
    EXPECT_EQ(m.targetInstanceID, "");
    EXPECT_EQ(m.sourceID, "FontsPanel_BL");
    EXPECT_EQ(m.sourceVersion, "1.0");
    EXPECT_EQ(m.sourceInstanceID, "I1");
    EXPECT_EQ(m.requestID, "");
    EXPECT_FALSE(m.isMsgExternal);
}

// The one test that spells out the full message, including the structure version; the table tests
// below compare the parts that vary.
TEST_F(ContainerClientTest, ShowProxyDialogMessageFields) {
    Reply("ShowProxyDialog", "true");
    EXPECT_TRUE(client.ShowProxyDialog());
    const testhost::SentMessage m = OnlySent();
    EXPECT_EQ(m.version, 2);
    ExpectAddressedByThePanelsClient(m);
    EXPECT_EQ(m.message, "ShowProxyDialog");
    EXPECT_EQ(m.xmlData, "<container/>");
    EXPECT_TRUE(m.isAsync);
    EXPECT_TRUE(m.enableLog);
    EXPECT_FALSE(m.mainThread);
}

TEST_F(ContainerClientTest, TrueReplyCommands) {
    // Nothing is trimmed and case counts, so "TRUE", " true" and "true " are all failures, just
    // like an empty reply.
    const std::pair<const char*, bool> replies[] = {{"true", true},   {"TRUE", false},
                                                    {" true", false}, {"true ", false},
                                                    {"", false},      {"false", false}};
    for (const TrueReplyCase& c : TrueReplyCases()) {
        for (const auto& reply : replies) {
            SCOPED_TRACE(std::string(c.message) + " replied '" + reply.first + "'");
            // Each combination starts with an empty record, because OnlySent expects exactly one
            // message.
            testhost::Reset();
            Reply(c.message, reply.first);
            EXPECT_EQ(c.command(client), reply.second);
            const testhost::SentMessage m = OnlySent();
            EXPECT_EQ(m.message, c.message);
            EXPECT_EQ(m.xmlData, c.xmlData);
            EXPECT_EQ(m.isAsync, c.isAsync);
            EXPECT_EQ(m.mainThread, c.mainThread);
            EXPECT_TRUE(m.enableLog);
            EXPECT_EQ(m.targetType, "Applet");
            EXPECT_EQ(m.targetID, "Z8Container_BL");
            EXPECT_EQ(m.sourceID, "FontsPanel_BL");
            EXPECT_EQ(m.sourceInstanceID, "I1");
        }
    }
}

TEST_F(ContainerClientTest, OpenJumpUrlReplyCodes) {
    // The reply is read as a leading number: "12ab" gives 12, while "abc" and an empty reply give
    // 0. The caller can't tell those last two from a real "0".
    const std::pair<const char*, int> replies[] = {{"190", 190}, {"191", 191}, {"0", 0},
                                                   {"", 0},      {"abc", 0},   {"12ab", 12}};
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.first);
        testhost::Reset();
        Reply("OpenORVJumpURL", reply.first);
        ORVJumpUrlData data;
        data.clientId = "FontsPanel1";
        data.redirectURI = "https://fonts.example/";
        EXPECT_EQ(client.openORVJumpUrl(data), reply.second);
        const testhost::SentMessage m = OnlySent();
        EXPECT_EQ(m.message, "OpenORVJumpURL");
        // The record's own serialisation is the reference, so this test checks that the data is
        // passed on unchanged and not what the XML looks like.
        EXPECT_EQ(m.xmlData, data.toXmlString());
        EXPECT_FALSE(m.isAsync);
        EXPECT_FALSE(m.mainThread);
        EXPECT_TRUE(m.enableLog);
    }
}

TEST_F(ContainerClientTest, OpenJumpUrlWithProxyCredentialsIsNotLogged) {
    testhost::Reset();
    InitializationStructure callbacks = testhost::Callbacks();
    // Both log outputs are pointed at the recording host, so the search below sees what the client
    // and the gateway write to either.
    ESKAUtils::SetLogger(reinterpret_cast<void*>(callbacks.logCallback), nullptr);
    kLogMessageFnPtr.store(callbacks.logCallback);

    // Three combinations, because either field alone must already switch logging off.
    const std::pair<const char*, const char*> credentials[] = {
        {"user", "s3cret-pw"}, {"user", ""}, {"", "s3cret-pw"}};
    for (const auto& c : credentials) {
        SCOPED_TRACE(std::string(c.first) + "/" + c.second);
        testhost::Reset();
        ORVJumpUrlData data;
        data.redirectURI = "https://fonts.example/";
        data.proxyUserName = c.first;
        data.proxyPassword = c.second;
        data.errorHandlingEnabled = "TRUE";
        // No reply has been set for the jump, so the result is 0; the checks that follow are about
        // the message and the log lines.
        EXPECT_EQ(client.openORVJumpUrl(data), 0);
        const testhost::SentMessage m = OnlySent();
        EXPECT_EQ(m.message, "OpenORVJumpURL");
        EXPECT_FALSE(m.enableLog);
        EXPECT_EQ(m.xmlData, data.toXmlString());  // the credentials still go to the container
        EXPECT_EQ(m.targetID, "Z8Container_BL");
        EXPECT_FALSE(m.isAsync);
        for (const testhost::LogLine& line : testhost::Logs())
            EXPECT_EQ(line.text.find("s3cret-pw"), std::string::npos) << line.text;
    }
    // Both loggers outlive this test, so they are detached here to keep later tests from writing
    // to the recording host through them.
    ESKAUtils::SetLogger(nullptr, nullptr);
    kLogMessageFnPtr.store(nullptr);
}

TEST_F(ContainerClientTest, RepliesDroppedOrReturnedUnchanged) {
    // These two commands give the caller no result, so the message they send is all there is to
    // check.
    client.doHostFileSanityCheckAndShowErrorIfAny("<hosts/>");
    client.removeHostFileIssueUIBar();
    Reply("LaunchORVJumpURL", " 7 text ");
    // The surrounding blanks must survive: this reply goes back to the caller as it came, neither
    // trimmed nor read as a number.
    EXPECT_EQ(client.launchORVJumpUrl("https://x.example/"), " 7 text ");
    const std::vector<testhost::SentMessage> sent = testhost::Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].message, "DoHostFileSanityCheckAndShowErrorIfAny");
    EXPECT_EQ(sent[0].xmlData, "<hosts/>");
    EXPECT_TRUE(sent[0].isAsync);
    EXPECT_EQ(sent[1].message, "RemoveHostFileIssueUIBar");
    EXPECT_EQ(sent[1].xmlData, "");
    EXPECT_TRUE(sent[1].isAsync);
    EXPECT_EQ(sent[2].message, "LaunchORVJumpURL");
    EXPECT_EQ(sent[2].xmlData, "https://x.example/");
    EXPECT_FALSE(sent[2].isAsync);
}

// The result is inverted compared with the other commands: the exact text "PII_ShowingNow" gives
// false and anything else gives true, including an empty reply or a different case.
TEST_F(ContainerClientTest, ShowPII) {
    const std::pair<const char*, bool> replies[] = {
        {"PII_ShowingNow", false}, {"", true}, {"true", true}, {"pii_showingnow", true}};
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.first);
        testhost::Reset();
        Reply("showPII", reply.first);
        EXPECT_EQ(client.showPII(), reply.second);
        const testhost::SentMessage m = OnlySent();
        EXPECT_EQ(m.message, "showPII");
        EXPECT_EQ(m.xmlData, "<container/>");
        EXPECT_FALSE(m.isAsync);
    }
}

TEST_F(ContainerClientTest, ProfileXml) {
    // The old content shows that the output is overwritten even on failure: without a reply the
    // call returns false and leaves the string empty.
    std::string xml = "previous";
    EXPECT_FALSE(client.getProfileDataXml(xml));  // no reply
    EXPECT_EQ(xml, "");
    Reply("GetUserProfileXml", "<profile/>");
    EXPECT_TRUE(client.getProfileDataXml(xml));
    EXPECT_EQ(xml, "<profile/>");
    const std::vector<testhost::SentMessage> sent = testhost::Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].message, "GetUserProfileXml");
    EXPECT_EQ(sent[1].xmlData, "");
    EXPECT_FALSE(sent[1].isAsync);
}

// The record is changed only by elements that the reply contains. With "user only" the result is
// true and the password stays "p0"; a missing reply, a wrong root element or text that isn't XML
// leaves both fields alone.
TEST_F(ContainerClientTest, ProxyCredentials) {
    struct Case {
        const char* name;
        const char* reply;  // null: the host answers nothing
        bool result;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"no reply", nullptr, false, "u0", "p0"},
        {"empty reply", "", false, "u0", "p0"},
        {"user only", "<proxy-preferences><proxy-user>u1</proxy-user></proxy-preferences>", true,
         "u1", "p0"},
        {"other root", "<other><proxy-user>u1</proxy-user></other>", false, "u0", "p0"},
        {"not XML", "u1:p1", false, "u0", "p0"},
        {"both",
         "<proxy-preferences><proxy-user>u1</proxy-user><proxy-password>p1</proxy-password>"
         "</proxy-preferences>",
         true, "u1", "p1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testhost::Reset();
        if (c.reply != nullptr) Reply("GetProxyCredentials", c.reply);
        ProxyCredentials creds;
        // Known starting values make it visible whether a field was kept or replaced.
        creds.user = "u0";
        creds.password = "p0";
        EXPECT_EQ(client.getProxyCredentials(creds), c.result);
        EXPECT_EQ(creds.user, c.user);
        EXPECT_EQ(creds.password, c.password);
        const testhost::SentMessage m = OnlySent();
        EXPECT_EQ(m.message, "GetProxyCredentials");
        EXPECT_EQ(m.xmlData, "<container/>");
        EXPECT_FALSE(m.isAsync);
    }
}

TEST_F(ContainerClientTest, SelfUpdateSendsTheRecord) {
    SelfUpdateData data;
    data.arguments["channel"] = "beta";
    Reply("DoSelfUpdate", "true");
    EXPECT_TRUE(client.doSelfUpdate(data));
    const testhost::SentMessage m = OnlySent();
    EXPECT_EQ(m.message, "DoSelfUpdate");
    // The record is serialised again after the call, which gives the same text because nothing
    // here changes the record in between.
    EXPECT_EQ(m.xmlData, data.toXmlString());
    EXPECT_FALSE(m.isAsync);
    EXPECT_FALSE(m.mainThread);
}

TEST_F(ContainerClientTest, FillClientInfoReplacesWhatWasThere) {
    // All three fields start with foreign values, so one that fillClientInfo left out would show
    // up.
    ActionReceiverClientInfo info{"Other_BL", "9.9", "Z"};
    client.fillClientInfo(info);
    EXPECT_EQ(info.id, "FontsPanel_BL");
    EXPECT_EQ(info.version, "1.0");
    EXPECT_EQ(info.instanceId, "I1");
}

TEST_F(ContainerClientTest, AlertCommands) {
    AlertWithListData list;
    // The foreign identity must be replaced before the record is serialised. The record is passed
    // by reference, so the caller sees the replacement too.
    list.actionReceiverClientInfo = {"Other_BL", "9.9", "Z"};
    list.sendViaMainThread = true;
    AlertWithListData::MessageDetails entry;
    entry.heading = "Font";
    list.addMessageDetails(entry);
    Reply("ShowAlertWithList", "true");
    EXPECT_TRUE(client.showAlertWithList(list));
    EXPECT_EQ(list.actionReceiverClientInfo.id, "FontsPanel_BL");  // the caller's record keeps it
    EXPECT_EQ(list.actionReceiverClientInfo.instanceId, "I1");
    testhost::SentMessage m = OnlySent();
    EXPECT_EQ(m.message, "ShowAlertWithList");
    EXPECT_TRUE(m.isAsync);
    EXPECT_FALSE(m.mainThread);  // whatever sendViaMainThread says
    // Serialising after the call gives the expected data, since by then the record carries the
    // same identity that was sent.
    EXPECT_EQ(m.xmlData, list.toXmlString());
    // Reading the sent data back proves that the new identity is in the message and not just in
    // the caller's record.
    EXPECT_EQ(AlertWithListData(m.xmlData).actionReceiverClientInfo.version, "1.0");

    testhost::Reset();
    AlertData alert;
    alert.titleText = "Offline";
    Reply("ShowAlert", "true");
    EXPECT_TRUE(client.showAlert(alert));
    // The "true" reply belongs to "ShowAlert"; replies are kept per message name, so this second
    // command gets none and returns false.
    EXPECT_FALSE(client.ShowContinueOfflineBar(alert));  // no reply
    const std::vector<testhost::SentMessage> sent = testhost::Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message, "ShowAlert");
    EXPECT_EQ(sent[1].message, "ShowContinueOfflineBar");
    // The two commands differ in name alone: the same record produces the same data for both.
    EXPECT_EQ(sent[0].xmlData, sent[1].xmlData);
    EXPECT_EQ(sent[0].xmlData, alert.toXmlString());
    EXPECT_EQ(alert.actionReceiverClientInfo.id, "FontsPanel_BL");
    for (const testhost::SentMessage& s : sent) {
        EXPECT_FALSE(s.isAsync);
        EXPECT_FALSE(s.mainThread);
    }
}

TEST_F(ContainerClientTest, NoticeAndBarCommands) {
    struct Case {
        const char* message;
        // Returns the command's result and hands the expected data back through the string,
        // because each row uses a different record type.
        std::function<bool(ContainerClient&, std::string&)> command;  // sets the expected data
    };
    const Case cases[] = {
        {"ChangeNotificationIcon",
         [](ContainerClient& c, std::string& xml) {
             NotificationIconData d;
             d.iconType = NotificationIconData::ICON_SYNC;
             // The order matters in these rows: the command runs first and the record is
             // serialised afterwards, so that any identity the client fills in is part of the
             // expected text.
             bool result = c.changeNotificationIcon(d);
             xml = d.toXmlString();
             return result;
         }},
        {"ShowStatusBar",
         [](ContainerClient& c, std::string& xml) {
             StatusBarData d;
             bool result = c.showStatusBar(d);
             EXPECT_EQ(d.actionReceiverClientInfo.id, "FontsPanel_BL");
             xml = d.toXmlString();
             return result;
         }},
        {"ShowTrayNotification",
         [](ContainerClient& c, std::string& xml) {
             TrayNotificationData d;
             bool result = c.showTrayNotification(d, false);
             EXPECT_EQ(d.actionReceiverClientInfo.instanceId, "I1");
             xml = d.toXmlString();
             return result;
         }},
        {"UpdateDock",
         [](ContainerClient& c, std::string& xml) {
             DockData d;
             d.count = 3;
             bool result = c.updateDock(d);
             xml = d.toXmlString();
             return result;
         }},
        {"PinNavigationTab",
         [](ContainerClient& c, std::string& xml) {
             PinData d;
             d.type = PinData::PIN_ERROR;
             bool result = c.pinNavigationTab(d);
             xml = d.toXmlString();
             return result;
         }},
        {"ShowHeaderBar",
         [](ContainerClient& c, std::string& xml) {
             HeaderBarData d;
             d.data["actionMessage"] = "A";
             bool result = c.showHeaderBar(d);
             xml = d.toXmlString();
             return result;
         }},
    };
    for (const Case& c : cases) {
        // One accepted reply and one that differs just in case, enough to show that these commands
        // use the same exact comparison.
        for (const char* reply : {"true", "True"}) {
            SCOPED_TRACE(std::string(c.message) + " " + reply);
            testhost::Reset();
            Reply(c.message, reply);
            std::string expectedXml;
            // The command must run before the message is compared, as it is what fills
            // expectedXml.
            EXPECT_EQ(c.command(client, expectedXml), std::string(reply) == "true");
            const testhost::SentMessage m = OnlySent();
            EXPECT_EQ(m.message, c.message);
            EXPECT_EQ(m.xmlData, expectedXml);
            EXPECT_TRUE(m.isAsync);
            EXPECT_FALSE(m.mainThread);
            EXPECT_EQ(m.targetID, "Z8Container_BL");
        }
    }
}

// With the flag off, records keep the identity the caller gave them. The tray notification's
// second argument overrides this: true fills the record in regardless, false respects the flag.
TEST_F(ContainerClientTest, FillFlagOff) {
    NoFillClient noFill(kPanelInfo, &gateway);
    noFill.clearFillFlag();
    const ActionReceiverClientInfo other{"Other_BL", "9.9", "Z"};

    TrayNotificationData tray;
    tray.actionReceiverClientInfo = other;
    // Forced, so "Other_BL" is replaced although the flag is off.
    noFill.showTrayNotification(tray, true);
    EXPECT_EQ(tray.actionReceiverClientInfo.id, "FontsPanel_BL");

    TrayNotificationData unforced;
    unforced.actionReceiverClientInfo = other;
    noFill.showTrayNotification(unforced, false);
    EXPECT_EQ(unforced.actionReceiverClientInfo.id, "Other_BL");

    StatusBarData status;
    status.actionReceiverClientInfo = other;
    noFill.showStatusBar(status);
    EXPECT_EQ(status.actionReceiverClientInfo.id, "Other_BL");

    AlertWithListData list;
    list.actionReceiverClientInfo = other;
    noFill.showAlertWithList(list);
    EXPECT_EQ(list.actionReceiverClientInfo.instanceId, "Z");

    const std::vector<testhost::SentMessage> sent = testhost::Sent();
    ASSERT_EQ(sent.size(), 4u);
    // Messages are in call order: 0 is the forced tray notification, 1 the unforced one, 2 the
    // status bar and 3 the alert list. Parsing them shows that the caller's identity was sent and
    // not merely left in the record.
    EXPECT_EQ(TrayNotificationData(sent[1].xmlData).actionReceiverClientInfo.id, "Other_BL");
    EXPECT_EQ(StatusBarData(sent[2].xmlData).actionReceiverClientInfo.version, "9.9");
}

TEST_F(ContainerClientTest, NoSendCallback) {
    // A gateway with no registered host delivers nothing and answers with an empty reply, so each
    // command returns what it makes of an empty text.
    ExternalGatewayBase silent;
    ContainerClient c(kPanelInfo, &silent);
    EXPECT_FALSE(c.ShowProxyDialog());
    ORVJumpUrlData jump;
    EXPECT_EQ(c.openORVJumpUrl(jump), 0);
    EXPECT_EQ(c.launchORVJumpUrl("u"), "");
    std::string xml = "x";
    EXPECT_FALSE(c.getProfileDataXml(xml));
    EXPECT_EQ(xml, "");
    ProxyCredentials creds{"u", "p"};
    EXPECT_FALSE(c.getProxyCredentials(creds));
    EXPECT_EQ(creds.user, "u");
    // True even though nothing was shown to a host, because an empty reply isn't "PII_ShowingNow".
    EXPECT_TRUE(c.showPII());
    NotificationIconData icon;
    EXPECT_FALSE(c.changeNotificationIcon(icon));
    EXPECT_TRUE(testhost::Sent().empty());
}

TEST_F(ContainerClientTest, NoGatewayAnswersLikeNoHost) {
    // A null gateway is accepted and behaves like an empty reply, so a client can exist before or
    // without a gateway.
    ContainerClient c(kPanelInfo, nullptr);
    EXPECT_FALSE(c.hideStatusBar());
    ORVJumpUrlData jump;
    jump.proxyPassword = "pw";  // the unlogged path too
    EXPECT_EQ(c.openORVJumpUrl(jump), 0);
    EXPECT_EQ(c.sendMessageFromClient("Anything", "<x/>", false, false), "");
    AlertWithListData alert;
    EXPECT_FALSE(c.showAlertWithList(alert));
    // The identity is filled in before delivery, so the record changes even when the message goes
    // nowhere.
    EXPECT_EQ(alert.actionReceiverClientInfo.id, "FontsPanel_BL");
    EXPECT_TRUE(testhost::Sent().empty());
}

// The delivery is the first virtual operation after the two destructors (in the Itanium ABI a
// pointer to a virtual member holds one plus its offset in the virtual table).
TEST(ContainerClientSlots, DeliveryIsTheFirstVirtualAfterTheDestructors) {
    // The type is written out with the full signature, so a change to the parameters or the return
    // type of the delivery stops this test from compiling.
    std::string (ContainerClient::*delivery)(const std::string&, const std::string&, bool, bool) =
        &ContainerClient::sendMessageFromClient;
    std::ptrdiff_t words[2];
    // Guards the memcpy below: on an ABI where member pointers have another size, the build stops
    // here.
    static_assert(sizeof(delivery) == sizeof(words), "two-word member pointers");
    std::memcpy(words, &delivery, sizeof(words));
    // With 8-byte pointers this is 1 + 2 * 8 = 17: the two destructor entries take offsets 0 and
    // 8, so the delivery sits at offset 16. A virtual method declared ahead of it would move it
    // and fail the test.
    EXPECT_EQ(words[0], static_cast<std::ptrdiff_t>(1 + 2 * sizeof(void*)));
}

TEST_F(ContainerClientTest, ACallThroughTheBaseReachesTheOverride) {
    RecordingClient recorder(kPanelInfo, &gateway);
    // Calling through a base pointer makes the call depend on virtual dispatch; with a differing
    // signature the base version would run instead.
    ContainerClient* client = &recorder;
    EXPECT_EQ(client->sendMessageFromClient("Anything", "<x/>", true, true), "true");
    const std::vector<RecordingClient::Call> calls = recorder.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].message, "Anything");
    EXPECT_EQ(calls[0].xmlData, "<x/>");
    EXPECT_TRUE(calls[0].isAsync);
    EXPECT_TRUE(calls[0].mainThread);
    EXPECT_FALSE(calls[0].unlogged);
    // The override answers by itself here, so the host must see nothing.
    EXPECT_TRUE(testhost::Sent().empty());
}

// Calls made through the base reference must end up in the override. The recorder doesn't forward,
// so the host stays empty and the return values come from its fixed answers.
TEST_F(ContainerClientTest, EveryCommandGoesThroughTheOverridableSend) {
    RecordingClient recorder(kPanelInfo, &gateway);
    ContainerClient& base = recorder;
    EXPECT_TRUE(base.ShowProxyDialog());
    NotificationIconData icon;
    EXPECT_TRUE(base.changeNotificationIcon(icon));
    ORVJumpUrlData plain;
    // 7 is the recorder's answer when the mark is off and 0 when it is on, so the two jump results
    // also show the mark as the delivery saw it.
    EXPECT_EQ(base.openORVJumpUrl(plain), 7);
    ORVJumpUrlData withUser;
    withUser.proxyUserName = "u";
    EXPECT_EQ(base.openORVJumpUrl(withUser), 0);
    const std::vector<RecordingClient::Call> calls = recorder.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].xmlData, "<container/>");
    EXPECT_EQ(calls[1].xmlData, icon.toXmlString());
    EXPECT_EQ(calls[2].xmlData, plain.toXmlString());
    EXPECT_FALSE(calls[2].unlogged);
    EXPECT_EQ(calls[3].xmlData, withUser.toXmlString());
    EXPECT_TRUE(calls[3].unlogged);
    EXPECT_TRUE(testhost::Sent().empty());
}

// A derived client sees every command of the table with its log mark, and what it hands on to
// the base delivery reaches the host addressed as the base sends it, logged or not by the mark.
// The mark ends with its command.
TEST_F(ContainerClientTest, DerivedClientSeesEveryCommandWithItsLogChoice) {
    for (const AnyCommand& k : EveryCommand()) {
        SCOPED_TRACE(k.name);
        // Runs each command twice, first answered by the derived client and then handed on to the
        // base delivery; the mark must be the same in both.
        for (const bool forward : {false, true}) {
            SCOPED_TRACE(forward ? "handed on" : "delivered by the derived client");
            testhost::Reset();
            RecordingClient recorder(kPanelInfo, &gateway);
            recorder.forward = forward;
            k.command(recorder);
            const std::vector<RecordingClient::Call> calls = recorder.Calls();
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].message, k.message);
            EXPECT_EQ(calls[0].unlogged, k.unlogged);
            // Checked after the command has returned: a mark left on would silence the next
            // command of this thread.
            EXPECT_FALSE(RecordingClient::commandMustNotBeLogged());
            const std::vector<testhost::SentMessage> sent = testhost::Sent();
            if (!forward) {
                EXPECT_TRUE(sent.empty());
                // An unforwarded command has no message to examine, so the checks below apply to
                // the second run only.
                continue;
            }
            ASSERT_EQ(sent.size(), 1u);
            const testhost::SentMessage& m = sent[0];
            EXPECT_EQ(m.message, k.message);
            // Comparing with what the override received shows that the base delivery adds the
            // address and the log flag but leaves the command's own arguments as they are.
            EXPECT_EQ(m.xmlData, calls[0].xmlData);
            EXPECT_EQ(m.isAsync, calls[0].isAsync);
            EXPECT_EQ(m.mainThread, calls[0].mainThread);
            // The base delivery takes its log choice from the mark, not from an argument, so the
            // mark must still be on while the override forwards.
            EXPECT_EQ(m.enableLog, !k.unlogged);
            ExpectAddressedByThePanelsClient(m);
        }
    }
}

// A delivery that throws takes its mark with it: the next command of the thread is logged.
TEST_F(ContainerClientTest, AThrowingDeliveryLeavesNoMarkBehind) {
    RecordingClient recorder(kPanelInfo, &gateway);
    recorder.forward = true;
    // The recorder throws before it forwards, so the jump never reaches the host; that is why
    // OnlySent below finds just the proxy dialog.
    recorder.throwOn = "OpenORVJumpURL";
    ORVJumpUrlData jump;
    // The password turns the mark on, which is the state the exception has to undo.
    jump.proxyPassword = "s3cret-pw";
    EXPECT_THROW(recorder.openORVJumpUrl(jump), std::runtime_error);
    EXPECT_FALSE(RecordingClient::commandMustNotBeLogged());
    Reply("ShowProxyDialog", "true");
    EXPECT_TRUE(recorder.ShowProxyDialog());
    const testhost::SentMessage m = OnlySent();
    EXPECT_EQ(m.message, "ShowProxyDialog");
    EXPECT_TRUE(m.enableLog);
    const std::vector<RecordingClient::Call> calls = recorder.Calls();
    // Both deliveries are listed, because the recorder stores a call before it throws.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].unlogged);
    EXPECT_FALSE(calls[1].unlogged);
}

// The panel sends the notification icon from its update thread while the host thread sends other
// commands through the same client. The mark of one thread's jump URL with credentials never
// reaches the other thread's commands, nor its own next one; the same through a derived client
// that hands every command on.
TEST_F(ContainerClientTest, CommandsFromTwoThreads) {
    Reply("ChangeNotificationIcon", "true");
    Reply("ShowProxyDialog", "true");
    Reply("OpenORVJumpURL", "0");
    const int kRounds = 200;
    RecordingClient forwarding(kPanelInfo, &gateway);
    forwarding.forward = true;
    // A braced list needs one common type, hence the cast of the derived client's address.
    for (ContainerClient* c : {&client, static_cast<ContainerClient*>(&forwarding)}) {
        SCOPED_TRACE(c == &client ? "base client" : "derived client");
        // Clears the messages of the previous client, since the totals below are counted per
        // client.
        testhost::Reset();
        Reply("ChangeNotificationIcon", "true");
        Reply("ShowProxyDialog", "true");
        Reply("OpenORVJumpURL", "0");
        // A plain int is enough: the update thread alone changes it, and this thread reads it
        // after join.
        int iconsShown = 0;
        // The thread captures by reference, so it must be joined before c, iconsShown or the
        // clients leave scope.
        std::thread update([&] {
            for (int i = 0; i < kRounds; ++i) {
                NotificationIconData icon;
                icon.iconType =
                    i % 2 ? NotificationIconData::ICON_SYNC : NotificationIconData::ICON_NORMAL;
                if (c->changeNotificationIcon(icon)) ++iconsShown;
                ORVJumpUrlData jump;
                // The thread carries a password in two rounds out of three and the loop below in
                // every second one. The different rhythms make marked and unmarked commands of the
                // two threads meet in varying combinations.
                jump.proxyPassword = i % 3 ? "pw" : "";
                c->openORVJumpUrl(jump);
            }
        });
        for (int i = 0; i < kRounds; ++i) {
            ORVJumpUrlData jump;
            jump.proxyPassword = i % 2 ? "pw" : "";
            EXPECT_EQ(c->openORVJumpUrl(jump), 0);
            // Follows a jump that had credentials in every odd round, so a mark that outlived its
            // command would show up here as an unlogged dialog.
            EXPECT_TRUE(c->ShowProxyDialog());
        }
        update.join();
        EXPECT_EQ(iconsShown, kRounds);
        const std::vector<testhost::SentMessage> sent = testhost::Sent();
        // Each thread sends two commands per round, so 2 * 2 * 200 = 800 messages in all.
        ASSERT_EQ(sent.size(), 4u * kRounds);
        int unlogged = 0;
        for (const testhost::SentMessage& m : sent) {
            // Messages of the two threads arrive mixed, so the expected flag is derived from each
            // message's own content. The brackets in ">pw<" match the password as the complete
            // text of an element.
            const bool carriesPassword =
                m.message == "OpenORVJumpURL" && m.xmlData.find(">pw<") != std::string::npos;
            EXPECT_EQ(m.enableLog, !carriesPassword) << m.message;
            if (!m.enableLog) ++unlogged;
        }
        // The main loop sends a password in 200 / 2 = 100 rounds. The thread leaves it out when i
        // is a multiple of 3, which is (200 + 2) / 3 = 67 rounds, and sends it in the other 133,
        // so 233 messages go unlogged.
        EXPECT_EQ(unlogged, kRounds / 2 + (kRounds - (kRounds + 2) / 3));
    }
}

}  // namespace
