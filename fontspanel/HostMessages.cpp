// Messages from the host and from the panel's user interface: the life of the sync process,
// sign-in and sign-out, the views of the user interface, the user context, and the clicks the
// user interface reports as property changes.
#include <map>
#include <string>
#include <utility>

#include "fontspanel/FontsAppMessageManager.h"
#include "fontspanel/FontsPanel.h"
#include "fontspanel/GlobalMessageHandler.h"
#include "frame/Logging.h"
#include "utils/XMLParser.h"

namespace {

const char* const kComponent = "FONTS_PANEL";

const char* const kSuccess = "Success";
const char* const kFailure = "Failure";
const char* const kNotXml = "<error/>";

const char* const kFontsPanelEnabledFeature = "com.vantor.eska.kor.v1.fontsPanelEnabled";
const char* const kDefaultFontSyncFeature = "com.vantor.eska.kor.v1.fonts.defaultFontSync";

// The text of the first node the query finds; false, `value` untouched, when there is none.
bool ValueOf(ESKAUtils::XMLParser& parser, const std::string& query, std::string& value) {
    std::string found;
    if (!parser.stringValueForXQuery(query, found)) return false;
    value = std::move(found);
    return true;
}

// Stores the proxy credentials the document holds under `prefix`; an absent element leaves its
// member as it was. The values are never logged.
void ReadProxyCredentials(ESKAUtils::XMLParser& parser, const std::string& prefix,
                          std::string& userName, std::string& password) {
    ValueOf(parser, prefix + "/proxy-user", userName);
    ValueOf(parser, prefix + "/proxy-password", password);
}

// "Init" and "ShowView" ask for font info while sync is on and the panel has none yet.
bool FontsInfoWanted(FontsAppMessageManager& controller) {
    return !controller.isSyncOff.load() &&
           (controller.panelState.load() == Waiting || !controller.fontsInfoResponseReceived);
}

}  // namespace

bool FontsAppMessageManager::isViewCreatedForInstance(const std::string& instanceId) {
    ESKAUtils::CriticalSectionGuard guard(messengerLock);
    return viewInstanceList.count(instanceId) != 0;
}

void FontsAppMessageManager::removeInstanceReferenceFromViewList(const std::string& instanceId) {
    ESKAUtils::CriticalSectionGuard guard(messengerLock);
    viewInstanceList.erase(instanceId);
}

ProcessMessageOutput FontsAppMessageManager::Init(const MessageObject& message) {
    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString(message.xmlData)) return ProcessMessageOutput(kNotXml);

    initLocalization();
    initErrDlgLocalization();
    const std::string document = initializeUI();

    std::string instanceId;
    ValueOf(parser, "//sourceInstanceID", instanceId);

    FP_LOG(30, kComponent, "", "sending INIT message to UI");
    sendSyncMessageToApplet("FontsPanel_UI", "1.0", "INIT", document);
    uiInitialized.store(true);

    std::string reload;
    if (ValueOf(parser, "//reloadData", reload) && reload == "true") handleReload();

    {
        ESKAUtils::CriticalSectionGuard guard(messengerLock);
        const bool firstView = viewInstanceList.empty();
        viewInstanceList.insert(instanceId);
        // Font info that came while no view was open has not been shown: the view opens on the
        // state it gives, not on a wait it ended, and the pending update renders next cycle.
        if (firstView && uiUpdatePending.load() && getFontsPanelState()) {
            previousPanelState.store(panelState.load());
            if (globalMessageHandler != nullptr) globalMessageHandler->raiseUpdateAgain();
        }
    }
    switchUI();
    if (FontsInfoWanted(*this)) FontsInfoRequest();
    return ProcessMessageOutput(kSuccess);
}

ProcessMessageOutput FontsAppMessageManager::ShowView(const std::string& xmlData) {
    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString(xmlData)) return ProcessMessageOutput(kNotXml);
    std::string visible;
    if (!ValueOf(parser, "//isvisible", visible)) return ProcessMessageOutput(kSuccess);

    if (visible == "1") {
        FP_LOG(30, kComponent, "", "ShowView called with focus on fonts panel");
        panelVisible = true;
        if (errorPinShown.load()) FontsPanel::setPinStatus(false);
        if (FontsInfoWanted(*this)) FontsInfoRequest();
        switchUI();
        sendAsyncMessageToApplet("HomePanel_BL", "1.0", "UpdatePanelsVisitedStatus",
                                 std::string("<TabId>") + "FontsPanel_BL" + "</TabId>");
    } else if (visible == "0") {
        panelVisible = false;
    }
    return ProcessMessageOutput(kSuccess);
}

ProcessMessageOutput FontsAppMessageManager::RetryFontSyncResponse(const std::string& /*xmlData*/) {
    return ProcessMessageOutput(kSuccess);
}

ProcessMessageOutput FontsAppMessageManager::RetryFontSyncResponseHandler(
    const std::string& /*xmlData*/) {
    return ProcessMessageOutput(kSuccess);
}

