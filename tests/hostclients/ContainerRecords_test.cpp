#include "hostclients/ContainerRecords.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hostclients/ContainerAlertRecords.h"
#include "hostclients/ContainerBarRecords.h"
#include "hostclients/ContainerNoticeRecords.h"

namespace {

// The element tree of a document as one line, parsed independently of the code under test:
// "name=text" for a leaf, "name{child,child}" for an element with child elements. White-space
// text between elements is left out; it is only indentation.
void OutlineOf(xmlNodePtr node, std::string& out) {
    out += reinterpret_cast<const char*>(node->name);
    std::vector<xmlNodePtr> elements;
    for (xmlNodePtr c = node->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE) elements.push_back(c);
    if (elements.empty()) {
        xmlChar* text = xmlNodeGetContent(node);
        out += "=";
        out += reinterpret_cast<const char*>(text);
        xmlFree(text);
        return;
    }
    out += "{";
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i > 0) out += ",";
        OutlineOf(elements[i], out);
    }
    out += "}";
}

std::string Outline(const std::string& xml) {
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) return "<not XML>";
    std::string out;
    OutlineOf(xmlDocGetRootElement(doc), out);
    xmlFreeDoc(doc);
    return out;
}

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(FONTSPANEL_TEST_DATA) + "/container/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const char kEmptyReceiver[] = "ActionReceiverClientInfo{id=,version=,instanceId=}";

// ---- Identity block and the client's payload records ----

TEST(JumpUrlData, DefaultWritesSevenEmptyChildrenInOrder) {
    EXPECT_EQ(Outline(ORVJumpUrlData().toXmlString()),
              "JumpUrlData{clientId=,redirectURI=,scope=,responseType=,proxyUserName=,"
              "proxyPassword=,errorHandlingEnabled=}");
}

TEST(JumpUrlData, FieldsGoToTheirOwnElements) {
    ORVJumpUrlData d;
    d.clientId = "FontsPanel1";
    d.redirectURI = "https://fonts.example/browse?a=1&b=2";
    d.scope = "openid,creative_sdk";
    d.responseType = "token";
    d.proxyUserName = "user";
    d.proxyPassword = "p<&>\"w";
    d.errorHandlingEnabled = "TRUE";
    EXPECT_EQ(Outline(d.toXmlString()),
              "JumpUrlData{clientId=FontsPanel1,redirectURI=https://fonts.example/browse?a=1&b=2,"
              "scope=openid,creative_sdk,responseType=token,proxyUserName=user,"
              "proxyPassword=p<&>\"w,errorHandlingEnabled=TRUE}");
}

TEST(SelfUpdateData, ArgumentsInKeyOrder) {
    SelfUpdateData d;
    d.arguments["b"] = "2";
    d.arguments["a"] = "1";
    EXPECT_EQ(Outline(d.toXmlString()),
              "SelfUpdateData{arguments{argument{key=a,value=1},argument{key=b,value=2}}}");
    EXPECT_EQ(Outline(SelfUpdateData().toXmlString()), "SelfUpdateData{arguments=}");
}

TEST(ProxyCredentials, ParseKeepsWhatIsMissing) {
    struct Case {
        const char* name;
        const char* xml;
        bool result;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"both",
         "<proxy-preferences><proxy-user> u </proxy-user>"
         "<proxy-password>p&amp;w</proxy-password><other>x</other></proxy-preferences>",
         true, " u ", "p&w"},
        {"user only", "<proxy-preferences><proxy-user>u</proxy-user></proxy-preferences>", true,
         "u", "old-password"},
        {"empty elements", "<proxy-preferences><proxy-user/><proxy-password/></proxy-preferences>",
         true, "", ""},
        {"other root", "<SignInData><proxy-user>u</proxy-user></SignInData>", false, "old-user",
         "old-password"},
        {"nested deeper",
         "<r><proxy-preferences><proxy-user>u</proxy-user></proxy-preferences></r>", false,
         "old-user", "old-password"},
        {"no children", "<proxy-preferences/>", true, "old-user", "old-password"},
        {"not XML", "proxy-user=u", false, "old-user", "old-password"},
        {"empty", "", false, "old-user", "old-password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProxyCredentials creds;
        creds.user = "old-user";
        creds.password = "old-password";
        EXPECT_EQ(creds.parseXml(c.xml), c.result);
        EXPECT_EQ(creds.user, c.user);
        EXPECT_EQ(creds.password, c.password);
    }
}

