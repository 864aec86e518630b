#pragma once
// Shared by the panel's unit tests: a recording host that can compute replies, a reset of the
// process's one controller, and a reader of sent documents that uses libxml2 directly.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fontspanel/FontModel.h"
#include "fontspanel/FontsAppMessageManager.h"
#include "fontspanel/GlobalMessageHandler.h"
#include "frame/Logging.h"
#include "hostclients/ContainerClient.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/XmlView.h"

namespace paneltest {

// A wait for something that must happen only guards against a hang: a minute, far beyond what a
// sanitizer build on a loaded machine needs.
constexpr std::chrono::seconds kHangGuard{60};
// An update period no test waits for. A check that the thread stops "at once" measures against
// it: a stop that waited for the sleep takes the whole period, a busy machine nothing near it.
constexpr std::chrono::seconds kLongPeriod{30};

// A duration in whole milliseconds, for readable failures.
template <typename Duration>
long long Milliseconds(Duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// Waits until `done` holds; false when it did not within kHangGuard.
inline bool WaitUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + kHangGuard;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Computes a reply from a sent message; nullopt falls back to the recording host's table.
using Responder = std::function<std::optional<std::string>(const testhost::SentMessage&)>;

inline Responder& CurrentResponder() {
    static Responder responder;
    return responder;
}

inline const char* Send(MessageStruct* m, FreeFunction* freeOut) {
    const char* reply = testhost::Send(m, freeOut);
    Responder responder = CurrentResponder();
    if (!responder) return reply;
    std::optional<std::string> computed = responder(testhost::Sent().back());
    if (!computed) return reply;
    if (reply != nullptr && *freeOut != nullptr) (*freeOut)(reply);
    *freeOut = testhost::FreeReply;
    return strdup(computed->c_str());
}

inline InitializationStructure Callbacks() {
    InitializationStructure s = testhost::Callbacks();
    s.sendCallback = Send;
    return s;
}

// The answer a localization extension gives when it has no dictionary: the default text after
// the first "=" of the key.
inline std::optional<std::string> DefaultTexts(const testhost::SentMessage& m);

// Messages sent with the given name, in order.
inline std::vector<testhost::SentMessage> SentNamed(const std::string& name) {
    std::vector<testhost::SentMessage> found;
    for (const auto& m : testhost::Sent())
        if (m.message == name) found.push_back(m);
    return found;
}

inline std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    for (const auto& line : testhost::Logs()) texts.push_back(line.text);
    return texts;
}

inline int CountLog(const std::string& text) {
    int n = 0;
    for (const auto& line : testhost::Logs())
        if (line.text == text) ++n;
    return n;
}

// ---- Reading sent documents ----

using xmlview::Element;
using xmlview::Parse;

inline std::optional<std::string> DefaultTexts(const testhost::SentMessage& m) {
    if (m.message != "LocalizeData") return std::nullopt;
    std::optional<Element> request = Parse(m.xmlData);
    if (!request) return std::string();
    const Element* data = request->child("localizeData");
    if (data == nullptr) return std::string();
    const std::string key = data->childText("data");
    const std::string::size_type eq = key.find('=');
    std::string text = eq == std::string::npos ? "" : key.substr(eq + 1);
    // The reply document, with the text escaped as a serialiser would.
    std::string escaped;
    for (char c : text) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    return "<localizedData><data>" + escaped + "</data></localizedData>";
}

// ---- Locks ----

// Tells whether a lock is free at the moment of the call: another thread takes it. While the
// caller holds it that thread waits, and join() waits for it after the lock is released. A lock
// the caller holds stays held while it waits here, so the wait only guards against a hang: a
// slow start of the other thread never reads as a held lock.
class LockProbe {
public:
    explicit LockProbe(ESKAUtils::NativeCriticalSection& lock) : lock_(lock) {}
    ~LockProbe() { join(); }
    LockProbe(const LockProbe&) = delete;
    LockProbe& operator=(const LockProbe&) = delete;

    bool isFree() {
        auto taken = std::make_shared<std::promise<void>>();
        std::future<void> done = taken->get_future();
        threads_.emplace_back([this, taken] {
            ESKAUtils::CriticalSectionGuard guard(lock_);
            taken->set_value();
        });
        return done.wait_for(kHangGuard) == std::future_status::ready;
    }

