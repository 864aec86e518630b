// The main road of the whole plug-in, through the fake host: start-up, the user interface's
// first view, the start decision, the engine's answers, a font that syncs and then is active,
// sign-out and shut-down. Each case runs in a process of its own.
#include "tests/plugin/RoadSupport.h"

namespace {

using namespace road;

enum class Order { SyncProcessFirst, UserContextFirst };

class MainRoadTest : public RoadTest, public ::testing::WithParamInterface<Order> {
protected:
    // "dravikLaunched", "SignInComplete" and the first user context, in the order of the
    // parameter; only the last of them may decide.
    void playStartMessages() {
        std::vector<Message> messages;
        const Message launched = host.message("dravikLaunched");
        const Message signedIn = host.message("SignInComplete", SignInData());
        const Message context =
            host.message("UserContextData", UserContext(Feature(kPanelEnabled, "true")));
        if (GetParam() == Order::SyncProcessFirst)
            messages = {launched, signedIn, context};
        else
            messages = {context, signedIn, launched};
        for (size_t i = 0; i < messages.size(); ++i) {
            deliver(messages[i]);
            const bool last = i + 1 == messages.size();
            EXPECT_EQ(host.logged("Enable Preferences"), last) << messages[i].message;
        }
    }
};

TEST_P(MainRoadTest, FromStartToSignOut) {
    // initialize: the announcements.
    ASSERT_EQ(host.initialize(), 0);
    {
        auto registered = host.lastSent("KORV.CmdCntr.registerMsg");
        ASSERT_TRUE(registered);
        EXPECT_EQ(host.registeredTypes().count("korv.app.UserContextData"), 1u);
        auto bindings = host.lastSent("RegisterProperties");
        ASSERT_TRUE(bindings);
        EXPECT_EQ(bindings->message.targetType, "Core");
        const std::string& xml = bindings->message.xmlData;
        EXPECT_EQ(Value(xml, "/propertyBindings/@targetMessage"), "HandleMessagesFromUI");
        EXPECT_EQ(fakehost::XmlValues(xml, "/propertyBindings/propertyID").size(), 10u);
    }

    // "Init": the payload and the waiting screen; sync is not known to be on, so no font info
    // is asked yet.
    size_t mark = host.sentCount();
    deliver(
        host.fromUI("Init", "<data><sourceInstanceID>FontsPanel_UI-1</sourceInstanceID></data>"));
    EXPECT_EQ(namesSince(mark), (std::vector<std::string>{"INIT", "SWITCH_SCREEN"}));
    {
        auto init = host.lastSent("INIT");
        ASSERT_TRUE(init);
        EXPECT_EQ(init->message.targetID, "FontsPanel_UI");
        EXPECT_FALSE(init->message.isAsync);
        EXPECT_EQ(Value(init->message.xmlData, "/data/screens/synced/retryButtonText"), "Retry");
    }
    EXPECT_EQ(screensSince(mark), std::vector<std::string>{"WaitingScreen"});

    // The three start messages: the stored choice goes to the engine when the sync process
    // is up, and the decision (nothing stored: on) turns sync on once.
    mark = host.sentCount();
    playStartMessages();
    EXPECT_EQ(preferenceRequestsSince(mark), (std::vector<std::pair<std::string, std::string>>{
                                                 {"ON", kOfflineId}, {"ON", kSyncOnId}}));
    EXPECT_EQ(screensSince(mark), std::vector<std::string>{"WaitingScreen"});
    EXPECT_EQ(host.registeredTypes().count("korv.fonts.UpdatePreferencesResponse"), 1u);

    // The engine answers both requests; the turn-on is confirmed, the panel asks for font info
    // and stores the choice. The answer holds one font still downloading.
    host.engine().setFontsInfo(ReadData("fonts-info-syncing.xml"));
    mark = host.sentCount();
    const size_t eventMark = host.eventCount();
    std::vector<fakehost::PluginReply> replies = host.deliverQueued();
    ASSERT_EQ(replies.size(), 3u);  // offline answer, turn-on answer, font info
    for (const auto& r : replies) EXPECT_EQ(r.text, "Success");
    EXPECT_TRUE(host.logged("Ignoring UpdatePreferencesResponse from QuillCast for OfflineMode"));
    EXPECT_TRUE(host.logged("Changing sync status to On"));
    EXPECT_EQ(host.preference("com.vantor.kor.fonts", "fontSync"),
              std::optional<std::string>("ON"));
    {
        auto request = host.lastSent("drvk.fonts.FontsInfoRequest");
        ASSERT_TRUE(request);
        EXPECT_EQ(request->message.targetType, "CmdCtr");
        EXPECT_EQ(request->message.targetID, "DRVK");
        EXPECT_NE(Value(request->message.xmlData, "/request/requestId"), "");
    }

    // The update thread: the synced screen, the icon syncing, and the payload.
    auto synced = waitForScreen("SyncedScreen", mark);
    ASSERT_TRUE(synced) << host.transcript(mark);
    auto payload = waitFor("UPDATE_SYNCED_SCREEN", mark);
    ASSERT_TRUE(payload) << host.transcript(mark);
    EXPECT_LT(synced->index, payload->index);
    EXPECT_EQ(payload->thread, synced->thread);
    EXPECT_NE(payload->thread, 1);  // sent by the update thread
    {
        const std::string& xml = payload->message.xmlData;
        EXPECT_EQ(Value(xml, "/data/fontFamily/fontFamilyName"), "Corvid Serif");
        EXPECT_EQ(Value(xml, "/data/fontFamily/state"), "downloading");
        EXPECT_EQ(Value(xml, "/data/syncingFonts"), "Syncing 1 font...");
        auto icon = host.lastSent("ChangeNotificationIcon");
        ASSERT_TRUE(icon);
        EXPECT_LT(icon->index, payload->index);
        EXPECT_EQ(Value(icon->message.xmlData, "/NotificationIconData/iconType"), "sync");
    }
    // Within two cycles of the update thread after the font info arrived.
    {
        int cycles = 0;
        for (const auto& e : host.events(eventMark)) {
            if (e.kind == fakehost::Event::Kind::Log &&
                e.log.text == "GlobalMessageHandler: Update")
                ++cycles;
            if (e.kind == fakehost::Event::Kind::Sent &&
                e.message.message == "UPDATE_SYNCED_SCREEN")
                break;
        }
        EXPECT_GE(cycles, 1);
        EXPECT_LE(cycles, 2);
    }

    // The same font is now active: the payload says so and the icon goes back to normal.
    mark = host.sentCount();
    host.queue(host.fromCommandCenter("korv.fonts.FontsInfoPush", ReadData("push-activated.xml")));
    replies = host.deliverQueued();
    ASSERT_EQ(replies.size(), 1u);
    payload = waitFor("UPDATE_SYNCED_SCREEN", mark);
    ASSERT_TRUE(payload) << host.transcript(mark);
    EXPECT_EQ(Value(payload->message.xmlData, "/data/fontFamily/state"), "activated");
    EXPECT_EQ(Value(payload->message.xmlData, "/data/syncingFonts"), "");
    {
        auto icon = host.waitForSent("ChangeNotificationIcon", kWait, mark);
        ASSERT_TRUE(icon);
        EXPECT_EQ(Value(icon->message.xmlData, "/NotificationIconData/iconType"), "normal");
    }
    EXPECT_TRUE(screensSince(mark).empty());  // still the synced screen

    // Sign-out: the interface is told, the model and the flags start over.
    mark = host.sentCount();
    deliver(host.message("SigningOut"));
    {
        auto names = namesSince(mark);
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.front(), "SIGNOUT");
        auto signOut = host.lastSent("SIGNOUT");
        ASSERT_TRUE(signOut);
        EXPECT_EQ(signOut->message.targetID, "FontsPanel_UI");
        EXPECT_TRUE(fakehost::IsXmlDocument(signOut->message.xmlData));
        EXPECT_EQ(fakehost::XmlNodes(signOut->message.xmlData, "/data/*").size(), 0u);
        EXPECT_TRUE(host.logged("Font Structures Erased"));
    }
    // Signed out: a new sign-in alone decides nothing, and font info waits for a new "Init".
    mark = host.sentCount();
    deliver(host.message("SignInComplete", SignInData()));
    EXPECT_TRUE(preferenceRequestsSince(mark).empty());
    deliver(host.message("ShowView", "<data><isvisible>1</isvisible></data>"));
    EXPECT_TRUE(screensSince(mark).empty());  // no "Init" since the sign-out
    EXPECT_EQ(host.sentNamed("drvk.fonts.FontsInfoRequest").size(), 1u);