// ---- Alert records ----

TEST(AlertData, DefaultWritesEveryElementInOrder) {
    EXPECT_EQ(Outline(AlertData().toXmlString()),
              std::string("AlertData{showIcon=false,iconType=panel,titleText=,alertText=,"
                          "isModal=false,onActionMessage=,context=,okText=,cancelText=,"
                          "visibilityState=no_network,") +
                  kEmptyReceiver + "}");
}

TEST(AlertData, RoundTrip) {
    AlertData a;
    a.visibilityState = AlertData::SCRIM_NO_NETWORK_RETRYAFTER;
    a.showIcon = true;
    a.iconType = AlertData::ICON_WARN;
    a.titleText = "  No connection  ";
    a.alertText = "Check <your> network & retry";
    a.isModal = true;
    a.onActionMessage = "OnAlert";
    a.context = "<ctx a=\"1\"/>";
    a.okText = "Retry";
    a.cancelText = "Cancel";
    a.actionReceiverClientInfo = {"FontsPanel_BL", "1.0", "I1"};
    const std::string xml = a.toXmlString();

    AlertData b(xml);
    EXPECT_EQ(b.visibilityState, AlertData::SCRIM_NO_NETWORK_RETRYAFTER);
    EXPECT_TRUE(b.showIcon);
    EXPECT_EQ(b.iconType, AlertData::ICON_WARN);
    EXPECT_EQ(b.titleText, "  No connection  ");
    EXPECT_EQ(b.alertText, "Check <your> network & retry");
    EXPECT_TRUE(b.isModal);
    EXPECT_EQ(b.onActionMessage, "OnAlert");
    EXPECT_EQ(b.context, "<ctx a=\"1\"/>");
    EXPECT_EQ(b.okText, "Retry");
    EXPECT_EQ(b.cancelText, "Cancel");
    EXPECT_EQ(b.actionReceiverClientInfo.id, "FontsPanel_BL");
    EXPECT_EQ(b.actionReceiverClientInfo.version, "1.0");
    EXPECT_EQ(b.actionReceiverClientInfo.instanceId, "I1");
    EXPECT_EQ(b.toXmlString(), xml);
}

TEST(AlertData, MissingElementsKeepDefaults) {
    AlertData a("<AlertData><showIcon>true</showIcon></AlertData>");
    EXPECT_TRUE(a.showIcon);
    EXPECT_EQ(a.iconType, AlertData::ICON_PANEL);
    EXPECT_EQ(a.visibilityState, AlertData::SCRIM_NO_NETWORK);
    EXPECT_FALSE(a.isModal);
    EXPECT_EQ(a.titleText, "");

    AlertData t("<AlertData><titleText>Title</titleText><isModal>TRUE</isModal></AlertData>");
    EXPECT_EQ(t.titleText, "Title");
    EXPECT_FALSE(t.isModal);  // only the exact text "true" is true
}

