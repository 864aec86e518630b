// The controller's start-up through its own initialize, with a host that answers nothing. Each
// case runs in a process of its own: initialize is meant to run once per process.
#include <gtest/gtest.h>

#include <string>

#include "fontspanel/FontsPanel.h"
#include "hostclients/PrefsManagerWrapper.h"
#include "tests/fontspanel/PanelTestSupport.h"

namespace {

const char* const kArguments =
    "<CommandLineArguments><appletID>FontsPanel_BL</appletID><appletVersion>1.0</appletVersion>"
    "<appletInstanceID>inst-7</appletInstanceID><appletDIR>/opt/Host/Applets/FontsPanel"
    "</appletDIR><isHighDPI>1</isHighDPI></CommandLineArguments>";

// Works on the one instance that GetInstance hands out, so whatever initialize changes would carry
// over into a later case of the same process. The checks on starting values hold only because each
// case gets a fresh one.
class PanelControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // libxml2 wants its global set-up done on the main thread before other threads use it, and
        // initialize starts a thread.
        xmlInitParser();
        testhost::Reset();
        paneltest::CurrentResponder() = nullptr;
        callbacks = testhost::Callbacks();
        // Stored before GetInstance, so that a line logged during construction would be recorded
        // too; ConstructionStartsNothing relies on this when it expects no logs.
        kLogMessageFnPtr.store(callbacks.logCallback);
        c = FontsAppMessageManager::GetInstance();
    }

    InitializationStructure callbacks{};
    FontsAppMessageManager* c = nullptr;
};

TEST_F(PanelControllerTest, StartsWithAHostThatAnswersNothing) {
    EXPECT_EQ(c->initialize(kArguments, &callbacks), 0);
    EXPECT_EQ(c->mAppletInstanceID, "inst-7");
    // The host gave no locale, yet the field holds a usable value.
    EXPECT_EQ(c->appletLocale, "en_US");
    EXPECT_EQ(c->prefsManager, nullptr);  // an empty answer loads no local configuration
    EXPECT_NE(c->cmdCntrClient, nullptr);
    EXPECT_NE(c->containerClient, nullptr);
    EXPECT_EQ(c->globalMessageHandler->threadState.load(),
              FontsPanel::GlobalMessageHandler::kRunning);
    // Text handlers, taking the payload as a string or borrowing it.
    for (const char* name :
         {"ShuttingDown", "korv.fonts.FontsInfoResponse", "korv.fonts.FontsInfoPush"})
        EXPECT_EQ(ProcessMessageManager::mFunctionMapper.count(name) +
                      ProcessMessageManager::mBorrowedTextMapper.count(name),
                  1u)
            << name;
    // Unlike the three names above, this one must have no entry among the handlers that take a
    // string.
    EXPECT_EQ(ProcessMessageManager::mFunctionMapper.count("korv.fonts.PreferencesResponse"), 0u);
    // The text after the equals sign, "Retry", is not used as a fallback: with no localized data
    // from the host the lookup gives "Undefined".
    EXPECT_EQ(FontsPanel::getLocalizedData("$$$/KORV/FontsPanel/Retry=Retry"), "Undefined");

    // The four announcements, in order.
    std::vector<std::string> names;
    for (const auto& m : testhost::Sent()) names.push_back(m.message);
    // Compares the whole list, so an extra, missing or reordered message fails. A new message sent
    // during start-up has to be added here at its place.
    EXPECT_EQ(names, (std::vector<std::string>{"KORV.CmdCntr.registerMsg", "GetLocalConfigXmlPath",
                                               "GetLocaleForApplet", "RegisterProperties",
                                               "LocalizeData"}));
    // initialize left the thread running; it is stopped here so that it does not outlive the test.
    c->globalMessageHandler->closeThread();
}

// Looks handlers up by message name. A hit fills the output and returns true; a miss returns false
// and leaves the output alone. ShuttingDown also stops the thread, which is why no closeThread
// call follows.
TEST_F(PanelControllerTest, CallFunctionFromMap) {
    c->initialize(kArguments, &callbacks);
    // Starts with a text no handler returns, so "Success" can only come from the call.
    ProcessMessageOutput output("untouched");
    EXPECT_TRUE(c->callFunctionFromMap("ShuttingDown", "", output));
    EXPECT_STREQ(output.staticOutput, "Success");
    EXPECT_EQ(c->globalMessageHandler->threadState.load(),
              FontsPanel::GlobalMessageHandler::kNotRunning);

    ProcessMessageOutput other("untouched");
    EXPECT_FALSE(c->callFunctionFromMap("Init", "", other));  // not a text handler
    EXPECT_FALSE(c->callFunctionFromMap("NoSuchMessage", "", other));
    EXPECT_STREQ(other.staticOutput, "untouched");

    // A second stop returns at once and again answers "Success".
    EXPECT_STREQ(c->ShuttingDown("").staticOutput, "Success");
}