    void join() {
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

private:
    ESKAUtils::NativeCriticalSection& lock_;
    std::vector<std::thread> threads_;
};

// ---- The controller ----

inline std::string Fixture(const std::string& name) {
    return std::string(FONTSPANEL_TEST_DATA) + "/fontsinfo/" + name;
}

inline std::string ReadFixture(const std::string& name) {
    std::string text;
    if (FILE* f = std::fopen(Fixture(name).c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// Every test starts from a controller as after construction, with the host's callbacks, no
// running thread, an empty model and a container client.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        xmlInitParser();
        testhost::Reset();
        CurrentResponder() = nullptr;
        callbacks = Callbacks();
        kLogMessageFnPtr.store(callbacks.logCallback);
        c = FontsAppMessageManager::GetInstance();
        c->globalMessageHandler->closeThread();
        c->mGateway.registerHost(&callbacks);
        c->mAppletID = "FontsPanel_BL";
        c->mAppletVersion = "1.0";
        c->mAppletInstanceID = "inst-1";
        c->mAppletDIR = "/Applications/Host/Panels/FontsPanel";
        ResetMembers();
        FontsFamilyList::Finalize();
        if (c->containerClient == nullptr) {
            ContainerClientInfo info{"FontsPanel_BL", "1.0", "inst-1", "Z8Container_BL", "1.0"};
            ESKAUtils::CriticalSectionGuard guard(c->messengerLock);
            c->containerClient = new ContainerClient(info, &c->mGateway);
        }
        c->restoreNotificationIcon();  // forgets an icon an earlier test left at "sync"
        testhost::Reset();
    }

    void TearDown() override {
        c->globalMessageHandler->closeThread();
        FontsAppMessageManager::setUpdatePeriodsForTesting(
            FontsAppMessageManager::kUpdatePeriod, FontsAppMessageManager::kRetryUpdatePeriod);
        CurrentResponder() = nullptr;
    }

    void ResetMembers() {
        c->panelState = Waiting;
        c->previousPanelState = Waiting;
        c->panelVisible = false;
        c->isSyncOff = true;
        c->fontsInfoResponseReceived = false;
        c->waitingForSyncEngine = true;
        c->isSignedIn = false;
        c->errorPinShown = false;
        c->fontsEnabledForUser = true;
        c->uiInitialized = false;
        c->defaultFontsSyncForUser = 9999;
        c->mainViewRefreshEnabled = true;
        c->appletLocale = "en_US";
        c->suppressErrorPinOnNextResponse = false;
        c->lastParseResult = kParseNone;
        c->uiUpdatePending = false;
        c->renderKept = false;
        c->viewInstanceList.clear();
        c->locOthers = "+@#num@# Others";
        c->locFontSyncingOneFont = "Syncing @#num@# font...";
        c->locFontSyncing = "Syncing @#num@# fonts...";
        c->globalMessageHandler->isUpdateRequired = false;
        // The rest as after construction too, so that the cases also pass in one process.
        c->syncProcessRunning = false;
        c->userContextReceived = false;
        c->firstUserContextPending = true;
        c->awaitingPrefsResponse = false;
        c->proxyUserName.clear();
        c->proxyPassword.clear();
        c->lastURLClickedState = kLastClickNone;
        c->lastClickedFontFamilyURL.clear();
        c->lastSSOURL.clear();
        c->extProcessRequests.clear();
        c->prefsChangesInFlight = 0;
        c->prefsChangesInFlightById.clear();
        c->fontsInfoAskedSinceWaitRaised = false;
    }

    FontsFamilyList::FamilyMap& families() { return FontsFamilyList::GetInstance()->fontFamilyMap; }

    // Both of the update thread's periods kLongPeriod (TearDown restores them).
    void useLongPeriods() {
        FontsAppMessageManager::setUpdatePeriodsForTesting(kLongPeriod, kLongPeriod);
    }

    // What the update thread needs to render, with short periods: one view, the interface
    // initialised, sync on. The thread is not started.
    void prepareFastRendering() {
        FontsAppMessageManager::setUpdatePeriodsForTesting(std::chrono::milliseconds(10),
                                                           std::chrono::milliseconds(40));
        {
            ESKAUtils::CriticalSectionGuard guard(c->messengerLock);
            c->viewInstanceList.insert("FontsPanel_UI-1");
        }
        c->uiInitialized = true;
        c->isSyncOff = false;
    }

    InitializationStructure callbacks{};
    FontsAppMessageManager* c = nullptr;
};

}  // namespace paneltest
