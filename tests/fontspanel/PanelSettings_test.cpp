/*
 * Checks how the panel's two link addresses are read, first from text in memory through
 * ParsePanelSettings, then from FontsPanelLinks.conf in a folder through LoadPanelSettings. Both
 * levels follow one rule: refused input leaves the two defaults in place. The parser explains a
 * refusal in its error string, the loader in one log line, and a missing file is no refusal, so it
 * logs nothing. The file tests count lines in the recording host's log, so the host must be reset
 * before each load.
 */
#include "fontspanel/PanelSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "tests/fontspanel/PanelTestSupport.h"
#include "tests/support/HostileFiles.h"
#include "tests/utils/TimeLimit.h"

namespace {

using FontsPanel::LoadPanelSettings;
using FontsPanel::PanelSettings;
using FontsPanel::ParsePanelSettings;

const std::string kRoot = FontsPanel::kDefaultFontLibrarySiteRoot;
const std::string kSupport = FontsPanel::kDefaultCustomerSupportPageUrl;

std::string Folder(const std::string& name) {
    return std::string(FONTSPANEL_TEST_DATA) + "/links/" + name;
}

TEST(PanelSettingsTest, DefaultsAreAbsoluteAddresses) {
    PanelSettings settings;
    EXPECT_EQ(settings.fontLibrarySiteRoot, "https://fonts.glyphora.example/");
    EXPECT_EQ(settings.customerSupportPageUrl, "https://www.vantor.example/go/customer_support");
    std::string error;
    PanelSettings copy;
    // The defaults must themselves pass the rules for file text, such as the final slash of the
    // root, so that a settings file repeating them is accepted.
    EXPECT_TRUE(ParsePanelSettings(
        "fontLibrarySiteRoot=" + kRoot + "\ncustomerSupportPageUrl=" + kSupport + "\n", copy,
        error));
}

TEST(PanelSettingsTest, AcceptedTexts) {
    const struct {
        const char* label;
        std::string text;
        std::string root;
        std::string support;
    } cases[] = {
        {"empty text", "", kRoot, kSupport},
        {"comments and blank lines", "# nothing here\n\n#fontLibrarySiteRoot=x\n", kRoot, kSupport},
        {"both keys",
         "fontLibrarySiteRoot=https://a.example/f/\ncustomerSupportPageUrl=http://b.example/s",
         "https://a.example/f/", "http://b.example/s"},
        {"root only, CRLF", "fontLibrarySiteRoot=https://a.example/\r\n", "https://a.example/",
         kSupport},
        {"support only", "customerSupportPageUrl=https://b.example/go/customer_support?x=1\n",
         kRoot, "https://b.example/go/customer_support?x=1"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        // A new object for each row, so a key the text doesn't give must show its default. In the
        // CRLF row the carriage return must not end up in the value, and the second line of the
        // "both keys" row counts although no newline ends it.
        PanelSettings settings;
        std::string error;
        EXPECT_TRUE(ParsePanelSettings(k.text, settings, error)) << error;
        EXPECT_EQ(settings.fontLibrarySiteRoot, k.root);
        EXPECT_EQ(settings.customerSupportPageUrl, k.support);
    }
}

TEST(PanelSettingsTest, RejectedTextsChangeNothing) {
    const struct {
        const char* label;
        std::string text;
    } cases[] = {
        {"no equals sign", "fontLibrarySiteRoot https://a.example/\n"},
        {"unknown key", "siteRoot=https://a.example/\n"},
        {"blank around the key", "fontLibrarySiteRoot =https://a.example/\n"},
        {"blank around the value", "fontLibrarySiteRoot= https://a.example/\n"},
        {"key given twice",
         "fontLibrarySiteRoot=https://a.example/\nfontLibrarySiteRoot=https://b.example/\n"},
        {"empty value", "customerSupportPageUrl=\n"},
        {"root without the final slash", "fontLibrarySiteRoot=https://a.example\n"},
        {"other scheme", "customerSupportPageUrl=javascript:alert(1)\n"},
        {"file address", "fontLibrarySiteRoot=file:///etc/\n"},
        {"no host", "fontLibrarySiteRoot=https:///\n"},
        {"blank inside", "customerSupportPageUrl=https://b.example/a b\n"},
        {"control character", std::string("customerSupportPageUrl=https://b.example/\x01") + "\n"},
        {"a good line, then a bad one",
         "customerSupportPageUrl=https://b.example/\nfontLibrarySiteRoot=x\n"},
        {"comment not at the start", " # comment\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        PanelSettings settings;
        std::string error;
        // The row with a good line and then a bad one is the strictest: its first line alone would
        // set the support address, yet kSupport is expected, so an accepted line must leave no
        // trace when a later one fails.
        EXPECT_FALSE(ParsePanelSettings(k.text, settings, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(settings.fontLibrarySiteRoot, kRoot);
        EXPECT_EQ(settings.customerSupportPageUrl, kSupport);
    }
}

class PanelSettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        testhost::Reset();
        callbacks = testhost::Callbacks();
        // The log goes through a global function pointer, which must lead to the recording host
        // before LoadPanelSettings runs; otherwise testhost::Logs() would not see its lines.
        kLogMessageFnPtr.store(callbacks.logCallback);
    }
    InitializationStructure callbacks{};
};

TEST_F(PanelSettingsFileTest, FilesOfTheAppletFolder) {
    const struct {
        const char* label;
        std::string folder;
        std::string root;
        std::string support;
        // True only for a file that exists and is refused; a missing file or an empty folder path
        // gives the defaults in silence.
        bool logged;
    } cases[] = {
        {"good file", Folder("good"), "https://library.test.example/fonts/",
         "https://help.test.example/go/customer_support", false},
        {"folder path with a final slash", Folder("good") + "/",
         "https://library.test.example/fonts/", "https://help.test.example/go/customer_support",
         false},
        {"one key", Folder("partial"), kRoot, "https://help.test.example/support", false},
        {"bad file", Folder("bad"), kRoot, kSupport, true},
        {"no file", Folder("none"), kRoot, kSupport, false},
        {"no folder", "", kRoot, kSupport, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        // Drops the lines of the row before. Without this the line logged for the bad file would
        // still be there in the "no file" row, which expects none.
        testhost::Reset();
        const PanelSettings settings = LoadPanelSettings(k.folder);
        EXPECT_EQ(settings.fontLibrarySiteRoot, k.root);
        EXPECT_EQ(settings.customerSupportPageUrl, k.support);
        const auto logs = testhost::Logs();
        ASSERT_EQ(logs.size(), k.logged ? 1u : 0u);
        if (k.logged) {
            EXPECT_EQ(logs[0].level, 40);
            EXPECT_EQ(logs[0].component, "FONTS_PANEL");
            EXPECT_NE(logs[0].text.find("FontsPanelLinks.conf"), std::string::npos);
            EXPECT_NE(logs[0].text.find("line 2"), std::string::npos) << logs[0].text;
        }
    }
}

TEST_F(PanelSettingsFileTest, FolderInPlaceOfTheFileIsRejected) {
    const std::string folder = ::testing::TempDir() + "/links-settings-folder";
    std::error_code ec;
    // Makes a folder that bears the settings file's name. It isn't removed at the end, and a later
    // run still passes since create_directories reports no error for a folder that is already
    // there.
    std::filesystem::create_directories(folder + "/FontsPanelLinks.conf", ec);
    ASSERT_FALSE(ec) << ec.message();
    const PanelSettings settings = LoadPanelSettings(folder);
    EXPECT_EQ(settings.fontLibrarySiteRoot, kRoot);
    ASSERT_EQ(testhost::Logs().size(), 1u);
    EXPECT_NE(testhost::Logs()[0].text.find("not a regular file"), std::string::npos);
}

// The applet folder may be writable by others: only a regular file within 16 KB is read. A
// link, a named pipe, a folder or a larger file is rejected whole with one level-40 line naming
// the file and the reason, and nothing blocks.
TEST_F(PanelSettingsFileTest, OnlyARegularFileWithinTheBoundIsRead) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::string base = ::testing::TempDir() + "/links-kinds-" + std::to_string(getpid());
    const std::string good =
        "fontLibrarySiteRoot=https://library.test.example/fonts/\n"
        "customerSupportPageUrl=https://help.test.example/go/customer_support\n";
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
    std::filesystem::create_directories(base, ec);
    ASSERT_FALSE(ec) << ec.message();
    { std::ofstream(base + "/target.conf") << good; }
    const std::size_t bound = 16 * 1024;
    // Builds a valid file of exactly the given size: the good text, then one comment line filled
    // up with x, so the size can change without changing the settings. The size must exceed the
    // good text, or resize would cut into it.
    auto sized = [&good](std::size_t size) {
        std::string text = good + "#";
        text.resize(size, 'x');
        return text;
    };
    int number = 0;
    for (const hostile::Case& k : hostile::Cases(bound, "16 KB")) {
        SCOPED_TRACE(k.label);
        const std::string folder = base + "/case" + std::to_string(++number);
        const std::string file = folder + "/FontsPanelLinks.conf";
        std::filesystem::create_directories(folder);
        hostile::Make(k.kind, file, base + "/target.conf", base + "/absent.conf", bound, sized);
        // Opening a named pipe for reading can wait for a writer without end, so each load runs
        // under a time limit.
        timelimit::RunWithin([&] {
            testhost::Reset();
            const PanelSettings settings = LoadPanelSettings(folder);
            const auto logs = testhost::Logs();
            if (k.reason.empty()) {
                EXPECT_EQ(settings.fontLibrarySiteRoot, "https://library.test.example/fonts/");
                EXPECT_TRUE(logs.empty());
                // An empty reason marks a case that must load. This leaves the lambda, not the
                // test, so the next case still runs; a failed ASSERT below does the same.
                return;
            }
            EXPECT_EQ(settings.fontLibrarySiteRoot, kRoot);
            EXPECT_EQ(settings.customerSupportPageUrl, kSupport);
            ASSERT_EQ(logs.size(), 1u);
            EXPECT_EQ(logs[0].level, 40);
            EXPECT_EQ(logs[0].component, "FONTS_PANEL");
            EXPECT_EQ(logs[0].text, "Link settings file " + file + " rejected (" + k.reason +
                                        "); using the defaults");
        });
    }
    // Neither the setup nor a load may create the path given as absent.
    EXPECT_FALSE(std::filesystem::exists(base + "/absent.conf"));
    std::filesystem::remove_all(base, ec);
}

}  // namespace
