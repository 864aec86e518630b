#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fontspanel/FontsPanel.h"
#include "tests/fontspanel/PanelTestSupport.h"

namespace {

using paneltest::CountLog;
using paneltest::SentNamed;

UserFontInfo Font(const std::string& id, const std::string& fullName, const std::string& status,
                  const std::string& conflicting = "") {
    UserFontInfo font;
    font.fontID = id;
    font.fullName = fullName;
    font.status = status;
    font.conflictingFontName = conflicting;
    return font;
}

class ErrorDialogTest : public paneltest::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        c->locErDlgHeading = "Some fonts could not be synced";
        c->locErDlgSubHeading = "Details below";
        c->locErDlgSyncFailHeading = "Sync failed:";
        c->locErDlgSyncFailSubHeading = "Try again later.";
        c->locErDlgMoreInfo = "More info";
        c->locErDlgConflictHeading = "Conflict: ";  // ends with a blank
        c->locErDlgConflictSubHeading = "Font named @#name@# conflicts.";
        c->locErDlgDone = "Done";
    }

    void AddFamily(const std::string& name, const std::vector<UserFontInfo>& fonts) {
        FontFamily family;
        family.familyName = name;
        family.fonts = fonts;
        families()[name] = family;
    }

    // The one dialog sent, read back into its record.
    AlertWithListData Shown() {
        const auto sent = SentNamed("ShowAlertWithList");
        EXPECT_EQ(sent.size(), 1u);
        if (sent.empty()) return AlertWithListData();
        EXPECT_EQ(sent[0].targetID, "Z8Container_BL");
        EXPECT_TRUE(sent[0].isAsync);
        EXPECT_TRUE(paneltest::Parse(sent[0].xmlData).has_value());
        return AlertWithListData(sent[0].xmlData);
    }

    static void ExpectFrame(const AlertWithListData& alert) {
        EXPECT_EQ(alert.type, AlertWithListData::TYPE_FLOAT);
        EXPECT_EQ(alert.heading, "Some fonts could not be synced");
        EXPECT_EQ(alert.subHeading, "Details below");
        EXPECT_EQ(alert.iconType, AlertWithListData::ICON_FONTS_ERROR);
        EXPECT_EQ(alert.okText, "Done");
        EXPECT_EQ(alert.onActionMessage, "ErrorDialogCallBack");
        EXPECT_EQ(alert.context, "<errorType>getHelp</errorType>");
        EXPECT_EQ(alert.linkText, "XXXX");
        EXPECT_EQ(alert.title, "");
        EXPECT_EQ(alert.cancelText, "");
        EXPECT_EQ(alert.tertiatyButtonText, "");
        EXPECT_FALSE(alert.sendViaMainThread);
        EXPECT_EQ(alert.actionReceiverClientInfo.id, "FontsPanel_BL");
        EXPECT_EQ(alert.actionReceiverClientInfo.version, "1.0");
        EXPECT_EQ(alert.actionReceiverClientInfo.instanceId, "inst-1");
    }
};

TEST_F(ErrorDialogTest, OneEntryPerFailedOrConflictingFontInListOrder) {
    AddFamily("Averline Sans", {Font("1", "Averline Regular", "activated"),
                                Font("2", "Averline Bold", "downloadFailed"),
                                Font("3", "Averline Light", "downloading"),
                                Font("4", "Averline Italic", "conflict", "Averline (local)"),
                                Font("5", "Averline Thin", "deactivated")});
    EXPECT_TRUE(FontsPanel::handleErrorDialog("averline SANS"));  // case does not matter
    EXPECT_EQ(CountLog("Inside handleErrorDialog"), 1);

    const AlertWithListData alert = Shown();
    ExpectFrame(alert);
    ASSERT_EQ(alert.messages.size(), 2u);

    const auto& failed = alert.messages[0];
    EXPECT_EQ(failed.heading, "Sync failed: Averline Bold");
    EXPECT_EQ(failed.subHeading, "Try again later.");
    EXPECT_EQ(failed.linkText, "More info");
    EXPECT_EQ(failed.context, "<errorType>downloadFailed</errorType>");
    EXPECT_EQ(failed.onActionMessage, "ErrorDialogCallBack");
    EXPECT_EQ(failed.iconType, AlertWithListData::TEXT_ICON_NONE);

    const auto& conflict = alert.messages[1];
    EXPECT_EQ(conflict.heading, "Conflict:  Averline Italic");  // text, a blank, the name
    EXPECT_EQ(conflict.subHeading, "Font named Averline (local) conflicts.");
    EXPECT_EQ(conflict.linkText, "More info");
    EXPECT_EQ(conflict.context, "<errorType>conflict</errorType>");
    EXPECT_EQ(conflict.onActionMessage, "ErrorDialogCallBack");
    EXPECT_EQ(conflict.iconType, AlertWithListData::TEXT_ICON_NONE);
}

