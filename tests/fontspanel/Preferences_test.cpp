#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fontspanel/PanelTestSupport.h"
#include "tests/fontspanel/PrefsStoreTestSupport.h"

namespace {

using paneltest::Element;
using paneltest::LogTexts;
using paneltest::Parse;
using paneltest::SentNamed;

const char* const kFonts = paneltest::kFontsApp;
const char* const kNotifications = paneltest::kNotificationsApp;
const char* const kTray = paneltest::kTrayKey;
const char* const kTimeline = paneltest::kTimelineKey;

class PrefsTest : public paneltest::PrefsPanelTest {
protected:
    Element OnlySent(const std::string& name) {
        auto sent = SentNamed(name);
        EXPECT_EQ(sent.size(), 1u) << name;
        if (sent.empty()) return Element();
        EXPECT_EQ(sent[0].targetType, "Applet");
        EXPECT_EQ(sent[0].targetID, "FontsPanel_UI");
        EXPECT_EQ(sent[0].targetVersion, "1.0");
        EXPECT_FALSE(sent[0].isAsync);
        std::optional<Element> e = Parse(sent[0].xmlData);
        EXPECT_TRUE(e.has_value()) << sent[0].xmlData;
        return e.value_or(Element());
    }

    // The keys asked of the localization extension, in order.
    std::vector<std::string> AskedTexts() {
        std::vector<std::string> keys;
        for (const auto& m : SentNamed("LocalizeData")) {
            std::optional<Element> e = Parse(m.xmlData);
            const Element* data = e ? e->child("localizeData") : nullptr;
            keys.push_back(data != nullptr ? data->childText("data") : "<unreadable>");
        }
        return keys;
    }
};

TEST_F(PrefsTest, MetadataAsksForTheTabNameEveryTime) {
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        testhost::Reset();
        ProcessMessageOutput out = c->GetPreferencesMetadata("ignored <");
        EXPECT_EQ(out.staticOutput, nullptr);  // an owned document
        std::optional<Element> e = Parse(out.output);
        ASSERT_TRUE(e.has_value()) << out.output;
        EXPECT_EQ(e->name, "PanelPreferencesMetadata");
        EXPECT_EQ(e->childNames(), (std::vector<std::string>{"icon", "tabName"}));
        EXPECT_EQ(e->childText("icon"), "Fonts");
        EXPECT_EQ(e->childText("tabName"), "Fonts");
        EXPECT_EQ(AskedTexts(), (std::vector<std::string>{"$$$/KORV/FontsPrefs/TabName=Fonts"}));
    }
    EXPECT_EQ(c->locPrefsTabName, "Fonts");
}

TEST_F(PrefsTest, MetadataWithoutADictionary) {
    paneltest::CurrentResponder() = nullptr;  // the host answers nothing
    ProcessMessageOutput out = c->GetPreferencesMetadata("");
    std::optional<Element> e = Parse(out.output);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->childText("tabName"), "Undefined");
}

TEST_F(PrefsTest, CreatePrefViewWithNothingStored) {
    ProcessMessageOutput out = c->CreatePrefsView("");
    EXPECT_STREQ(out.staticOutput, "Success");
    EXPECT_TRUE(c->prefsViewCreated);

    EXPECT_EQ(AskedTexts(),
              (std::vector<std::string>{
                  "$$$/KORV/FontsPrefs/Notify=Notifications",
                  "$$$/KORV/FontsPrefs/OSNotifications=Show OS Notifications",
                  "$$$/KORV/FontsPrefs/HomeFeed=Show in Home Feed",
                  "$$$/KORV/FontsPrefs/SyncState=Glyphora On/Off",
                  "$$$/KORV/FontsPrefs/ON=On",
                  "$$$/KORV/FontsPrefs/OFF=Off",
                  "$$$/KORV/FontsPrefs/SyncText=Turning Font Sync off will stop syncing fonts, "
                  "and remove any synced fonts from your machine.",
              }));

    Element view = OnlySent("CreatePrefView");
    EXPECT_EQ(view.name, "data");
    EXPECT_EQ(view.childNames(),
              (std::vector<std::string>{"locSyncOnOffHeader", "locSyncOn", "locSyncOff",
                                        "locTurningFontSyncOffDesc", "userPreferenceIsFontSyncOn",
                                        "syncOnOffControlState", "locNotifyHeader",
                                        "notificationPref1Name", "notificationPref2Name",
                                        "notificationPref1Value", "notificationPref2Value"}));
    EXPECT_EQ(view.childText("locSyncOnOffHeader"), "Glyphora On/Off");
    EXPECT_EQ(view.childText("locSyncOn"), "On");
    EXPECT_EQ(view.childText("locSyncOff"), "Off");
    EXPECT_EQ(view.childText("locTurningFontSyncOffDesc"),
              "Turning Font Sync off will stop syncing fonts, and remove any synced fonts from "
              "your machine.");
    EXPECT_EQ(view.childText("userPreferenceIsFontSyncOn"), "true");
    EXPECT_EQ(view.childText("syncOnOffControlState"), "disabled");  // no sync process yet
    EXPECT_EQ(view.childText("locNotifyHeader"), "Notifications");
    EXPECT_EQ(view.childText("notificationPref1Name"), "Show OS Notifications");
    EXPECT_EQ(view.childText("notificationPref2Name"), "Show in Home Feed");
    EXPECT_EQ(view.childText("notificationPref1Value"), "checked");
    EXPECT_EQ(view.childText("notificationPref2Value"), "checked");

    std::vector<std::string> logs = LogTexts();
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.front(), "Inside CreatePrefsView");
    EXPECT_EQ(logs.back(), "sending CreatePrefView");
    for (const auto& line : testhost::Logs())
        if (line.text == "Inside initPrefsLocalization") {
            EXPECT_EQ(line.level, 10);
        }
    EXPECT_EQ(paneltest::CountLog("Inside initPrefsLocalization"), 1);
}

