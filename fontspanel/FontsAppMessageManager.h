#pragma once
// The Fonts panel's controller: the process's one message manager. Its member functions live in
// one file per concern:
//   FontsAppMessageManager.cpp   object, start-up and shut-down
//   FontsInfoIntake.cpp          font info from the sync engine into the model
//   PanelStates.cpp              panel states, screens and the update thread's pass
//   SyncedScreen.cpp             the synced screen's payload
//   PanelTexts.cpp               localized texts and the INIT payload
//
// Threads. Every handler runs on the host's thread; UpdateUI runs on the update thread. What
// the update thread reads is either atomic or, for the font model, the view list, the three
// texts it shows and the container client, written on the host thread only under
// messengerLock.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "fontspanel/FontModel.h"
#include "fontspanel/FontsPanelTypes.h"
#include "fontspanel/PanelSettings.h"
#include "frame/MessageObject.h"
#include "frame/ProcessMessageManager.h"
#include "utils/NativeCriticalSection.h"

namespace Analytics {
struct YRTEvent;
}

class CmdCntrClient;
class ContainerClient;
class PrefsManagerWrapper;

namespace FontsPanel {
class GlobalMessageHandler;
}

// ---- Preference values ----

// The three stored preferences, read by GetPrefsData.
struct FontsPrefsData {
    bool isSyncOn = false;                   // "fontSync" is "ON", or nothing is stored
    bool showTrayNotifications = false;      // "fonts.general.showTrayNotifications" is "1"
    bool showTimelineNotifications = false;  // "fonts.general.showTimelineNotifications" is "1"
};

class FontsAppMessageManager : public ProcessMessageManager {
public:
    // One pending sync-change request of another program.
    struct ExtProcessInfo {
        std::string requestedState;
        MessageObject requestMessage;
    };

    // ---- Object, start-up and shut-down ----

    // The process's controller, created once on first use (thread-safely) and destroyed at
    // process exit or when the plug-in is unloaded.
    static FontsAppMessageManager* GetInstance();

    // Stops and joins the update thread before any member goes.
    ~FontsAppMessageManager() override;

    // Start-up; a second call only sets the host callbacks again and starts the update thread
    // when none runs. Returns 0.
    int initialize(const char* commandLine, InitializationStructure* initStructure) override;

    // The base class's dispatch, then the rules that must hold after every handled message
    // (neverWaitForUnaskedFontsInfo). Host thread.
    bool processMessage(const std::string& message, const std::string& xmlData,
                        ProcessMessageOutput& output, const MessageObject& messageObject) override;

    FontsPanel::GlobalMessageHandler* getGlobalMessageHandler();
    void getLocalConfiguration(PrefsManagerWrapper** wrapperSlot);
    ProcessMessageOutput ShuttingDown(const std::string& xmlData);
    bool callFunctionFromMap(const std::string& messageName, const std::string& xmlData,
                             ProcessMessageOutput& output);

    // The update thread's period, and its period once after a retry.
    static constexpr std::chrono::milliseconds kUpdatePeriod{1000};
    static constexpr std::chrono::milliseconds kRetryUpdatePeriod{4000};
    static std::chrono::milliseconds updatePeriod();
    static std::chrono::milliseconds retryUpdatePeriod();
    // For unit tests that link the static libraries only.
    static void setUpdatePeriodsForTesting(std::chrono::milliseconds update,
                                           std::chrono::milliseconds retry);

    // ---- Font-info intake ----

    ProcessMessageOutput FontsInfoResponseHandler(BorrowedText xmlData);
    ProcessMessageOutput FontsInfoPushHandler(BorrowedText xmlData);
    void FontsInfoResponse(const std::string& xml);
    void FontsInfoPush(const std::string& xml);
    void HandleMessageFromQuillcast(const std::string& xml, FontsMessageType type);

    // ---- Panel states, screens and the update thread's pass ----

    bool getFontsPanelState();
    void switchUI();
    void switchScreen(const std::string& screen);
    void UpdateUI();
    bool sendPinStatusToUI(bool showError);
    // Once the panel has left Synced after the last icon sent was "sync", sets it to "normal".
    // Called by the update thread every cycle and by sign-out; the container is called after
    // messengerLock is released.
    void restoreNotificationIcon();

    // ---- Synced screen ----

    void updateFontsMainview(FontsFamilyList::FamilyMap& families);
    bool encode(std::string& text);

