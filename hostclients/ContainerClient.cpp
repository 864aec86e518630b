#include "hostclients/ContainerClient.h"

#include "utils/StringUtils.h"

namespace {

const char kContainerPayload[] = "<container/>";

// The log choice of the command this thread is delivering. Per thread, because commands come
// from the host thread and the update thread at once.
thread_local bool tCommandMustNotBeLogged = false;

// Marks one delivery and puts back what was marked before, whatever way the delivery ends.
class LogChoiceScope {
public:
    explicit LogChoiceScope(bool unlogged) : previous_(tCommandMustNotBeLogged) {
        tCommandMustNotBeLogged = unlogged;
    }
    ~LogChoiceScope() { tCommandMustNotBeLogged = previous_; }
    LogChoiceScope(const LogChoiceScope&) = delete;
    LogChoiceScope& operator=(const LogChoiceScope&) = delete;

private:
    bool previous_;
};

}  // namespace

ContainerClient::ContainerClient(const ContainerClientInfo& info, ExternalGatewayBase* gateway)
    : clientId(info.clientId),
      clientVersion(info.clientVersion),
      clientInstanceId(info.clientInstanceId),
      containerId(info.containerId),
      containerVersion(info.containerVersion),
      gateway(gateway),
      fillClientInfoFlag(true) {}

ContainerClient::~ContainerClient() = default;

bool ContainerClient::commandMustNotBeLogged() {
    return tCommandMustNotBeLogged;
}

std::string ContainerClient::sendMessageFromClient(const std::string& message,
                                                   const std::string& xmlData, bool isAsync,
                                                   bool mainThread) {
    // A client made without a gateway answers as a host without a send callback would.
    if (gateway == nullptr) return "";
    MessageObject object;
    object.targetType = "Applet";
    object.targetID = containerId;
    object.targetVersion = containerVersion;
    object.sourceID = clientId;
    object.sourceVersion = clientVersion;
    object.sourceInstanceID = clientInstanceId;
    object.message = message;
    object.xmlData = xmlData;
    object.isAsync = isAsync;
    object.mainThread = mainThread;
    // The host logs what it is sent unless told not to.
    object.enableLog = !commandMustNotBeLogged();
    return gateway->sendMessageToHost(object);
}

std::string ContainerClient::deliver(const std::string& message, const std::string& xmlData,
                                     bool isAsync, bool mainThread, bool unlogged) {
    LogChoiceScope scope(unlogged);
    return sendMessageFromClient(message, xmlData, isAsync, mainThread);
}

void ContainerClient::fillClientInfo(ActionReceiverClientInfo& info) const {
    info.id = clientId;
    info.version = clientVersion;
    info.instanceId = clientInstanceId;
}

bool ContainerClient::sendForTrue(const std::string& message, const std::string& xmlData,
                                  bool isAsync, bool mainThread) {
    return deliver(message, xmlData, isAsync, mainThread) == "true";
}

bool ContainerClient::hideStatusBar() {
    return sendForTrue("HideStatusBar", kContainerPayload, true);
}

bool ContainerClient::ShowFileOpenDialog() {
    return sendForTrue("ShowFileOpenDialog", kContainerPayload, true, true);
}

bool ContainerClient::ShowFileOpenDialog(const std::string& data) {
    return sendForTrue("ShowFileOpenDialogWithData", data, true, true);
}

bool ContainerClient::ShowProxyDialog() {
    return sendForTrue("ShowProxyDialog", kContainerPayload, true);
}

bool ContainerClient::showNavigationBar() {
    return sendForTrue("ShowNavigationBar", kContainerPayload, true);
}

bool ContainerClient::hideNavigationBar() {
    return sendForTrue("HideNavigationBar", kContainerPayload, true);
}

bool ContainerClient::showBottomBarWithClose(const std::string& data) {
    return sendForTrue("ShowBottomBarWithClose", data, true);
}

bool ContainerClient::removeBottomBarWithClose(const std::string& data) {
    return sendForTrue("RemoveBottomBarWithClose", data, true);
}

bool ContainerClient::hideHeaderBar() {
    return sendForTrue("HideHeaderBar", kContainerPayload, true);
}

bool ContainerClient::showWaitingSpinnerToUI() {
    return sendForTrue("ShowWaitingSpinner", "", false);
}

bool ContainerClient::enableSignOut() {
    return sendForTrue("EnableSignOut", kContainerPayload, true);
}

bool ContainerClient::disableSignOut() {
    return sendForTrue("DisableSignOut", kContainerPayload, true);
}

