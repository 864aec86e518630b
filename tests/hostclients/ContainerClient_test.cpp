#include "hostclients/ContainerClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "frame/Logging.h"
#include "tests/support/RecordingHost.h"
#include "utils/ESKALog.h"

namespace {

const ContainerClientInfo kPanelInfo = {"FontsPanel_BL", "1.0", "I1", "Z8Container_BL", "1.0"};

class ContainerClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        testhost::Reset();
        InitializationStructure callbacks = testhost::Callbacks();
        gateway.registerHost(&callbacks);
    }

    void Reply(const std::string& message, const std::string& reply) {
        testhost::state().replies[message] = reply;
    }

    testhost::SentMessage OnlySent() {
        const std::vector<testhost::SentMessage> sent = testhost::Sent();
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? testhost::SentMessage() : sent.back();
    }

    ExternalGatewayBase gateway;
    ContainerClient client{kPanelInfo, &gateway};
};

// A client whose fill-client-info flag is off.
class NoFillClient : public ContainerClient {
public:
    using ContainerClient::ContainerClient;
    void clearFillFlag() { fillClientInfoFlag = false; }
};

// Replaces the delivery of every command.
class CapturingClient : public ContainerClient {
public:
    using ContainerClient::ContainerClient;
    using ContainerClient::sendMessageFromClient;
    std::string sendMessageFromClient(const MessageObject& command) override {
        calls.push_back((command.enableLog ? "" : "unlogged ") + command.message + "|" +
                        command.xmlData);
        commands.push_back(command);
        if (command.message != "OpenORVJumpURL") return "true";
        return command.enableLog ? "7" : "0";
    }
    std::vector<std::string> calls;
    std::vector<MessageObject> commands;
};

TEST_F(ContainerClientTest, ShowProxyDialogMessageFields) {
    Reply("ShowProxyDialog", "true");
    EXPECT_TRUE(client.ShowProxyDialog());
    const testhost::SentMessage m = OnlySent();
    EXPECT_EQ(m.version, 2);
    EXPECT_EQ(m.targetType, "Applet");
    EXPECT_EQ(m.targetID, "Z8Container_BL");
    EXPECT_EQ(m.targetVersion, "1.0");
    EXPECT_EQ(m.targetInstanceID, "");
    EXPECT_EQ(m.sourceID, "FontsPanel_BL");
    EXPECT_EQ(m.sourceVersion, "1.0");
    EXPECT_EQ(m.sourceInstanceID, "I1");
    EXPECT_EQ(m.requestID, "");
    EXPECT_EQ(m.message, "ShowProxyDialog");
    EXPECT_EQ(m.xmlData, "<container/>");
    EXPECT_TRUE(m.isAsync);
    EXPECT_TRUE(m.enableLog);
    EXPECT_FALSE(m.mainThread);
    EXPECT_FALSE(m.isMsgExternal);
}

