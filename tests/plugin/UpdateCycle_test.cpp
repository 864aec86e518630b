// Font info that arrives within one cycle of the update thread, through the fake host: a font
// that starts to sync reaches the synced screen and the notification icon, whatever message
// without fonts comes with it. The plug-in's period cannot be shortened from outside, so each
// case waits for real cycles. Each case runs in a process of its own.
#include "tests/plugin/RoadSupport.h"

namespace {

using namespace road;

const char* const kFont =
    "<font><id>gly-2001</id><status>%s</status><properties><familyName>Corvid Serif"
    "</familyName><variationName>Book</variationName><sortOrder>1</sortOrder><familyURL>"
    "https://fonts.glyphora.example/fonts/corvid-serif</familyURL><fullName>Corvid Serif Book"
    "</fullName></properties></font>";

std::string FontWithStatus(const std::string& status) {
    std::string font = kFont;
    font.replace(font.find("%s"), 2, status);
    return font;
}

enum class Empty { Push, ResponseWithoutFontsInfo };
enum class Order { ReadableFirst, EmptyFirst };

struct CycleCase {
    const char* name;
    Empty empty;
    Order order;
};

class UpdateCycleRoadTest : public RoadTest, public ::testing::WithParamInterface<CycleCase> {
protected:
    // The main road to the synced screen with the one font active.
    void startSynced() {
        host.engine().setFontsInfo("<fontsInfo>" + FontWithStatus("activated") + "</fontsInfo>");
        ASSERT_NO_FATAL_FAILURE(startWithAView());
        const size_t mark = host.sentCount();
        signIn();
        host.deliverQueued();
        ASSERT_TRUE(waitForScreen("SyncedScreen", mark)) << host.transcript(mark);
        auto payload = waitFor("UPDATE_SYNCED_SCREEN", mark);
        ASSERT_TRUE(payload) << host.transcript(mark);
        ASSERT_EQ(Value(payload->message.xmlData, "/data/fontFamily/state"), "activated");
    }

    Message emptyMessage(Empty empty) const {
        if (empty == Empty::Push)
            return host.fromCommandCenter("korv.fonts.FontsInfoPush", "<push></push>");
        return host.fromCommandCenter("korv.fonts.FontsInfoResponse",
                                      "<response><requestId>r-1</requestId></response>");
    }

    // The update passes the thread began between event `from` and event `to`.
    int passesBetween(size_t from, size_t to) const {
        int passes = 0;
        const auto events = host.events(from);
        for (size_t i = 0; i < events.size() && from + i < to; ++i)
            if (events[i].kind == fakehost::Event::Kind::Log &&
                events[i].log.text == "GlobalMessageHandler: Update")
                ++passes;
        return passes;
    }
};

TEST_P(UpdateCycleRoadTest, AFontThatStartsToSyncIsRendered) {
    const CycleCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startSynced());

    // Right after a pass the thread sleeps a whole period: both messages land before the next.
    // A host slow enough to let a pass in between tries again from the font active, until a
    // try fits in a period (the limit only guards against a hang).
    const Message readable = host.fromCommandCenter(
        "korv.fonts.FontsInfoPush",
        fakehost::FakeSyncEngine::FontsInfoPush(FontWithStatus("downloading")));
    const Message active = host.fromCommandCenter(
        "korv.fonts.FontsInfoPush",
        fakehost::FakeSyncEngine::FontsInfoPush(FontWithStatus("activated")));
    const Message empty = emptyMessage(c.empty);
    std::optional<fakehost::SentMessage> payload;
    size_t mark = 0;
    const auto giveUp = std::chrono::steady_clock::now() + kWait;
    for (;;) {
        ASSERT_TRUE(std::chrono::steady_clock::now() < giveUp)
            << "a pass came between the two messages every time";
        mark = host.sentCount();
        const size_t firstEvent = host.eventCount();
        if (c.order == Order::ReadableFirst) {
            deliver(readable);
            deliver(empty);
        } else {
            deliver(empty);
            deliver(readable);
        }
        const size_t lastEvent = host.eventCount();
        payload = waitFor("UPDATE_SYNCED_SCREEN", mark);
        ASSERT_TRUE(payload) << host.transcript(mark);
        if (passesBetween(firstEvent, lastEvent) == 0) break;
        const size_t again = host.sentCount();
        deliver(active);
        auto restored = waitFor("UPDATE_SYNCED_SCREEN", again);
        ASSERT_TRUE(restored) << host.transcript(again);
        ASSERT_EQ(Value(restored->message.xmlData, "/data/fontFamily/state"), "activated");
    }
    const std::string& xml = payload->message.xmlData;
    EXPECT_EQ(Value(xml, "/data/fontFamily/fontFamilyName"), "Corvid Serif");
    EXPECT_EQ(Value(xml, "/data/fontFamily/state"), "downloading");
    EXPECT_EQ(Value(xml, "/data/syncingFonts"), "Syncing 1 font...");
    auto icon = host.lastSent("ChangeNotificationIcon");
    ASSERT_TRUE(icon);
    EXPECT_GE(icon->index, mark);
    EXPECT_EQ(Value(icon->message.xmlData, "/NotificationIconData/iconType"), "sync");
    EXPECT_TRUE(screensSince(mark).empty());  // still the synced screen
}

INSTANTIATE_TEST_SUITE_P(
    BothOrders, UpdateCycleRoadTest,
    ::testing::Values(CycleCase{"ReadableThenEmptyPush", Empty::Push, Order::ReadableFirst},
                      CycleCase{"ReadableThenResponseWithoutFontsInfo",
                                Empty::ResponseWithoutFontsInfo, Order::ReadableFirst},
                      CycleCase{"EmptyPushThenReadable", Empty::Push, Order::EmptyFirst},
                      CycleCase{"ResponseWithoutFontsInfoThenReadable",
                                Empty::ResponseWithoutFontsInfo, Order::EmptyFirst}),
    [](const ::testing::TestParamInfo<CycleCase>& info) { return std::string(info.param.name); });

}  // namespace
