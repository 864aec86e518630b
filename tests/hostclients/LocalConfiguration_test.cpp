// The local configuration of PrefsManagerWrapper and the URL redirections it lists.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "frame/ExternalGatewayBase.h"
#include "hostclients/PrefsManagerWrapper.h"
#include "tests/support/RecordingHost.h"
#include "tests/utils/TimeLimit.h"
#include "utils/ESKALog.h"

namespace {

// The trailing slash lets a test append a file name directly, as in kData + "full.xml".
const std::string kData = std::string(FONTSPANEL_TEST_DATA) + "/localconfig/";

// Each test stores a reply for GetLocalConfigXmlPath, builds a PrefsManagerWrapper on the gateway
// and calls initLocalConfig, which asks the host for the path and loads that file. The lookups
// then show what reached the namespace and redirection maps.
class LocalConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder is reached through free functions and shared by all tests, so replies and
        // messages left by an earlier test have to go before this one starts.
        testhost::Reset();
        InitializationStructure callbacks = testhost::Callbacks();
        gateway.registerHost(&callbacks);
    }

    // The host names the file in the `output` element of its reply.
    static void HostNames(const std::string& path) {
        // The path goes into the XML unescaped, so it must not contain markup characters. A later
        // call replaces the reply, which is how SecondLoadOnlyAddsNewKeys points the same wrapper
        // at another file.
        testhost::state().replies["GetLocalConfigXmlPath"] =
            "<response><status>0</status><output>" + path + "</output></response>";
    }

    // As a fixture member the gateway outlives the wrappers, which are locals of the test bodies
    // and hold its address.
    ExternalGatewayBase gateway;
    PrefsManagerClientInfo info{"FontsPanel_BL",         "1.0", "i", "Z8Prefs_CoreExt", "1.0",
                                "com.vantor.korv.fonts", true};
};