ProcessMessageOutput FontsAppMessageManager::dravikLaunched(const std::string& /*xmlData*/) {
    FP_LOG(30, kComponent, "", "Inside dravikLaunched");
    syncProcessRunning = true;
    handleOfflineMode();
    updateFontsStateBasedOnPref();
    return ProcessMessageOutput(kSuccess);
}

ProcessMessageOutput FontsAppMessageManager::dravikTerminated(const std::string& /*xmlData*/) {
    FP_LOG(30, kComponent, "", "Inside dravikTerminated");
    syncProcessRunning = false;
    // That engine will never answer the changes other programs asked for, nor the panel's.
    answerPendingExtProcessRequestsFailure();
    prefsChangesInFlight = 0;
    prefsChangesInFlightById.clear();
    return ProcessMessageOutput(kSuccess);
}

ProcessMessageOutput FontsAppMessageManager::SignInComplete(const std::string& xmlData) {
    FP_LOG(30, kComponent, "", "Inside SignInComplete");
    isSignedIn = true;
    updateFontsStateBasedOnPref();

    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString(xmlData)) return ProcessMessageOutput(kSuccess);
    FP_LOG(30, kComponent, "", "Setting Proxy Credentials");
    ReadProxyCredentials(parser, "//SignInData/proxy-preferences", proxyUserName, proxyPassword);
    return ProcessMessageOutput(kSuccess);
}

ProcessMessageOutput FontsAppMessageManager::proxyCredentialsUpdated(const std::string& xmlData) {
    FP_LOG(30, kComponent, "", "Proxy Credentials Updated");
    ESKAUtils::XMLParser parser;
    if (parser.initWithXMLString(xmlData))
        ReadProxyCredentials(parser, "//proxy-preferences", proxyUserName, proxyPassword);
    handleNetworkIssuePrevButtonClick();
    return ProcessMessageOutput(kSuccess);
}

ProcessMessageOutput FontsAppMessageManager::SigningOut(const MessageObject& /*message*/) {
    FP_LOG(30, kComponent, "", "Inside SigningOut");
    isSignedIn = false;
    // Before the reset, so that the word still tells a panel disabled for the user.
    answerPendingExtProcessRequestsFailure();

    FP_LOG(30, kComponent, "", "Sending SigningOut message to UI");
    std::string signOut;
    {
        ESKAUtils::XMLParser parser;
        if (parser.initWithXMLString("<data></data>")) parser.getXMLString(signOut);
    }
    sendSyncMessageToApplet("FontsPanel_UI", "1.0", "SIGNOUT", signOut);

    {
        // One step for the update thread: it never renders a half-reset panel, nor computes a
        // state from the old model after the reset.
        ESKAUtils::CriticalSectionGuard guard(messengerLock);
        FontsPanel::removeFontsInfoOnSignOut();
        FP_LOG(30, kComponent, "", "Font Structures Erased");

        fontsInfoResponseReceived = false;
        proxyUserName.clear();
        proxyPassword.clear();
        resetLastURLClickedState();

        previousPanelState.store(Waiting);
        panelState.store(Waiting);
        mainViewRefreshEnabled.store(true);
        isSyncOff.store(true);
        raiseWaitingForSyncEngine();
        suppressErrorPinOnNextResponse = false;
        lastParseResult.store(kParseNone);
        panelVisible = false;
        errorPinShown.store(false);
        uiUpdatePending.store(false);
        awaitingPrefsResponse = false;
        fontsEnabledForUser.store(true);
        defaultFontsSyncForUser.store(9999);
        userContextReceived = false;
        firstUserContextPending = true;
        uiInitialized.store(false);
        viewInstanceList.clear();
    }

    // The icon may still show "sync" for fonts that no longer exist.
    restoreNotificationIcon();
    return ProcessMessageOutput(kSuccess);
}

ProcessMessageOutput FontsAppMessageManager::OnUIQuit(const MessageObject& message) {
    ESKAUtils::CriticalSectionGuard guard(messengerLock);  // one step for the update thread
    removeInstanceReferenceFromViewList(message.xmlData);
    previousPanelState.store(Waiting);
    panelState.store(Waiting);
    mainViewRefreshEnabled.store(true);
    raiseWaitingForSyncEngine();
    lastParseResult.store(kParseNone);
    panelVisible = false;
    errorPinShown.store(false);
    awaitingPrefsResponse = false;
    return ProcessMessageOutput("0");
}

ProcessMessageOutput FontsAppMessageManager::NoInternetScrimClick(const std::string& /*xmlData*/) {
    FP_LOG(30, kComponent, "", "Retry on No Network");
    handleNetworkIssuePrevButtonClick();
    return ProcessMessageOutput(kSuccess);
}

ProcessMessageOutput FontsAppMessageManager::PeriodicRefresh(const std::string& /*xmlData*/) {
    FP_LOG(30, kComponent, "", "Inside Periodic Refresh");
    if (panelState.load() != FontsPanelState::SyncOff) {
        FP_LOG(30, kComponent, "", "Refresh Panel");
        suppressErrorPinOnNextResponse = true;
        FontsInfoRequest();
    }
    return ProcessMessageOutput(kSuccess);
}