    // ---- Texts and the INIT payload ----

    bool initLocalization();
    bool initErrDlgLocalization();
    std::string initializeUI();

    // ---- Preference values ----

    // "SetValue" to the preference extension; the host's reply, or "Failed". A reply other
    // than "Success" is logged at 40.
    std::string SetPrefsForKey(const std::string& appID, const std::string& key,
                               const std::string& value, bool global, bool persist);
    // "GetValue"; the host's reply (the stored value or the default), or "Failed".
    std::string GetPrefsDataForKey(const std::string& appID, const std::string& key,
                                   const std::string& defaultValue, bool global);
    void GetPrefsData(FontsPrefsData& out);

    // ---- Font sync on and off ----

    // The panel's own request ids; an answer carrying one of them belongs to the panel.
    static constexpr const char* kSyncOnRequestId = "1111-9831-5716-1234";
    static constexpr const char* kSyncOffRequestId = "0000-5716-9831-4321";
    static constexpr const char* kOfflineModeRequestId = "0000-1111-9831-4321";
    // One of the three above.
    static bool isPanelRequestId(const std::string& id);

    ProcessMessageOutput UpdatePreferencesResponseHandler(const std::string& xmlData);
    void UpdatePreferencesResponse(const std::string& xml);
    void UpdatePreferencesRequest(const std::string& syncStatus, const std::string& requestId);
    void SyncOn();
    void SyncOff();
    void SyncOnRequestByExternalProcess(const std::string& requestId);
    void SyncOffRequestByExternalProcess(const std::string& requestId);
    void showWaitingStateView();
    void FontsInfoRequest();
    // One request per key of `fonts` (font id to its failed status).
    void RetryFontSyncRequest(std::map<std::string, std::string>& fonts);
    void updateFontsStateBasedOnPref();
    void handleOfflineMode();
    void handleReload();
    // Sets waitingForSyncEngine; font info asked before no longer counts for this wait.
    void raiseWaitingForSyncEngine();
    // While sync is off the panel never waits for font info it did not ask for: with sync off,
    // a view, the start decided, waitingForSyncEngine set, no turn-on or turn-off in flight and
    // no font info asked since the flag was raised, FontsInfoRequest once. Checked after every
    // handled message, so no road can leave the panel there.
    void neverWaitForUnaskedFontsInfo();
    // A turn-on or turn-off, the panel's or another program's, still awaits the engine's
    // answer. Unlike awaitingPrefsResponse, closing the view does not forget it; the
    // offline-mode request never counts.
    bool prefsChangeInFlight() const;

    // ---- Host and user-interface messages ----

    ProcessMessageOutput Init(const MessageObject& message);
    ProcessMessageOutput ShowView(const std::string& xmlData);
    ProcessMessageOutput RetryFontSyncResponse(const std::string& xmlData);
    ProcessMessageOutput dravikLaunched(const std::string& xmlData);
    ProcessMessageOutput dravikTerminated(const std::string& xmlData);
    ProcessMessageOutput SignInComplete(const std::string& xmlData);
    ProcessMessageOutput SigningOut(const MessageObject& message);
    ProcessMessageOutput OnUIQuit(const MessageObject& message);
    ProcessMessageOutput NoInternetScrimClick(const std::string& xmlData);
    ProcessMessageOutput proxyCredentialsUpdated(const std::string& xmlData);
    ProcessMessageOutput PeriodicRefresh(const std::string& xmlData);
    ProcessMessageOutput HandleMessagesFromUI(const std::string& xmlData);
    // "UserContextData" from the host and "korv.app.UserContextData" from the command center.
    ProcessMessageOutput UserContextData(const std::string& xmlData);
    ProcessMessageOutput RetryFontSyncResponseHandler(const std::string& xmlData);
    // The view list; both take messengerLock.
    bool isViewCreatedForInstance(const std::string& instanceId);
    void removeInstanceReferenceFromViewList(const std::string& instanceId);

    // ---- Preferences ----

    ProcessMessageOutput GetPreferencesMetadata(const std::string& xmlData);
    ProcessMessageOutput CreatePrefsView(const std::string& xmlData);
    ProcessMessageOutput ShowingPreferences(const std::string& xmlData);
    ProcessMessageOutput HandlePrefMessagesFromUI(const std::string& xmlData);
    void initPrefsLocalization();
    // The preferences view learns the state only from CreatePrefView and ShowingPreferences.
    void sendSetPrefsViewStateMsg(const std::string& state);
    void sendSetPrefsViewSyncStateMsg(const std::string& state);

