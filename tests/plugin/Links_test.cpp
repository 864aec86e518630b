// Web links and the font error dialog of the whole plug-in, through the fake host: a click
// opens its page through the container, a proxy request is replayed once credentials come,
// and the error dialog lists a family's failed fonts. Each case runs in a process of its own.
#include <mutex>

#include "tests/plugin/RoadSupport.h"

namespace {

using namespace road;

// The container as a recording opener: keeps every page it is asked to open and answers
// with the next code of its list (0, opened, once the list is used up).
class RecordingOpener {
public:
    // The answer function holds a raw pointer to this object, so the opener has to stay alive for
    // as long as messages that open a page can still come. Each test creates it before start(), so
    // no such request can slip past unrecorded.
    explicit RecordingOpener(FakeHost& host) {
        host.setAnswerFunction(
            {"Applet", "Z8Container_BL", "OpenORVJumpURL"},
            [this](const Message& m) -> fakehost::Answer {
                // The lock is held for the whole answer, so a page and its log flag are added
                // together and keep the same index in their lists.
                std::lock_guard<std::mutex> lock(mutex_);
                // A request without an address leaves a placeholder in the list, so it shows up as
                // a wrong page in a comparison instead of going unnoticed.
                pages_.push_back(fakehost::XmlValue(m.xmlData, "/JumpUrlData/redirectURI")
                                     .value_or("<not a jump URL>"));
                logged_.push_back(m.enableLog);
                // Codes are used up from the front. After answerNext({"190"}) the first request
                // gets "190" and the second finds the list empty and gets "0".
                if (codes_.empty()) return std::string("0");
                std::string code = codes_.front();
                codes_.erase(codes_.begin());
                return code;
            });
    }

    // Replaces the whole list, so codes left over from an earlier call are dropped, not answered
    // first.
    void answerNext(std::vector<std::string> codes) {
        std::lock_guard<std::mutex> lock(mutex_);
        codes_ = std::move(codes);
    }
    // Returns a copy made under the lock, so a test can compare it while further requests are
    // recorded.
    std::vector<std::string> pages() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return pages_;
    }
    std::vector<bool> enableLogs() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return logged_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> codes_;
    std::vector<std::string> pages_;
    std::vector<bool> logged_;
};

// The expected addresses are built on this root, so it has to agree with the settings in
// links/good, which start() hands to the plug-in.
const std::string kTestRoot = "https://library.test.example/fonts/";

class LinksTest : public RoadTest {
protected:
    // The plug-in asks for the locale during initialize, so a test that wants another locale sets
    // the host's answer before calling this. A failed assertion here ends only this helper, not
    // the calling test.
    void start() {
        fakehost::Arguments arguments;
        arguments.appletDIR = std::string(FONTSPANEL_TEST_DATA) + "/links/good";
        ASSERT_EQ(host.initialize(arguments), 0);
    }

    // The family name goes into the XML as it stands, so it must not hold markup characters such
    // as an ampersand. Without a name the data element is left out altogether.
    void click(const std::string& property, const std::string& familyName = "") {
        std::string data = "<propertyChange><propertyID>" + property + "</propertyID>";
        if (!familyName.empty())
            data += "<data><applet><CommandLineArguments><familyName>" + familyName +
                    "</familyName></CommandLineArguments></applet></data>";
        data += "</propertyChange>";
        deliver(host.message("HandleMessagesFromUI", data));
    }

    // An unreadable data file stops here, before an empty answer can reach the panel. The id
    // "any-id" is not taken from any request the panel sent, so the cases using this rely on the
    // fonts being accepted without a matching id.
    void loadFailedFamily() {
        std::string fonts = ReadData("../links/fonts-info-failed.xml");
        ASSERT_FALSE(fonts.empty());
        deliver(
            host.fromCommandCenter("korv.fonts.FontsInfoResponse",
                                   fakehost::FakeSyncEngine::FontsInfoResponse("any-id", fonts)));
    }

