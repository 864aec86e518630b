// The controller object, its start-up and its shut-down.
#include "fontspanel/FontsAppMessageManager.h"

#include "fontspanel/FontsPanel.h"
#include "fontspanel/GlobalMessageHandler.h"
#include "hostclients/CmdCntrClient.h"
#include "hostclients/ContainerClient.h"
#include "hostclients/PrefsManagerWrapper.h"
#include "utils/ESKALog.h"
#include "utils/XMLParser.h"

ProcessMessageManager* GetMessageManager() { return FontsAppMessageManager::GetInstance(); }

namespace {

// The message types the command center is to forward to the panel, as one fixed text.
std::string RegisteredMessageTypes() {
    static const char* const kTypes[] = {
        "korv.fonts.FontsInfoResponse",
        "korv.fonts.PreferencesResponse",
        "korv.fonts.FontsInfoPush",
        "korv.fonts.RetryFontSyncResponse",
        "korv.fonts.UpdatePreferencesResponse",
        "korv.fonts.getGlyphoraFontsSyncStatusRequest",
        "korv.fonts.setGlyphoraFontsSyncStatusRequest",
        "korv.app.UserContextData",
    };
    const std::string indent = std::string(19, '\t') + " ";
    std::string text = "<msgTypes>";
    for (const char* type : kTypes) text += indent + "<msgType>" + type + "</msgType>";
    text += indent + "</msgTypes>";
    return text;
}

// The user-interface properties whose changes the host is to send back as HandleMessagesFromUI.
std::string PropertyBindings(const std::string& instanceID) {
    static const char* const kProperties[] = {
        "handleFooterLinkClick",
        "handleBrowseGlyphoraButtonClick",
        "handleSyncOnButtonClick",
        "handleAddFontsFromGlyphoraButtonClick",
        "handleManageFontsButtonClick",
        "handleLearnMoreLinkClick",
        "handleRetryButtonClick",
        "fontFamilyNameClick",
        "showFontsTab",
        "handleFontsLearnMoreClickOnMaskScreen",
    };
    std::string xml;
    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString("<propertyBindings/>")) return xml;
    void* root = nullptr;
    parser.getRootNode(root);
    parser.addAttributeToNode(root, "targetID", "FontsPanel_BL");
    parser.addAttributeToNode(root, "targetVersion", "1.0");
    parser.addAttributeToNode(root, "targetInstanceID", instanceID);
    parser.addAttributeToNode(root, "targetMessage", "HandleMessagesFromUI");
    for (const char* property : kProperties) parser.addChildToNode("propertyID", property, root);
    parser.getXMLString(xml);
    return xml;
}

}  // namespace

std::atomic<long long> FontsAppMessageManager::updatePeriodMs{kUpdatePeriod.count()};
std::atomic<long long> FontsAppMessageManager::retryUpdatePeriodMs{kRetryUpdatePeriod.count()};

std::chrono::milliseconds FontsAppMessageManager::updatePeriod() {
    return std::chrono::milliseconds(updatePeriodMs.load());
}

std::chrono::milliseconds FontsAppMessageManager::retryUpdatePeriod() {
    return std::chrono::milliseconds(retryUpdatePeriodMs.load());
}

void FontsAppMessageManager::setUpdatePeriodsForTesting(std::chrono::milliseconds update,
                                                        std::chrono::milliseconds retry) {
    updatePeriodMs.store(update.count());
    retryUpdatePeriodMs.store(retry.count());
}

FontsAppMessageManager* FontsAppMessageManager::GetInstance() {
    // A function-local static: constructed once even when two threads ask at the same moment,
    // destroyed at process exit or when the plug-in is unloaded.
    static FontsAppMessageManager instance;
    return &instance;
}

FontsAppMessageManager::FontsAppMessageManager()
    : globalMessageHandler(new FontsPanel::GlobalMessageHandler) {}

