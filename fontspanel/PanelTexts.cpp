// The panel's localized texts, the two localization requests and the INIT payload.

#include "fontspanel/FontsAppMessageManager.h"
#include "fontspanel/FontsPanel.h"
#include "frame/Logging.h"
#include "utils/FileUtils.h"
#include "utils/XMLParser.h"

namespace {

const char* const kComponent = "FONTS_PANEL";
const char* const kImageFolder = "../../../FontsPanel/resource/ui/resources/img/1x/";

// One request to the host's localization extension; `textKey` only for "LocalizeData".
std::string SendLocalizationRequest(const std::string& message, const std::string* textKey) {
    FontsAppMessageManager* controller = FontsAppMessageManager::GetInstance();
    std::string xml;
    ESKAUtils::XMLParser parser;
    if (parser.initWithXMLString("<localize></localize>")) {
        void* root = nullptr;
        parser.getRootNode(root);
        parser.addChildToNode("appletID", "FontsPanel_BL", root);
        parser.addChildToNode("appletVersion", "1.0", root);
        std::string path = controller->mAppletDIR;
        ESKAUtils::FileUtils::GetParentDirectory(path);
        parser.addChildToNode("path", path + "/Resources/Dictionary", root);
        if (textKey != nullptr) {
            void* localizeData = nullptr;
            parser.addChildToNode("localizeData", "", root, localizeData);
            parser.addChildToNode("data", *textKey, localizeData);
        }
        parser.getXMLString(xml);
    }
    MessageObject request;
    request.targetType = "Applet";
    request.targetID = "LocManager_CoreExt";
    request.targetVersion = "1.0";
    request.message = message;
    request.isAsync = false;
    request.xmlData = xml;
    return controller->getExternalGateway()->sendMessageToHost(request);
}

struct TextRow {
    std::string FontsAppMessageManager::*member;
    const char* literal;
};

// Asked by initLocalization, in this order.
const TextRow kPanelTexts[] = {
    {&FontsAppMessageManager::locOthers, "$$$/KORV/FontsPanel/Others=+@#num@# Others"},
    {&FontsAppMessageManager::locMainNotify1,
     "$$$/KORV/FontsPanel/MainNotify1= Find the perfect fonts"},
    {&FontsAppMessageManager::locMainNotify2,
     "$$$/KORV/FontsPanel/MainNotify2= Sync them to your computer in seconds"},
    {&FontsAppMessageManager::locMainNotify3,
     "$$$/KORV/FontsPanel/MainNotify3= Use them in any application"},
    {&FontsAppMessageManager::locStartSyncingDescription,
     "$$$/KORV/FontsPanel/StartSyncingDescription=Glyphora is turned off. When you turn it on, "
     "fonts\nyou have selected from the Glyphora library will be\nsynced to your computer."},
    {&FontsAppMessageManager::locStartSyncing, "$$$/KORV/FontsPanel/StartSyncing=Turn Glyphora On"},
    {&FontsAppMessageManager::locLearnMoreBarDescription,
     "$$$/KORV/FontsPanel/LearnMoreBarDescription=New to Glyphora?"},
    {&FontsAppMessageManager::locLearnMoreBarLink,
     "$$$/KORV/FontsPanel/LearnMoreBarLink=Learn More->"},
    {&FontsAppMessageManager::locTextOnHeroImage,
     "$$$/KORV/FontsPanel/TextOnHeroImage=Fonts from Glyphora"},
    {&FontsAppMessageManager::locBrowseGlyphora,
     "$$$/KORV/FontsPanel/BrowseGlyphora=Add Fonts from Glyphora"},
    {&FontsAppMessageManager::locWelcomeScreenDescription,
     "$$$/KORV/FontsPanel/WelcomeScreenDescription=Browse the Glyphora library for fonts you'd "
     "like to\nsync. You can add and remove fonts from your\nsynced list at any time."},
    {&FontsAppMessageManager::locSyncOffFontSyncOff,
     "$$$/KORV/SyncOffDlg/FontSyncOff=Glyphora is Off"},
    {&FontsAppMessageManager::locSyncOffFontSyncOffDesc,
     "$$$/KORV/SyncOffDlg/FontSyncOffDesc=Synced fonts are only available to use when\nGlyphora "
     "is turned on."},
    {&FontsAppMessageManager::locSyncOffResumeSync,
     "$$$/KORV/SyncOffDlg/ResumeSync=Turn Glyphora On"},
    {&FontsAppMessageManager::locSyncedBrowseGlyphora,
     "$$$/KORV/FontsPanel/BrowseGlyphora=Add Fonts from Glyphora"},
    {&FontsAppMessageManager::locManageFonts, "$$$/KORV/FontsPanel/ManageFonts=Manage Fonts"},
    {&FontsAppMessageManager::locSyncedInstalled, "$$$/KORV/FontsPanel/Installed=synced"},
    {&FontsAppMessageManager::locSyncedRetry, "$$$/KORV/FontsPanel/Retry=Retry"},
    {&FontsAppMessageManager::locSyncedLearnMore, "$$$/KORV/FontsPanel/LearnMore=Learn More"},
    {&FontsAppMessageManager::locSyncedFontsConflict,
     "$$$/KORV/FontsPanel/FontsConflict=A font with the same name is already installed -"},
    {&FontsAppMessageManager::locSyncedSyncFailed,
     "$$$/KORV/FontsPanel/SyncFailed=Unable to sync one or more fonts -"},
    {&FontsAppMessageManager::locFontSyncingOneFont,
     "$$$/KORV/FontsPanel/FontSyncingOneFont=Syncing @#num@# font..."},
    {&FontsAppMessageManager::locFontSyncing,
     "$$$/KORV/FontsPanel/FontSyncing=Syncing @#num@# fonts..."},
    {&FontsAppMessageManager::locTabTitle, "$$$/KORV/FontsPanel/TabTitle=Fonts"},
    {&FontsAppMessageManager::locMaskDisabledByAdministrator,
     "$$$/KORV/FontsPanel/MaskDisabledByAdministrator=Your account administrator has disabled "
     "access to Glyphora Fonts. Please contact them to enable the service."},
    {&FontsAppMessageManager::locMaskDisabledFontsUnaccessible,
     "$$$/KORV/FontsPanel/MaskDisabledFontsUnaccessible=You don't have access to Glyphora Fonts"},
};

// Asked by initErrDlgLocalization, in this order.
const TextRow kErrorDialogTexts[] = {
    {&FontsAppMessageManager::locErDlgHeading,
     "$$$/KORV/ErDlg/Heading=There was a problem syncing one or more fonts"},
    {&FontsAppMessageManager::locErDlgSubHeading,
     "$$$/KORV/ErDlg/SubHeading=For more info, click the specific errors below"},
    {&FontsAppMessageManager::locErDlgSyncFailHeading,
     "$$$/KORV/ErDlg/SyncFailHeading=There was a problem adding"},
    {&FontsAppMessageManager::locErDlgSyncFailSubHeading,
     "$$$/KORV/ErDlg/SyncFailSubHeading=The font failed to sync."},
    {&FontsAppMessageManager::locErDlgMoreInfo, "$$$/KORV/ErDlg/MoreInfo=More Info"},
    {&FontsAppMessageManager::locErDlgConflictHeading,
     "$$$/KORV/ErDlg/ConflictHeading=There was a problem installing"},
    {&FontsAppMessageManager::locErDlgConflictSubHeading,
     "$$$/KORV/ErDlg/ConflictSubHeading=Font named @#name@# conflicts with the one from Glyphora."},
    {&FontsAppMessageManager::locErDlgDone, "$$$/KORV/ErDlg/Done=Done"},
};

// Asks each text in row order. The update thread reads some of them while it renders, so each
// answer is stored under messengerLock; the request itself is made without it.
template <std::size_t N>
void AskTexts(FontsAppMessageManager& controller, const TextRow (&rows)[N]) {
    for (const TextRow& row : rows) {
        std::string value = FontsPanel::getLocalizedData(row.literal);
        ESKAUtils::CriticalSectionGuard guard(controller.messengerLock);
        (controller.*row.member) = std::move(value);
    }
}

}  // namespace