TEST(AlertData, EnumerationTables) {
    struct Case {
        std::string text;
        AlertData::ScrimType value;
    };
    const Case scrims[] = {{"modal", AlertData::SCRIM_MODAL},
                           {"hide_modal", AlertData::SCRIM_HIDE_MODAL},
                           {"hide_no_network", AlertData::SCRIM_HIDE_NO_NETWORK},
                           {"no_network", AlertData::SCRIM_NO_NETWORK},
                           {"signin", AlertData::SCRIM_SIGNIN},
                           {"generic", AlertData::SCRIM_GENERIC},
                           {"no_network_retryafter", AlertData::SCRIM_NO_NETWORK_RETRYAFTER}};
    for (const Case& c : scrims) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AlertData::getScrimTypeFromString(c.text), c.value);
        EXPECT_EQ(AlertData::getStringOfScrimType(c.value), c.text);
    }
    for (const char* other : {"Modal", "", " modal"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(AlertData::getScrimTypeFromString(other), AlertData::SCRIM_NO_NETWORK);
    }
    for (int value : {7, -1}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(AlertData::getStringOfScrimType(static_cast<AlertData::ScrimType>(value)),
                  "no_network");
    }
    EXPECT_EQ(AlertData::getAlertIconTypeFromString("warn"), AlertData::ICON_WARN);
    EXPECT_EQ(AlertData::getAlertIconTypeFromString("WARN"), AlertData::ICON_PANEL);
    EXPECT_EQ(AlertData::getAlertIconTypeFromString("panel"), AlertData::ICON_PANEL);
    EXPECT_EQ(AlertData::getStringOfAlertIconType(AlertData::ICON_WARN), "warn");
    EXPECT_EQ(AlertData::getStringOfAlertIconType(static_cast<AlertData::AlertIconType>(9)),
              "panel");

    // The record's own reader and writer use the same tables.
    AlertData a;
    a.visibilityState = static_cast<AlertData::ScrimType>(7);
    EXPECT_EQ(AlertData(a.toXmlString()).visibilityState, AlertData::SCRIM_NO_NETWORK);
    EXPECT_EQ(AlertData("<AlertData><visibilityState>Modal</visibilityState></AlertData>")
                  .visibilityState,
              AlertData::SCRIM_NO_NETWORK);
}

TEST(AlertWithListData, DefaultWritesEmptyListLast) {
    EXPECT_EQ(Outline(AlertWithListData().toXmlString()),
              std::string("AlertWithList{type=modal,title=,heading=,subHeading=,picture=,"
                          "linkText=,iconType=AppsError,onActionMessage=,"
                          "sendViaMainThread=false,context=,") +
                  kEmptyReceiver + ",okText=,cancelText=,tertiatyButtonText=,messages=}");
}

TEST(AlertWithListData, EntriesWriteSixChildrenInOrder) {
    AlertWithListData a;
    AlertWithListData::MessageDetails entry;
    entry.heading = "H";
    entry.subHeading = "S";
    entry.linkText = "L";
    entry.context = "C";
    entry.onActionMessage = "ErrorDialogCallBack";
    a.addMessageDetails(entry);
    entry.heading = "H2";
    entry.iconType = static_cast<AlertWithListData::AlertTextIcon>(5);
    a.addMessageDetails(entry);
    EXPECT_EQ(a.messages.size(), 2u);
    EXPECT_EQ(entry.heading, "H2");  // the caller's entry is copied, not taken
    EXPECT_EQ(Outline(a.toXmlString()),
              std::string("AlertWithList{type=modal,title=,heading=,subHeading=,picture=,"
                          "linkText=,iconType=AppsError,onActionMessage=,"
                          "sendViaMainThread=false,context=,") +
                  kEmptyReceiver +
                  ",okText=,cancelText=,tertiatyButtonText=,messages{"
                  "message{heading=H,subHeading=S,linkText=L,iconType=none,context=C,"
                  "onActionMessage=ErrorDialogCallBack},"
                  "message{heading=H2,subHeading=S,linkText=L,iconType=warning,context=C,"
                  "onActionMessage=ErrorDialogCallBack}}}");
}

