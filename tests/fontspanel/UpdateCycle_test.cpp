// Font info that arrives within one cycle of the update thread: every readable message reaches
// the synced screen, whatever came with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fontspanel/PanelTestSupport.h"

namespace {

using paneltest::CountLog;
using paneltest::Parse;
using paneltest::SentNamed;

const char* const kActivated =
    "<push><font><id>f1</id><status>activated</status><properties><familyName>Arial"
    "</familyName><variationName>Regular</variationName></properties></font></push>";
const char* const kDownloading =
    "<push><font><id>f1</id><status>downloading</status><properties><familyName>Arial"
    "</familyName><variationName>Regular</variationName></properties></font></push>";
const char* const kFailed =
    "<push><font><id>f1</id><status>downloadFailed</status><properties><familyName>Arial"
    "</familyName><variationName>Regular</variationName></properties></font></push>";

enum class Kind { Readable, EmptyPush, ResponseWithoutFontsInfo };

struct Delivery {
    Kind kind;
    const char* push;  // for Readable
};

class UpdateCycleTest : public paneltest::PanelTest {
protected:
    void deliver(const Delivery& d) {
        switch (d.kind) {
            case Kind::Readable:
                c->FontsInfoPushHandler(d.push);
                break;
            case Kind::EmptyPush:
                c->FontsInfoPushHandler("<push/>");
                break;
            case Kind::ResponseWithoutFontsInfo:
                c->FontsInfoResponseHandler("<response><status>ok</status></response>");
                break;
        }
    }

    // Waits until `count` synced screens were sent (the limit only guards against a hang).
    bool waitForPayloads(size_t count) {
        return paneltest::WaitUntil(
            [count] { return SentNamed("UPDATE_SYNCED_SCREEN").size() >= count; });
    }

    // The panel on its synced screen with one active font, the thread running fast.
    void startSynced() {
        prepareFastRendering();
        ASSERT_TRUE(c->globalMessageHandler->initMessageHandler());
        c->FontsInfoPushHandler(kActivated);
        ASSERT_TRUE(waitForPayloads(1));
    }
};

struct CycleCase {
    const char* name;
    std::vector<Delivery> deliveries;  // all within one cycle
};

TEST_F(UpdateCycleTest, EveryReadableMessageOfACycleIsRendered) {
    const CycleCase cases[] = {
        {"readable, then an empty push",
         {{Kind::Readable, kDownloading}, {Kind::EmptyPush, nullptr}}},
        {"readable, then a response without font info",
         {{Kind::Readable, kDownloading}, {Kind::ResponseWithoutFontsInfo, nullptr}}},
        {"an empty push, then readable",
         {{Kind::EmptyPush, nullptr}, {Kind::Readable, kDownloading}}},
        {"a response without font info, then readable",
         {{Kind::ResponseWithoutFontsInfo, nullptr}, {Kind::Readable, kDownloading}}},
        {"readable, two empty ones",
         {{Kind::Readable, kDownloading},
          {Kind::EmptyPush, nullptr},
          {Kind::ResponseWithoutFontsInfo, nullptr}}},
    };
    for (const CycleCase& cc : cases) {
        SCOPED_TRACE(cc.name);
        ASSERT_NO_FATAL_FAILURE(startSynced());
        testhost::Reset();
        {
            // The thread's pass needs the lock: the messages all land before the next one.
            ESKAUtils::CriticalSectionGuard guard(c->messengerLock);
            for (const Delivery& d : cc.deliveries) deliver(d);
        }
        ASSERT_TRUE(waitForPayloads(1));
        c->globalMessageHandler->closeThread();
        const auto payloads = SentNamed("UPDATE_SYNCED_SCREEN");
        ASSERT_EQ(payloads.size(), 1u);
        auto doc = Parse(payloads[0].xmlData);
        ASSERT_TRUE(doc);
        const auto* family = doc->child("fontFamily");
        ASSERT_NE(family, nullptr);
        EXPECT_EQ(family->childText("state"), "downloading");
        const auto icons = SentNamed("ChangeNotificationIcon");
        ASSERT_FALSE(icons.empty());
        EXPECT_EQ(Parse(icons.back().xmlData)->childText("iconType"), "sync");
        EXPECT_FALSE(c->uiUpdatePending.load());
        // Tear down between the cases: the next one starts from an active font again.
        FontsFamilyList::Finalize();
        ResetMembers();
        c->restoreNotificationIcon();
    }
}

TEST_F(UpdateCycleTest, OnceTheUpdateTookItAnEmptyMessageRendersNothing) {
    c->viewInstanceList.insert("FontsPanel_UI-1");
    c->uiInitialized = true;
    c->isSyncOff = false;
    c->HandleMessageFromQuillcast(kDownloading, kFontsInfoPush);
    c->UpdateUI();
    ASSERT_EQ(SentNamed("UPDATE_SYNCED_SCREEN").size(), 1u);
    c->HandleMessageFromQuillcast("<push/>", kFontsInfoPush);
    EXPECT_EQ(c->lastParseResult.load(), kParseNothing);
    EXPECT_FALSE(c->renderKept.load());
    c->UpdateUI();
    EXPECT_EQ(SentNamed("UPDATE_SYNCED_SCREEN").size(), 1u);
    EXPECT_EQ(CountLog("Updating UI"), 2);
}

TEST_F(UpdateCycleTest, WithoutAViewTheReadableResultWaitsToo) {
    c->uiInitialized = true;
    c->isSyncOff = false;
    c->HandleMessageFromQuillcast(kDownloading, kFontsInfoPush);
    c->UpdateUI();  // no view: the update stays pending
    c->HandleMessageFromQuillcast("<push/>", kFontsInfoPush);
    c->viewInstanceList.insert("FontsPanel_UI-1");
    c->UpdateUI();
    EXPECT_EQ(SentNamed("UPDATE_SYNCED_SCREEN").size(), 1u);
}

TEST_F(UpdateCycleTest, EachMessageDecidesTheErrorPinByItsOwnResult) {
    c->isSyncOff = false;
    c->HandleMessageFromQuillcast(kFailed, kFontsInfoPush);
    EXPECT_EQ(CountLog("Setting Error Pin on Menu Bar"), 1);
    EXPECT_EQ(CountLog("Parsed Quillcast Message with return code: 2"), 1);
    // The failed font still waits for the update thread; the empty push keeps its render but
    // sets no pin, and the result is still the last parse's.
    c->HandleMessageFromQuillcast("<push/>", kFontsInfoPush);
    EXPECT_EQ(c->lastParseResult.load(), kParseNothing);
    EXPECT_TRUE(c->renderKept.load());
    EXPECT_EQ(CountLog("Parsed Quillcast Message with return code: 0"), 1);
    EXPECT_EQ(CountLog("Setting Error Pin on Menu Bar"), 1);
    // A readable message asks for the render itself.
    c->HandleMessageFromQuillcast(kActivated, kFontsInfoPush);
    EXPECT_EQ(c->lastParseResult.load(), kParseOk);
    EXPECT_FALSE(c->renderKept.load());
}

}  // namespace
