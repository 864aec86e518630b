// A host that keeps the plug-in loaded and starts the panel again: initialize, "ShuttingDown"
// and finalize, round after round, then the main road. Each case runs in a process of its own.
#include <dirent.h>

#include <thread>

#include "tests/plugin/RoadSupport.h"

namespace {

using namespace road;

// The threads of this process.
int ThreadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

// Waits for the process to hold `expected` threads (a joined thread leaves the task list a
// moment after its join); the count at the end. The limit only guards against a hang.
int ThreadCountSettlingAt(int expected) {
    const auto end = std::chrono::steady_clock::now() + kWait;
    int count = ThreadCount();
    while (count != expected && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = ThreadCount();
    }
    return count;
}

class RestartTest : public RoadTest {};

TEST_F(RestartTest, StartedAgainAfterShuttingDownTheUpdateThreadRuns) {
    // The threads without the update thread, counted once it has been stopped (a sanitizer may
    // add a thread of its own when the first one starts).
    int without = -1;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(host.initialize(), 0);
        const int running = round == 0 ? ThreadCount() : ThreadCountSettlingAt(without + 1);
        if (round > 0) {
            EXPECT_EQ(running, without + 1);  // the update thread runs again
        }
        // A second start while the thread runs starts no other.
        ASSERT_EQ(host.initialize(), 0);
        EXPECT_EQ(ThreadCountSettlingAt(running), running);
        deliver(host.message("ShuttingDown"));
        EXPECT_EQ(ThreadCountSettlingAt(running - 1), running - 1);
        if (round == 0) without = running - 1;
        EXPECT_EQ(host.finalize(), 0);
    }

    // The main road on the panel started again: the synced screen, then a push rendered.
    host.engine().setFontsInfo(ReadData("fonts-info-syncing.xml"));
    ASSERT_NO_FATAL_FAILURE(startWithAView());
    EXPECT_EQ(ThreadCountSettlingAt(without + 1), without + 1);
    size_t mark = host.sentCount();
    signIn();
    host.deliverQueued();
    ASSERT_TRUE(waitForScreen("SyncedScreen", mark)) << host.transcript(mark);
    auto payload = waitFor("UPDATE_SYNCED_SCREEN", mark);
    ASSERT_TRUE(payload) << host.transcript(mark);
    EXPECT_NE(payload->thread, 1);  // sent by the update thread
    EXPECT_EQ(Value(payload->message.xmlData, "/data/fontFamily/state"), "downloading");

    mark = host.sentCount();
    deliver(host.fromCommandCenter("korv.fonts.FontsInfoPush", ReadData("push-activated.xml")));
    payload = waitFor("UPDATE_SYNCED_SCREEN", mark);
    ASSERT_TRUE(payload) << host.transcript(mark);
    EXPECT_EQ(Value(payload->message.xmlData, "/data/fontFamily/state"), "activated");
    auto icon = host.waitForSent("ChangeNotificationIcon", kWait, mark);
    ASSERT_TRUE(icon);
    EXPECT_EQ(Value(icon->message.xmlData, "/NotificationIconData/iconType"), "normal");

    deliver(host.message("ShuttingDown"));
    EXPECT_EQ(ThreadCountSettlingAt(without), without);
}

}  // namespace