TEST(AlertWithListData, ReadsPrettyPrintedDocument) {
    AlertWithListData a(Fixture("alert_with_list.xml"));
    EXPECT_EQ(a.type, AlertWithListData::TYPE_FLOAT);
    EXPECT_EQ(a.heading, "Some fonts could not be synced");
    EXPECT_EQ(a.subHeading, "  Fonts & families  ");
    EXPECT_EQ(a.iconType, AlertWithListData::ICON_FONTS_ERROR);
    EXPECT_EQ(a.actionReceiverClientInfo.id, "FontsPanel_BL");
    EXPECT_EQ(a.actionReceiverClientInfo.instanceId, "I1");
    EXPECT_EQ(a.tertiatyButtonText, "");  // only the element spelt "tertiatyButtonText" counts
    ASSERT_EQ(a.messages.size(), 2u);

    const AlertWithListData::MessageDetails& first = a.messages[0];
    EXPECT_EQ(first.heading, "Minion Pro Bold");
    EXPECT_EQ(first.onActionMessage, "ErrorDialogCallBack");
    EXPECT_EQ(first.context, "downloadFailed");
    EXPECT_EQ(first.subHeading, "");
    EXPECT_EQ(first.iconType, AlertWithListData::TEXT_ICON_WARNING);  // present but empty

    const AlertWithListData::MessageDetails& second = a.messages[1];
    EXPECT_EQ(second.heading, "Myriad Pro");
    EXPECT_EQ(second.linkText, "Learn more");
    EXPECT_EQ(second.subHeading, "conflicts with an installed font");
    EXPECT_EQ(second.iconType, AlertWithListData::TEXT_ICON_NONE);  // no iconType child
}

TEST(AlertWithListData, RoundTrip) {
    AlertWithListData a;
    a.type = AlertWithListData::TYPE_MODAL_NOTITLE_FLOAT;
    a.title = "T";
    a.heading = "Heading & more";
    a.subHeading = "Sub";
    a.picture = "pic.png";
    a.iconType = AlertWithListData::ICON_APP;
    a.onActionMessage = "OnAction";
    a.context = "ctx";
    a.sendViaMainThread = true;
    a.okText = "OK";
    a.cancelText = "Cancel";
    a.tertiatyButtonText = "Third";
    a.linkText = "Link";
    a.actionReceiverClientInfo = {"A", "2", "X"};
    for (int i = 0; i < 3; ++i) {
        AlertWithListData::MessageDetails m;
        m.heading = "font " + std::to_string(i);
        m.iconType =
            i == 1 ? AlertWithListData::TEXT_ICON_WARNING : AlertWithListData::TEXT_ICON_NONE;
        a.addMessageDetails(m);
    }
    const std::string xml = a.toXmlString();
    AlertWithListData b(xml);
    EXPECT_EQ(b.type, AlertWithListData::TYPE_MODAL_NOTITLE_FLOAT);
    EXPECT_EQ(b.iconType, AlertWithListData::ICON_APP);
    EXPECT_TRUE(b.sendViaMainThread);
    EXPECT_EQ(b.tertiatyButtonText, "Third");
    ASSERT_EQ(b.messages.size(), 3u);
    EXPECT_EQ(b.messages[2].heading, "font 2");
    EXPECT_EQ(b.messages[1].iconType, AlertWithListData::TEXT_ICON_WARNING);
    EXPECT_EQ(b.toXmlString(), xml);
}

TEST(AlertWithListData, EnumerationTables) {
    using A = AlertWithListData;
    EXPECT_EQ(A("<AlertWithList><iconType>float</iconType></AlertWithList>").iconType,
              A::ICON_APPS_ERROR);
    EXPECT_EQ(A("<AlertWithList><iconType>float</iconType></AlertWithList>").type, A::TYPE_MODAL);

    const std::pair<std::string, A::AlertType> types[] = {
        {"float", A::TYPE_FLOAT},
        {"modal", A::TYPE_MODAL},
        {"modal_noTitle", A::TYPE_MODAL_NOTITLE},
        {"modal_noTitle_float", A::TYPE_MODAL_NOTITLE_FLOAT}};
    for (const auto& t : types) {
        SCOPED_TRACE(t.first);
        EXPECT_EQ(A::getAlertTypeFromString(t.first), t.second);
        EXPECT_EQ(A::getStringOfAlertType(t.second), t.first);
    }
    EXPECT_EQ(A::getAlertTypeFromString("Float"), A::TYPE_MODAL);
    EXPECT_EQ(A::getStringOfAlertType(static_cast<A::AlertType>(-3)), "modal");

    const std::pair<std::string, A::AlertWithListIconType> icons[] = {
        {"AppsError", A::ICON_APPS_ERROR},
        {"FontsError", A::ICON_FONTS_ERROR},
        {"FilesError", A::ICON_FILES_ERROR},
        {"App", A::ICON_APP}};
    for (const auto& i : icons) {
        SCOPED_TRACE(i.first);
        EXPECT_EQ(A::getIconTypeFromString(i.first), i.second);
        EXPECT_EQ(A::getStringOfIconType(i.second), i.first);
    }
    for (int value : {3, 5, -1}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(A::getStringOfIconType(static_cast<A::AlertWithListIconType>(value)),
                  "AppsError");
    }
    EXPECT_EQ(A::getIconTypeFromString("fontsError"), A::ICON_APPS_ERROR);

    EXPECT_EQ(A::getIconTextTypeFromString("none"), A::TEXT_ICON_NONE);
    EXPECT_EQ(A::getIconTextTypeFromString(""), A::TEXT_ICON_WARNING);
    EXPECT_EQ(A::getIconTextTypeFromString("None"), A::TEXT_ICON_WARNING);
    EXPECT_EQ(A::getStringOfIconTextType(A::TEXT_ICON_NONE), "none");
    EXPECT_EQ(A::getStringOfIconTextType(static_cast<A::AlertTextIcon>(5)), "warning");
}