FontsAppMessageManager::~FontsAppMessageManager() {
    // The thread reads the members below; it ends before any of them goes, also when the host
    // unloads the plug-in without "ShuttingDown".
    if (globalMessageHandler != nullptr) globalMessageHandler->closeThread();

    delete prefsManager;
    prefsManager = nullptr;
    delete containerClient;
    containerClient = nullptr;
    delete cmdCntrClient;
    cmdCntrClient = nullptr;
    delete globalMessageHandler;
    globalMessageHandler = nullptr;
    extProcessRequests.clear();
    FontsFamilyList::Finalize();
}

int FontsAppMessageManager::initialize(const char* commandLine,
                                       InitializationStructure* initStructure) {
    if (initialized.exchange(true)) {
        // The host called again: new callbacks, but no second thread and no second clients.
        mGateway.registerHost(initStructure);
        ESKAUtils::SetLogger(
            initStructure != nullptr ? reinterpret_cast<void*>(initStructure->logCallback)
                                     : nullptr,
            nullptr);
        // After "ShuttingDown" no thread runs: the panel starts again with one. A running
        // thread is left as it is.
        globalMessageHandler->initMessageHandler();
        return 0;
    }

    ProcessMessageManager::initialize(commandLine, initStructure);

    // The thread starts before the handlers exist; it does nothing until font info arrives.
    globalMessageHandler->initMessageHandler();

    registerMessageHandler<FontsAppMessageManager>("Init", &FontsAppMessageManager::Init);
    registerTextHandler<FontsAppMessageManager>("CreatePrefsView",
                                                &FontsAppMessageManager::CreatePrefsView);
    registerTextHandler<FontsAppMessageManager>("ShowView", &FontsAppMessageManager::ShowView);
    registerTextHandler<FontsAppMessageManager>("ErrorDialogCallBack",
                                                &FontsAppMessageManager::ErrorDialogCallBack);
    registerTextHandler<FontsAppMessageManager>("RetryFontSyncResponse",
                                                &FontsAppMessageManager::RetryFontSyncResponse);
    registerTextHandler<FontsAppMessageManager>("GetPreferencesMetadata",
                                                &FontsAppMessageManager::GetPreferencesMetadata);
    registerTextHandler<FontsAppMessageManager>("dravikLaunched",
                                                &FontsAppMessageManager::dravikLaunched);
    registerTextHandler<FontsAppMessageManager>("dravikTerminated",
                                                &FontsAppMessageManager::dravikTerminated);
    registerTextHandler<FontsAppMessageManager>("SignInComplete",
                                                &FontsAppMessageManager::SignInComplete);
    registerMessageHandler<FontsAppMessageManager>("SigningOut",
                                                   &FontsAppMessageManager::SigningOut);
    registerMessageHandler<FontsAppMessageManager>("OnUIQuit", &FontsAppMessageManager::OnUIQuit);
    registerTextHandler<FontsAppMessageManager>("NoInternetScrimClick",
                                                &FontsAppMessageManager::NoInternetScrimClick);
    registerTextHandler<FontsAppMessageManager>("proxyCredentialsUpdated",
                                                &FontsAppMessageManager::proxyCredentialsUpdated);
    registerTextHandler<FontsAppMessageManager>("PeriodicRefresh",
                                                &FontsAppMessageManager::PeriodicRefresh);
    registerTextHandler<FontsAppMessageManager>("ShuttingDown",
                                                &FontsAppMessageManager::ShuttingDown);
    registerTextHandler<FontsAppMessageManager>("HandleMessagesFromUI",
                                                &FontsAppMessageManager::HandleMessagesFromUI);
    registerTextHandler<FontsAppMessageManager>("HandlePrefMessagesFromUI",
                                                &FontsAppMessageManager::HandlePrefMessagesFromUI);
    registerTextHandler<FontsAppMessageManager>("UserContextData",
                                                &FontsAppMessageManager::UserContextData);
    registerTextHandler<FontsAppMessageManager>("ShowingPreferences",
                                                &FontsAppMessageManager::ShowingPreferences);
    registerTextHandler<FontsAppMessageManager>("korv.fonts.FontsInfoResponse",
                                                &FontsAppMessageManager::FontsInfoResponseHandler);
    registerTextHandler<FontsAppMessageManager>("korv.fonts.FontsInfoPush",
                                                &FontsAppMessageManager::FontsInfoPushHandler);
    registerTextHandler<FontsAppMessageManager>(
        "korv.fonts.RetryFontSyncResponse", &FontsAppMessageManager::RetryFontSyncResponseHandler);
    registerTextHandler<FontsAppMessageManager>(
        "korv.fonts.UpdatePreferencesResponse",
        &FontsAppMessageManager::UpdatePreferencesResponseHandler);
    registerTextHandler<FontsAppMessageManager>("korv.app.UserContextData",
                                                &FontsAppMessageManager::UserContextData);
    registerMessageHandler<FontsAppMessageManager>(
        "korv.fonts.getGlyphoraFontsSyncStatusRequest",
        &FontsAppMessageManager::getGlyphoraFontsSyncStatusRequestHandler);
    registerMessageHandler<FontsAppMessageManager>(
        "korv.fonts.setGlyphoraFontsSyncStatusRequest",
        &FontsAppMessageManager::setGlyphoraFontsSyncStatusRequestHandler);

    CmdCntrClientInfo cmdInfo;
    cmdInfo.sourceID = mAppletID;
    cmdInfo.sourceVersion = mAppletVersion;
    cmdInfo.sourceInstanceID = mAppletInstanceID;
    cmdCntrClient = new CmdCntrClient(&mGateway, cmdInfo);
    cmdCntrClient->sendMessageToCmdCntr("KORV.CmdCntr.registerMsg", RegisteredMessageTypes(), "",
                                        "", "");

    ContainerClientInfo containerInfo;
    containerInfo.clientId = "FontsPanel_BL";
    containerInfo.clientVersion = "1.0";
    containerInfo.clientInstanceId = mAppletInstanceID;
    containerInfo.containerId = "Z8Container_BL";
    containerInfo.containerVersion = "1.0";
    ContainerClient* container = new ContainerClient(containerInfo, &mGateway);
    {
        ESKAUtils::CriticalSectionGuard guard(messengerLock);
        containerClient = container;
    }

    getLocalConfiguration(&prefsManager);
    appletLocale = FontsPanel::getLocaleForApplet();
    sendSyncMessageToCore("RegisterProperties", PropertyBindings(mAppletInstanceID));
    return 0;
}

