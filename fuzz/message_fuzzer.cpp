// processMessage through the fake host. One input is a short session: how the host answers, what
// the sync engine reports, then a sequence of messages (any of the panel's handled names, unknown
// ones, malformed structures), with the engine's queued answers delivered in between, so that
// sign-in, sync on and off and the views are reached. The update thread runs with a short period
// and each step waits for the cycle it triggered.
//
// Layout (fuzz/FuzzInput.h for bytes and texts):
//   header: flags (1 "<undefined/>" localization, 2 static replies, 4 silent engine, 8..16
//           engine's preferences answer, 32 no registration needed), locale, the engine's
//           fontsInfo, the status a retried font gets
//   steps:  op % 8 = 0..4 deliver (op & 128: then deliver the queue), 5 deliver the queue,
//           6 set an answer (route index, text; op & 128: null), 7 a malformed structure
//           (op & 128: no free-function out); op & 64: then wait for the update thread
//   a message: name index (past the table: a text), sender (host, ui, command center, or
//           every envelope text given), flags (async, log off, main thread, external, version,
//           64: a request id follows), xmlData
//
// Each input starts from the controller as after construction (the same values the members get
// in the constructor), so that a crash reproduces from its input alone.
#include <libxml/parser.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>

#include "fontspanel/FontModel.h"
#include "fontspanel/FontsAppMessageManager.h"
#include "fontspanel/FontsPanel.h"
#include "fontspanel/GlobalMessageHandler.h"
#include "fuzz/FuzzInput.h"
#include "tests/host/FakeHost.h"
#include "tests/host/HostXml.h"
#include "utils/NativeCriticalSection.h"
#include "utils/platform/Opener.h"

// The plug-in's entry points, linked in (frame/EntryPoints.cpp).
extern "C" int initialize(const char* commandLine, InitializationStructure* init) noexcept;
extern "C" const char* processMessage(MessageStruct* message, FreeFunction* freeOut) noexcept;
extern "C" int finalize(const char* arguments) noexcept;