TEST(AlertWithListData, MessageWithoutChildrenGivesDefaultEntry) {
    AlertWithListData a(
        "<AlertWithList><messages><message/><message><iconType>none</iconType></message>"
        "</messages></AlertWithList>");
    ASSERT_EQ(a.messages.size(), 2u);
    EXPECT_EQ(a.messages[0].heading, "");
    EXPECT_EQ(a.messages[0].iconType, AlertWithListData::TEXT_ICON_NONE);
    // Entries outside /AlertWithList/messages are not entries.
    EXPECT_TRUE(AlertWithListData("<AlertWithList><message><heading>x</heading></message>"
                                  "</AlertWithList>")
                    .messages.empty());
}

// ---- Notice records ----

TEST(NotificationIconData, DefaultAndPartialDocuments) {
    EXPECT_EQ(Outline(NotificationIconData().toXmlString()),
              "NotificationIconData{iconType=normal,showCount=false,count=0}");

    NotificationIconData sync(
        "<NotificationIconData><iconType>sync</iconType>"
        "</NotificationIconData>");
    EXPECT_EQ(sync.iconType, NotificationIconData::ICON_SYNC);
    EXPECT_FALSE(sync.showCount);
    EXPECT_EQ(sync.count, 0);

    NotificationIconData other(
        "<NotificationIconData><iconType>Sync</iconType>"
        "<showCount>TRUE</showCount><count> 42abc</count>"
        "</NotificationIconData>");
    EXPECT_EQ(other.iconType, NotificationIconData::ICON_NORMAL);
    EXPECT_FALSE(other.showCount);
    EXPECT_EQ(other.count, 42);
    EXPECT_TRUE(NotificationIconData("<NotificationIconData><showCount>true</showCount>"
                                     "</NotificationIconData>")
                    .showCount);
}

TEST(NotificationIconData, EnumerationTable) {
    using N = NotificationIconData;
    const std::pair<std::string, N::NotificationIconType> icons[] = {
        {"sync", N::ICON_SYNC},
        {"syncerror", N::ICON_SYNCERROR},
        {"syncpaused", N::ICON_SYNCPAUSED},
        {"offline", N::ICON_OFFLINE},
        {"normal", N::ICON_NORMAL}};
    for (const auto& i : icons) {
        SCOPED_TRACE(i.first);
        EXPECT_EQ(N::getIconTypeFromString(i.first), i.second);
        EXPECT_EQ(N::getStringOfIconType(i.second), i.first);
        N record;
        record.iconType = i.second;
        EXPECT_EQ(N(record.toXmlString()).iconType, i.second);
    }
    for (int value : {5, -1}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(N::getStringOfIconType(static_cast<N::NotificationIconType>(value)), "normal");
    }
    EXPECT_EQ(N::getIconTypeFromString(""), N::ICON_NORMAL);
}

