#pragma once
// Shared by the road tests: the panel loaded through the fake host and played from start-up,
// with readers of what crossed the boundary.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FakeHost.h"
#include "HostXml.h"

namespace road {

using fakehost::FakeHost;
using fakehost::Message;

// A wait for what the update thread sends (its period is one second) only guards against a
// hang: a minute, so that neither a sanitizer build nor a loaded machine comes close.
constexpr std::chrono::milliseconds kWait = fakehost::kHangGuard;

const char* const kSyncOnId = "1111-9831-5716-1234";
const char* const kSyncOffId = "0000-5716-9831-4321";
const char* const kOfflineId = "0000-1111-9831-4321";

inline std::string ReadData(const std::string& name) {
    std::string text;
    const std::string path = std::string(FONTSPANEL_TEST_DATA) + "/road/" + name;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

inline std::string Value(const std::string& xml, const std::string& xpath) {
    return fakehost::XmlValue(xml, xpath).value_or("<missing>");
}

inline std::string UserContext(const std::string& entries) {
    return "<feature-response>" + entries + "</feature-response>";
}

inline std::string Feature(const std::string& id, const std::string& state) {
    return "<feature-entry id=\"" + id + "\" state=\"" + state + "\"/>";
}

const char* const kPanelEnabled = "com.vantor.eska.kor.v1.fontsPanelEnabled";
const char* const kDefaultSync = "com.vantor.eska.kor.v1.fonts.defaultFontSync";

inline const char* SignInData() {
    return "<SignInData><proxy-preferences><proxy-user></proxy-user>"
           "<proxy-password></proxy-password></proxy-preferences></SignInData>";
}

inline std::string Property(const std::string& property) {
    return "<propertyChange><propertyID>" + property + "</propertyID></propertyChange>";
}

class RoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.load(FONTSPANEL_PLUGIN)) << host.lastError();
        host.setLocalizeWithDefaults(true);
    }

    // Delivers and checks the reply.
    void deliver(const Message& m, const std::string& expectedReply = "Success") {
        SCOPED_TRACE(m.message);
        fakehost::PluginReply reply = host.deliver(m);
        ASSERT_TRUE(reply.called) << reply.refusal;
        EXPECT_EQ(reply.text, expectedReply);
    }

    // What the panel sent from record `from` on, in order, without the text requests that
    // every "Init" makes.
    std::vector<fakehost::SentMessage> sentSince(size_t from) const {
        std::vector<fakehost::SentMessage> found;
        for (const auto& s : host.sent())
            if (s.index >= from && s.message.message != "LocalizeData") found.push_back(s);
        return found;
    }

    std::vector<std::string> namesSince(size_t from) const {
        std::vector<std::string> names;
        for (const auto& s : sentSince(from)) names.push_back(s.message.message);
        return names;
    }

    // The screens switched to from record `from` on.
    std::vector<std::string> screensSince(size_t from) const {
        std::vector<std::string> screens;
        for (const auto& s : sentSince(from))
            if (s.message.message == "SWITCH_SCREEN")
                screens.push_back(Value(s.message.xmlData, "/data/screen"));
        return screens;
    }

    // (syncStatus, requestId) of the update-preferences requests from record `from` on.
    std::vector<std::pair<std::string, std::string>> preferenceRequestsSince(size_t from) const {
        std::vector<std::pair<std::string, std::string>> found;
        for (const auto& s : sentSince(from))
            if (s.message.message == "drvk.fonts.UpdatePreferencesRequest")
                found.emplace_back(Value(s.message.xmlData, "/request/preferences/syncStatus"),
                                   Value(s.message.xmlData, "/request/requestId"));
        return found;
    }

    // Waits for the next `name` from record `from` on.
    std::optional<fakehost::SentMessage> waitFor(const std::string& name, size_t from) {
        return host.waitForSent(name, kWait, from);
    }

    std::optional<fakehost::SentMessage> waitForScreen(const std::string& screen, size_t from) {
        return host.waitForSent(
            [&screen](const fakehost::SentMessage& s) {
                return s.message.message == "SWITCH_SCREEN" &&
                       fakehost::XmlValue(s.message.xmlData, "/data/screen") == screen;
            },
            kWait, from);
    }

    // The sync process starts, the user signs in and the user's context arrives with `feature`
    // (by default: the panel enabled, no default for sync).
    void signIn(const std::string& feature = Feature(kPanelEnabled, "true")) {
        deliver(host.message("dravikLaunched"));
        deliver(host.message("SignInComplete", SignInData()));
        deliver(host.message("UserContextData", UserContext(feature)));
    }

    // initialize, then the user interface's "Init" for its first view.
    void startWithAView() {
        ASSERT_EQ(host.initialize(), 0);
        deliver(host.fromUI("Init",
                            "<data><sourceInstanceID>FontsPanel_UI-1</sourceInstanceID>"
                            "</data>"));
    }

    FakeHost host;
};

}  // namespace road
