// The font-info reader and what the panel builds from it. The first byte picks the message kinds;
// the rest is one or two documents (split at a NUL), read as the sync engine's response or push
// into the font model, which the update pass then renders for a user interface that has a view.
// Every document the panel sends must parse.
#include <libxml/parser.h>

#include <string>

#include "fontspanel/FontModel.h"
#include "fontspanel/FontsAppMessageManager.h"
#include "fontspanel/GlobalMessageHandler.h"
#include "frame/PluginABI.h"
#include "fuzz/FuzzInput.h"
#include "hostclients/ContainerClient.h"
#include "utils/NativeCriticalSection.h"
#include "utils/XMLParser.h"

namespace {

const char* CheckingSend(MessageStruct* m, FreeFunction* freeOut) {
    if (freeOut != nullptr) *freeOut = nullptr;
    if (m == nullptr || m->xmlData == nullptr || m->message == nullptr)
        fuzz::Fail("the panel sent a message with a null text", "");
    const std::string xml = m->xmlData;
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
    const size_t nul = text.find('\0');

    FontsAppMessageManager& c = *Controller();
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
    Deliver(c, text.substr(0, nul), (flags & 1) != 0);
    if (nul != std::string::npos) Deliver(c, text.substr(nul + 1), (flags & 2) != 0);
    return 0;
}
