/*
 * Checks how the panel reads and writes its preferences through GetValue and SetValue messages to
 * the host. The fixture's store plays the host's side: tests put values or a fixed reply into it,
 * call the controller, then look at the result, the recorded messages and the logs. Reads turn
 * reply texts into three flags, and writes hand the reply text back to the caller. Recorded
 * messages and logs pile up until testhost::Reset, so tests that count them per round call it
 * first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fontspanel/PanelTestSupport.h"
#include "tests/fontspanel/PrefsStoreTestSupport.h"

namespace {

using paneltest::Element;
using paneltest::Parse;
using paneltest::SentNamed;

const char* const kFonts = paneltest::kFontsApp;
const char* const kNotifications = paneltest::kNotificationsApp;
const char* const kTray = paneltest::kTrayKey;
const char* const kTimeline = paneltest::kTimelineKey;

class PrefValuesTest : public paneltest::PrefsPanelTest {
protected:
    // Parses the XML body of a recorded message. A body that does not parse is reported and
    // replaced by an empty element, so the caller's checks fail in turn instead of reading an
    // empty optional.
    Element Request(const testhost::SentMessage& m) {
        std::optional<Element> e = Parse(m.xmlData);
        EXPECT_TRUE(e.has_value()) << m.xmlData;
        return e.value_or(Element());
    }
};

// The flags become true by two routes. The sync request carries an empty default, and the empty
// reply is taken as on; the two notification requests carry the default "1", which the store
// returns for a missing key.
TEST_F(PrefValuesTest, NothingStoredReadsAsEverythingOn) {
    FontsPrefsData prefs;
    c->GetPrefsData(prefs);
    EXPECT_TRUE(prefs.isSyncOn);
    EXPECT_TRUE(prefs.showTrayNotifications);
    EXPECT_TRUE(prefs.showTimelineNotifications);

    auto logs = testhost::Logs();
    // Fatal, since the entries are indexed next. Further log lines after these two are allowed.
    ASSERT_GE(logs.size(), 2u);
    EXPECT_EQ(logs[0].level, 10);
    EXPECT_EQ(logs[0].component, "FONTS_PANEL");
    EXPECT_EQ(logs[0].text, "Inside GetPrefsData");
    EXPECT_EQ(logs[1].level, 30);
    EXPECT_EQ(logs[1].text, "GetPrefsData: Setting sync on as no user pref found");
}

// The order is sync, timeline, tray. Only the sync preference is asked for as global.
TEST_F(PrefValuesTest, GetPrefsDataAsksTheThreeKeysInOrder) {
    FontsPrefsData prefs;
    c->GetPrefsData(prefs);
    auto gets = SentNamed("GetValue");
    ASSERT_EQ(gets.size(), 3u);
    for (const auto& m : gets) {
        EXPECT_EQ(m.targetType, "Applet");
        EXPECT_EQ(m.targetID, "Z8Prefs_CoreExt");
        EXPECT_EQ(m.targetVersion, "1.0");
        EXPECT_EQ(m.sourceID, "FontsPanel_BL");
        EXPECT_EQ(m.sourceInstanceID, "inst-1");
        EXPECT_FALSE(m.isAsync);
    }
    Element sync = Request(gets[0]);
    EXPECT_EQ(sync.name, "z8prefs");
    EXPECT_EQ(sync.childNames(),
              (std::vector<std::string>{"appID", "key", "default", "encrypted", "global"}));
    EXPECT_EQ(sync.childText("appID"), kFonts);
    EXPECT_EQ(sync.childText("key"), "fontSync");
    EXPECT_EQ(sync.childText("default"), "");
    EXPECT_EQ(sync.childText("encrypted"), "false");
    EXPECT_EQ(sync.childText("global"), "true");

    Element timeline = Request(gets[1]);
    // For a value that is not global the "global" element is left out, not sent as "false".
    EXPECT_EQ(timeline.childNames(),
              (std::vector<std::string>{"appID", "key", "default", "encrypted"}));
    EXPECT_EQ(timeline.childText("appID"), kNotifications);
    EXPECT_EQ(timeline.childText("key"), kTimeline);
    EXPECT_EQ(timeline.childText("default"), "1");
    EXPECT_EQ(Request(gets[2]).childText("key"), kTray);
}

TEST_F(PrefValuesTest, StoredValuesAndOddReplies) {
    // Columns run sync, tray, timeline, although the panel asks for timeline before tray.
    struct Case {
        const char* sync;
        const char* tray;
        const char* timeline;
        bool isSyncOn, showTray, showTimeline;
    };
    // Sync is on for "ON" or an empty text; a notification is on only for "1". In the third row ""
    // gives sync on, "0" tray off and "1" timeline on. In the fourth, the stored empty timeline
    // text reads as off: the default "1" replaces a missing value, not an empty one.
    const Case cases[] = {
        {"ON", "1", "1", true, true, true},
        {"OFF", "0", "0", false, false, false},
        {"", "0", "1", true, false, true},
        {"on", "true", "", false, false, false},  // exact texts only
        {"Failed", "Failed", "1 ", false, false, false},
        {"OFF", "1", "0", false, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.sync) + "/" + k.tray + "/" + k.timeline);
        // All three keys are written in each round, so nothing from the previous row remains.
        store.set(kFonts, "fontSync", k.sync, true);
        store.set(kNotifications, kTray, k.tray, false);
        store.set(kNotifications, kTimeline, k.timeline, false);
        FontsPrefsData prefs;
        prefs.isSyncOn = !k.isSyncOn;  // every field is overwritten
        prefs.showTrayNotifications = !k.showTray;
        prefs.showTimelineNotifications = !k.showTimeline;
        c->GetPrefsData(prefs);
        EXPECT_EQ(prefs.isSyncOn, k.isSyncOn);
        EXPECT_EQ(prefs.showTrayNotifications, k.showTray);
        EXPECT_EQ(prefs.showTimelineNotifications, k.showTimeline);
    }
}

// Differs from an empty store: there the host sends back the default "1", here nobody does. The
// notification texts stay empty, which is not "1", so both flags are false.
TEST_F(PrefValuesTest, NoReplyFromTheHost) {
    paneltest::CurrentResponder() = nullptr;  // every request answered with nothing
    FontsPrefsData prefs;
    c->GetPrefsData(prefs);
    EXPECT_TRUE(prefs.isSyncOn);  // an empty value for "fontSync" counts as on
    EXPECT_FALSE(prefs.showTrayNotifications);
    EXPECT_FALSE(prefs.showTimelineNotifications);
    // The default "x" only travels in the request; the panel does not fall back on it by itself.
    EXPECT_EQ(c->GetPrefsDataForKey(kFonts, "fontSync", "x", true), "");
}

TEST_F(PrefValuesTest, GetPrefsDataForKeyReturnsTheReply) {
    // Stored as global, so the second lookup below, which is not global, misses it and gets its
    // default "d". The markup characters must come back unchanged.
    store.set(kNotifications, "someKey", "<odd & value>", true);
    EXPECT_EQ(c->GetPrefsDataForKey(kNotifications, "someKey", "d", true), "<odd & value>");
    EXPECT_EQ(c->GetPrefsDataForKey(kNotifications, "someKey", "d", false), "d");
}

// Runs the four combinations of global and persist. "persist" is sent either way, as "true" or
// "false", while "global" appears only when set.
TEST_F(PrefValuesTest, SetValueRequests) {
    struct Case {
        bool global, persist;
        std::vector<std::string> children;
        const char* persistText;
    };
    const Case cases[] = {
        {true, true, {"appID", "key", "value", "encrypted", "persist", "global"}, "true"},
        {false, true, {"appID", "key", "value", "encrypted", "persist"}, "true"},
        {true, false, {"appID", "key", "value", "encrypted", "persist", "global"}, "false"},
        {false, false, {"appID", "key", "value", "encrypted", "persist"}, "false"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.global) + std::to_string(k.persist));
        // Without this the messages of earlier rounds would still be counted, and the check for
        // exactly one SetValue would fail from the second round on.
        testhost::Reset();
        EXPECT_EQ(c->SetPrefsForKey(kFonts, "fontSync", "a<b&c", k.global, k.persist), "Success");
        auto sets = SentNamed("SetValue");
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0].targetID, "Z8Prefs_CoreExt");
        EXPECT_EQ(sets[0].targetVersion, "1.0");
        EXPECT_EQ(sets[0].sourceID, "FontsPanel_BL");
        EXPECT_FALSE(sets[0].isAsync);
        Element e = Request(sets[0]);
        EXPECT_EQ(e.childNames(), k.children);
        EXPECT_EQ(e.childText("appID"), kFonts);
        EXPECT_EQ(e.childText("key"), "fontSync");
        // The parsed text equals the original, so "<" and "&" were escaped when the request was
        // built.
        EXPECT_EQ(e.childText("value"), "a<b&c");
        EXPECT_EQ(e.childText("encrypted"), "false");
        EXPECT_EQ(e.childText("persist"), k.persistText);
        if (k.global) {
            EXPECT_EQ(e.childText("global"), "true");
        }
        // Read back with the same global flag, as the store keeps global and other values apart.
        EXPECT_EQ(store.get(kFonts, "fontSync", k.global), "a<b&c");
        EXPECT_TRUE(testhost::Logs().empty());
    }
}

TEST_F(PrefValuesTest, FailedSetValueIsReturnedAndLogged) {
    // Only the exact text "Success" counts as success: a lower-case first letter or a trailing
    // space is a failure, and so is an empty reply.
    const char* const replies[] = {"Failure", "", "success", "Success "};
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        testhost::Reset();
        store.setValueReply = reply;
        // The caller gets the host's reply unchanged, even when it is empty.
        EXPECT_EQ(c->SetPrefsForKey(kNotifications, kTray, "0", false, true), reply);
        auto logs = testhost::Logs();
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].level, 40);
        EXPECT_EQ(logs[0].component, "FONTS_PANEL");
        // The log line names the key but neither the value nor the reply.
        EXPECT_EQ(logs[0].text, std::string("SetPrefsForKey failed for ") + kTray);
    }
}

}  // namespace