namespace FontsPanel {

std::string getLocalizedData(const std::string& textKey) {
    const std::string reply = SendLocalizationRequest("LocalizeData", &textKey);
    if (reply == "<undefined/>") return "Undefined";
    std::string value;
    ESKAUtils::XMLParser parser;
    if (parser.initWithXMLString(reply)) parser.stringValueForXQuery("//localizedData/data", value);
    return value.empty() ? std::string("Undefined") : value;
}

std::string getLocaleForApplet() {
    FP_LOG(10, kComponent, "", "Inside getLocaleForApplet");
    const std::string reply = SendLocalizationRequest("GetLocaleForApplet", nullptr);
    FP_LOG(30, kComponent, "", "Locale Used for applet: %s", reply.c_str());
    return reply.empty() ? std::string("en_US") : reply;
}

}  // namespace FontsPanel

bool FontsAppMessageManager::initLocalization() {
    FP_LOG(10, kComponent, "", "Inside initLocalization");
    AskTexts(*this, kPanelTexts);
    return true;
}

bool FontsAppMessageManager::initErrDlgLocalization() {
    FP_LOG(10, kComponent, "", "Inside initErrDlgLocalization");
    AskTexts(*this, kErrorDialogTexts);
    return true;
}

std::string FontsAppMessageManager::initializeUI() {
    FP_LOG(30, kComponent, "", "Sending INIT message to UI");
    std::string xml;
    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString("<data></data>")) return xml;
    void* root = nullptr;
    parser.getRootNode(root);

    auto text = [&parser](const char* name, const std::string& value, void* parent) {
        parser.addChildToNode(name, value, parent);
    };
    auto image = [&parser](const char* name, const char* file, void* parent) {
        parser.addChildToNode(name, std::string(kImageFolder) + file, parent);
    };
    auto group = [&parser](const char* name, void* parent) {
        void* node = nullptr;
        parser.addChildToNode(name, "", parent, node);
        return node;
    };
    // The start-sync and welcome screens differ only in their info text and button text.
    auto heroScreen = [&](const char* name, const std::string& infoText,
                          const std::string& buttonText, void* parent) {
        void* screen = group(name, parent);
        image("heroImgPath", "glyphoraSyncOn.png", screen);
        text("headerText", locTextOnHeroImage, screen);
        void* bullets = group("bulletPoints", screen);
        text("point1", locMainNotify1, bullets);
        text("point2", locMainNotify2, bullets);
        text("point3", locMainNotify3, bullets);
        text("infoText", infoText, screen);
        text("syncButtonText", buttonText, screen);
        text("footerText", locLearnMoreBarDescription, screen);
        text("footerLink", locLearnMoreBarLink, screen);
    };

    text("tabDisplayName", locTabTitle, root);
    void* screens = group("screens", root);
    heroScreen("startSync", locStartSyncingDescription, locStartSyncing, screens);
    heroScreen("welcome", locWelcomeScreenDescription, locBrowseGlyphora, screens);

    void* syncOff = group("syncOff", screens);
    image("syncOffImagePath", "Fonts-Pause.png", syncOff);
    text("syncOffTitle", locSyncOffFontSyncOff, syncOff);
    text("syncOffDescription", locSyncOffFontSyncOffDesc, syncOff);
    text("synOnButtonText", locSyncOffResumeSync, syncOff);

    void* disabled = group("fontsDisabled", screens);
    text("maskDisabledByAdministrator", locMaskDisabledByAdministrator, disabled);
    text("maskDisabledFontsUnaccessible", locMaskDisabledFontsUnaccessible, disabled);

    void* synced = group("synced", screens);
    text("headerBrowseFontsText", locSyncedBrowseGlyphora, synced);
    text("headerManageFontsText", locManageFonts, synced);
    text("installedStateText", locSyncedInstalled, synced);
    text("retryButtonText", locSyncedRetry, synced);
    text("learnMoreText", locSyncedLearnMore, synced);
    text("conflictErrorText", locSyncedFontsConflict, synced);
    text("downloadFailedText", locSyncedSyncFailed, synced);
    image("errorIconPath", "fonts-error-icon.png", synced);
    image("syncedIconPath", "notification-checkmark.png", synced);
    image("syncingNSpinnerImgPath", "spinner-small-blue.png", synced);
    image("waitingSpinnerImgPath", "spinner-small-white.png", synced);

    void* waiting = group("waiting", screens);
    image("waitingBlueSpinnerPath", "spinner-big-blue.png", waiting);

    parser.getXMLString(xml);
    return xml;
}
