// The panel's own values in the host's preference store: font sync and the two notification
// settings.
#include <initializer_list>
#include <utility>

#include "fontspanel/FontsAppMessageManager.h"
#include "frame/Logging.h"
#include "utils/XMLParser.h"

namespace {

const char* const kComponent = "FONTS_PANEL";
const char* const kPrefsExtension = "Z8Prefs_CoreExt";

// A "<z8prefs/>" request with the children in the given order and, when global is set, a
// closing `global` element. False when the document cannot be built.
bool BuildPrefsRequest(std::initializer_list<std::pair<const char*, std::string>> children,
                       bool global, std::string& xml) {
    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString("<z8prefs/>")) return false;
    void* root = nullptr;
    if (!parser.getRootNode(root)) return false;
    for (const auto& child : children) parser.addChildToNode(child.first, child.second, root);
    if (global) parser.addChildToNode("global", "true", root);
    return parser.getXMLString(xml);
}

}  // namespace

std::string FontsAppMessageManager::SetPrefsForKey(const std::string& appID, const std::string& key,
                                                   const std::string& value, bool global,
                                                   bool persist) {
    std::string xml;
    if (!BuildPrefsRequest({{"appID", appID},
                            {"key", key},
                            {"value", value},
                            {"encrypted", "false"},
                            {"persist", persist ? "true" : "false"}},
                           global, xml))
        return "Failed";
    std::string reply = sendSyncMessageToApplet(kPrefsExtension, "1.0", "SetValue", xml);
    // The callers go on either way; a lost write must at least leave a trace.
    if (reply != "Success") FP_LOG(40, kComponent, "", "SetPrefsForKey failed for %s", key.c_str());
    return reply;
}

std::string FontsAppMessageManager::GetPrefsDataForKey(const std::string& appID,
                                                       const std::string& key,
                                                       const std::string& defaultValue,
                                                       bool global) {
    std::string xml;
    if (!BuildPrefsRequest(
            {{"appID", appID}, {"key", key}, {"default", defaultValue}, {"encrypted", "false"}},
            global, xml))
        return "Failed";
    return sendSyncMessageToApplet(kPrefsExtension, "1.0", "GetValue", xml);
}

void FontsAppMessageManager::GetPrefsData(FontsPrefsData& out) {
    FP_LOG(10, kComponent, "", "Inside GetPrefsData");
    std::string sync = GetPrefsDataForKey("com.vantor.kor.fonts", "fontSync", "", true);
    if (sync.empty()) {
        FP_LOG(30, kComponent, "", "GetPrefsData: Setting sync on as no user pref found");
        sync = "ON";
    }
    const std::string timeline = GetPrefsDataForKey(
        "com.vantor.kor.notifications", "fonts.general.showTimelineNotifications", "1", false);
    const std::string tray = GetPrefsDataForKey("com.vantor.kor.notifications",
                                                "fonts.general.showTrayNotifications", "1", false);
    out = FontsPrefsData();
    out.isSyncOn = sync == "ON";
    out.showTimelineNotifications = timeline == "1";
    out.showTrayNotifications = tray == "1";
}