    // Collects the codes in sending order, starting at a position taken earlier from sentCount().
    // An event with another target is reported but still collected, since a fatal assertion cannot
    // be used in a function that returns a value.
    std::vector<std::string> eventCodesSince(size_t from) const {
        std::vector<std::string> codes;
        for (const auto& s : sentSince(from))
            if (s.message.message == "korv.analytics.yrt.sendEvent") {
                EXPECT_EQ(s.message.targetID, "Analytics_CoreExt");
                codes.push_back(Value(s.message.xmlData, "/event/eventCode"));
            }
        return codes;
    }
};

TEST_F(LinksTest, ClickOpensItsPageFromTheSettingsFile) {
    RecordingOpener opener(host);
    start();
    // Taken after start(), so events sent while starting up are not counted among those of the
    // clicks.
    size_t mark = host.sentCount();
    click("handleManageFontsButtonClick");
    click("handleAddFontsFromGlyphoraButtonClick");
    click("handleFooterLinkClick");
    click("handleFontsLearnMoreClickOnMaskScreen");
    EXPECT_EQ(opener.pages(), (std::vector<std::string>{kTestRoot + "d/c584715345?locale=en_US",
                                                        kTestRoot + "d/dd01e5bd12?locale=en_US",
                                                        kTestRoot + "d/e835121358?locale=en_US",
                                                        kTestRoot + "d/cc33252ec5?locale=en_US"}));
    // Four clicks but two events: the exact comparison also proves that the footer link and the
    // mask screen link send none.
    EXPECT_EQ(eventCodesSince(mark),
              (std::vector<std::string>{"KORV_FONTS_MANAGE", "KORV_FONTS_GET_MORE"}));
    // This is the request of the last click, the one from the mask screen.
    auto jump = host.lastSent("OpenORVJumpURL");
    ASSERT_TRUE(jump);
    EXPECT_EQ(jump->message.targetType, "Applet");
    EXPECT_EQ(jump->message.sourceID, "FontsPanel_BL");
    EXPECT_FALSE(jump->message.isAsync);
    EXPECT_EQ(Value(jump->message.xmlData, "/JumpUrlData/clientId"), "Glyphora2");
    EXPECT_EQ(Value(jump->message.xmlData, "/JumpUrlData/scope"), "solvane,sao.glyphora,openid");
}

// The host's locale reply goes into addresses percent-encoded: it adds no parameter or
// fragment to the page the container opens.
TEST_F(LinksTest, LocaleFromTheHostIsEncodedInTheAddress) {
    RecordingOpener opener(host);
    // Has to come before start(), because the locale is requested during initialize.
    host.setAnswer({"Applet", "LocManager_CoreExt", "GetLocaleForApplet"},
                   "en_US&redirect=https://x.example/#");
    start();
    click("handleManageFontsButtonClick");
    // The ampersand becomes %26, the equals sign %3D, the colon %3A, each slash %2F and the hash
    // %23, so the whole reply stays the value of the one locale parameter. The log line checked
    // below keeps the raw reply.
    EXPECT_EQ(
        opener.pages(),
        std::vector<std::string>{
            kTestRoot + "d/c584715345?locale=en_US%26redirect%3Dhttps%3A%2F%2Fx.example%2F%23"});
    EXPECT_TRUE(host.logged("Locale Used for applet: en_US&redirect=https://x.example/#"));
}

TEST_F(LinksTest, FamilyClickOpensTheFamilyPageEncoded) {
    RecordingOpener opener(host);
    start();
    loadFailedFamily();
    // The error dialog case clicks the same family as "Nettle Mono", so this spelling also checks
    // that the lookup ignores case.
    click("fontFamilyNameClick", "nettle MONO");
    click("fontFamilyNameClick", "Unknown Family");  // no URL: nothing opens
    // The ampersand in the family's own address appears as %26, while the one before locale is
    // plain, so the two parameters stay apart. One entry for two clicks shows that the unknown
    // family opened nothing.
    EXPECT_EQ(opener.pages(),
              std::vector<std::string>{
                  kTestRoot +
                  "i?url=https://fonts.glyphora.example/fonts/nettle%20mono%26co&locale=en_US"});
}

