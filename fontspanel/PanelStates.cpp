// Panel states, screens and the update thread's pass.
#include "fontspanel/FontsAppMessageManager.h"
#include "fontspanel/FontsPanel.h"
#include "frame/Logging.h"
#include "hostclients/ContainerClient.h"
#include "utils/XMLParser.h"

namespace {

const char* const kComponent = "FONTS_PANEL";

// The document <data><name>value</name></data> as text.
std::string OneValueDocument(const char* name, const std::string& value) {
    std::string xml;
    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString("<data></data>")) return xml;
    void* root = nullptr;
    parser.getRootNode(root);
    parser.addChildToNode(name, value, root);
    parser.getXMLString(xml);
    return xml;
}

}  // namespace

namespace FontsPanel {

void setPinStatus(bool /*showError*/) {}

}  // namespace FontsPanel

bool FontsAppMessageManager::getFontsPanelState() {
    FP_LOG(30, kComponent, "", "Inside getFontsPanelState");
    // The view list and the model are shared with the update thread.
    ESKAUtils::CriticalSectionGuard guard(messengerLock);
    if (viewInstanceList.empty()) {
        FP_LOG(30, kComponent, "", "Default Fonts Panel State was found to be %d",
               static_cast<int>(panelState.load()));
        return false;
    }
    FP_LOG(30, kComponent, "", "View already created- Changing fonts panel state");
    FontsPanelState state = Welcome;
    if (defaultFontsSyncForUser.load() == 1) {
        state = StartSync;
    } else if (waitingForSyncEngine.load()) {
        state = Waiting;
    } else if (isSyncOff.load()) {
        state = FontsPanelState::SyncOff;  // the bare name is the member function
    } else {
        for (const auto& entry : FontsFamilyList::GetInstance()->fontFamilyMap) {
            if (entry.second.status != kFamilyEmpty) {
                state = Synced;
                break;
            }
        }
    }
    panelState.store(state);
    FP_LOG(30, kComponent, "", "Fonts Panel State set to %d", static_cast<int>(state));
    return true;
}

void FontsAppMessageManager::switchUI() {
    if (!uiInitialized.load()) return;
    if (!fontsEnabledForUser.load()) {
        FP_LOG(30, kComponent, "",
               "Fonts panel is disabled for this user. So disabled screen is being shown up");
        switchScreen("DisabledScreen");
        return;
    }
    switch (panelState.load()) {
        case Waiting:
            FP_LOG(30, kComponent, "", "UI is Updating to Waiting State");
            switchScreen("WaitingScreen");
            break;
        case Welcome:
            FP_LOG(30, kComponent, "", "UI is Updating to Welcome State");
            switchScreen("WelcomeScreen");
            break;
        case Synced:
            FP_LOG(30, kComponent, "", "UI is Updating to Synced State");
            switchScreen("SyncedScreen");
            break;
        case FontsPanelState::SyncOff:
            FP_LOG(30, kComponent, "", "UI is Updating to Sync Off State");
            switchScreen("SyncOffScreen");
            break;
        case StartSync:
            FP_LOG(30, kComponent, "", "UI is Updating to Default Sync Off State");
            switchScreen("StartSyncScreen");
            break;
    }
}

void FontsAppMessageManager::switchScreen(const std::string& screen) {
    FP_LOG(30, kComponent, "", "Sending SWITCHSCREEN message to UI");
    sendSyncMessageToApplet("FontsPanel_UI", "1.0", "SWITCH_SCREEN",
                            OneValueDocument("screen", screen));
}

bool FontsAppMessageManager::sendPinStatusToUI(bool showError) {
    if (showError == errorPinShown.load()) return false;
    FP_LOG(30, kComponent, "", "Sending SetPinStatus message to UI");
    errorPinShown.store(showError);
    sendSyncMessageToApplet("FontsPanel_UI", "1.0", "SET_PIN_STATUS",
                            OneValueDocument("showError", showError ? "TRUE" : "FALSE"));
    return true;
}

void FontsAppMessageManager::UpdateUI() {
    ESKAUtils::CriticalSectionGuard guard(messengerLock);
    if (!uiUpdatePending.load() || !getFontsPanelState()) return;  // without a view it waits
    FP_LOG(30, kComponent, "", "Updating UI");
    uiUpdatePending.store(false);
    const bool kept = renderKept.exchange(false);
    const bool render = lastParseResult.load() != kParseNothing || kept;
    FP_LOG(30, kComponent, "", "Fonts Panel Previous State : %d",
           static_cast<int>(previousPanelState.load()));
    FP_LOG(30, kComponent, "", "Fonts Panel Current State : %d",
           static_cast<int>(panelState.load()));
    if (previousPanelState.load() != panelState.load()) {
        switchUI();
        previousPanelState.store(panelState.load());
    }
    if (mainViewRefreshEnabled.load() && render) {
        FP_LOG(30, kComponent, "", "Updating fonts panel main view");
        updateFontsMainview(FontsFamilyList::GetInstance()->fontFamilyMap);
    }
}

void FontsAppMessageManager::restoreNotificationIcon() {
    // Decided under messengerLock, sent after it is released: sign-out calls this on the host
    // thread, which never holds the lock while it calls the host.
    ContainerClient* container = nullptr;
    {
        ESKAUtils::CriticalSectionGuard guard(messengerLock);
        if (!lastIconSentWasSync || panelState.load() == Synced || containerClient == nullptr)
            return;
        lastIconSentWasSync = false;
        container = containerClient;
    }
    NotificationIconData icon;  // "normal"
    container->changeNotificationIcon(icon);
}
