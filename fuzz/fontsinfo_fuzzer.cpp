// The font-info reader and what the panel builds from it. The first byte picks the message kinds;
// the rest is one or two documents (split at a NUL), read as the sync engine's response or push
// into the font model, which the update pass then renders for a user interface that has a view.
// Every document the panel sends must parse. Each input is played twice, with the XML layer's
// fast paths and without them: the model, the log lines and what is sent must be the same.
#include <libxml/parser.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "fontspanel/FontModel.h"
#include "fontspanel/FontsAppMessageManager.h"
#include "fontspanel/GlobalMessageHandler.h"
#include "frame/Logging.h"
#include "frame/PluginABI.h"
#include "fuzz/FuzzInput.h"
#include "hostclients/ContainerClient.h"
#include "tests/support/ModelText.h"
#include "utils/ESKALog.h"
#include "utils/NativeCriticalSection.h"
#include "utils/XMLParser.h"

namespace {

// What one play of an input left behind.
struct Record {
    std::vector<std::string> logs;
    std::vector<std::string> sent;
};
Record gRecord;

void RecordingLog(int level, const char* module, const char* component, const char* text1,
                  const char* text2, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    std::string line(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(&line[0], line.size() + 1, format, again);
    va_end(again);
    va_end(args);
    gRecord.logs.push_back(std::to_string(level) + "|" + module + "|" + component + "|" + text1 +
                           "|" + text2 + "|" + line);
}

const char* CheckingSend(MessageStruct* m, FreeFunction* freeOut) {
    if (freeOut != nullptr) *freeOut = nullptr;
    if (m == nullptr || m->xmlData == nullptr || m->message == nullptr)
        fuzz::Fail("the panel sent a message with a null text", "");
    const std::string xml = m->xmlData;
    gRecord.sent.push_back(std::string(m->message) + "|" + xml);
    if (!xml.empty()) {
        ESKAUtils::XMLParser parser;
        if (!parser.initWithXMLString(xml))
            fuzz::Fail("a sent document does not parse", std::string(m->message) + "\n" + xml);
    }
    return nullptr;
}

FontsAppMessageManager* Controller() {
    static InitializationStructure callbacks{};
    static FontsAppMessageManager* c = [] {
        callbacks.sendCallback = &CheckingSend;
        callbacks.logCallback = &RecordingLog;
        kLogMessageFnPtr.store(&RecordingLog);
        ESKAUtils::SetLogger(reinterpret_cast<void*>(&RecordingLog), nullptr);
        FontsAppMessageManager* made = FontsAppMessageManager::GetInstance();
        made->mGateway.registerHost(&callbacks);
        made->mAppletID = "FontsPanel_BL";
        made->mAppletVersion = "1.0";
        made->mAppletInstanceID = "FontsPanel_BL-1";
        ContainerClientInfo info{"FontsPanel_BL", "1.0", "FontsPanel_BL-1", "Z8Container_BL",
                                 "1.0"};
        made->containerClient = new ContainerClient(info, &made->mGateway);
        return made;
    }();
    return c;
}

void Deliver(FontsAppMessageManager& c, const std::string& xml, bool push) {
    if (push)
        c.FontsInfoPush(xml);
    else
        c.FontsInfoResponse(xml);
    c.getGlobalMessageHandler()->isUpdateRequired = false;
    c.UpdateUI();
    c.restoreNotificationIcon();
}

// Plays the input from the same starting state; returns everything it left behind.
std::string Play(FontsAppMessageManager& c, uint8_t flags, const std::string& text, bool fast) {
    {
        ESKAUtils::CriticalSectionGuard guard(c.messengerLock);
        FontsFamilyList::Finalize();
        c.panelState = Waiting;
        c.previousPanelState = Waiting;
        c.isSyncOff = (flags & 4) != 0;
        c.waitingForSyncEngine = true;
        c.fontsInfoResponseReceived = false;
        c.uiInitialized = true;
        c.mainViewRefreshEnabled = true;
        c.suppressErrorPinOnNextResponse = (flags & 8) != 0;
        c.lastParseResult = kParseNone;
        c.uiUpdatePending = false;
        c.appletLocale = (flags & 16) != 0 ? "fr_FR" : "en_US";
        c.locOthers = "+@#num@# Others";
        c.locFontSyncingOneFont = "Syncing @#num@# font...";
        c.locFontSyncing = "Syncing @#num@# fonts...";
        c.viewInstanceList = {"FontsPanel_UI-1"};
    }
    c.restoreNotificationIcon();  // forgets an icon the last play left at "sync"
    gRecord = Record();
    ESKAUtils::XMLParser::setFastPathsEnabled(fast);
    const size_t nul = text.find('\0');
    Deliver(c, text.substr(0, nul), (flags & 1) != 0);
    if (nul != std::string::npos) Deliver(c, text.substr(nul + 1), (flags & 2) != 0);
    ESKAUtils::XMLParser::setFastPathsEnabled(true);
    std::string all =
        modeltext::Describe() + "result " + std::to_string(c.lastParseResult.load()) + "\n";
    for (const std::string& line : gRecord.logs) all += "log " + line + "\n";
    for (const std::string& message : gRecord.sent) all += "sent " + message + "\n";
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xmlInitParser();
    Controller();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t flags = in.byte();
    const std::string text = in.rest();
    FontsAppMessageManager& c = *Controller();
    const std::string general = Play(c, flags, text, false);
    const std::string fast = Play(c, flags, text, true);
    if (fast != general)
        fuzz::Fail("the fast paths read otherwise than the general ones",
                   "general:\n" + general + "\nfast:\n" + fast);
    return 0;
}