TEST_F(LocalConfigTest, LoadsNamespaces) {
    PrefsManagerWrapper prefs(&gateway, info);
    HostNames(kData + "full.xml");
    ASSERT_TRUE(prefs.initLocalConfig());
    const auto sent = testhost::Sent();
    // One load sends exactly one message: the host is asked for the path and for nothing else.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message, "GetLocalConfigXmlPath");

    // DEFAULT stands for "not stored". The row for `empty` expects it rather than an empty string,
    // so an element without content leaves no entry behind, while `padded` keeps its blanks.
    const struct {
        const char* ns;
        const char* key;
        const char* expected;
    } cases[] = {
        {"urls", "siteRoot", "https://fonts.example.com/"},  // the first insert wins
        {"urls", "withAmp", "Fish &amp; Chips"},             // text kept in its escaped form
        {"urls", "nested", "<inner a=\"1\">x</inner>"},
        {"urls", "afterComment", "<b/>"},
        {"urls", "empty", "DEFAULT"},  // no content: skipped
        {"urls", "padded", "  spaced  "},
        {"urls", "", "first unnamed"},
        {"urls", "extra", "from the second namespace element"},  // both elements feed one map
        {"urls", "missing", "DEFAULT"},
        {"urls", "SITEROOT", "DEFAULT"},  // keys are exact
        {"", "lost", "DEFAULT"},          // a namespace without a name is skipped
        {"hollow", "", "DEFAULT"},
        {"mixed", "k", "v"},  // stray text beside the entries is skipped
        {"absent", "siteRoot", "DEFAULT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ns) + "/" + c.key);
        EXPECT_EQ(prefs.getNamespaceProperty(c.ns, c.key, "DEFAULT"), c.expected);
    }
}

TEST_F(LocalConfigTest, RedirectsWithLoadedLinks) {
    PrefsManagerWrapper prefs(&gateway, info);
    HostNames(kData + "full.xml");
    ASSERT_TRUE(prefs.initLocalConfig());
    const std::pair<const char*, const char*> cases[] = {
        {"http://a.example/p", "http://b.example/q"},
        {"http://a.example/p?x=1", "http://b.example/q?x=1"},  // the first link of a `from` wins
        {"http://a.example/p?x=1?y=2", "http://b.example/q?x=1?y=2"},
        {"http://a.example/p/more", "http://a.example/p/more"},
        {"https://old.example:8443/fonts?u=https://old.example:8443/z",
         "https://new.example/fonts?u=https://new.example/z"},
        {"ftp://plain.example/plain.example", "ftp://other.example/other.example"},
        {"ftp://h1/p", "ftp://h1/p"},  // " h1 " keeps its blanks
        {"ftp:// h1 /p", "ftp://k2/p"},
        {"http://emptyto.example/", "http://emptyto.example/"},
        {"http://nofrom.example", "http://nofrom.example"},
        {"HTTP://A.EXAMPLE/P", "HTTP://A.EXAMPLE/P"},
        {"", ""},
    };
    for (const auto& [url, expected] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(prefs.getRedirectionUrl(url), expected);
    }
}

// A configuration without entries is still a successful load. Only the lookups show that it held
// nothing: they return the default and the unchanged address.
TEST_F(LocalConfigTest, BareConfigLoadsEmpty) {
    PrefsManagerWrapper prefs(&gateway, info);
    HostNames(kData + "bare.xml");
    EXPECT_TRUE(prefs.initLocalConfig());
    EXPECT_EQ(prefs.getNamespaceProperty("urls", "siteRoot", "d"), "d");
    EXPECT_EQ(prefs.getRedirectionUrl("http://a.example/p?x"), "http://a.example/p?x");
}

TEST_F(LocalConfigTest, ConfigFoundAnywhereInTheDocument) {
    PrefsManagerWrapper prefs(&gateway, info);
    HostNames(kData + "nested.xml");
    EXPECT_TRUE(prefs.initLocalConfig());
    EXPECT_EQ(prefs.getNamespaceProperty("n", "k", "d"), "v");
}

TEST_F(LocalConfigTest, LinksAreCountedAcrossGroups) {
    PrefsManagerWrapper prefs(&gateway, info);
    HostNames(kData + "groups.xml");
    ASSERT_TRUE(prefs.initLocalConfig());
    EXPECT_EQ(prefs.getRedirectionUrl("http://one.example/a"), "http://uno.example/a");
    EXPECT_EQ(prefs.getRedirectionUrl("http://two.example/a"), "http://dos.example/a");
    // The second link of the second group is the third link of the file.
    EXPECT_EQ(prefs.getRedirectionUrl("http://three.example/a"), "http://tres.example/a");
}

// A repaired file counts as loaded, so a true result from initLocalConfig does not prove that the
// file was well formed.
TEST_F(LocalConfigTest, FileThatIsNotWellFormedIsRepaired) {
    PrefsManagerWrapper prefs(&gateway, info);
    HostNames(kData + "unclosed.xml");
    ASSERT_TRUE(prefs.initLocalConfig());
    EXPECT_EQ(prefs.getNamespaceProperty("n", "k", "d"), "v &amp; w");
    EXPECT_EQ(prefs.getRedirectionUrl("http://cut.example/p"), "http://whole.example/p");
}

// A bare "&" is text its writer meant: the addresses are taken verbatim.
TEST_F(LocalConfigTest, BareAmpersandsReadVerbatim) {
    PrefsManagerWrapper prefs(&gateway, info);
    HostNames(kData + "ampersand.xml");
    ASSERT_TRUE(prefs.initLocalConfig());
    EXPECT_EQ(prefs.getRedirectionUrl("http://a.example/p"), "https://b.example/q?x=1&y=2");
    EXPECT_EQ(prefs.getRedirectionUrl("http://c.example/go"),
              "https://d.example/go?next=/fonts&lang=en");
    // Namespace values keep the escaped form of an ampersand, whereas the redirection addresses
    // above come back with a plain one. Code that uses both must not treat them alike.
    EXPECT_EQ(prefs.getNamespaceProperty("n", "k", "d"), "a&amp;b");
    EXPECT_EQ(prefs.getNamespaceProperty("n", "ref", "d"), "c&amp;d");
}

TEST_F(LocalConfigTest, NullDefaultReadsAsEmpty) {
    PrefsManagerWrapper prefs(&gateway, info);
    HostNames(kData + "full.xml");
    ASSERT_TRUE(prefs.initLocalConfig());
    EXPECT_EQ(prefs.getNamespaceProperty("urls", "missing", nullptr), "");
    EXPECT_EQ(prefs.getNamespaceProperty("absent", "siteRoot", nullptr), "");
    // A null default matters only when the key or namespace is missing; a stored value is returned
    // as usual.
    EXPECT_EQ(prefs.getNamespaceProperty("urls", "siteRoot", nullptr),
              "https://fonts.example.com/");
}

// Each row breaks a different step between the host's reply and the parsed document. The row
// without an output element still carries a good path, so a path under another element name is not
// accepted. The row with blanks shows that the path is used untrimmed.
TEST_F(LocalConfigTest, FailuresLeaveTheMapsEmpty) {
    const struct {
        const char* label;
        std::string reply;  // empty: the host answers nothing
    } cases[] = {
        {"no reply", ""},
        {"reply not XML", "/path/without/markup.xml"},
        {"no output element", "<response><path>" + kData + "full.xml</path></response>"},
        {"empty output", "<response><output></output></response>"},
        {"missing file", "<response><output>" + kData + "no-such-file.xml</output></response>"},
        {"path with blanks around it",
         "<response><output> " + kData + "full.xml </output></response>"},
        {"not a document", "<response><output>" + kData + "notxml.xml</output></response>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testhost::Reset();
        // An empty string in the table means that no reply is registered at all, which differs
        // from registering an empty one.
        if (!c.reply.empty()) testhost::state().replies["GetLocalConfigXmlPath"] = c.reply;
        // A new wrapper for each row keeps entries loaded by one row from hiding or causing a
        // failure in the next.
        PrefsManagerWrapper prefs(&gateway, info);
        EXPECT_FALSE(prefs.initLocalConfig());
        EXPECT_EQ(prefs.getNamespaceProperty("urls", "siteRoot", "d"), "d");
        EXPECT_EQ(prefs.getRedirectionUrl("http://a.example/p"), "http://a.example/p");
    }
}

// The host's configuration may lie in a folder others can write: only a regular file within
// 16 MiB is read. Anything else fails the load with the parser's two lines, and nothing blocks.
TEST_F(LocalConfigTest, OnlyARegularFileIsRead) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Leftovers under the same name are removed first, because create_symlink and mkfifo fail on a
    // name that exists.
    const std::string folder =
        ::testing::TempDir() + "/localconfig-kinds-" + std::to_string(getpid());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    // create_directories sets the error code anew, so this checks the creation and not the removal
    // before it.
    ASSERT_FALSE(ec) << ec.message();
    const struct {
        const char* label;
        std::string name;
        std::string reason;
    } cases[] = {
        {"link to a good file", "link.xml", "is a symbolic link, not a regular file"},
        {"named pipe", "pipe.xml", "is a named pipe, not a regular file"},
        {"folder", "folder.xml", "is a folder, not a regular file"},
        {"over 16 MiB", "large.xml", "is larger than 16777216 bytes"},
    };
    // The link leads to a file that loads in other tests, so the refusal must come from the link
    // itself and not from its contents.
    std::filesystem::create_symlink(kData + "full.xml", folder + "/link.xml");
    ASSERT_EQ(mkfifo((folder + "/pipe.xml").c_str(), 0644), 0);
    std::filesystem::create_directories(folder + "/folder.xml");
    {
        // The inner block closes both streams, so the whole file is on disk before it is loaded.
        std::ifstream in(kData + "full.xml", std::ios::binary);
        std::ofstream out(folder + "/large.xml", std::ios::binary);
        // The blanks alone are 16 * 1024 * 1024 = 16777216 bytes, exactly the limit; the copy of
        // full.xml in front takes the file over it. Blanks after the root element are legal XML,
        // so size is the only ground for refusal.
        out << in.rdbuf() << std::string(16 * 1024 * 1024, ' ');
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder + "/" + c.name;
        // Opening a pipe for reading normally waits for a writer, and none exists here. A loader
        // that opened the file before checking its kind would hang, hence the time limit around
        // the row.
        timelimit::RunWithin([&] {
            testhost::Reset();
            HostNames(path);
            InitializationStructure callbacks = testhost::Callbacks();
            // The parser's lines arrive through this logger, which is set by a free call and not
            // tied to the fixture. It is therefore set back to null right after the load, so that
            // it does not stay in place for later tests.
            ESKAUtils::SetLogger(reinterpret_cast<void*>(callbacks.logCallback), nullptr);
            PrefsManagerWrapper prefs(&gateway, info);
            EXPECT_FALSE(prefs.initLocalConfig());
            ESKAUtils::SetLogger(nullptr, nullptr);
            EXPECT_EQ(prefs.getNamespaceProperty("urls", "siteRoot", "d"), "d");
            EXPECT_EQ(prefs.getRedirectionUrl("http://a.example/p"), "http://a.example/p");
            std::vector<std::pair<int, std::string>> lines;
            for (const testhost::LogLine& line : testhost::Logs()) {
                // Lines from other components are left out. Comparing the whole vector then fixes
                // the number, order, level and text of the parser's lines.
                if (line.component == "XMLParser") lines.emplace_back(line.level, line.text);
            }
            EXPECT_EQ(
                lines,
                (std::vector<std::pair<int, std::string>>{
                    {40, "ERROR invalid xml file path. Could not read data from path " + path},
                    {40, "Error Description " + c.reason}}));
        });
    }
    std::filesystem::remove_all(folder, ec);
}

// Loads add up: the maps are not cleared, and a key that is already present keeps its first value.
// After the second file siteRoot still has the value from full.xml, while `added` and the
// late.example link have joined it.
TEST_F(LocalConfigTest, SecondLoadOnlyAddsNewKeys) {
    PrefsManagerWrapper prefs(&gateway, info);
    HostNames(kData + "full.xml");
    ASSERT_TRUE(prefs.initLocalConfig());
    HostNames(kData + "extra.xml");
    ASSERT_TRUE(prefs.initLocalConfig());
    EXPECT_EQ(prefs.getNamespaceProperty("urls", "siteRoot", "d"), "https://fonts.example.com/");
    EXPECT_EQ(prefs.getNamespaceProperty("urls", "added", "d"), "added later");
    EXPECT_EQ(prefs.getRedirectionUrl("http://plain.example/x"), "http://other.example/x");
    EXPECT_EQ(prefs.getRedirectionUrl("http://late.example/x"), "http://later.example/x");
}

TEST(UrlParts, ProtocolAndHost) {
    const struct {
        const char* url;
        const char* protocol;
        const char* host;
    } cases[] = {
        {"", "", ""},
        {"ftp://h1:81/p?x=1", "ftp://", "h1:81"},
        {"ftp://h1?x=1", "ftp://", "h1?x=1"},
        {"h1:81/p", "http://", "h1:81"},
        {"a:", "http://", "a:"},
        {"https://user:pw@h:8080/p/q", "https://", "user:pw@h:8080"},
        {"ftp://", "ftp://", ""},
        {"x://y://z/w", "x://", "y:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(PrefsManagerWrapper::getProtocolFromURL(c.url), c.protocol);
        EXPECT_EQ(PrefsManagerWrapper::getHostNameWithPortFromURL(c.url), c.host);
    }
}

// One small configuration per row, written to a scratch folder.
class RedirectionRows : public LocalConfigTest {
protected:
    void SetUp() override {
        // This override replaces the base version, so without the call the gateway would have no
        // registered host and the recorder would keep old state.
        LocalConfigTest::SetUp();
        char templ[] = "/tmp/fp-localconfig-XXXXXX";
        // mkdtemp writes the final name over the X characters, so the template must be a writable
        // array and can be copied into `dir` only afterwards.
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
    }
    void TearDown() override {
        // rmdir removes only an empty folder, so the files go first. `files` must therefore name
        // everything a test creates there.
        for (const std::string& f : files) unlink(f.c_str());
        rmdir(dir.c_str());
    }

    std::string Write(const std::vector<std::pair<std::string, std::string>>& links) {
        // The count of files written so far makes the name unique within a test: config0.xml, then
        // config1.xml. The path must be added to `files` for this to hold.
        const std::string path = dir + "/config" + std::to_string(files.size()) + ".xml";
        std::ofstream out(path);
        out << "<Z8Config><redirections><hostRedirections>";
        // Links are written in the order given and without escaping, so a row may use only text
        // that is valid XML as it stands.
        for (const auto& [from, to] : links)
            out << "<link><from>" << from << "</from><to>" << to << "</to></link>";
        out << "</hostRedirections></redirections></Z8Config>";
        files.push_back(path);
        // The stream is closed when the function returns, so the caller can hand the path to a
        // load at once.
        return path;
    }

    std::string dir;
    std::vector<std::string> files;
};

TEST_F(RedirectionRows, WorkedExamples) {
    const struct {
        const char* url;
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        {"ftp://h1:81/p?x=1", "ftp://h1:81/p", "ftp://k2/q", "ftp://k2/q?x=1"},
        {"ftp://h1/p?u=ftp://h1/z", "ftp://h1", "ftp://k2:82", "ftp://k2:82/p?u=ftp://k2:82/z"},
        {"ftp://h1/p/h1", "h1", "k2", "ftp://k2/p/k2"},
        {"h1:81/p", "h1:81", "k2", "k2/p"},
        {"ftp://h1?x=1", "h1", "k2", "ftp://h1?x=1"},
        {"http://h1/a", "http://h1", "http://h1/h1",
         "http://h1/h1/a"},  // inserted text not rescanned
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        testhost::Reset();
        // A separate file and wrapper for each row mean that exactly one link is in force.
        HostNames(Write({{c.from, c.to}}));
        PrefsManagerWrapper prefs(&gateway, info);
        ASSERT_TRUE(prefs.initLocalConfig());
        EXPECT_EQ(prefs.getRedirectionUrl(c.url), c.expected);
    }
}

TEST_F(RedirectionRows, WholeAddressBeatsSchemeAndHostBeatsHost) {
    // The links stand in the file from weakest to strongest, so a search that simply took the
    // first match would give other results.
    HostNames(Write({{"h1", "host"}, {"ftp://h1", "ftp://base"}, {"ftp://h1/p", "ftp://whole"}}));
    PrefsManagerWrapper prefs(&gateway, info);
    ASSERT_TRUE(prefs.initLocalConfig());
    // Only the strongest matching link is applied: the whole address is replaced and the h1 in the
    // query stays. For /r the scheme and host link wins, and again q=h1 is untouched. With sftp
    // only the bare host matches, and it changes both places.
    EXPECT_EQ(prefs.getRedirectionUrl("ftp://h1/p?q=h1"), "ftp://whole?q=h1");
    EXPECT_EQ(prefs.getRedirectionUrl("ftp://h1/r?q=h1"), "ftp://base/r?q=h1");
    EXPECT_EQ(prefs.getRedirectionUrl("sftp://h1/r?q=h1"), "sftp://host/r?q=host");
}

}  // namespace
