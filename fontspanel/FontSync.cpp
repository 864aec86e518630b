// Font sync on and off: the update-preferences requests to the sync engine and its answers,
// the first sync decision after sign-in, and the fonts-info and retry requests.
#include <string>
#include <vector>

#include "fontspanel/FontsAppMessageManager.h"
#include "frame/Logging.h"
#include "hostclients/CmdCntrClient.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace {

const char* const kComponent = "FONTS_PANEL";

// The update thread reads the view list under messengerLock; the host thread reads it the same
// way so that the answer never depends on a half-made change.
bool HasView(FontsAppMessageManager& c) {
    ESKAUtils::CriticalSectionGuard guard(c.messengerLock);
    return !c.viewInstanceList.empty();
}

// Sets both states at once, so that the update thread never sees one without the other.
void SetStates(FontsAppMessageManager& c, FontsPanelState state) {
    ESKAUtils::CriticalSectionGuard guard(c.messengerLock);
    c.panelState.store(state);
    c.previousPanelState.store(state);
}

// A "<request></request>" document with `type` and `requestId`; the root for further children.
bool StartRequest(ESKAUtils::XMLParser& parser, const char* type, const std::string& requestId,
                  void*& root) {
    if (!parser.initWithXMLString("<request></request>") || !parser.getRootNode(root)) return false;
    parser.addChildToNode("type", type, root);
    parser.addChildToNode("requestId", requestId, root);
    return true;
}

}  // namespace

ProcessMessageOutput FontsAppMessageManager::UpdatePreferencesResponseHandler(
    const std::string& xmlData) {
    UpdatePreferencesResponse(xmlData);
    return ProcessMessageOutput("Success");
}

void FontsAppMessageManager::UpdatePreferencesRequest(const std::string& syncStatus,
                                                      const std::string& requestId) {
    FP_LOG(30, kComponent, "", "Send Update Preferences to Quillcast: %s", syncStatus.c_str());
    awaitingPrefsResponse = true;
    ESKAUtils::XMLParser parser;
    void* root = nullptr;
    if (!StartRequest(parser, "UpdatePreferencesRequest", requestId, root)) return;
    void* preferences = nullptr;
    parser.addChildToNode("preferences", "", root, preferences);
    parser.addChildToNode("syncStatus", syncStatus, preferences);
    std::string xml;
    parser.getXMLString(xml);
    if (cmdCntrClient == nullptr) return;
    cmdCntrClient->sendMessageToDravik("drvk.fonts.UpdatePreferencesRequest", xml);
    // The offline-mode request changes nothing: its answer is ignored.
    if (requestId == kOfflineModeRequestId) return;
    ++prefsChangesInFlight;
    ++prefsChangesInFlightById[requestId];
}

void FontsAppMessageManager::raiseWaitingForSyncEngine() {
    waitingForSyncEngine.store(true);
    fontsInfoAskedSinceWaitRaised = false;
}

void FontsAppMessageManager::showWaitingStateView() {
    FP_LOG(30, kComponent, "", "Showing Waiting State");
    {
        ESKAUtils::CriticalSectionGuard guard(messengerLock);
        raiseWaitingForSyncEngine();
        panelState.store(Waiting);
        previousPanelState.store(Waiting);
    }
    if (HasView(*this)) switchUI();
}

void FontsAppMessageManager::SyncOn() {
    FP_LOG(30, kComponent, "", "SyncOn Called");
    showWaitingStateView();
    UpdatePreferencesRequest("ON", kSyncOnRequestId);
}

void FontsAppMessageManager::SyncOff() {
    FP_LOG(30, kComponent, "", "SyncOff Called");
    UpdatePreferencesRequest("OFF", kSyncOffRequestId);
}

void FontsAppMessageManager::SyncOnRequestByExternalProcess(const std::string& requestId) {
    FP_LOG(30, kComponent, "", "SyncOn Called By External Process");
    showWaitingStateView();
    UpdatePreferencesRequest("ON", requestId);
}

void FontsAppMessageManager::SyncOffRequestByExternalProcess(const std::string& requestId) {
    FP_LOG(30, kComponent, "", "SyncOff Called By External Process");
    UpdatePreferencesRequest("OFF", requestId);
}

void FontsAppMessageManager::FontsInfoRequest() {
    FP_LOG(30, kComponent, "", "Handling FontsInfoRequest");
    if (!HasView(*this)) {
        FP_LOG(30, kComponent, "", "Request will not be made until view is created");
        return;
    }
    FP_LOG(30, kComponent, "", "Sending FontsInfoRequest msg to Quillcast");
    // One id serves every fonts-info and retry request of the process.
    if (syncRequestId.empty()) StringUtils::GUIDString(syncRequestId);
    ESKAUtils::XMLParser parser;
    void* root = nullptr;
    if (!StartRequest(parser, "FontsInfoRequest", syncRequestId, root)) return;
    std::string xml;
    parser.getXMLString(xml);
    if (cmdCntrClient == nullptr) return;
    cmdCntrClient->sendMessageToDravik("drvk.fonts.FontsInfoRequest", xml);
    fontsInfoAskedSinceWaitRaised = true;
}