TEST_F(ErrorDialogTest, ConflictSubHeadings) {
    const struct {
        const char* label;
        std::string text;
        std::string conflicting;
        std::string expected;
    } cases[] = {
        {"empty name removes the placeholder", "Font named @#name@# conflicts.", "",
         "Font named  conflicts."},
        {"a name holding the placeholder is not expanded again", "A @#name@# B", "x@#name@#y",
         "A x@#name@#y B"},
        {"two placeholders get the name twice", "@#name@# and @#name@#", "Didot",
         "Didot and Didot"},
        {"no placeholder", "Conflicts with a local font.", "Didot", "Conflicts with a local font."},
        {"markup stays text", "<b>@#name@#</b> & co", "A&B", "<b>A&B</b> & co"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        testhost::Reset();
        families().clear();
        c->locErDlgConflictSubHeading = k.text;
        AddFamily("Didot", {Font("1", "Didot Regular", "conflict", k.conflicting)});
        FontsPanel::handleErrorDialog("Didot");
        const AlertWithListData alert = Shown();
        ASSERT_EQ(alert.messages.size(), 1u);
        EXPECT_EQ(alert.messages[0].subHeading, k.expected);
    }
}

TEST_F(ErrorDialogTest, DialogWithoutEntries) {
    AddFamily("Healthy", {Font("1", "Healthy Regular", "activated"),
                          Font("2", "Healthy Bold", "downloading")});
    const char* const names[] = {"Healthy", "Unknown Family", ""};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        testhost::Reset();
        EXPECT_TRUE(FontsPanel::handleErrorDialog(name));
        const AlertWithListData alert = Shown();
        ExpectFrame(alert);
        EXPECT_TRUE(alert.messages.empty());
    }
}

TEST_F(ErrorDialogTest, ContainerRefusalIsIgnored) {
    testhost::state().replies["ShowAlertWithList"] = "false";
    AddFamily("Didot", {Font("1", "Didot Regular", "downloadFailed")});
    const size_t logsBefore = testhost::Logs().size();
    EXPECT_TRUE(FontsPanel::handleErrorDialog("Didot"));
    EXPECT_EQ(SentNamed("ShowAlertWithList").size(), 1u);
    EXPECT_EQ(testhost::Logs().size(), logsBefore + 1);  // only "Inside handleErrorDialog"
}

// The update thread reads and font-info intake writes the model under messengerLock; the
// dialog's copy of a family takes the same lock (ThreadSanitizer shows a missing one).
TEST_F(ErrorDialogTest, FamilyIsCopiedUnderTheMessengerLock) {
    AddFamily("Didot", {Font("1", "Didot Regular", "downloadFailed")});
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        int n = 0;
        while (!stop.load()) {
            ESKAUtils::CriticalSectionGuard guard(c->messengerLock);
            auto& fonts = families()["Didot"].fonts;
            if (fonts.size() < 8)
                fonts.push_back(Font(std::to_string(++n), "Didot X", "conflict"));
            else
                fonts.resize(1);
        }
    });
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(FontsPanel::handleErrorDialog("Didot"));
    stop = true;
    writer.join();
    EXPECT_EQ(SentNamed("ShowAlertWithList").size(), 200u);
}

}  // namespace