bool ContainerClient::enableMainWindowToHide() {
    return sendForTrue("EnableMainWindowToHide", kContainerPayload, true);
}

bool ContainerClient::disableMainWindowToHide() {
    return sendForTrue("DisableMainWindowToHide", kContainerPayload, true);
}

int ContainerClient::openORVJumpUrl(ORVJumpUrlData& data) {
    // Proxy credentials must stay out of the host's log.
    const bool unlogged = !data.proxyUserName.empty() || !data.proxyPassword.empty();
    return StringUtils::NativeStringToInt(
        deliver("OpenORVJumpURL", data.toXmlString(), false, false, unlogged), nullptr);
}

void ContainerClient::doHostFileSanityCheckAndShowErrorIfAny(const std::string& data) {
    deliver("DoHostFileSanityCheckAndShowErrorIfAny", data, true, false);
}

void ContainerClient::removeHostFileIssueUIBar() {
    deliver("RemoveHostFileIssueUIBar", "", true, false);
}

std::string ContainerClient::launchORVJumpUrl(const std::string& url) {
    return deliver("LaunchORVJumpURL", url, false, false);
}

bool ContainerClient::openHelpLink() {
    return sendForTrue("OpenHelpLink", kContainerPayload, true);
}

bool ContainerClient::enableQuit() {
    return sendForTrue("EnableQuit", kContainerPayload, true);
}

bool ContainerClient::disableQuit() {
    return sendForTrue("DisableQuit", kContainerPayload, true);
}

bool ContainerClient::enablePreferences() {
    return sendForTrue("EnablePreferences", kContainerPayload, true);
}

bool ContainerClient::disablePreferences() {
    return sendForTrue("DisablePreferences", kContainerPayload, true);
}

bool ContainerClient::getProfileDataXml(std::string& xml) {
    xml = deliver("GetUserProfileXml", "", false, false);
    return !xml.empty();
}

bool ContainerClient::doSelfUpdate(SelfUpdateData& data) {
    return sendForTrue("DoSelfUpdate", data.toXmlString(), false);
}

bool ContainerClient::restartDravik() {
    return sendForTrue("RestartDravik", kContainerPayload, true);
}

bool ContainerClient::getProxyCredentials(ProxyCredentials& creds) {
    const std::string reply = deliver("GetProxyCredentials", kContainerPayload, false, false);
    if (reply.empty()) return false;
    return creds.parseXml(reply);
}

bool ContainerClient::isOfflineMode() {
    return sendForTrue("IsOfflineMode", kContainerPayload, false);
}

bool ContainerClient::showPII() {
    return deliver("showPII", kContainerPayload, false, false) != "PII_ShowingNow";
}

bool ContainerClient::ShowContainerWindow() {
    return sendForTrue("ShowContainerWindow", kContainerPayload, false);
}

bool ContainerClient::showAlert(AlertData& data) {
    if (fillClientInfoFlag) fillClientInfo(data.actionReceiverClientInfo);
    return sendForTrue("ShowAlert", data.toXmlString(), false);
}

bool ContainerClient::ShowContinueOfflineBar(AlertData& data) {
    if (fillClientInfoFlag) fillClientInfo(data.actionReceiverClientInfo);
    return sendForTrue("ShowContinueOfflineBar", data.toXmlString(), false);
}

bool ContainerClient::showAlertWithList(AlertWithListData& data) {
    if (fillClientInfoFlag) fillClientInfo(data.actionReceiverClientInfo);
    return sendForTrue("ShowAlertWithList", data.toXmlString(), true);
}

bool ContainerClient::changeNotificationIcon(NotificationIconData& data) {
    return sendForTrue("ChangeNotificationIcon", data.toXmlString(), true);
}

bool ContainerClient::showStatusBar(StatusBarData& data) {
    if (fillClientInfoFlag) fillClientInfo(data.actionReceiverClientInfo);
    return sendForTrue("ShowStatusBar", data.toXmlString(), true);
}

bool ContainerClient::showTrayNotification(TrayNotificationData& data, bool force) {
    if (fillClientInfoFlag || force) fillClientInfo(data.actionReceiverClientInfo);
    return sendForTrue("ShowTrayNotification", data.toXmlString(), true);
}

bool ContainerClient::updateDock(DockData& data) {
    return sendForTrue("UpdateDock", data.toXmlString(), true);
}

bool ContainerClient::pinNavigationTab(PinData& data) {
    return sendForTrue("PinNavigationTab", data.toXmlString(), true);
}

bool ContainerClient::showHeaderBar(HeaderBarData& data) {
    return sendForTrue("ShowHeaderBar", data.toXmlString(), true);
}