void FontsAppMessageManager::RetryFontSyncRequest(std::map<std::string, std::string>& fonts) {
    FP_LOG(30, kComponent, "", "Retrying Syncing of fonts");
    std::vector<std::string> fontIds;
    for (const auto& entry : fonts) fontIds.push_back(entry.first);

    ESKAUtils::XMLParser parser;
    void* root = nullptr;
    const bool built = StartRequest(parser, "RetryFontSyncRequest", syncRequestId, root);
    // The update thread backs off before it renders again, also when nothing is retried.
    mainViewRefreshEnabled.store(false);
    if (!built) return;

    for (const std::string& fontId : fontIds) {
        void* fontNode = nullptr;
        if (!parser.addChildToNode("fontId", fontId, root, fontNode)) continue;
        std::string xml;
        parser.getXMLString(xml);
        if (cmdCntrClient != nullptr)
            cmdCntrClient->sendMessageToDravik("drvk.fonts.RetryFontSyncRequest", xml);
        parser.deleteNode(fontNode);
        handleRetryClick(fontId);
    }
}

namespace {

// The screen that getFontsPanelState computes; nothing without a view. The state and its copy
// are made under messengerLock, as the update thread compares them under it; the lock is
// released before the screen is switched.
void ScreenRefresh(FontsAppMessageManager& c) {
    {
        ESKAUtils::CriticalSectionGuard guard(c.messengerLock);
        if (!c.getFontsPanelState()) return;
        c.previousPanelState.store(c.panelState.load());
    }
    c.switchUI();
}

void OnOutcome(FontsAppMessageManager& c) {
    c.isSyncOff.store(false);
    c.FontsInfoRequest();
    c.SetPrefsForKey("com.vantor.kor.fonts", "fontSync", "ON", true, true);
    c.defaultFontsSyncForUser.store(9999);
}

void OffOutcome(FontsAppMessageManager& c) {
    c.isSyncOff.store(true);
    c.SetPrefsForKey("com.vantor.kor.fonts", "fontSync", "OFF", true, true);
    if (!HasView(c))
        SetStates(c, c.defaultFontsSyncForUser.load() == 1 ? StartSync : FontsPanelState::SyncOff);
    ScreenRefresh(c);
    c.defaultFontsSyncForUser.store(9999);
}

}  // namespace

void FontsAppMessageManager::UpdatePreferencesResponse(const std::string& xml) {
    FP_LOG(30, kComponent, "", "Handling UpdatePreferencesResponse from QuillCast");
    awaitingPrefsResponse = false;

    std::string status;
    std::string id;
    {
        ESKAUtils::XMLParser parser;
        if (parser.initWithXMLString(xml)) {
            parser.stringValueForXQuery("//response/status", status);
            parser.stringValueForXQuery("//response/requestId", id);
        }
    }

    // An answer without a readable id still answers one request in flight, whichever it is.
    auto sent = prefsChangesInFlightById.find(id);
    const bool answersOne = id.empty() || sent != prefsChangesInFlightById.end();
    if (sent != prefsChangesInFlightById.end() && --sent->second == 0)
        prefsChangesInFlightById.erase(sent);
    if (answersOne && prefsChangesInFlight > 0) --prefsChangesInFlight;
    if (prefsChangesInFlight == 0) prefsChangesInFlightById.clear();

    if (id == kOfflineModeRequestId) {
        FP_LOG(30, kComponent, "",
               "Ignoring UpdatePreferencesResponse from QuillCast for OfflineMode");
        return;
    }

    auto pending = extProcessRequests.find(id);
    if (pending != extProcessRequests.end()) {
        FP_LOG(30, kComponent, "",
               "Handling UpdatePreferencesResponse from QuillCast - For Requests made by external "
               "process");
        // Copied first: the answer is sent before the entry goes.
        const std::string key = pending->first;
        const ExtProcessInfo info = pending->second;
        id = info.requestedState == "ON" ? kSyncOnRequestId : kSyncOffRequestId;
        setGlyphoraFontsSyncStatusResponeHandler(status == "success", key, info.requestMessage);
        extProcessRequests.erase(key);
    }

    if (status == "success") {
        FP_LOG(30, kComponent, "", "Quillcast sent success response");
        if (id == kSyncOnRequestId) {
            FP_LOG(30, kComponent, "", "Changing sync status to On");
            OnOutcome(*this);
        } else if (id == kSyncOffRequestId) {
            FP_LOG(30, kComponent, "", "Changing sync status to Off");
            OffOutcome(*this);
        }
        return;
    }

    FP_LOG(30, kComponent, "", "Quillcast sent failure response");
    if (defaultFontsSyncForUser.load() == 1) {
        FP_LOG(20, kComponent, "",
               "Deafult Fonts Sync is off for user...should ignore failures from quillcast");
        if (!HasView(*this)) SetStates(*this, StartSync);
        ScreenRefresh(*this);
    } else if (id == kSyncOffRequestId) {
        FP_LOG(30, kComponent, "",
               "Changing sync status to On as quillcast sent failure in SYNCOFF");
        OnOutcome(*this);
    } else if (id == kSyncOnRequestId) {
        FP_LOG(30, kComponent, "",
               "Changing sync status to Off as quillcast sent failure in SYNCON");
        OffOutcome(*this);
    }
}