// The second call passes a different instance ID, "other". That "inst-7" survives, together with
// both client pointers, shows that the new arguments are not applied while the panel is already
// running.
TEST_F(PanelControllerTest, SecondInitializeOnlySetsTheCallbacks) {
    c->initialize(kArguments, &callbacks);
    CmdCntrClient* cmd = c->cmdCntrClient;
    ContainerClient* container = c->containerClient;
    // Drops the messages of the first start, so the empty check below covers the second call
    // alone.
    testhost::Reset();
    InitializationStructure again = testhost::Callbacks();
    EXPECT_EQ(c->initialize("<CommandLineArguments><appletInstanceID>other</appletInstanceID>"
                            "</CommandLineArguments>",
                            &again),
              0);
    EXPECT_TRUE(testhost::Sent().empty());
    EXPECT_EQ(c->cmdCntrClient, cmd);
    EXPECT_EQ(c->containerClient, container);
    EXPECT_EQ(c->mAppletInstanceID, "inst-7");
    EXPECT_EQ(c->globalMessageHandler->threadState.load(),
              FontsPanel::GlobalMessageHandler::kRunning);
    c->globalMessageHandler->closeThread();
}

// Thread state goes from running to not running and back to running, while the client created by
// the first call is kept. Starting the thread is therefore separate from the one-time set-up.
TEST_F(PanelControllerTest, InitializeAfterShuttingDownStartsTheThreadAgain) {
    c->initialize(kArguments, &callbacks);
    EXPECT_STREQ(c->ShuttingDown("").staticOutput, "Success");
    // Stops the test if the thread is still running, as the later check for kRunning would then
    // prove nothing about a restart.
    ASSERT_EQ(c->globalMessageHandler->threadState.load(),
              FontsPanel::GlobalMessageHandler::kNotRunning);
    CmdCntrClient* cmd = c->cmdCntrClient;
    testhost::Reset();
    EXPECT_EQ(c->initialize(kArguments, &callbacks), 0);
    EXPECT_EQ(c->globalMessageHandler->threadState.load(),
              FontsPanel::GlobalMessageHandler::kRunning);
    EXPECT_TRUE(testhost::Sent().empty());  // nothing announced again
    EXPECT_EQ(c->cmdCntrClient, cmd);
    c->globalMessageHandler->closeThread();
}

// Checks the state right after SetUp, before any initialize: flags have their starting values,
// clients are null and the host has heard nothing. The message handler object already exists, but
// its thread does not run.
TEST_F(PanelControllerTest, ConstructionStartsNothing) {
    EXPECT_EQ(c->panelState.load(), Waiting);
    EXPECT_EQ(c->lastParseResult.load(), kParseNone);
    EXPECT_EQ(c->defaultFontsSyncForUser.load(), 9999u);
    EXPECT_EQ(c->lastURLClickedState, kLastClickNone);
    EXPECT_TRUE(c->isSyncOff.load());
    EXPECT_TRUE(c->waitingForSyncEngine.load());
    EXPECT_TRUE(c->fontsEnabledForUser.load());
    EXPECT_TRUE(c->mainViewRefreshEnabled.load());
    EXPECT_TRUE(c->firstUserContextPending);
    EXPECT_EQ(c->containerClient, nullptr);
    EXPECT_EQ(c->cmdCntrClient, nullptr);
    EXPECT_EQ(c->prefsManager, nullptr);
    // Fatal on failure, because the next check dereferences the pointer.
    ASSERT_NE(c->globalMessageHandler, nullptr);
    EXPECT_EQ(c->globalMessageHandler->threadState.load(),
              FontsPanel::GlobalMessageHandler::kNotRunning);
    EXPECT_TRUE(testhost::Sent().empty());
    EXPECT_TRUE(testhost::Logs().empty());
}

}  // namespace
