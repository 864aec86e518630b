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

// The tab's "<data>" document: with the texts for CreatePrefView, the values alone for
// ShowingPreferences; "" when it cannot be built.
std::string PrefsViewDocument(const FontsAppMessageManager& c, const FontsPrefsData& prefs,
                              bool withTexts) {
    std::string xml;
    ESKAUtils::XMLParser parser;
    void* root = nullptr;
    if (!parser.initWithXMLString("<data></data>") || !parser.getRootNode(root)) return xml;
    if (withTexts) {
        parser.addChildToNode("locSyncOnOffHeader", c.locPrefsSyncState, root);
        parser.addChildToNode("locSyncOn", c.locPrefsON, root);
        parser.addChildToNode("locSyncOff", c.locPrefsOFF, root);
        parser.addChildToNode("locTurningFontSyncOffDesc", c.locPrefsSyncText, root);
    }
    parser.addChildToNode("userPreferenceIsFontSyncOn", prefs.isSyncOn ? "true" : "false", root);
    const bool controlEnabled = c.syncProcessRunning && c.fontsEnabledForUser.load();
    parser.addChildToNode("syncOnOffControlState", controlEnabled ? "undisabled" : "disabled",
                          root);
    if (withTexts) {
        parser.addChildToNode("locNotifyHeader", c.locPrefsNotify, root);
        parser.addChildToNode("notificationPref1Name", c.locPrefsOSNotifications, root);
        parser.addChildToNode("notificationPref2Name", c.locPrefsHomeFeed, root);
    }
    parser.addChildToNode("notificationPref1Value", Checked(prefs.showTrayNotifications), root);
    parser.addChildToNode("notificationPref2Value", Checked(prefs.showTimelineNotifications), root);
    parser.getXMLString(xml);
    return xml;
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

    const std::string xml = PrefsViewDocument(*this, prefs, true);
    FP_LOG(30, kComponent, "", "sending CreatePrefView");
    sendSyncMessageToApplet("FontsPanel_UI", "1.0", "CreatePrefView", xml);
    prefsViewCreated = true;
    return ProcessMessageOutput("Success");
}

ProcessMessageOutput FontsAppMessageManager::ShowingPreferences(const std::string& /*xmlData*/) {
    FontsPrefsData prefs;
    GetPrefsData(prefs);
    const std::string xml = PrefsViewDocument(*this, prefs, false);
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
