// The start-sync and disabled screens, each on its road through the whole plug-in.
#include "tests/plugin/RoadSupport.h"

namespace {

using namespace road;

class ScreenRoadTest : public RoadTest {};

// The user's default is sync off and nothing is stored: the start-sync screen, until the user
// presses its button, which turns sync on.
TEST_F(ScreenRoadTest, StartSyncUntilTheUserTurnsSyncOn) {
    startWithAView();
    host.engine().setFontsInfo(ReadData("fonts-info-syncing.xml"));

    size_t mark = host.sentCount();
    signIn(Feature(kDefaultSync, "OFF"));
    EXPECT_TRUE(host.logged("UserContextData: Default Fonts Sync is disabled for user"));
    EXPECT_EQ(screensSince(mark), std::vector<std::string>{"StartSyncScreen"});
    EXPECT_EQ(preferenceRequestsSince(mark), (std::vector<std::pair<std::string, std::string>>{
                                                 {"ON", kOfflineId}, {"OFF", kSyncOffId}}));

    // The engine confirms sync off: the choice is stored and the screen stays.
    mark = host.sentCount();
    host.deliverQueued();
    EXPECT_EQ(host.preference("com.vantor.kor.fonts", "fontSync"),
              std::optional<std::string>("OFF"));
    for (const std::string& screen : screensSince(mark)) EXPECT_EQ(screen, "StartSyncScreen");
    EXPECT_TRUE(host.sentNamed("drvk.fonts.FontsInfoRequest").empty());

    // The start-sync button: waiting, a turn-on request and its analytics event.
    mark = host.sentCount();
    deliver(host.message("HandleMessagesFromUI", Property("handleBrowseGlyphoraButtonClick")));
    EXPECT_EQ(screensSince(mark), std::vector<std::string>{"WaitingScreen"});
    EXPECT_EQ(preferenceRequestsSince(mark),
              (std::vector<std::pair<std::string, std::string>>{{"ON", kSyncOnId}}));
    {
        auto event = host.lastSent("korv.analytics.yrt.sendEvent");
        ASSERT_TRUE(event);
        EXPECT_NE(event->message.xmlData.find("TurnON"), std::string::npos);
        EXPECT_TRUE(host.sentNamed("OpenORVJumpURL").empty());  // no page opened
    }

    // Confirmed: font info comes and the update thread shows the synced screen.
    mark = host.sentCount();
    host.deliverQueued();
    EXPECT_EQ(host.preference("com.vantor.kor.fonts", "fontSync"),
              std::optional<std::string>("ON"));
    ASSERT_TRUE(waitForScreen("SyncedScreen", mark)) << host.transcript(mark);
    ASSERT_TRUE(waitFor("UPDATE_SYNCED_SCREEN", mark)) << host.transcript(mark);
    deliver(host.message("ShuttingDown"));
}

// The user's feature flag switches the panel off: every screen is the disabled one, until a
// later context switches it on again and the panel is shown.
TEST_F(ScreenRoadTest, DisabledForTheUser) {
    startWithAView();
    host.engine().setFontsInfo(ReadData("fonts-info-syncing.xml"));

    size_t mark = host.sentCount();
    signIn(Feature(kPanelEnabled, "false"));
    EXPECT_EQ(screensSince(mark), std::vector<std::string>{"DisabledScreen"});
    EXPECT_TRUE(
        host.logged("Fonts panel is disabled for this user. So disabled screen is being shown up"));

    // Sync still goes on behind the mask: font info arrives and the state changes, but the
    // screen switched to is the disabled one.
    mark = host.sentCount();
    host.deliverQueued();
    ASSERT_TRUE(waitFor("UPDATE_SYNCED_SCREEN", mark)) << host.transcript(mark);
    for (const std::string& screen : screensSince(mark)) EXPECT_EQ(screen, "DisabledScreen");
    EXPECT_FALSE(screensSince(mark).empty());

    // A later context enables the panel; it changes no screen by itself (it is not the first
    // one), and the next showing of the panel shows the synced screen.
    mark = host.sentCount();
    deliver(host.message("korv.app.UserContextData", UserContext(Feature(kPanelEnabled, "true"))));
    EXPECT_TRUE(screensSince(mark).empty());
    EXPECT_TRUE(preferenceRequestsSince(mark).empty());
    deliver(host.message("ShowView", "<data><isvisible>1</isvisible></data>"));
    EXPECT_EQ(screensSince(mark), std::vector<std::string>{"SyncedScreen"});
    auto visited = host.lastSent("UpdatePanelsVisitedStatus");
    ASSERT_TRUE(visited);
    EXPECT_EQ(visited->message.targetID, "HomePanel_BL");
    EXPECT_TRUE(visited->message.isAsync);
    EXPECT_EQ(Value(visited->message.xmlData, "/TabId"), "FontsPanel_BL");
    deliver(host.message("ShuttingDown"));
}

}  // namespace