TEST_F(LinksTest, ProxyRequestIsReplayedWithTheNewCredentials) {
    RecordingOpener opener(host);
    start();
    // Only the first request is refused with "190", which makes the plug-in show the proxy dialog.
    // The replay then gets the default "0" and counts as opened.
    opener.answerNext({"190"});
    deliver(host.message("ErrorDialogCallBack", "<errorType>downloadFailed</errorType>"));
    EXPECT_TRUE(host.lastSent("ShowProxyDialog"));

    deliver(host.message("proxyCredentialsUpdated",
                         "<proxy-preferences><proxy-user>alice</proxy-user>"
                         "<proxy-password>pa55-w0rd!</proxy-password></proxy-preferences>"));
    const std::string help = kTestRoot + "d/2a48517bd2?locale=en_US";
    // The same page twice: the refused request, then its replay after the credentials arrived.
    EXPECT_EQ(opener.pages(), (std::vector<std::string>{help, help}));
    // The first request goes out before there are credentials and may be logged. The replay
    // carries the password, so it has to tell the host not to log it.
    EXPECT_EQ(opener.enableLogs(), (std::vector<bool>{true, false}));
    auto jump = host.lastSent("OpenORVJumpURL");
    ASSERT_TRUE(jump);
    EXPECT_EQ(Value(jump->message.xmlData, "/JumpUrlData/proxyUserName"), "alice");
    EXPECT_EQ(Value(jump->message.xmlData, "/JumpUrlData/proxyPassword"), "pa55-w0rd!");
    for (const auto& line : host.logs())
        EXPECT_EQ(line.text.find("pa55-w0rd!"), std::string::npos) << line.text;

    // Opened: nothing is left to replay.
    deliver(host.message("NoInternetScrimClick"));
    // The count stays at two because the replayed request is no longer pending. The log line
    // checked next shows that the click was handled, so the unchanged count does not come from an
    // ignored message.
    EXPECT_EQ(opener.pages().size(), 2u);
    EXPECT_TRUE(host.logged("Retrying after Network Issue"));

    // The dialog's own link opens the support page, with no locale.
    deliver(host.message("ErrorDialogCallBack", "<errorType>getHelp</errorType>"));
    EXPECT_EQ(opener.pages().back(), "https://help.test.example/go/customer_support");
}

TEST_F(LinksTest, ErrorDialogListsTheFailedFonts) {
    start();
    // "Init" asks for the dialog's texts.
    deliver(
        host.fromUI("Init", "<data><sourceInstanceID>FontsPanel_UI-1</sourceInstanceID></data>"));
    loadFailedFamily();
    // Taken after "Init" and the font info, so only messages caused by the click are searched.
    const size_t mark = host.sentCount();
    click("handleLearnMoreLinkClick", "Nettle Mono");
    std::optional<fakehost::SentMessage> alert;
    // The list is a temporary, so the alert is copied out of it; the reference to its XML taken
    // below then stays valid. With several alerts the last one would win.
    for (const auto& s : sentSince(mark))
        if (s.message.message == "ShowAlertWithList") alert = s;
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message.targetID, "Z8Container_BL");
    const std::string& xml = alert->message.xmlData;
    ASSERT_TRUE(fakehost::IsXmlDocument(xml));
    // The help entry comes first, then one entry for each failed font. Headings follow the same
    // order: index 1 is the failed download of Regular, index 2 the conflict of Light.
    const auto contexts = fakehost::XmlValues(xml, "//context");
    EXPECT_EQ(contexts, (std::vector<std::string>{"<errorType>getHelp</errorType>",
                                                  "<errorType>downloadFailed</errorType>",
                                                  "<errorType>conflict</errorType>"}))
        << xml;
    const auto headings = fakehost::XmlValues(xml, "//heading");
    // Fatal, because the next checks index the list up to 2.
    ASSERT_EQ(headings.size(), 3u) << xml;
    EXPECT_NE(headings[1].find(" Nettle Mono Regular"), std::string::npos);
    EXPECT_NE(headings[2].find(" Nettle Mono Light"), std::string::npos);
    // The last sub-heading belongs to the conflict entry, which closes the list.
    EXPECT_EQ(fakehost::XmlValues(xml, "//subHeading").back(),
              "Font named Nettle (local) conflicts with the one from Glyphora.");
    EXPECT_EQ(fakehost::XmlValues(xml, "//linkText").front(), "XXXX");
}

}  // namespace