TEST_F(PrefsTest, StoredValuesAndTheControlState) {
    struct Case {
        const char* sync;
        const char* tray;
        const char* timeline;
        bool running, enabled;
        const char* syncOn;
        const char* control;
        const char* pref1;
        const char* pref2;
    };
    const Case cases[] = {
        {"ON", "1", "1", true, true, "true", "undisabled", "checked", "checked"},
        {"OFF", "0", "0", true, true, "false", "undisabled", "unchecked", "unchecked"},
        {"OFF", "1", "0", true, false, "false", "disabled", "checked", "unchecked"},
        {"", "0", "1", false, true, "true", "disabled", "unchecked", "checked"},
        {"Failed", "yes", "1", false, false, "false", "disabled", "unchecked", "checked"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.sync) + k.tray + k.timeline + std::to_string(k.running) +
                     std::to_string(k.enabled));
        store.set(kFonts, "fontSync", k.sync, true);
        store.set(kNotifications, kTray, k.tray, false);
        store.set(kNotifications, kTimeline, k.timeline, false);
        c->syncProcessRunning = k.running;
        c->fontsEnabledForUser = k.enabled;
        for (const char* message : {"CreatePrefView", "ShowingPreferences"}) {
            SCOPED_TRACE(message);
            testhost::Reset();
            if (std::string(message) == "CreatePrefView")
                c->CreatePrefsView("");
            else
                c->ShowingPreferences("");
            Element view = OnlySent(message);
            EXPECT_EQ(view.childText("userPreferenceIsFontSyncOn"), k.syncOn);
            EXPECT_EQ(view.childText("syncOnOffControlState"), k.control);
            EXPECT_EQ(view.childText("notificationPref1Value"), k.pref1);
            EXPECT_EQ(view.childText("notificationPref2Value"), k.pref2);
        }
    }
}

TEST_F(PrefsTest, ShowingPreferencesSendsTheValuesAlone) {
    ProcessMessageOutput out = c->ShowingPreferences("<anything/>");
    EXPECT_STREQ(out.staticOutput, "Success");
    Element view = OnlySent("ShowingPreferences");
    EXPECT_EQ(view.name, "data");
    EXPECT_EQ(view.childNames(),
              (std::vector<std::string>{"userPreferenceIsFontSyncOn", "syncOnOffControlState",
                                        "notificationPref1Value", "notificationPref2Value"}));
    EXPECT_TRUE(SentNamed("LocalizeData").empty());
    // Only the preference reads log.
    for (const std::string& text : LogTexts())
        EXPECT_TRUE(text.rfind("Inside GetPrefsData", 0) == 0 ||
                    text.rfind("GetPrefsData:", 0) == 0)
            << text;
    EXPECT_FALSE(c->prefsViewCreated);
}

TEST_F(PrefsTest, ShowingPreferencesShowsTheStoredValueUntilTheEngineAnswers) {
    store.set(kFonts, "fontSync", "ON", true);
    std::string sync = c->HandlePrefMessagesFromUI(
                            "<data><UserAction>SyncOn</UserAction><Value>false</Value></data>")
                           .staticOutput;
    EXPECT_EQ(sync, "Success");
    c->ShowingPreferences("");
    EXPECT_EQ(OnlySent("ShowingPreferences").childText("userPreferenceIsFontSyncOn"), "true");

    testhost::Reset();
    c->UpdatePreferencesResponse(
        "<response><requestId>0000-5716-9831-4321</requestId><status>success</status></response>");
    c->ShowingPreferences("");
    EXPECT_EQ(OnlySent("ShowingPreferences").childText("userPreferenceIsFontSyncOn"), "false");
}

