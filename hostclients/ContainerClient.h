#pragma once
// A plug-in's handle on the user-interface services of the host container: every service is one
// command message to the container's applet, and the container's reply is the command's result.
#include <string>

#include "frame/ExternalGatewayBase.h"
#include "frame/MessageObject.h"
#include "hostclients/ContainerAlertRecords.h"
#include "hostclients/ContainerBarRecords.h"
#include "hostclients/ContainerNoticeRecords.h"
#include "hostclients/ContainerRecords.h"

// The identities with which a client addresses the container.
struct ContainerClientInfo {
    std::string clientId;
    std::string clientVersion;
    std::string clientInstanceId;
    std::string containerId;
    std::string containerVersion;
};

// Keeps nothing between commands and logs nothing; a command's failure is only its result.
// Commands may come from several threads: after construction the client only reads its fields.
class ContainerClient {
public:
    // `gateway` is borrowed: it must outlive the client, which never deletes it. Without one,
    // every reply is "".
    ContainerClient(const ContainerClientInfo& info, ExternalGatewayBase* gateway);
    virtual ~ContainerClient();
    ContainerClient(const ContainerClient&) = delete;
    ContainerClient& operator=(const ContainerClient&) = delete;

    // Every command goes through here: it addresses one command to the container and returns
    // the host's reply, "" when it gives none. A derived class may replace how commands are
    // delivered; it can ask commandMustNotBeLogged() whether the command carries secrets.
    virtual std::string sendMessageFromClient(const std::string& message,
                                              const std::string& xmlData, bool isAsync,
                                              bool mainThread);

    // Copies the client identity into the record's receiver block, replacing what it held.
    void fillClientInfo(ActionReceiverClientInfo& info) const;

    bool hideStatusBar();
    bool ShowFileOpenDialog();
    bool ShowFileOpenDialog(const std::string& data);
    bool ShowProxyDialog();
    bool showNavigationBar();
    bool hideNavigationBar();
    bool showBottomBarWithClose(const std::string& data);
    bool removeBottomBarWithClose(const std::string& data);
    bool hideHeaderBar();
    bool showWaitingSpinnerToUI();
    bool enableSignOut();
    bool disableSignOut();
    bool enableMainWindowToHide();
    bool disableMainWindowToHide();
    // The container's reply code: 0 opened, 190 and 191 proxy credentials needed.
    int openORVJumpUrl(ORVJumpUrlData& data);
    void doHostFileSanityCheckAndShowErrorIfAny(const std::string& data);
    void removeHostFileIssueUIBar();
    std::string launchORVJumpUrl(const std::string& url);
    bool openHelpLink();
    bool enableQuit();
    bool disableQuit();
    bool enablePreferences();
    bool disablePreferences();
    // xml := the reply; true when it is not empty.
    bool getProfileDataXml(std::string& xml);
    bool doSelfUpdate(SelfUpdateData& data);
    bool restartDravik();
    // An empty reply: false, the record untouched; otherwise the record's parseXml of it.
    bool getProxyCredentials(ProxyCredentials& creds);
    bool isOfflineMode();
    // False only when the container answers "PII_ShowingNow".
    bool showPII();
    bool ShowContainerWindow();

    bool showAlert(AlertData& data);
    bool ShowContinueOfflineBar(AlertData& data);
    bool showAlertWithList(AlertWithListData& data);

    bool changeNotificationIcon(NotificationIconData& data);
    bool showStatusBar(StatusBarData& data);
    // `force` copies the identity even when the client's fill flag is off.
    bool showTrayNotification(TrayNotificationData& data, bool force);

    bool updateDock(DockData& data);
    bool pinNavigationTab(PinData& data);
    bool showHeaderBar(HeaderBarData& data);

protected:
    // True while this thread delivers a command that must stay out of the host's log (a jump
    // URL with proxy credentials). It marks only that one call: never another thread's command,
    // nor the next one of this thread, also when a delivery throws.
    static bool commandMustNotBeLogged();

    std::string clientId;
    std::string clientVersion;
    std::string clientInstanceId;
    std::string containerId;
    std::string containerVersion;
    ExternalGatewayBase* gateway;
    // When set, the alert, status-bar and tray commands copy the client identity into their
    // record. Set by the constructor; the client never changes it.
    bool fillClientInfoFlag = true;

private:
    // Delivers one command of the table through the virtual slot, with its log choice marked for
    // the length of that call.
    std::string deliver(const std::string& message, const std::string& xmlData, bool isAsync,
                        bool mainThread, bool unlogged = false);
    bool sendForTrue(const std::string& message, const std::string& xmlData, bool isAsync,
                     bool mainThread = false);
};