TEST(NotificationIconData, RoundTrip) {
    NotificationIconData n;
    n.iconType = NotificationIconData::ICON_SYNCPAUSED;
    n.showCount = true;
    n.count = -17;
    NotificationIconData back(n.toXmlString());
    EXPECT_EQ(back.iconType, NotificationIconData::ICON_SYNCPAUSED);
    EXPECT_TRUE(back.showCount);
    EXPECT_EQ(back.count, -17);
}

TEST(StatusBarData, WritesInOrderAndRoundTrips) {
    EXPECT_EQ(Outline(StatusBarData().toXmlString()),
              std::string("StatusBar{message=,progress=,actionText=,imageType=none,"
                          "actionType=none,onActionMessage=,context=,") +
                  kEmptyReceiver + "}");
    StatusBarData s;
    s.imageType = StatusBarData::IMAGE_SPINNER;
    s.message = "Syncing 3 fonts";
    s.progress = "40%";
    s.actionType = StatusBarData::ACTION_TEXT;
    s.actionText = "Pause";
    s.actionReceiverClientInfo = {"FontsPanel_BL", "1.0", "I1"};
    s.onActionMessage = "OnStatus";
    s.context = "c";
    const std::string xml = s.toXmlString();
    EXPECT_EQ(Outline(xml),
              "StatusBar{message=Syncing 3 fonts,progress=40%,actionText=Pause,"
              "imageType=spinner,actionType=text,onActionMessage=OnStatus,context=c,"
              "ActionReceiverClientInfo{id=FontsPanel_BL,version=1.0,instanceId=I1}}");
    StatusBarData back(xml);
    EXPECT_EQ(back.imageType, StatusBarData::IMAGE_SPINNER);
    EXPECT_EQ(back.actionType, StatusBarData::ACTION_TEXT);
    EXPECT_EQ(back.toXmlString(), xml);
}

TEST(StatusBarData, EnumerationTables) {
    using S = StatusBarData;
    EXPECT_EQ(S("<StatusBar><imageType>pause</imageType></StatusBar>").imageType, S::IMAGE_PAUSE);
    EXPECT_EQ(S("<StatusBar><imageType>pause</imageType></StatusBar>").actionType, S::ACTION_NONE);
    const std::pair<std::string, S::ImageType> images[] = {
        {"none", S::IMAGE_NONE}, {"spinner", S::IMAGE_SPINNER}, {"pause", S::IMAGE_PAUSE}};
    for (const auto& i : images) {
        SCOPED_TRACE(i.first);
        EXPECT_EQ(S::getImageTypeFromString(i.first), i.second);
        EXPECT_EQ(S::getStringOfImageType(i.second), i.first);
    }
    const std::pair<std::string, S::ActionType> actions[] = {{"none", S::ACTION_NONE},
                                                             {"pause", S::ACTION_PAUSE},
                                                             {"resume", S::ACTION_RESUME},
                                                             {"text", S::ACTION_TEXT}};
    for (const auto& a : actions) {
        SCOPED_TRACE(a.first);
        EXPECT_EQ(S::getActionTypeFromString(a.first), a.second);
        EXPECT_EQ(S::getStringOfActionType(a.second), a.first);
    }
    EXPECT_EQ(S::getImageTypeFromString("Spinner"), S::IMAGE_NONE);
    EXPECT_EQ(S::getActionTypeFromString("resume "), S::ACTION_NONE);
    EXPECT_EQ(S::getStringOfImageType(static_cast<S::ImageType>(3)), "none");
    EXPECT_EQ(S::getStringOfActionType(static_cast<S::ActionType>(-1)), "none");
}

TEST(StatusBarData, OtherRootKeepsDefaultsButFindsReceiverAnywhere) {
    StatusBarData s(Fixture("status_bar_wrong_root.xml"));
    EXPECT_EQ(s.message, "");
    EXPECT_EQ(s.imageType, StatusBarData::IMAGE_NONE);
    EXPECT_EQ(s.actionReceiverClientInfo.id, "Other_BL");
    EXPECT_EQ(s.actionReceiverClientInfo.version, "2.0");
    EXPECT_EQ(s.actionReceiverClientInfo.instanceId, "X9");
}