    // Shut-down stops the update thread and still answers.
    deliver(host.message("ShuttingDown"));
    deliver(host.message("ShuttingDown"));
}

INSTANTIATE_TEST_SUITE_P(TwoOrders, MainRoadTest,
                         ::testing::Values(Order::SyncProcessFirst, Order::UserContextFirst),
                         [](const ::testing::TestParamInfo<Order>& info) {
                             return std::string(info.param == Order::SyncProcessFirst
                                                    ? "SyncProcessFirst"
                                                    : "UserContextFirst");
                         });

// The proxy password crosses to the container only, in a message the host is told not to log,
// and never reaches a log line.
TEST_F(RoadTest, ProxyPasswordIsNeverLogged) {
    startWithAView();
    deliver(host.message("SignInComplete",
                         "<SignInData><proxy-preferences><proxy-user>road-user</proxy-user>"
                         "<proxy-password>pw-from-sign-in</proxy-password></proxy-preferences>"
                         "</SignInData>"));
    host.setAnswer({"Applet", "Z8Container_BL", "OpenORVJumpURL"}, "190");
    deliver(host.message("HandleMessagesFromUI", Property("handleManageFontsButtonClick")));
    EXPECT_TRUE(host.lastSent("ShowProxyDialog"));
    host.setAnswer({"Applet", "Z8Container_BL", "OpenORVJumpURL"}, "0");
    deliver(host.message("proxyCredentialsUpdated",
                         "<proxy-preferences><proxy-user>road-user</proxy-user>"
                         "<proxy-password>pw-from-dialog</proxy-password></proxy-preferences>"));
    auto jumps = host.sentNamed("OpenORVJumpURL");
    ASSERT_EQ(jumps.size(), 2u);
    EXPECT_EQ(Value(jumps[0].message.xmlData, "/JumpUrlData/proxyPassword"), "pw-from-sign-in");
    EXPECT_EQ(Value(jumps[1].message.xmlData, "/JumpUrlData/proxyPassword"), "pw-from-dialog");
    for (const auto& jump : jumps) EXPECT_FALSE(jump.message.enableLog);
    for (const auto& line : host.logs()) {
        EXPECT_EQ(line.text.find("pw-from"), std::string::npos) << line.text;
    }
    EXPECT_TRUE(host.logged("Setting Proxy Credentials"));
    EXPECT_TRUE(host.logged("Proxy Credentials Updated"));
}

}  // namespace
