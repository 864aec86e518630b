// The whole plug-in under a host that keeps the panel busy while the update thread renders: font
// info, sign-out and sign-in, views and "ShuttingDown" (or an unload) arrive while a cycle is
// under way, round after round, each round a fresh load. Run under ThreadSanitizer by CI; here
// it checks that nothing hangs, "ShuttingDown" answers and the thread sends nothing after it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "FakeHost.h"

namespace {

using fakehost::FakeHost;
using fakehost::FakeSyncEngine;
using namespace std::chrono_literals;

constexpr int kRounds = 16;  // each round is one shutdown (or unload) racing a render
constexpr int kFamilies = 120;

// Many families, so that a render takes long enough for the host to act during it.
std::string FontsInfo(int round, const char* status) {
    std::string xml = "<fontsInfo>";
    for (int f = 0; f < kFamilies; ++f) {
        for (int v = 0; v < 2; ++v) {
            const std::string id =
                "r" + std::to_string(round) + "-" + std::to_string(f) + "-" + std::to_string(v);
            xml += "<font><id>" + id + "</id><status>" + (f % 7 == 0 ? "downloading" : status) +
                   "</status><properties><familyName>Family " + std::to_string(f) +
                   "</familyName><variationName>V" + std::to_string(v) +
                   "</variationName><sortOrder>" + std::to_string(v) +
                   "</sortOrder><familyURL>https://fonts.example/f" + std::to_string(f) +
                   "</familyURL><fullName>Family " + std::to_string(f) + " V" + std::to_string(v) +
                   "</fullName></properties></font>";
        }
    }
    return xml + "</fontsInfo>";
}

const char* const kSignIn =
    "<SignInData><proxy-preferences><proxy-user></proxy-user><proxy-password></proxy-password>"
    "</proxy-preferences></SignInData>";
const char* const kContext =
    "<feature-response><feature-entry id=\"com.vantor.eska.kor.v1.fontsPanelEnabled\" "
    "state=\"true\"/></feature-response>";
const char* const kInit = "<data><sourceInstanceID>FontsPanel_UI-1</sourceInstanceID></data>";

void SignInAndShow(FakeHost& host) {
    host.deliver(host.message("dravikLaunched"));
    host.deliver(host.message("SignInComplete", kSignIn));
    host.deliver(host.message("UserContextData", kContext));
    host.deliver(host.fromUI("Init", kInit));
    host.deliver(host.message("ShowView", "<data><isvisible>1</isvisible></data>"));
    host.deliverQueued();
}

// Delivers font info, sign-out and sign-in in turn until the update thread starts a cycle that
// renders; false when none came within a minute (a guard against a hang: the thread's period is
// one second).
bool BusyUntilRendering(FakeHost& host, int round) {
    const std::string response =
        FakeSyncEngine::FontsInfoResponse("stress", FontsInfo(round, "activated"));
    const std::string push = FakeSyncEngine::FontsInfoPush(
        "<font><id>r" + std::to_string(round) +
        "-1-0</id><status>downloadFailed</status><properties><familyName>Family 1</familyName>"
        "</properties></font>");
    const size_t from = host.logCount();
    auto rendering = [](const fakehost::LogLine& l) {
        return l.text == "GlobalMessageHandler: Update";
    };
    const auto until = std::chrono::steady_clock::now() + fakehost::kHangGuard;
    for (int step = 0; std::chrono::steady_clock::now() < until; ++step) {
        switch (step % 6) {
            case 0:
                host.deliver(host.fromCommandCenter("korv.fonts.FontsInfoResponse", response));
                break;
            case 1:
                host.deliver(host.fromCommandCenter("korv.fonts.FontsInfoPush", push));
                break;
            case 2:
                host.deliver(host.fromUI("SigningOut", ""));
                break;
            case 3:
                SignInAndShow(host);
                break;
            case 4:
                host.deliver(host.message("PeriodicRefresh"));
                break;
            default:
                host.deliver(host.fromCommandCenter("korv.fonts.FontsInfoResponse", response));
                if (host.waitForLog(rendering, 0ms, from)) return true;
                break;
        }
    }
    return false;
}

// Whether the update thread sent the synced screen.
bool ThreadRendered(const FakeHost& host) {
    for (const auto& m : host.sentNamed("UPDATE_SYNCED_SCREEN"))
        if (m.thread != 1) return true;
    return false;
}

// No message from the update thread after index `from`.
bool ThreadSilentSince(const FakeHost& host, size_t from) {
    for (const auto& m : host.sent())
        if (m.index >= from && m.thread != 1) return false;
    return true;
}

TEST(StressRoad, ShuttingDownWhileTheUpdateThreadRenders) {
    int rendered = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        FakeHost host;
        ASSERT_TRUE(host.load(FONTSPANEL_PLUGIN)) << host.lastError();
        host.setLocalizeWithDefaults(true);
        host.engine().setFontsInfo(FontsInfo(round, "activated"));
        ASSERT_EQ(host.initialize(), 0);
        SignInAndShow(host);
        ASSERT_TRUE(BusyUntilRendering(host, round));
        host.deliver(
            host.fromCommandCenter("korv.fonts.FontsInfoPush", FakeSyncEngine::FontsInfoPush("")));
        host.deliver(host.fromUI("SigningOut", ""));
        const auto reply = host.deliver(host.message("ShuttingDown"));
        EXPECT_EQ(reply.text, "Success");
        const size_t after = host.sentCount();
        // A second one returns at once, the thread having ended.
        EXPECT_EQ(host.deliver(host.message("ShuttingDown")).text, "Success");
        host.deliver(host.fromCommandCenter("korv.fonts.FontsInfoResponse",
                                            FakeSyncEngine::FontsInfoResponse("x", "")));
        EXPECT_FALSE(host.waitForSent([](const fakehost::SentMessage& m) { return m.thread != 1; },
                                      1200ms, after));
        EXPECT_TRUE(ThreadSilentSince(host, after));
        rendered += ThreadRendered(host);
        EXPECT_EQ(host.unload(), 0);
        EXPECT_EQ(host.hostRepliesOutstanding(), 0u);
        EXPECT_EQ(host.badFrees(), 0u);
    }
    EXPECT_GT(rendered, 0);  // the thread did render while the host was busy
}

TEST(StressRoad, UnloadWhileTheUpdateThreadRenders) {
    int rendered = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        FakeHost host;
        ASSERT_TRUE(host.load(FONTSPANEL_PLUGIN)) << host.lastError();
        host.setLocalizeWithDefaults(true);
        host.engine().setFontsInfo(FontsInfo(round, "downloading"));
        ASSERT_EQ(host.initialize(), 0);
        SignInAndShow(host);
        ASSERT_TRUE(BusyUntilRendering(host, round));
        host.deliver(host.fromUI("SigningOut", ""));
        // No "ShuttingDown": unloading stops and joins the thread before the controller goes.
        EXPECT_EQ(host.unload(), 0);
        rendered += ThreadRendered(host);
        EXPECT_EQ(host.hostRepliesOutstanding(), 0u);
        EXPECT_EQ(host.badFrees(), 0u);
    }
    EXPECT_GT(rendered, 0);
}

}  // namespace