TEST(TrayNotificationData, WritesInOrderAndRoundTrips) {
    EXPECT_EQ(Outline(TrayNotificationData().toXmlString()),
              std::string("TrayNotificationData{iconType=info,title=,message=,onActionMessage=,"
                          "context=,contextHasLocalizationInfo=false,") +
                  kEmptyReceiver + "}");
    TrayNotificationData t;
    t.iconType = TrayNotificationData::ICON_APP;
    t.title = "Fonts";
    t.message = "All synced";
    t.onActionMessage = "OnTray";
    t.context = "$$$/KORV/x=y";
    t.contextHasLocalizationInfo = true;
    t.actionReceiverClientInfo = {"A", "B", "C"};
    const std::string xml = t.toXmlString();
    TrayNotificationData back(xml);
    EXPECT_EQ(back.iconType, TrayNotificationData::ICON_APP);
    EXPECT_EQ(back.title, "Fonts");
    EXPECT_EQ(back.message, "All synced");
    EXPECT_TRUE(back.contextHasLocalizationInfo);
    EXPECT_EQ(back.actionReceiverClientInfo.instanceId, "C");
    EXPECT_EQ(back.toXmlString(), xml);
}

TEST(TrayNotificationData, EnumerationTable) {
    using T = TrayNotificationData;
    const std::pair<std::string, T::NotificationIconType> icons[] = {{"info", T::ICON_INFO},
                                                                     {"warning", T::ICON_WARNING},
                                                                     {"error", T::ICON_ERROR},
                                                                     {"app", T::ICON_APP}};
    for (const auto& i : icons) {
        SCOPED_TRACE(i.first);
        EXPECT_EQ(T::getIconTypeFromString(i.first), i.second);
        EXPECT_EQ(T::getStringOfIconType(i.second), i.first);
    }
    EXPECT_EQ(T::getIconTypeFromString("Error"), T::ICON_INFO);
    EXPECT_EQ(T::getStringOfIconType(static_cast<T::NotificationIconType>(4)), "info");
    EXPECT_EQ(T("<TrayNotificationData><iconType>Error</iconType></TrayNotificationData>").iconType,
              T::ICON_INFO);
}

// ---- Header-bar, dock and pin records ----

TEST(DockData, DefaultsAndMissingElements) {
    EXPECT_EQ(Outline(DockData().toXmlString()), "Dock{showCount=true,count=0}");
    DockData d("<Dock><count>3</count></Dock>");
    EXPECT_FALSE(d.showCount);  // a missing element reads as "", not as the default
    EXPECT_EQ(d.count, 3);
    DockData r;
    r.showCount = false;
    r.count = 12;
    DockData back(r.toXmlString());
    EXPECT_FALSE(back.showCount);
    EXPECT_EQ(back.count, 12);
}

TEST(PinData, DefaultsAndMissingElements) {
    EXPECT_EQ(Outline(PinData().toXmlString()), "PinData{type=none,index=-1}");
    PinData p("<PinData><type>error</type></PinData>");
    EXPECT_EQ(p.type, PinData::PIN_ERROR);
    EXPECT_EQ(p.index, 0);
    PinData two;
    two.type = static_cast<PinData::PinType>(2);
    EXPECT_EQ(Outline(two.toXmlString()), "PinData{type=none,index=-1}");
    EXPECT_EQ(PinData::getPinTypeFromString("Error"), PinData::PIN_NONE);
    EXPECT_EQ(PinData::getStringOfPinType(PinData::PIN_ERROR), "error");
    PinData r;
    r.type = PinData::PIN_ERROR;
    r.index = 4;
    PinData back(r.toXmlString());
    EXPECT_EQ(back.type, PinData::PIN_ERROR);
    EXPECT_EQ(back.index, 4);
}

TEST(HeaderBarData, DataEntriesGoFirstAndAreNotFiltered) {
    HeaderBarData h;
    h.data["progress"] = "40";
    h.data["actionMessage"] = "A";
    h.showButton = true;
    h.buttonText = "Stop";
    h.glowIcon = true;
    h.color = 7;
    h.headerBarState = 2;
    EXPECT_EQ(Outline(h.toXmlString()),
              "HeaderBar{actionMessage=A,progress=40,progress=,showButton=true,buttonText=Stop,"
              "glowIcon=true,color=7,headerBarState=2}");
    EXPECT_TRUE(h.hasActionReceiver());
    EXPECT_FALSE(HeaderBarData().hasActionReceiver());
}

