// The panel's tab in the host's preferences window: its metadata, its content and the user's
// changes.
#include <string>

#include "fontspanel/FontsAppMessageManager.h"
#include "fontspanel/FontsPanel.h"
#include "frame/Logging.h"
#include "utils/XMLParser.h"

namespace {

const char* const kComponent = "FONTS_PANEL";
const char* const kNotifications = "com.vantor.kor.notifications";

struct PrefsTextRow {
    std::string FontsAppMessageManager::*member;
    const char* key;
};

// Asked by initPrefsLocalization, in this order.
const PrefsTextRow kPrefsTexts[] = {
    {&FontsAppMessageManager::locPrefsNotify, "$$$/KORV/FontsPrefs/Notify=Notifications"},
    {&FontsAppMessageManager::locPrefsOSNotifications,
     "$$$/KORV/FontsPrefs/OSNotifications=Show OS Notifications"},
    {&FontsAppMessageManager::locPrefsHomeFeed, "$$$/KORV/FontsPrefs/HomeFeed=Show in Home Feed"},
    {&FontsAppMessageManager::locPrefsSyncState, "$$$/KORV/FontsPrefs/SyncState=Glyphora On/Off"},
    {&FontsAppMessageManager::locPrefsON, "$$$/KORV/FontsPrefs/ON=On"},
    {&FontsAppMessageManager::locPrefsOFF, "$$$/KORV/FontsPrefs/OFF=Off"},
    {&FontsAppMessageManager::locPrefsSyncText,
     "$$$/KORV/FontsPrefs/SyncText=Turning Font Sync off will stop syncing fonts, and remove any "
     "synced fonts from your machine."},
};

const char* Checked(bool on) {
    return on ? "checked" : "unchecked";
}

// The value children CreatePrefView and ShowingPreferences share: the sync pair, then (after
// the notification texts in CreatePrefView) the notification pair.
void AddSyncValues(ESKAUtils::XMLParser& parser, void* root, const FontsPrefsData& prefs,
                   bool controlEnabled) {
    parser.addChildToNode("userPreferenceIsFontSyncOn", prefs.isSyncOn ? "true" : "false", root);
    parser.addChildToNode("syncOnOffControlState", controlEnabled ? "undisabled" : "disabled",
                          root);
}

void AddNotificationValues(ESKAUtils::XMLParser& parser, void* root, const FontsPrefsData& prefs) {
    parser.addChildToNode("notificationPref1Value", Checked(prefs.showTrayNotifications), root);
    parser.addChildToNode("notificationPref2Value", Checked(prefs.showTimelineNotifications), root);
}

}  // namespace

void FontsAppMessageManager::initPrefsLocalization() {
    FP_LOG(10, kComponent, "", "Inside initPrefsLocalization");
    for (const PrefsTextRow& row : kPrefsTexts)
        this->*row.member = FontsPanel::getLocalizedData(row.key);
}

ProcessMessageOutput FontsAppMessageManager::GetPreferencesMetadata(
    const std::string& /*xmlData*/) {
    locPrefsTabName = FontsPanel::getLocalizedData("$$$/KORV/FontsPrefs/TabName=Fonts");
    ESKAUtils::XMLParser parser;
    void* root = nullptr;
    if (!parser.initWithXMLString("<PanelPreferencesMetadata></PanelPreferencesMetadata>") ||
        !parser.getRootNode(root) || root == nullptr)
        return ProcessMessageOutput(std::string());
    parser.addChildToNode("icon", "Fonts", root);
    parser.addChildToNode("tabName", locPrefsTabName, root);
    std::string xml;
    parser.getXMLString(xml);
    return ProcessMessageOutput(xml);
}

ProcessMessageOutput FontsAppMessageManager::CreatePrefsView(const std::string& /*xmlData*/) {
    FP_LOG(30, kComponent, "", "Inside CreatePrefsView");
    initPrefsLocalization();
    FontsPrefsData prefs;
    GetPrefsData(prefs);

    std::string xml;
    ESKAUtils::XMLParser parser;
    void* root = nullptr;
    if (parser.initWithXMLString("<data></data>") && parser.getRootNode(root)) {
        parser.addChildToNode("locSyncOnOffHeader", locPrefsSyncState, root);
        parser.addChildToNode("locSyncOn", locPrefsON, root);
        parser.addChildToNode("locSyncOff", locPrefsOFF, root);
        parser.addChildToNode("locTurningFontSyncOffDesc", locPrefsSyncText, root);
        AddSyncValues(parser, root, prefs, syncProcessRunning && fontsEnabledForUser.load());
        parser.addChildToNode("locNotifyHeader", locPrefsNotify, root);
        parser.addChildToNode("notificationPref1Name", locPrefsOSNotifications, root);
        parser.addChildToNode("notificationPref2Name", locPrefsHomeFeed, root);
        AddNotificationValues(parser, root, prefs);
        parser.getXMLString(xml);
    }
    FP_LOG(30, kComponent, "", "sending CreatePrefView");
    sendSyncMessageToApplet("FontsPanel_UI", "1.0", "CreatePrefView", xml);
    prefsViewCreated = true;
    return ProcessMessageOutput("Success");
}

ProcessMessageOutput FontsAppMessageManager::ShowingPreferences(const std::string& /*xmlData*/) {
    FontsPrefsData prefs;
    GetPrefsData(prefs);
    std::string xml;
    ESKAUtils::XMLParser parser;
    void* root = nullptr;
    if (parser.initWithXMLString("<data></data>") && parser.getRootNode(root)) {
        AddSyncValues(parser, root, prefs, syncProcessRunning && fontsEnabledForUser.load());
        AddNotificationValues(parser, root, prefs);
        parser.getXMLString(xml);
    }
    sendSyncMessageToApplet("FontsPanel_UI", "1.0", "ShowingPreferences", xml);
    return ProcessMessageOutput("Success");
}

ProcessMessageOutput FontsAppMessageManager::HandlePrefMessagesFromUI(const std::string& xmlData) {
    FP_LOG(20, "FontsPanel_BL", "", "HandlePrefMessagesFromUI....%s", xmlData.c_str());
    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString(xmlData) || !parser.nodeExistsXQuery("//UserAction") ||
        !parser.nodeExistsXQuery("//Value"))
        return ProcessMessageOutput("Failure");
    std::string action;
    std::string value;
    parser.stringValueForXQuery("//UserAction", action);
    parser.stringValueForXQuery("//Value", value);

    const bool on = value == "true";
    if (action == "SyncOn") {
        if (on)
            SyncOn();
        else
            SyncOff();
    } else if (action == "fontShowOsNotification") {
        SetPrefsForKey(kNotifications, "fonts.general.showTrayNotifications", on ? "1" : "0", false,
                       true);
    } else if (action == "fontShowHomeFeed") {
        SetPrefsForKey(kNotifications, "fonts.general.showTimelineNotifications", on ? "1" : "0",
                       false, true);
    }
    return ProcessMessageOutput("Success");
}

// The tab learns the sync and control states only from CreatePrefView and ShowingPreferences;
// later changes are not pushed to it.
void FontsAppMessageManager::sendSetPrefsViewStateMsg(const std::string& /*state*/) {}

void FontsAppMessageManager::sendSetPrefsViewSyncStateMsg(const std::string& /*state*/) {}