TEST_F(PrefsTest, PrefMessagesFromTheUserInterface) {
    enum Effect { Nothing, Request, Store };
    struct Case {
        const char* xml;
        const char* reply;
        Effect effect;
        const char* a;  // request id, or the key stored
        const char* b;  // sync status, or the value stored
    };
    const Case cases[] = {
        {"<data><UserAction>SyncOn</UserAction><Value>true</Value></data>", "Success", Request,
         "1111-9831-5716-1234", "ON"},
        {"<data><UserAction>SyncOn</UserAction><Value>false</Value></data>", "Success", Request,
         "0000-5716-9831-4321", "OFF"},
        {"<data><UserAction>SyncOn</UserAction><Value/></data>", "Success", Request,
         "0000-5716-9831-4321", "OFF"},
        {"<data><UserAction>SyncOn</UserAction><Value>TRUE</Value></data>", "Success", Request,
         "0000-5716-9831-4321", "OFF"},
        {"<a><b><UserAction>SyncOn</UserAction></b><c><Value>true</Value></c></a>", "Success",
         Request, "1111-9831-5716-1234", "ON"},
        {"<data><UserAction>fontShowOsNotification</UserAction><Value>true</Value></data>",
         "Success", Store, kTray, "1"},
        {"<data><UserAction>fontShowOsNotification</UserAction><Value>no</Value></data>", "Success",
         Store, kTray, "0"},
        {"<data><UserAction>fontShowHomeFeed</UserAction><Value>false</Value></data>", "Success",
         Store, kTimeline, "0"},
        {"<data><UserAction>fontShowHomeFeed</UserAction><Value>true</Value></data>", "Success",
         Store, kTimeline, "1"},
        {"<data><UserAction>syncon</UserAction><Value>true</Value></data>", "Success", Nothing, "",
         ""},
        {"<data><UserAction/><Value>true</Value></data>", "Success", Nothing, "", ""},
        {"<data><UserAction>SyncOn</UserAction></data>", "Failure", Nothing, "", ""},
        {"<data><Value>true</Value></data>", "Failure", Nothing, "", ""},
        {"<data><UserAction>SyncOn</UserAction><Value>true</Value>", "Failure", Nothing, "", ""},
        {"", "Failure", Nothing, "", ""},
        {"UserAction=SyncOn", "Failure", Nothing, "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.xml);
        testhost::Reset();
        store.values.clear();
        ProcessMessageOutput out = c->HandlePrefMessagesFromUI(k.xml);
        EXPECT_STREQ(out.staticOutput, k.reply);

        auto logs = testhost::Logs();
        ASSERT_FALSE(logs.empty());
        EXPECT_EQ(logs[0].level, 20);
        EXPECT_EQ(logs[0].component, "FontsPanel_BL");
        EXPECT_EQ(logs[0].text, std::string("HandlePrefMessagesFromUI....") + k.xml);

        auto requests = SentNamed("drvk.fonts.UpdatePreferencesRequest");
        auto sets = SentNamed("SetValue");
        EXPECT_TRUE(SentNamed("korv.analytics.yrt.sendEvent").empty());
        if (k.effect == Request) {
            ASSERT_EQ(requests.size(), 1u);
            std::optional<Element> e = Parse(requests[0].xmlData);
            ASSERT_TRUE(e.has_value());
            EXPECT_EQ(e->childText("requestId"), k.a);
            const Element* prefs = e->child("preferences");
            ASSERT_NE(prefs, nullptr);
            EXPECT_EQ(prefs->childText("syncStatus"), k.b);
            EXPECT_TRUE(sets.empty());
        } else if (k.effect == Store) {
            EXPECT_TRUE(requests.empty());
            ASSERT_EQ(sets.size(), 1u);
            std::optional<Element> e = Parse(sets[0].xmlData);
            ASSERT_TRUE(e.has_value());
            EXPECT_EQ(e->childNames(),
                      (std::vector<std::string>{"appID", "key", "value", "encrypted", "persist"}));
            EXPECT_EQ(e->childText("appID"), kNotifications);
            EXPECT_EQ(e->childText("key"), k.a);
            EXPECT_EQ(e->childText("value"), k.b);
            EXPECT_EQ(e->childText("persist"), "true");
            EXPECT_EQ(store.get(kNotifications, k.a, false), std::string(k.b));
        } else {
            EXPECT_TRUE(testhost::Sent().empty());
        }
    }
}

TEST_F(PrefsTest, ViewStateMessagesSendNothing) {
    c->sendSetPrefsViewStateMsg("disabled");
    c->sendSetPrefsViewSyncStateMsg("on");
    EXPECT_TRUE(testhost::Sent().empty());
    EXPECT_TRUE(testhost::Logs().empty());
}

}  // namespace