TEST_F(ContainerClientTest, TrueReplyCommands) {
    struct Case {
        const char* message;
        std::function<bool(ContainerClient&)> command;
        const char* xmlData;
        bool isAsync;
        bool mainThread;
    };
    const std::string data = "<data><x>1</x></data>";
    const Case cases[] = {
        {"HideStatusBar", [](ContainerClient& c) { return c.hideStatusBar(); }, "<container/>",
         true, false},
        {"ShowFileOpenDialog", [](ContainerClient& c) { return c.ShowFileOpenDialog(); },
         "<container/>", true, true},
        {"ShowFileOpenDialogWithData",
         [&](ContainerClient& c) { return c.ShowFileOpenDialog(data); }, data.c_str(), true, true},
        {"ShowProxyDialog", [](ContainerClient& c) { return c.ShowProxyDialog(); }, "<container/>",
         true, false},
        {"ShowNavigationBar", [](ContainerClient& c) { return c.showNavigationBar(); },
         "<container/>", true, false},
        {"HideNavigationBar", [](ContainerClient& c) { return c.hideNavigationBar(); },
         "<container/>", true, false},
        {"ShowBottomBarWithClose",
         [&](ContainerClient& c) { return c.showBottomBarWithClose(data); }, data.c_str(), true,
         false},
        {"RemoveBottomBarWithClose",
         [&](ContainerClient& c) { return c.removeBottomBarWithClose(data); }, data.c_str(), true,
         false},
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
    const std::pair<const char*, bool> replies[] = {{"true", true},   {"TRUE", false},
                                                    {" true", false}, {"true ", false},
                                                    {"", false},      {"false", false}};
    for (const Case& c : cases) {
        for (const auto& reply : replies) {
            SCOPED_TRACE(std::string(c.message) + " replied '" + reply.first + "'");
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
        EXPECT_EQ(m.xmlData, data.toXmlString());
        EXPECT_FALSE(m.isAsync);
        EXPECT_FALSE(m.mainThread);
        EXPECT_TRUE(m.enableLog);
    }
}

TEST_F(ContainerClientTest, OpenJumpUrlWithProxyCredentialsIsNotLogged) {
    testhost::Reset();
    InitializationStructure callbacks = testhost::Callbacks();
    ESKAUtils::SetLogger(reinterpret_cast<void*>(callbacks.logCallback), nullptr);
    kLogMessageFnPtr.store(callbacks.logCallback);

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
    ESKAUtils::SetLogger(nullptr, nullptr);
    kLogMessageFnPtr.store(nullptr);
}

TEST_F(ContainerClientTest, RepliesDroppedOrReturnedUnchanged) {
    client.doHostFileSanityCheckAndShowErrorIfAny("<hosts/>");
    client.removeHostFileIssueUIBar();
    Reply("LaunchORVJumpURL", " 7 text ");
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
    EXPECT_EQ(m.xmlData, data.toXmlString());
    EXPECT_FALSE(m.isAsync);
    EXPECT_FALSE(m.mainThread);
}

TEST_F(ContainerClientTest, FillClientInfoReplacesWhatWasThere) {
    ActionReceiverClientInfo info{"Other_BL", "9.9", "Z"};
    client.fillClientInfo(info);
    EXPECT_EQ(info.id, "FontsPanel_BL");
    EXPECT_EQ(info.version, "1.0");
    EXPECT_EQ(info.instanceId, "I1");
}

TEST_F(ContainerClientTest, AlertCommands) {
    AlertWithListData list;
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
    EXPECT_EQ(m.xmlData, list.toXmlString());
    EXPECT_EQ(AlertWithListData(m.xmlData).actionReceiverClientInfo.version, "1.0");

    testhost::Reset();
    AlertData alert;
    alert.titleText = "Offline";
    Reply("ShowAlert", "true");
    EXPECT_TRUE(client.showAlert(alert));
    EXPECT_FALSE(client.ShowContinueOfflineBar(alert));  // no reply
    const std::vector<testhost::SentMessage> sent = testhost::Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message, "ShowAlert");
    EXPECT_EQ(sent[1].message, "ShowContinueOfflineBar");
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
        std::function<bool(ContainerClient&, std::string&)> command;  // sets the expected data
    };
    const Case cases[] = {
        {"ChangeNotificationIcon",
         [](ContainerClient& c, std::string& xml) {
             NotificationIconData d;
             d.iconType = NotificationIconData::ICON_SYNC;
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
        for (const char* reply : {"true", "True"}) {
            SCOPED_TRACE(std::string(c.message) + " " + reply);
            testhost::Reset();
            Reply(c.message, reply);
            std::string expectedXml;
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

TEST_F(ContainerClientTest, FillFlagOff) {
    NoFillClient noFill(kPanelInfo, &gateway);
    noFill.clearFillFlag();
    const ActionReceiverClientInfo other{"Other_BL", "9.9", "Z"};

    TrayNotificationData tray;
    tray.actionReceiverClientInfo = other;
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
    EXPECT_EQ(TrayNotificationData(sent[1].xmlData).actionReceiverClientInfo.id, "Other_BL");
    EXPECT_EQ(StatusBarData(sent[2].xmlData).actionReceiverClientInfo.version, "9.9");
}

TEST_F(ContainerClientTest, NoSendCallback) {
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
    EXPECT_TRUE(c.showPII());
    NotificationIconData icon;
    EXPECT_FALSE(c.changeNotificationIcon(icon));
    EXPECT_TRUE(testhost::Sent().empty());
}

TEST_F(ContainerClientTest, NoGatewayAnswersLikeNoHost) {
    ContainerClient c(kPanelInfo, nullptr);
    EXPECT_FALSE(c.hideStatusBar());
    ORVJumpUrlData jump;
    jump.proxyPassword = "pw";  // the unlogged path too
    EXPECT_EQ(c.openORVJumpUrl(jump), 0);
    EXPECT_EQ(c.sendMessageFromClient("Anything", "<x/>", false, false), "");
    AlertWithListData alert;
    EXPECT_FALSE(c.showAlertWithList(alert));
    EXPECT_EQ(alert.actionReceiverClientInfo.id, "FontsPanel_BL");
    EXPECT_TRUE(testhost::Sent().empty());
}

TEST_F(ContainerClientTest, EveryCommandGoesThroughTheOverridableSend) {
    CapturingClient capture(kPanelInfo, &gateway);
    ContainerClient& base = capture;
    EXPECT_TRUE(base.ShowProxyDialog());
    NotificationIconData icon;
    EXPECT_TRUE(base.changeNotificationIcon(icon));
    ORVJumpUrlData plain;
    EXPECT_EQ(base.openORVJumpUrl(plain), 7);
    ORVJumpUrlData withUser;
    withUser.proxyUserName = "u";
    EXPECT_EQ(base.openORVJumpUrl(withUser), 0);
    ASSERT_EQ(capture.calls.size(), 4u);
    EXPECT_EQ(capture.calls[0], "ShowProxyDialog|<container/>");
    EXPECT_EQ(capture.calls[1], "ChangeNotificationIcon|" + icon.toXmlString());
    EXPECT_EQ(capture.calls[2], "OpenORVJumpURL|" + plain.toXmlString());
    EXPECT_EQ(capture.calls[3], "unlogged OpenORVJumpURL|" + withUser.toXmlString());
    EXPECT_TRUE(testhost::Sent().empty());
}

// A derived client that replaces the delivery sees every command of the table, addressed as
// the base would send it, and the log choice of each: only a jump URL that carries proxy
// credentials goes unlogged.
TEST_F(ContainerClientTest, DerivedClientSeesEveryCommandWithItsLogChoice) {
    struct Case {
        const char* name;
        const char* message;
        std::function<void(ContainerClient&)> command;
        bool enableLog;
    };
    auto jump = [](const char* user, const char* password) {
        return [user, password](ContainerClient& c) {
            ORVJumpUrlData data;
            data.redirectURI = "https://fonts.example/d/x?locale=en_US";
            data.proxyUserName = user;
            data.proxyPassword = password;
            c.openORVJumpUrl(data);
        };
    };
    const Case cases[] = {
        {"jump, no credentials", "OpenORVJumpURL", jump("", ""), true},
        {"jump, user and password", "OpenORVJumpURL", jump("u", "s3cret-pw"), false},
        {"jump, user only", "OpenORVJumpURL", jump("u", ""), false},
        {"jump, password only", "OpenORVJumpURL", jump("", "s3cret-pw"), false},
        {"proxy dialog", "ShowProxyDialog", [](ContainerClient& c) { c.ShowProxyDialog(); }, true},
        {"launch jump", "LaunchORVJumpURL",
         [](ContainerClient& c) { c.launchORVJumpUrl("https://x.example/"); }, true},
        {"proxy credentials", "GetProxyCredentials",
         [](ContainerClient& c) {
             ProxyCredentials creds;
             c.getProxyCredentials(creds);
         },
         true},
        {"profile", "GetUserProfileXml",
         [](ContainerClient& c) {
             std::string xml;
             c.getProfileDataXml(xml);
         },
         true},
        {"PII", "showPII", [](ContainerClient& c) { c.showPII(); }, true},
        {"host file check", "DoHostFileSanityCheckAndShowErrorIfAny",
         [](ContainerClient& c) { c.doHostFileSanityCheckAndShowErrorIfAny("<hosts/>"); }, true},
        {"host file bar", "RemoveHostFileIssueUIBar",
         [](ContainerClient& c) { c.removeHostFileIssueUIBar(); }, true},
        {"self-update", "DoSelfUpdate",
         [](ContainerClient& c) {
             SelfUpdateData data;
             c.doSelfUpdate(data);
         },
         true},
        {"alert with list", "ShowAlertWithList",
         [](ContainerClient& c) {
             AlertWithListData data;
             c.showAlertWithList(data);
         },
         true},
        {"notification icon", "ChangeNotificationIcon",
         [](ContainerClient& c) {
             NotificationIconData data;
             c.changeNotificationIcon(data);
         },
         true},
        {"tray", "ShowTrayNotification",
         [](ContainerClient& c) {
             TrayNotificationData data;
             c.showTrayNotification(data, false);
         },
         true},
        {"pin", "PinNavigationTab",
         [](ContainerClient& c) {
             PinData data;
             c.pinNavigationTab(data);
         },
         true},
        {"open file", "ShowFileOpenDialog", [](ContainerClient& c) { c.ShowFileOpenDialog(); },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testhost::Reset();
        CapturingClient capture(kPanelInfo, &gateway);
        k.command(capture);
        ASSERT_EQ(capture.commands.size(), 1u);
        const MessageObject& m = capture.commands[0];
        EXPECT_EQ(m.message, k.message);
        EXPECT_EQ(m.enableLog, k.enableLog);
        EXPECT_EQ(m.targetType, "Applet");
        EXPECT_EQ(m.targetID, "Z8Container_BL");
        EXPECT_EQ(m.targetVersion, "1.0");
        EXPECT_EQ(m.targetInstanceID, "");
        EXPECT_EQ(m.sourceID, "FontsPanel_BL");
        EXPECT_EQ(m.sourceVersion, "1.0");
        EXPECT_EQ(m.sourceInstanceID, "I1");
        EXPECT_EQ(m.requestID, "");
        EXPECT_FALSE(m.isMsgExternal);
        EXPECT_TRUE(testhost::Sent().empty());  // the derived client delivered it, not the host
    }
}

// What the derived client hands on reaches the host with its log choice: the base delivery of
// a built command is the host's send, unchanged.
TEST_F(ContainerClientTest, BaseDeliveryOfABuiltCommandKeepsItsLogChoice) {
    for (const bool enableLog : {true, false}) {
        SCOPED_TRACE(enableLog);
        testhost::Reset();
        Reply("OpenORVJumpURL", "0");
        MessageObject command;
        command.targetType = "Applet";
        command.targetID = "Z8Container_BL";
        command.message = "OpenORVJumpURL";
        command.xmlData = "<JumpUrlData/>";
        command.enableLog = enableLog;
        EXPECT_EQ(client.sendMessageFromClient(command), "0");
        const testhost::SentMessage m = OnlySent();
        EXPECT_EQ(m.message, "OpenORVJumpURL");
        EXPECT_EQ(m.enableLog, enableLog);
        EXPECT_EQ(m.targetID, "Z8Container_BL");
    }
}

// The panel sends the notification icon from its update thread while the host thread sends other
// commands through the same client.
TEST_F(ContainerClientTest, CommandsFromTwoThreads) {
    Reply("ChangeNotificationIcon", "true");
    Reply("OpenORVJumpURL", "0");
    const int kRounds = 200;
    int iconsShown = 0;
    std::thread update([&] {
        for (int i = 0; i < kRounds; ++i) {
            NotificationIconData icon;
            icon.iconType =
                i % 2 ? NotificationIconData::ICON_SYNC : NotificationIconData::ICON_NORMAL;
            if (client.changeNotificationIcon(icon)) ++iconsShown;
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        ORVJumpUrlData jump;
        jump.proxyPassword = i % 2 ? "pw" : "";
        EXPECT_EQ(client.openORVJumpUrl(jump), 0);
    }
    update.join();
    EXPECT_EQ(iconsShown, kRounds);
    const std::vector<testhost::SentMessage> sent = testhost::Sent();
    ASSERT_EQ(sent.size(), 2u * kRounds);
    int unlogged = 0;
    for (const testhost::SentMessage& m : sent) {
        if (m.message != "OpenORVJumpURL") continue;
        const bool carriesPassword = m.xmlData.find(">pw<") != std::string::npos;
        EXPECT_EQ(m.enableLog, !carriesPassword);
        if (!m.enableLog) ++unlogged;
    }
    EXPECT_EQ(unlogged, kRounds / 2);
}

}  // namespace