namespace {

using fakehost::FakeHost;
using fakehost::Message;
using fakehost::Route;

// The panel's handled names, then names it has no handler for.
const char* const kNames[] = {
    "Init",
    "CreatePrefsView",
    "ShowView",
    "ErrorDialogCallBack",
    "RetryFontSyncResponse",
    "GetPreferencesMetadata",
    "dravikLaunched",
    "dravikTerminated",
    "SignInComplete",
    "SigningOut",
    "OnUIQuit",
    "NoInternetScrimClick",
    "proxyCredentialsUpdated",
    "PeriodicRefresh",
    "ShuttingDown",
    "HandleMessagesFromUI",
    "HandlePrefMessagesFromUI",
    "UserContextData",
    "ShowingPreferences",
    "korv.fonts.FontsInfoResponse",
    "korv.fonts.FontsInfoPush",
    "korv.fonts.RetryFontSyncResponse",
    "korv.fonts.UpdatePreferencesResponse",
    "korv.app.UserContextData",
    "korv.fonts.getGlyphoraFontsSyncStatusRequest",
    "korv.fonts.setGlyphoraFontsSyncStatusRequest",
    // not handled
    "korv.fonts.PreferencesResponse",
    "",
    "init",
    "UPDATE_SYNCED_SCREEN",
    "KORV.CmdCntr.registerMsg",
};
constexpr unsigned kNameCount = sizeof kNames / sizeof kNames[0];

// What the host may be told to answer differently.
const Route kRoutes[] = {
    {"Applet", "LocManager_CoreExt", "LocalizeData"},
    {"Applet", "LocManager_CoreExt", "GetLocaleForApplet"},
    {"Applet", "Z8Container_BL", "GetProxyCredentials"},
    {"Applet", "Z8Container_BL", "OpenORVJumpURL"},
    {"Applet", "Z8Container_BL", "LaunchORVJumpURL"},
    {"Applet", "Z8Container_BL", "ShowProxyDialog"},
    {"Applet", "Z8Container_BL", "GetUserProfileXml"},
    {"Applet", "Z8Container_BL", "*"},
    {"Applet", "Z8Prefs_CoreExt", "GetValue"},
    {"Applet", "Z8Prefs_CoreExt", "SetValue"},
    {"Applet", "Z8Prefs_CoreExt", "GetLocalConfigXmlPath"},
    {"Applet", "FontsPanel_UI", "*"},
    {"Applet", "Analytics_CoreExt", "*"},
    {"Core", "*", "*"},
    {"Core", "*", "GetAppletRelation"},
    {"CmdCtr", "*", "*"},
};
constexpr unsigned kRouteCount = sizeof kRoutes / sizeof kRoutes[0];

const char* const kSenders[] = {"DRVK", "LIBS", "SVXP", "com.example.other"};
const char* const kUIInstances[] = {"FontsPanel_UI-1", "FontsPanel_UI-2", ""};

constexpr unsigned kMaxSteps = 24;

FontsAppMessageManager* gController = nullptr;
// What the plug-in registered with the command center at its one full initialize.
std::set<std::string> gRegistered;

// The members as the constructor leaves them; the clients, the thread and the texts stay.
void ResetController(FontsAppMessageManager& c) {
    ESKAUtils::CriticalSectionGuard guard(c.messengerLock);
    c.panelState = Waiting;
    c.previousPanelState = Waiting;
    c.syncRequestId.clear();
    c.panelVisible = false;
    c.isSyncOff = true;
    c.fontsInfoResponseReceived = false;
    c.waitingForSyncEngine = true;
    c.isSignedIn = false;
    c.errorPinShown = false;
    c.fontsEnabledForUser = true;
    c.uiInitialized = false;
    c.defaultFontsSyncForUser = 9999;
    c.mainViewRefreshEnabled = true;
    c.prefsViewCreated = false;
    c.syncProcessRunning = false;
    c.extProcessRequests.clear();
    c.userContextReceived = false;
    c.firstUserContextPending = true;
    c.suppressErrorPinOnNextResponse = false;
    c.lastParseResult = kParseNone;
    c.uiUpdatePending = false;
    c.lastURLClickedState = kLastClickNone;
    c.lastClickedFontFamilyURL.clear();
    c.lastSSOURL.clear();
    c.proxyUserName.clear();
    c.proxyPassword.clear();
    c.viewInstanceList.clear();
    c.awaitingPrefsResponse = false;
    c.extProcessRequestOrder.clear();
    c.extProcessRequestSequence.clear();
    c.getGlobalMessageHandler()->isUpdateRequired = false;
    FontsFamilyList::Finalize();
}

// Lets the update thread finish the cycle a step asked for.
void SettleUpdateThread(FontsAppMessageManager& c) {
    FontsPanel::GlobalMessageHandler* thread = c.getGlobalMessageHandler();
    for (int i = 0; i < 400; ++i) {
        if (thread->threadState.load() != FontsPanel::GlobalMessageHandler::kRunning) break;
        if (!thread->isUpdateRequired.load() && c.mainViewRefreshEnabled.load()) break;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    ESKAUtils::CriticalSectionGuard guard(c.messengerLock);  // an UpdateUI under way ends
}

// What the plug-in sent must be usable by its receivers.
void CheckSent(const FakeHost& host, size_t from) {
    const std::vector<fakehost::SentMessage> sent = host.sent();
    for (size_t i = from; i < sent.size(); ++i) {
        const Message& m = sent[i].message;
        if (m.nullTexts != 0) fuzz::Fail("a sent message has a null text", m.message);
        if (!m.xmlData.empty() && !fakehost::IsXmlDocument(m.xmlData))
            fuzz::Fail("a sent document does not parse", m.message + "\n" + m.xmlData);
    }
}

// FONTSPANEL_FUZZ_TRACE=1 prints what crossed the boundary, to see how far an input gets.
bool gTrace = false;

void Trace(const FakeHost& host) {
    for (const fakehost::SentMessage& s : host.sent())
        std::fprintf(stderr, "sent %s %s: %s\n", s.message.targetID.c_str(),
                     s.message.message.c_str(), s.message.xmlData.substr(0, 200).c_str());
    for (const fakehost::LogLine& l : host.logs()) std::fprintf(stderr, "log %s\n", l.text.c_str());
    std::fprintf(stderr, "==== end of input\n");
}

Message BuildMessage(fuzz::Input& in, const FakeHost& host) {
    const uint8_t nameIndex = in.byte();
    const std::string name = nameIndex < kNameCount ? kNames[nameIndex] : in.text();
    const uint8_t source = in.byte();
    const uint8_t flags = in.byte();
    std::string data = in.text();
    Message m;
    switch (source % 4) {
        case 0:
            m = host.message(name, data);
            break;
        case 1:
            m = host.fromUI(name, data, kUIInstances[(source >> 2) % 3]);
            break;
        case 2:
            m = host.fromCommandCenter(name, data, kSenders[(source >> 2) % 4]);
            break;
        default:
            m = host.message(name, data);
            m.targetType = in.text();
            m.targetID = in.text();
            m.targetVersion = in.text();
            m.targetInstanceID = in.text();
            m.sourceID = in.text();
            m.sourceVersion = in.text();
            m.sourceInstanceID = in.text();
            break;
    }
    m.isAsync = (flags & 1) != 0;
    m.enableLog = (flags & 2) == 0;
    m.mainThread = (flags & 4) != 0;
    m.isMsgExternal = (flags & 8) != 0 || (source % 4) == 2;
    static const int32_t kVersions[] = {2, 1, 0, 3};
    m.version = kVersions[(flags >> 4) & 3];
    if ((flags & 0x40) != 0) m.requestID = in.text();
    return m;
}

void Configure(fuzz::Input& in, FakeHost& host) {
    const uint8_t flags = in.byte();
    host.setLocalizeWithDefaults((flags & 1) == 0);
    host.setReplyForm((flags & 2) != 0 ? fakehost::ReplyForm::Static : fakehost::ReplyForm::Heap);
    host.engine().setAnswering((flags & 4) == 0);
    static const fakehost::FakeSyncEngine::PreferencesAnswer kAnswers[] = {
        fakehost::FakeSyncEngine::PreferencesAnswer::Success,
        fakehost::FakeSyncEngine::PreferencesAnswer::Failure,
        fakehost::FakeSyncEngine::PreferencesAnswer::Silent,
        fakehost::FakeSyncEngine::PreferencesAnswer::Success,
    };
    host.engine().setPreferencesAnswer(kAnswers[(flags >> 3) & 3]);
    host.setRequireRegistration((flags & 0x20) == 0);
    const std::string locale = in.text();
    host.setAnswer({"Applet", "LocManager_CoreExt", "GetLocaleForApplet"},
                   locale.empty() ? "en_US" : locale);
    host.engine().setFontsInfo(in.text());
    const std::string retry = in.text();
    host.engine().setRetryOutcome(retry.empty() ? "activated" : retry);
}

// Returns the step's op.
uint8_t Step(fuzz::Input& in, FakeHost& host) {
    const uint8_t op = in.byte();
    switch (op % 8) {
        case 5:
            host.deliverQueued();
            return op;
        case 6: {
            const Route& route = kRoutes[in.byte() % kRouteCount];
            const std::string text = in.text();
            if ((op & 0x80) != 0)
                host.setNullAnswer(route);
            else
                host.setAnswer(route, text);
            return op;
        }
        case 7: {
            // A malformed structure: some texts null, or no structure at all.
            Message m = BuildMessage(in, host);
            const uint8_t nulls = in.byte();
            if (nulls == 0xff) {
                host.deliverRaw(nullptr, (op & 0x80) == 0);
                return op;
            }
            for (unsigned t = 0; t < fakehost::kTextCount; ++t)
                if ((nulls >> (t % 8)) & 1) m.setNull(static_cast<fakehost::Text>(t));
            fakehost::MessageBuffer buffer(m);
            host.deliverRaw(buffer.get(), (op & 0x80) == 0);
            return op;
        }
        default: {
            Message m = BuildMessage(in, host);
            host.deliver(m);
            if ((op & 0x80) != 0) host.deliverQueued();
            return op;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xmlInitParser();
    const char* trace = std::getenv("FONTSPANEL_FUZZ_TRACE");
    gTrace = trace != nullptr && *trace != '\0' && *trace != '0';
    // Links the panel opens start a program that does nothing, and are waited for.
    ESKAUtils::Platform::SetOpener("/bin/true", true);
    FontsAppMessageManager::setUpdatePeriodsForTesting(std::chrono::milliseconds(1),
                                                       std::chrono::milliseconds(2));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    auto host = std::make_unique<FakeHost>();
    host->attach(reinterpret_cast<fakehost::InitializeFunction>(&initialize),
                 reinterpret_cast<fakehost::ProcessMessageFunction>(&processMessage),
                 reinterpret_cast<fakehost::FinalizeFunction>(&finalize));
    Configure(in, *host);
    if (gController == nullptr) {
        host->initialize();
        gController = FontsAppMessageManager::GetInstance();
        gRegistered = host->registeredTypes();
    } else {
        ResetController(*gController);
        host->initialize();  // a second initialize only sets the callbacks again
        // What the first initialize did with its host, done again with this one.
        host->addRegisteredTypes(gRegistered);
        gController->appletLocale = FontsPanel::getLocaleForApplet();
    }
    FontsPanel::GlobalMessageHandler* thread = gController->getGlobalMessageHandler();
    if (thread->threadState.load() == FontsPanel::GlobalMessageHandler::kNotRunning)
        thread->initMessageHandler();

    // Between steps the update thread runs on its own, as with a real host; a step with 64 in
    // its op waits for the cycle it asked for.
    for (unsigned i = 0; i < kMaxSteps && !in.empty(); ++i) {
        if ((Step(in, *host) & 0x40) != 0) SettleUpdateThread(*gController);
    }
    SettleUpdateThread(*gController);
    // The thread stops before this host goes, so that no callback reaches the next one.
    thread->closeThread();
    // An icon left at "sync" goes back to normal now, through this host, as on any later
    // cycle out of the synced state.
    gController->panelState = Waiting;
    gController->restoreNotificationIcon();
    CheckSent(*host, 0);
    if (gTrace) Trace(*host);
    if (host->badFrees() != 0) fuzz::Fail("the plug-in freed a text the host did not hand out", "");
    if (host->hostRepliesOutstanding() != 0)
        fuzz::Fail("the plug-in kept a host reply without freeing it", "");
    return 0;
}