void FontsAppMessageManager::updateFontsStateBasedOnPref() {
    FP_LOG(30, kComponent, "", "Handling updateFontsStateBasedOnPref");
    if (!syncProcessRunning || !isSignedIn || !userContextReceived) {
        FP_LOG(30, kComponent, "", "Returning from updateFontsStateBasedOnPref");
        return;
    }
    FP_LOG(30, kComponent, "", "Enable Preferences");
    const uint32_t userDefault = defaultFontsSyncForUser.load();
    if (userDefault == 0) {
        FP_LOG(30, kComponent, "", "Default Fonts Sync is enabled for user");
        SyncOn();
        return;
    }
    FontsPanelState offState = StartSync;
    if (userDefault == 1) {
        FP_LOG(30, kComponent, "", "Default Fonts Sync is disabled for user");
    } else {
        FontsPrefsData prefs;
        GetPrefsData(prefs);
        if (prefs.isSyncOn) {
            FP_LOG(30, kComponent, "", "Sync found to be on...switching to SyncOn");
            SyncOn();
            return;
        }
        FP_LOG(30, kComponent, "", "Sync Off was found to be true..setting syncoff state");
        offState = FontsPanelState::SyncOff;
    }
    {
        ESKAUtils::CriticalSectionGuard guard(messengerLock);
        panelState.store(offState);
        previousPanelState.store(offState);
        waitingForSyncEngine.store(false);
    }
    SyncOff();
    if (HasView(*this)) switchUI();
}

void FontsAppMessageManager::handleOfflineMode() {
    FP_LOG(30, kComponent, "", "Inside handleOfflineMode");
    if (!syncProcessRunning) {
        FP_LOG(30, kComponent, "", "DravikNotLaunched - Returning from handleOfflineMode");
        return;
    }
    const uint32_t userDefault = defaultFontsSyncForUser.load();
    if (userDefault == 0) {
        FP_LOG(30, kComponent, "",
               "handleOfflineMode - Fonts sync is enabled for user..setting enabled state");
        UpdatePreferencesRequest("ON", kOfflineModeRequestId);
    } else if (userDefault == 1) {
        FP_LOG(30, kComponent, "",
               "handleOfflineMode - Fonts sync is disabled for user..setting disabled state");
        UpdatePreferencesRequest("OFF", kOfflineModeRequestId);
    } else {
        FontsPrefsData prefs;
        GetPrefsData(prefs);
        if (prefs.isSyncOn) {
            FP_LOG(30, kComponent, "",
                   "handleOfflineMode - Sync On was found to be true..setting syncOn state");
            UpdatePreferencesRequest("ON", kOfflineModeRequestId);
        } else {
            FP_LOG(30, kComponent, "",
                   "handleOfflineMode - Sync Off was found to be true..setting syncOff state");
            UpdatePreferencesRequest("OFF", kOfflineModeRequestId);
        }
    }
}

void FontsAppMessageManager::handleReload() {
    FP_LOG(30, kComponent, "", "Handling resetFlagsOnReload");
    fontsInfoResponseReceived = false;
    {
        ESKAUtils::CriticalSectionGuard guard(messengerLock);
        previousPanelState.store(Waiting);
        panelState.store(Waiting);
        mainViewRefreshEnabled.store(true);
        raiseWaitingForSyncEngine();
    }
    panelVisible = false;
    errorPinShown.store(false);
    updateFontsStateBasedOnPref();
}

void FontsAppMessageManager::neverWaitForUnaskedFontsInfo() {
    if (!isSyncOff.load() || !waitingForSyncEngine.load() || fontsInfoAskedSinceWaitRaised) return;
    // Before the start decision, and while the engine is still to answer a change, what comes
    // next decides the screen and asks for font info when it is wanted.
    if (!syncProcessRunning || !isSignedIn || !userContextReceived || prefsChangeInFlight()) return;
    if (!HasView(*this)) return;
    FP_LOG(30, kComponent, "", "Sync is off and the panel waits: asking for font info once");
    FontsInfoRequest();
}

bool FontsAppMessageManager::prefsChangeInFlight() const {
    return prefsChangesInFlight != 0;
}