    // ---- Web links ----

    // The error dialog's links: a help page by error type, else the support page. "Success".
    ProcessMessageOutput ErrorDialogCallBack(const std::string& xmlData);
    // Asks the container to open the address for the signed-in user: "true", "false" (proxy
    // credentials needed, the dialog requested) or " " (empty address, nothing sent).
    std::string GetJumpURL(const std::string& address);
    // Appends the applet locale to the address in place, then GetJumpURL.
    // The locale goes in percent-encoded (all but A-Za-z0-9-._~); appletLocale stays raw.
    void openSSOURL(std::string& address);
    // Each returns the analytics reply, the footer "Success".
    std::string handleBrowseGlyphoraClick();
    std::string handleGetMoreFontsClick();
    std::string handleManageFontsClick();
    std::string handleFooterLinkClick();
    // The family URL is kept raw for a replay and percent-encoded into the address.
    void openURLOnFontFamilyClick(const std::string& familyUrl);
    void handleLearnMoreClickOnMaskScreen();
    // On the start-sync screen turns sync on; elsewhere opens the browse page.
    void handleBrowseGlyphoraButtonClick();
    // Opens the remembered link again (after a network issue or new proxy credentials).
    void handleNetworkIssuePrevButtonClick();
    void resetLastURLClickedState();
    std::string handleRetryClick(const std::string& fontId);
    std::string sendAnalytics(Analytics::YRTEvent& event);
    std::string sendSyncMessageToACE(const std::string& message, const std::string& xmlData);
    void sendSyncOnAnalyticsEvent();
    void sendSyncOffAnalyticsEvent();
    // The url rewritten by the local configuration's redirections; unchanged when prefs is
    // null or the url empty.
    std::string GetRedirectedURL(PrefsManagerWrapper* prefs, const std::string& url);
    // The library's site root after redirection.
    std::string libraryRoot();
    // The link settings, read from the applet folder on first use (host thread only).
    const FontsPanel::PanelSettings& panelSettings();
    // Reads the settings again from the applet folder.
    void reloadPanelSettings();

    // ---- Font error dialog ----

    // The error dialog itself is FontsPanel::handleErrorDialog (FontsPanel.h).

    // ---- Sync status for other programs ----

    // Whole-message handlers; "Success" when an answer went to the requester, "Failure" when
    // the request was unreadable and nothing was answered.
    ProcessMessageOutput getGlyphoraFontsSyncStatusRequestHandler(const MessageObject& request);
    ProcessMessageOutput setGlyphoraFontsSyncStatusRequestHandler(const MessageObject& request);
    // Sends the change answer to the request's sender.
    void setGlyphoraFontsSyncStatusResponeHandler(bool success, const std::string& requestId,
                                                  const MessageObject& request);
    std::string getFontsPanelErrorState();
    // Keeps only the sender of the request. When kMaxExtProcessRequests are pending, the
    // oldest is answered failure and dropped first.
    void addExtProcessRequest(const std::string& requestId, const MessageObject& request,
                              const std::string& state);
    static constexpr std::size_t kMaxExtProcessRequests = 64;
    // Answers every pending request failure (the error word of the moment) and forgets it.
    void answerPendingExtProcessRequestsFailure();

    // ---- Members, in order ----

    std::atomic<FontsPanelState> panelState{Waiting};
    std::atomic<FontsPanelState> previousPanelState{Waiting};
    std::string syncRequestId;
    bool panelVisible = false;
    std::atomic<bool> isSyncOff{true};
    bool fontsInfoResponseReceived = false;
    std::atomic<bool> waitingForSyncEngine{true};
    bool isSignedIn = false;
    std::atomic<bool> errorPinShown{false};
    std::atomic<bool> fontsEnabledForUser{true};
    std::atomic<bool> uiInitialized{false};
    std::atomic<uint32_t> defaultFontsSyncForUser{9999};
    ContainerClient* containerClient = nullptr;  // set under messengerLock
    std::atomic<bool> mainViewRefreshEnabled{true};
    bool prefsViewCreated = false;
    bool syncProcessRunning = false;
    std::string locOthers;  // written under messengerLock
    std::string appletLocale;