ProcessMessageOutput FontsAppMessageManager::HandleMessagesFromUI(const std::string& xmlData) {
    FP_LOG(20, "FontsPanel_BL", "", "HandleMessagesFromUI....%s", xmlData.c_str());
    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString(xmlData)) return ProcessMessageOutput(kFailure);
    std::string property;
    if (!ValueOf(parser, "//propertyChange/propertyID", property))
        return ProcessMessageOutput(kFailure);

    // The family a click names; empty when the element is absent or empty.
    auto familyName = [&parser]() {
        std::string name;
        ValueOf(parser, "//propertyChange/data/applet/CommandLineArguments/familyName", name);
        return name;
    };

    if (property == "handleFooterLinkClick") {
        handleFooterLinkClick();
    } else if (property == "handleBrowseGlyphoraButtonClick") {
        handleBrowseGlyphoraButtonClick();
    } else if (property == "handleSyncOnButtonClick") {
        SyncOn();
    } else if (property == "handleAddFontsFromGlyphoraButtonClick") {
        handleGetMoreFontsClick();
    } else if (property == "handleManageFontsButtonClick") {
        handleManageFontsClick();
    } else if (property == "handleLearnMoreLinkClick") {
        // The dialog shows also for a family the model does not hold (without entries).
        const std::string name = familyName();
        if (!name.empty()) FontsPanel::handleErrorDialog(name);
    } else if (property == "handleRetryButtonClick") {
        const std::string name = familyName();
        if (!name.empty()) {
            // Copied under the lock: the request goes to the host after it is released.
            std::map<std::string, std::string> failed;
            {
                ESKAUtils::CriticalSectionGuard guard(messengerLock);
                const auto& map = FontsFamilyList::GetInstance()->fontFamilyMap;
                const auto found = map.find(name);
                if (found != map.end()) failed = found->second.unSynchedFontids;
            }
            if (!failed.empty()) RetryFontSyncRequest(failed);
        }
    } else if (property == "fontFamilyNameClick") {
        const std::string name = familyName();
        if (!name.empty()) {
            std::string url;
            {
                ESKAUtils::CriticalSectionGuard guard(messengerLock);
                const auto& map = FontsFamilyList::GetInstance()->fontFamilyMap;
                const auto found = map.find(name);
                if (found != map.end()) url = found->second.familyURL;
            }
            if (!url.empty()) openURLOnFontFamilyClick(url);
        }
    } else if (property == "handleFontsLearnMoreClickOnMaskScreen") {
        handleLearnMoreClickOnMaskScreen();
    }
    return ProcessMessageOutput(kSuccess);
}

ProcessMessageOutput FontsAppMessageManager::UserContextData(const std::string& xmlData) {
    FP_LOG(30, kComponent, "", "Inside UserContextData");
    userContextReceived = true;

    // The first context after start-up or sign-out may be the last of the three the start
    // decision waits for.
    auto firstContextStep = [this]() {
        if (!firstUserContextPending) return;
        firstUserContextPending = false;
        updateFontsStateBasedOnPref();
    };

    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString(xmlData)) {
        firstContextStep();
        return ProcessMessageOutput(kFailure);
    }

    int count = 0;
    void* entries = parser.getNodeListForXQuery("//feature-response/feature-entry", &count);
    for (int i = 0; entries != nullptr && i < count; ++i) {
        const std::map<std::string, std::string> attributes =
            parser.getAttrsMapOfNode(parser.getNodeAtIndexFromNodeList(entries, i));
        const auto idIt = attributes.find("id");
        const std::string id = idIt != attributes.end() ? idIt->second : std::string();
        if (id.empty()) continue;
        const auto stateIt = attributes.find("state");
        const std::string state = stateIt != attributes.end() ? stateIt->second : std::string();

        if (id == kFontsPanelEnabledFeature) {
            fontsEnabledForUser.store(state != "false");
        } else if (id == kDefaultFontSyncFeature) {
            const std::string stored =
                GetPrefsDataForKey("com.vantor.kor.fonts", "fontSync", "", true);
            if (!stored.empty()) {
                defaultFontsSyncForUser.store(9999);
                FP_LOG(30, kComponent, "", "UserContextData: User Pref Already present");
            } else if (state == "OFF") {
                FP_LOG(30, kComponent, "",
                       "UserContextData: Default Fonts Sync is disabled for user");
                // Both states in one step: the update thread compares them under the lock.
                ESKAUtils::CriticalSectionGuard guard(messengerLock);
                defaultFontsSyncForUser.store(1);
                panelState.store(StartSync);
                previousPanelState.store(StartSync);
            } else {
                FP_LOG(30, kComponent, "",
                       "UserContextData: Default Fonts Sync is enabled for user");
                defaultFontsSyncForUser.store(0);
            }
        }
    }

    firstContextStep();
    return ProcessMessageOutput(kSuccess);
}
