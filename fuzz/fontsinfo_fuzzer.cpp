// The font-info reader and what the panel builds from it. The first byte picks the message kinds;
// the rest is one or two documents (split at a NUL), read as the sync engine's response or push
// into the font model, which the update pass then renders for a user interface that has a view.
// Every document the panel sends must parse. Each input is played twice, with the XML layer's
// fast paths and without them: the model, the log lines and what is sent must be the same.
// Then the synced screen of every family of the model is written as the panel writes it and
// through the XML layer's tree: the same bytes, with the same lines of the layer. With flag 32
// the text after the input's last NUL is not font info but an odd text that the comparison puts
// in the first family's name and link, in the variation name of its first font (of its last with
// flag 64), and in the panel's texts.
#include <libxml/parser.h>

#include <cstdarg>
#include <cstdio>
#include <optional>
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
#include "tests/support/SyncedScreenReference.h"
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

// The XML layer's lines among those recorded (by their module and component: a family's name
// in another line may hold anything).
std::vector<std::string> LayerLines(const std::vector<std::string>& logs) {
    const std::string layer = "ESKAUtils|XMLParser|";
    std::vector<std::string> lines;
    for (const std::string& line : logs) {
        const std::size_t level = line.find('|');
        if (level != std::string::npos && line.compare(level + 1, layer.size(), layer) == 0)
            lines.push_back(line);
    }
    return lines;
}

// The synced screen of every family of the model, written straight and through the tree.
void CompareRenders(FontsAppMessageManager& c, uint8_t flags, const std::string& odd) {
    ESKAUtils::CriticalSectionGuard guard(c.messengerLock);
    auto& families = FontsFamilyList::GetInstance()->fontFamilyMap;
    if (families.empty()) return;
    for (auto& entry : families) entry.second.isUpdated = true;
    if (!odd.empty()) {
        FontFamily& first = families.begin()->second;
        first.familyName = odd;
        first.familyURL = odd;
        if (!first.fonts.empty())
            ((flags & 64) != 0 ? first.fonts.back() : first.fonts.front()).variationName = odd;
        c.locOthers = odd + "@#num@#";
        c.locFontSyncingOneFont = "@#num@#" + odd;
        c.locFontSyncing = odd + "@#num@#" + odd;
    }
    c.panelState = Synced;
    c.uiInitialized = true;
    gRecord = Record();
    const std::optional<std::string> tree = screenref::Render(c, families);
    const std::vector<std::string> treeLines = LayerLines(gRecord.logs);
    gRecord = Record();
    c.updateFontsMainview(families);
    const std::string prefix = "UPDATE_SYNCED_SCREEN|";
    std::vector<std::string> sent;
    for (const std::string& message : gRecord.sent)
        if (message.compare(0, prefix.size(), prefix) == 0)
            sent.push_back(message.substr(prefix.size()));
    if (!tree.has_value()) fuzz::Fail("the tree rendered no family", modeltext::Describe());
    if (sent.size() != 1)
        fuzz::Fail("the synced screen was not sent once", std::to_string(sent.size()));
    if (sent[0] != *tree)
        fuzz::Fail("the synced screen's text is not the tree's",
                   "tree:\n" + *tree + "\nstraight:\n" + sent[0]);
    const std::vector<std::string> lines = LayerLines(gRecord.logs);
    if (lines != treeLines) {
        std::string both = "tree:\n";
        for (const std::string& line : treeLines) both += line + "\n";
        both += "straight:\n";
        for (const std::string& line : lines) both += line + "\n";
        fuzz::Fail("the synced screen's refusals are not the tree's", both);
    }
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
    std::string text = in.rest();
    std::string odd;
    const size_t last = (flags & 32) != 0 ? text.rfind('\0') : std::string::npos;
    if (last != std::string::npos) {
        odd = text.substr(last + 1);
        text.resize(last);
    }
    FontsAppMessageManager& c = *Controller();
    const std::string general = Play(c, flags, text, false);
    const std::string fast = Play(c, flags, text, true);
    if (fast != general)
        fuzz::Fail("the fast paths read otherwise than the general ones",
                   "general:\n" + general + "\nfast:\n" + fast);
    CompareRenders(c, flags, odd);
    return 0;
}