bool FontsAppMessageManager::processMessage(const std::string& message, const std::string& xmlData,
                                            ProcessMessageOutput& output,
                                            const MessageObject& messageObject) {
    const bool handled =
        ProcessMessageManager::processMessage(message, xmlData, output, messageObject);
    if (handled) neverWaitForUnaskedFontsInfo();
    return handled;
}

FontsPanel::GlobalMessageHandler* FontsAppMessageManager::getGlobalMessageHandler() {
    return globalMessageHandler;
}

void FontsAppMessageManager::getLocalConfiguration(PrefsManagerWrapper** wrapperSlot) {
    if (wrapperSlot == nullptr || *wrapperSlot != nullptr) return;
    PrefsManagerClientInfo info;
    info.clientId = "FontsPanel_BL";
    info.clientVersion = "1.0";
    info.clientInstanceId = mAppletInstanceID;
    info.targetId = "Z8Prefs_CoreExt";
    info.targetVersion = "1.0";
    info.appId = "com.vantor.korv.fonts";
    info.encrypted = true;
    *wrapperSlot = new PrefsManagerWrapper(getExternalGateway(), info);
    if (!(*wrapperSlot)->initLocalConfig()) {
        delete *wrapperSlot;
        *wrapperSlot = nullptr;
    }
}

ProcessMessageOutput FontsAppMessageManager::ShuttingDown(const std::string& /*xmlData*/) {
    if (globalMessageHandler != nullptr) globalMessageHandler->closeThread();
    return ProcessMessageOutput("Success");
}

bool FontsAppMessageManager::callFunctionFromMap(const std::string& messageName,
                                                 const std::string& xmlData,
                                                 ProcessMessageOutput& output) {
    return TextMapper::callFunction(mFunctionMapper, messageName, xmlData, output, this);
}
