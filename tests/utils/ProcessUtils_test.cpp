// Starting programs and opening addresses. The programs started are scripts the test writes;
// each records its arguments, user and open descriptors in a file named by its first argument.
#include "utils/ProcessUtils.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/utils/OsTesting.h"
#include "tests/utils/XMLParserTesting.h"
#include "utils/platform/Opener.h"
#include "utils/platform/Spawn.h"
#include "utils/platform/Users.h"

namespace {

namespace PU = ESKAUtils::ProcessUtils;
namespace Platform = ESKAUtils::Platform;
using ostest::TempFolder;
using xmltest::CapturingLogger;
using xmltest::Line;
using Strings = std::vector<std::string>;

const char* const kRecorder =
    "out=\"$1\"\n"
    "shift\n"
    "{ printf 'arg=%s\\n' \"$@\"; echo \"uid=$(id -u)\"; echo \"home=$HOME\";\n"
    "  echo \"fds=$(ls /proc/$$/fd | tr '\\n' ' ')\"; echo done; } > \"$out\"\n"
    "exit 3";

Strings Arguments(const std::string& record) {
    Strings arguments;
    for (const std::string& line : ostest::Lines(record)) {
        if (line.compare(0, 4, "arg=") == 0) {
            arguments.push_back(line.substr(4));
        }
    }
    return arguments;
}

std::string Field(const std::string& record, const std::string& key) {
    for (const std::string& line : ostest::Lines(record)) {
        if (line.compare(0, key.size() + 1, key + "=") == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return "<none>";
}

// No child of this process is left to reap.
bool NoChildLeft() {
    int status = 0;
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ostest::WriteScript(program, kRecorder);
        Platform::SetSeatFile(folder / "no-seat");
    }
    void TearDown() override {
        Platform::SetSeatFile("");
        Platform::SetOpener("");
    }

    bool launch(const std::string& path, const Strings& arguments, bool wait, bool front) {
        const int flags = 0;
        return PU::LaunchProcess(path, arguments, unused, wait, exitCode, front, flags, &log);
    }

    std::vector<Line> launchLines(const std::string& path, const Strings& arguments) {
        std::vector<Line> lines = {{20, "Launch Process at path " + path}};
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            lines.push_back(
                {20, "Launch Process With Arg " + std::to_string(i) + " : " + arguments[i]});
        }
        return lines;
    }

    TempFolder folder;
    const std::string program = folder / "bin/recorder";
    const std::string out = folder / "record.txt";
    unsigned long unused = 77;
    unsigned long exitCode = 1234;
    CapturingLogger log;
};

TEST_F(LaunchTest, NothingToStart) {
    for (const std::string& path : {std::string(), folder / "missing"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(launch(path, {out}, true, false));
        EXPECT_FALSE(launch(path, {out}, false, true));
    }
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(exitCode, 1234u);
    EXPECT_EQ(unused, 77u);
}

TEST_F(LaunchTest, WaitsAndKeepsArgumentsAsTheyAre) {
    const Strings arguments = {out, "a b", "$(touch x)", "; echo hi", "-n", "*", ""};
    EXPECT_TRUE(launch(program, arguments, true, false));
    EXPECT_EQ(exitCode, 3u);
    EXPECT_EQ(unused, 77u);
    const std::string record = ostest::ReadFile(out);
    EXPECT_EQ(Arguments(record), Strings(arguments.begin() + 1, arguments.end()));
    EXPECT_FALSE(ostest::Exists(folder / "x"));

    std::vector<Line> expected = launchLines(program, arguments);
    expected.push_back({30, "Launch Process With Task "});
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(log.components, Strings(expected.size(), "ProcessUtils"));
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(LaunchTest, ExitCodeOfAProgramEndedBySignal) {
    const std::string killer = folder / "bin/killer";
    ostest::WriteScript(killer, "kill -9 $$");
    EXPECT_TRUE(launch(killer, {}, true, false));
    EXPECT_EQ(exitCode, 9u);
}

TEST_F(LaunchTest, InheritedDescriptorsAreClosed) {
    const int open = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(open, 0);
    ASSERT_EQ(dup2(open, 97), 97);
    EXPECT_TRUE(launch(program, {out}, true, false));
    close(97);
    close(open);
    const std::string fds = Field(ostest::ReadFile(out), "fds");
    EXPECT_NE(fds, "<none>");
    EXPECT_EQ((" " + fds).find(" 97 "), std::string::npos) << fds;
}

TEST_F(LaunchTest, WithoutWaitingTheProgramRunsDetached) {
    EXPECT_TRUE(launch(program, {out, "one"}, false, false));
    EXPECT_EQ(exitCode, 1234u);
    ASSERT_TRUE(ostest::WaitForFileWith(out, "done"));
    EXPECT_EQ(Arguments(ostest::ReadFile(out)), Strings{"one"});
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(LaunchTest, WhatCannotBeStarted) {
    const std::string plain = folder / "plain.txt";
    ostest::WriteFile(plain, "not a program", 0644);
    const std::string emptyFolder = folder / "folder";
    std::filesystem::create_directories(emptyFolder);
    const struct {
        const char* label;
        std::string path;
        bool front;
        std::vector<Line> middle;
    } cases[] = {
        {"a folder as a task", emptyFolder, false, {}},
        {"a folder that is not an application, in front",
         emptyFolder,
         true,
         {{40, "Launch Process get FSRef  ErrorString (EISDIR:Is a directory), For file " +
                   emptyFolder}}},
        {"a file that is not executable", plain, false, {}},
        {"a file that is not executable, in front",
         plain,
         true,
         {{40,
           "Launch Process get FSRef  ErrorString (EACCES:Permission denied), For file " + plain}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        EXPECT_FALSE(launch(c.path, {out}, true, c.front));
        std::vector<Line> expected = launchLines(c.path, {out});
        expected.insert(expected.end(), c.middle.begin(), c.middle.end());
        expected.push_back({30, "Launch Process With Task "});
        EXPECT_EQ(log.lines, expected);
        EXPECT_EQ(exitCode, 1234u);
    }
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(LaunchTest, InFrontAProgramStartsAsAnApplicationAtOnce) {
    EXPECT_TRUE(launch(program, {out, "front"}, true, true));
    // The wait flag does not apply to an application launch.
    EXPECT_EQ(exitCode, 1234u);
    EXPECT_EQ(log.lines, launchLines(program, {out, "front"}));
    ASSERT_TRUE(ostest::WaitForFileWith(out, "done"));
    EXPECT_EQ(Arguments(ostest::ReadFile(out)), Strings{"front"});
}

TEST_F(LaunchTest, InFrontAnApplicationFolderStartsItsExecutable) {
    const std::string bundle = folder / "Tool.app";
    ostest::WriteFile(bundle + "/Contents/Info.plist",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<plist version=\"1.0\"><dict><key>CFBundleExecutable</key>"
                      "<string>tool</string></dict></plist>\n");
    ostest::WriteScript(bundle + "/Contents/MacOS/tool", kRecorder);
    EXPECT_TRUE(launch(bundle, {out, "bundle"}, false, true));
    ASSERT_TRUE(ostest::WaitForFileWith(out, "done"));
    EXPECT_EQ(Arguments(ostest::ReadFile(out)), Strings{"bundle"});
}

TEST_F(LaunchTest, DeElevatedNeedsSomeoneAtTheScreen) {
    const std::string seat = folder / "seats/seat0";
    const std::string uid = std::to_string(getuid());
    const struct {
        const char* label;
        std::string seatText;
        std::string session;
    } cases[] = {
        {"no seat file", "", ""},
        {"nobody active", "IS_SEAT0=1\n", ""},
        {"a user id that is not a number", "ACTIVE=c1\nACTIVE_UID=12x\n", ""},
        {"a user without an account", "ACTIVE=c1\nACTIVE_UID=4000000000\n", ""},
        {"the greeter", "ACTIVE=c1\nACTIVE_UID=" + uid + "\n", "CLASS=greeter\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(folder / "seats");
        std::filesystem::remove_all(folder / "sessions");
        if (!c.seatText.empty()) {
            ostest::WriteFile(seat, c.seatText);
        }
        if (!c.session.empty()) {
            ostest::WriteFile(folder / "sessions/c1", c.session);
        }
        Platform::SetSeatFile(seat);
        log.clear();
        EXPECT_FALSE(
            PU::LaunchProcessDeElevated(program, {out}, unused, true, exitCode, false, &log));
        EXPECT_EQ(log.lines,
                  (std::vector<Line>{{30, "Launching process in de elevated mode " + program}}));
        EXPECT_FALSE(ostest::Exists(out));
    }
}

TEST_F(LaunchTest, DeElevatedAsTheUserAtTheScreen) {
    ostest::WriteFile(folder / "seats/seat0",
                      "ACTIVE=c1\nACTIVE_UID=" + std::to_string(getuid()) + "\n");
    ostest::WriteFile(folder / "sessions/c1", "CLASS=user\n");
    Platform::SetSeatFile(folder / "seats/seat0");
    EXPECT_TRUE(PU::LaunchProcessDeElevated(program, {out}, unused, true, exitCode, false, &log));
    EXPECT_EQ(exitCode, 3u);
    EXPECT_EQ(unused, 77u);
    EXPECT_EQ(Field(ostest::ReadFile(out), "uid"), std::to_string(geteuid()));
    std::vector<Line> expected = {{30, "Launching process in de elevated mode " + program}};
    for (const Line& line : launchLines(program, {out})) {
        expected.push_back(line);
    }
    expected.push_back({30, "Launch Process With Task "});
    EXPECT_EQ(log.lines, expected);
}

TEST_F(LaunchTest, DeElevatedFromRootRunsAsTheConsoleUser) {
    OSTEST_REQUIRE_ROOT();
    Platform::UserAccount nobody;
    if (!Platform::AccountForName("nobody", nobody) || nobody.uid == 0) {
        GTEST_SKIP() << "no account \"nobody\" to run as; skipped";
    }
    if (!ostest::CanSwitchTo(nobody.uid, nobody.gid)) {
        GTEST_SKIP() << "identities cannot be switched here; skipped";
    }
    // The console user must reach the program and write its record.
    chmod(folder.path().c_str(), 0777);
    chmod((folder / "bin").c_str(), 0755);
    ostest::WriteFile(folder / "seats/seat0", "ACTIVE_UID=" + std::to_string(nobody.uid) + "\n");
    Platform::SetSeatFile(folder / "seats/seat0");
    EXPECT_TRUE(PU::LaunchProcessDeElevated(program, {out}, unused, true, exitCode, false, &log));
    EXPECT_EQ(exitCode, 3u);
    const std::string record = ostest::ReadFile(out);
    EXPECT_EQ(Field(record, "uid"), std::to_string(nobody.uid));
    EXPECT_EQ(Field(record, "home"), nobody.home);
    EXPECT_EQ(geteuid(), 0u);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(),
                         Line{40, "Can not change the effective user ID of process."}),
              0);
}

// A caller that cannot take on the identity it was asked to run as starts nothing.
TEST_F(LaunchTest, AnIdentitySwitchThatFailsStartsNothing) {
    OSTEST_REQUIRE_ROOT();
    Platform::UserAccount nobody;
    Platform::UserAccount root;
    if (!Platform::AccountForName("nobody", nobody) || !Platform::AccountForUid(0, root)) {
        GTEST_SKIP() << "no account \"nobody\" to switch from; skipped";
    }
    if (!ostest::CanSwitchTo(nobody.uid, nobody.gid)) {
        GTEST_SKIP() << "identities cannot be switched here; skipped";
    }
    chmod(folder.path().c_str(), 0777);
    chmod((folder / "bin").c_str(), 0755);
    const pid_t child = fork();
    if (child == 0) {
        // Without root, becoming root again must fail.
        if (setgid(nobody.gid) != 0 || setuid(nobody.uid) != 0) {
            _exit(10);
        }
        Platform::SpawnOptions options;
        options.identity = &root;
        int status = 0;
        int error = 0;
        const bool ran = Platform::RunProgram(program, {out}, options, status, error);
        _exit(ran ? 11 : (error == EPERM ? 0 : 12));
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(ostest::Exists(out));
}

TEST_F(LaunchTest, LaunchAppViaOpen) {
    const std::string app = ostest::UniqueName("fpapp");
    ostest::WriteScript(folder / ("apps/" + app), kRecorder);
    const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", (folder / "apps").c_str(), 1);
    const struct {
        const char* label;
        std::string application;
        bool runs;
    } cases[] = {
        {"a path", program, true},
        {"a name found in PATH", app, true},
        {"a name nowhere", app + "-missing", false},
        {"an option-like name", "-x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(out);
        log.clear();
        EXPECT_TRUE(PU::LaunchAppViaOpen(c.application, {out, "X"}, &log));
        EXPECT_EQ(log.lines,
                  (std::vector<Line>{{20, "Launching App using command -  /usr/bin/open "},
                                     {20, " -a"},
                                     {20, " " + c.application},
                                     {20, " " + out},
                                     {20, " X"}}));
        if (c.runs) {
            ASSERT_TRUE(ostest::WaitForFileWith(out, "done"));
            EXPECT_EQ(Arguments(ostest::ReadFile(out)), Strings{"X"});
        }
    }
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(NoChildLeft());
}

class OpenURLTest : public ::testing::Test {
protected:
    void SetUp() override {
        ostest::WriteScript(opener, "printf '%s\\n' \"$#\" \"$@\" >> \"" + record + "\"");
        Platform::SetOpener(opener, true);
    }
    void TearDown() override { Platform::SetOpener(""); }

    TempFolder folder;
    const std::string opener = folder / "opener";
    const std::string record = folder / "opened.txt";
};

TEST_F(OpenURLTest, AValidAddressGoesToTheOpenerAlone) {
    const std::string addresses[] = {
        "https://example.com/path?q=1&r=2#frag",
        "mailto:someone@example.com",
        "file:///tmp/a%20b",
        "x-custom+scheme.1:opaque",
    };
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        std::filesystem::remove(record);
        EXPECT_TRUE(PU::OpenURL(address));
        EXPECT_EQ(ostest::Lines(ostest::ReadFile(record)), (Strings{"1", address}));
    }
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(OpenURLTest, AnInvalidAddressOpensNothing) {
    const std::string addresses[] = {
        "",
        "example.com",
        "-oProxyCommand=touch:x",
        "1http://example.com",
        "http:",
        ":nothing",
        "http://exa mple.com",
        "https://example.com/%zz",
        "https://example.com/%4",
        "https://example.com/a#b#c",
        "https://example.com/\na",
        "https://ex\xC3\xA9mple.com/",
        "https://example.com/\"quoted\"",
        "https://example.com/`id`",
    };
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        EXPECT_TRUE(PU::OpenURL(address));
        EXPECT_FALSE(Platform::IsValidAddress(address));
    }
    EXPECT_FALSE(ostest::Exists(record));
}

TEST_F(OpenURLTest, AMissingOpenerIsNoFailureOfTheCaller) {
    Platform::SetOpener(folder / "no-such-opener", true);
    EXPECT_TRUE(PU::OpenURL("https://example.com/"));
    EXPECT_FALSE(Platform::OpenAddress("https://example.com/"));
    EXPECT_TRUE(NoChildLeft());
}

}  // namespace