TEST(HeaderBarData, ReadsEveryChildIntoData) {
    HeaderBarData h("<HeaderBar><showButton>true</showButton><color>7</color></HeaderBar>");
    EXPECT_TRUE(h.showButton);
    EXPECT_FALSE(h.glowIcon);
    EXPECT_EQ(h.color, 7);
    EXPECT_EQ(h.headerBarState, 0);
    EXPECT_EQ(h.progress, "");
    const std::map<std::string, std::string> expected = {{"color", "7"}, {"showButton", "true"}};
    EXPECT_EQ(h.data, expected);

    // Written back, each fixed element that was present appears twice.
    EXPECT_EQ(Outline(h.toXmlString()),
              "HeaderBar{color=7,showButton=true,progress=,showButton=true,buttonText=,"
              "glowIcon=false,color=7,headerBarState=0}");

    HeaderBarData first("<HeaderBar><k>1</k><k>2</k></HeaderBar>");
    EXPECT_EQ(first.getData("k"), "1");
}

TEST(HeaderBarData, StateTexts) {
    const std::pair<std::string, int> states[] = {{"0", 0}, {"1", 1},  {"2", 2},  {"3", 3},
                                                  {"4", 0}, {"01", 0}, {" 2", 0}, {"", 0}};
    for (const auto& s : states) {
        SCOPED_TRACE(s.first);
        HeaderBarData h("<HeaderBar><headerBarState>" + s.first + "</headerBarState></HeaderBar>");
        EXPECT_EQ(h.headerBarState, s.second);
    }
    HeaderBarData outside;
    outside.headerBarState = 9;
    EXPECT_EQ(HeaderBarData(outside.toXmlString()).headerBarState, 0);
}

TEST(HeaderBarData, GetDataOfMissingKeyIsOneSharedEmptyText) {
    HeaderBarData a;
    HeaderBarData b;
    b.data["x"] = "1";
    const std::string& first = a.getData("missing");
    EXPECT_EQ(first, "");
    EXPECT_EQ(&first, &a.getData("other"));
    EXPECT_EQ(&first, &b.getData("missing"));
    EXPECT_EQ(b.getData("x"), "1");
}

TEST(HeaderBarData, KeyThatIsNoElementNameIsLeftOut) {
    HeaderBarData h;
    h.data["bad key"] = "x";
    h.data["good"] = "y";
    EXPECT_EQ(Outline(h.toXmlString()),
              "HeaderBar{good=y,progress=,showButton=false,buttonText=,glowIcon=false,color=0,"
              "headerBarState=0}");
}

// ---- Every record ----

TEST(ContainerRecords, TextThatIsNotXmlKeepsAllDefaults) {
    const std::string defaults[] = {AlertData().toXmlString(),
                                    AlertWithListData().toXmlString(),
                                    NotificationIconData().toXmlString(),
                                    StatusBarData().toXmlString(),
                                    TrayNotificationData().toXmlString(),
                                    DockData().toXmlString(),
                                    PinData().toXmlString(),
                                    HeaderBarData().toXmlString()};
    for (const std::string text : {"", "not xml", "<AlertData><showIcon>true</showIcon>",
                                   "<Dock><count>3</count></Dock><Dock/>"}) {
        SCOPED_TRACE(text);
        const std::string read[] = {AlertData(text).toXmlString(),
                                    AlertWithListData(text).toXmlString(),
                                    NotificationIconData(text).toXmlString(),
                                    StatusBarData(text).toXmlString(),
                                    TrayNotificationData(text).toXmlString(),
                                    DockData(text).toXmlString(),
                                    PinData(text).toXmlString(),
                                    HeaderBarData(text).toXmlString()};
        for (size_t i = 0; i < std::size(read); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(read[i].empty());
            EXPECT_EQ(read[i], defaults[i]);
        }
    }
}

}  // namespace