    std::string locPrefsHomeFeed;
    std::string locPrefsTabName;
    std::string locPrefsNotify;
    std::string locPrefsSyncState;
    std::string locPrefsSyncText;
    std::string locPrefsOSNotifications;
    std::string locPrefsON;
    std::string locPrefsOFF;

    std::string locErDlgHeading;
    std::string locErDlgSubHeading;
    std::string locErDlgSyncFailHeading;
    std::string locErDlgSyncFailSubHeading;
    std::string locErDlgMoreInfo;
    std::string locErDlgConflictHeading;
    std::string locErDlgConflictSubHeading;
    std::string locErDlgDone;

    std::string locMainNotify1;
    std::string locMainNotify2;
    std::string locMainNotify3;
    std::string locStartSyncingDescription;
    std::string locStartSyncing;
    std::string locLearnMoreBarDescription;
    std::string locLearnMoreBarLink;
    std::string locTextOnHeroImage;
    std::string locWelcomeScreenDescription;
    std::string locBrowseGlyphora;
    std::string locSyncOffFontSyncOff;
    std::string locSyncOffFontSyncOffDesc;
    std::string locSyncOffResumeSync;
    std::string locMaskDisabledByAdministrator;
    std::string locMaskDisabledFontsUnaccessible;
    std::string locSyncedBrowseGlyphora;
    std::string locManageFonts;
    std::string locSyncedInstalled;
    std::string locSyncedRetry;
    std::string locSyncedLearnMore;
    std::string locSyncedFontsConflict;
    std::string locSyncedSyncFailed;
    std::string locFontSyncingOneFont;  // written under messengerLock
    std::string locFontSyncing;         // written under messengerLock
    std::string locTabTitle;

    std::map<std::string, ExtProcessInfo> extProcessRequests;
    // Recursive. Serialises font-info parsing and UpdateUI, and guards what they share.
    ESKAUtils::NativeCriticalSection messengerLock{"KORV.FONTS.PANEL.BL.MESSENGER.LOCK.ID"};
    bool userContextReceived = false;
    bool firstUserContextPending = true;
    bool suppressErrorPinOnNextResponse = false;
    std::atomic<int32_t> lastParseResult{kParseNone};
    std::atomic<bool> uiUpdatePending{false};
    // The pending update renders although the last parse read nothing: an earlier message of
    // it was readable. Under messengerLock.
    std::atomic<bool> renderKept{false};
    CmdCntrClient* cmdCntrClient = nullptr;
    FontsPanel::GlobalMessageHandler* globalMessageHandler = nullptr;
    PrefsManagerWrapper* prefsManager = nullptr;
    LastUrlKind lastURLClickedState = kLastClickNone;
    std::string lastClickedFontFamilyURL;
    std::string lastSSOURL;
    std::string proxyUserName;
    std::string proxyPassword;
    std::set<std::string> viewInstanceList;  // written under messengerLock
    bool awaitingPrefsResponse = false;

    // ---- Members of our own, after those above ----

    // Link settings, read on first use.
    std::optional<FontsPanel::PanelSettings> settings;
    // Pending requests of other programs in the order they came, with the sequence number each
    // got; ids that left extProcessRequests (answered, or sign-out) are skipped as stale.
    std::deque<std::pair<std::string, uint64_t>> extProcessRequestOrder;
    std::map<std::string, uint64_t> extProcessRequestSequence;
    uint64_t nextExtProcessSequence = 0;
    // Turn-on and turn-off requests sent to the engine (the panel's and other programs', not
    // the offline-mode one) and not yet answered: their number, and how many went under each
    // id less the answers that carried it. The engine answers each exactly once; an answer
    // whose id cannot be read answers one of them, so it lowers the number only, and once the
    // number is zero every id is answered. Host thread only.
    unsigned prefsChangesInFlight = 0;
    std::map<std::string, unsigned> prefsChangesInFlightById;
    // FontsInfoRequest has sent a request since waitingForSyncEngine was last raised. Host
    // thread only.
    bool fontsInfoAskedSinceWaitRaised = false;

private:
    FontsAppMessageManager();

    // The last notification icon the synced screen sent was "sync"; under messengerLock.
    bool lastIconSentWasSync = false;
    // The memory of the synced screen's last text, for the next one; under messengerLock.
    std::string syncedScreenText;
    // A second initialize only sets the host callbacks again.
    std::atomic<bool> initialized{false};

    static std::atomic<long long> updatePeriodMs;
    static std::atomic<long long> retryUpdatePeriodMs;
};
