#pragma once
// A preference store behind "GetValue" and "SetValue" for the panel's unit tests, with the
// localization extension's default texts beside it.
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "hostclients/CmdCntrClient.h"
#include "tests/fontspanel/PanelTestSupport.h"

namespace paneltest {

class PrefsStore {
public:
    using Key = std::tuple<std::string, std::string, bool>;  // appID, key, global

    // Installs itself (and the default texts) as the current responder.
    void install() {
        CurrentResponder() = [this](const testhost::SentMessage& m) { return answer(m); };
    }

    void set(const std::string& appID, const std::string& key, const std::string& value,
             bool global) {
        values[{appID, key, global}] = value;
    }
    std::optional<std::string> get(const std::string& appID, const std::string& key,
                                   bool global) const {
        auto it = values.find({appID, key, global});
        if (it == values.end()) return std::nullopt;
        return it->second;
    }

    // The reply to every "SetValue" (the value is stored only when it is "Success").
    std::string setValueReply = "Success";
    std::map<Key, std::string> values;

private:
    std::optional<std::string> answer(const testhost::SentMessage& m) {
        if (m.message == "LocalizeData") return DefaultTexts(m);
        if (m.targetID != "Z8Prefs_CoreExt") return std::nullopt;
        std::optional<Element> request = Parse(m.xmlData);
        if (!request) return std::string("Failure");
        const Key key{request->childText("appID"), request->childText("key"),
                      request->child("global") != nullptr};
        if (m.message == "GetValue") {
            auto it = values.find(key);
            return it != values.end() ? it->second : request->childText("default");
        }
        if (m.message == "SetValue") {
            if (setValueReply == "Success") values[key] = request->childText("value");
            return setValueReply;
        }
        return std::nullopt;
    }
};

const char* const kFontsApp = "com.vantor.kor.fonts";
const char* const kNotificationsApp = "com.vantor.kor.notifications";
const char* const kTrayKey = "fonts.general.showTrayNotifications";
const char* const kTimelineKey = "fonts.general.showTimelineNotifications";

// A controller with the store and a command-center client, and no sync request outstanding.
class PrefsPanelTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        store.install();
        if (c->cmdCntrClient == nullptr) {
            CmdCntrClientInfo info{"FontsPanel_BL", "1.0", "inst-1"};
            c->cmdCntrClient = new CmdCntrClient(&c->mGateway, info);
        }
        c->syncRequestId.clear();
        c->awaitingPrefsResponse = false;
        c->extProcessRequests.clear();
        c->syncProcessRunning = false;
        c->userContextReceived = false;
        c->prefsViewCreated = false;
    }

    PrefsStore store;
};

}  // namespace paneltest
