// Well-known folders: XDG folders of a temporary home, machine folders below a temporary root,
// the user at the screen from a seat file the test writes.
#include "utils/platform/WellKnownFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/utils/OsTesting.h"
#include "tests/utils/TimeLimit.h"
#include "utils/FileUtils.h"
#include "utils/platform/Users.h"

namespace {

using ESKAUtils::FileUtils;
using ostest::TempFolder;
namespace Platform = ESKAUtils::Platform;

// stat follows links, so a link to a folder counts as a folder. A missing path makes stat fail and
// gives false, so callers need no separate existence check.
bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Each test works below its own temporary folder: SetUp points the environment, the root of the
// machine folders and the seat file there, and the lookups then resolve against home or root. A
// test that needs another setting changes it in its body, after SetUp has run.
class WellKnownFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Values from the caller's environment, or from an earlier test in this process, would
        // take the place of the defaults below home that EveryValue expects. TearDown does not
        // undo the setenv calls of the tests, so this loop is what keeps them apart.
        for (const char* name :
             {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
            unsetenv(name);
        }
        std::filesystem::create_directories(home);
        // HOME stays changed after the test, and the next SetUp overwrites it. The last argument 1
        // makes setenv replace a value that is already there.
        setenv("HOME", home.c_str(), 1);
        Platform::SetLocalFolderRoot(root);
        // Nothing creates this file, so the user at the screen of the real machine cannot
        // influence a test. Tests about the seat write their own file and call SetSeatFile again.
        Platform::SetSeatFile(folder / "no-seat");
    }
    void TearDown() override {
        // Both settings are held outside the fixture object, so without this they would carry over
        // into whatever runs next in the process.
        Platform::SetLocalFolderRoot("");
        Platform::SetSeatFile("");
    }

    // Must stay declared before home and root: members are initialised in declaration order, and
    // both are built from it.
    TempFolder folder;
    const std::string home = folder / "home";
    const std::string root = folder / "root";
};

TEST_F(WellKnownFoldersTest, EveryValue) {
    // The kernel resolves this link to the running test binary, which is the path expected for
    // value 16. Value 17 is the same path cut at its last slash, so /b/tests/run would give
    // /b/tests.
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string support = root + "/var/lib";
    const std::string shared = root + "/usr/local/share";
    const std::string userSupport = home + "/.local/share";
    // One row per number, with the refused ones and the out-of-range -1 and 33 included. In a
    // refused row the path is not compared with the result; it only fills the field.
    const struct {
        int value;
        bool expected;
        std::string path;  // "" for unchanged
    } cases[] = {
        {0, true, root + "/opt"},
        {1, false, ""},
        {2, true, support},
        {3, true, support},
        {4, false, ""},
        {5, false, ""},
        {6, false, ""},
        {7, false, ""},
        {8, false, ""},
        {9, true, home},
        {10, true, home + "/Documents"},
        {11, false, ""},
        {12, true, userSupport},
        {13, true, shared},
        {14, false, ""},
        {15, true, "/tmp"},
        {16, true, exe},
        {17, true, exe.substr(0, exe.find_last_of('/'))},
        {18, true, support + "/Vantor"},
        {19, true, userSupport + "/Vantor"},
        {20, true, shared + "/Vantor"},
        {21, true, support + "/Vantor/ESKA"},
        {22, true, userSupport + "/Vantor/ESKA"},
        {23, true, shared + "/Vantor/ESKA"},
        {24, true, root + "/opt/Vantor Pelmora/"},
        {25, true, support + "/Vantor/ESKA/KSApp"},
        {26, true, userSupport + "/Vantor/ESKA/KSApp"},
        {27, true, support + "/Vantor/VantorPelmora/KWQRefs"},
        {28, true, support + "/Vantor/MWZRefs"},
        {29, true, support + "/Vantor/Vantor Tressik"},
        {30, true, root + "/opt/Vantor Solvane/"},
        {31, true, root + "/etc/xdg"},
        {32, true, home + "/Library/Logs"},
        {33, false, ""},
        {-1, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // A marker that no lookup returns. It shows that a refused value leaves the argument
        // untouched, which an empty start value could not tell apart from a cleared one.
        std::string path = "previous";
        EXPECT_EQ(FileUtils::GetDirectoryPath(static_cast<FileUtils::PathType>(c.value), path),
                  c.expected);
        EXPECT_EQ(path, c.expected ? c.path : "previous");
    }
    // The looked-up folders exist; the suffixes after them are only names.
    for (const std::string& made :
         {root + "/opt", support, shared, userSupport, home + "/Documents", root + "/etc/xdg"}) {
        SCOPED_TRACE(made);
        EXPECT_TRUE(IsFolder(made));
    }
    // The loop has already returned paths through these folders, for example for 18, 19 and 24, so
    // a lookup that created its suffix would show here. A caller that wants to write there has to
    // make the rest of the path itself.
    EXPECT_FALSE(ostest::Exists(support + "/Vantor"));
    EXPECT_FALSE(ostest::Exists(userSupport + "/Vantor"));
    EXPECT_FALSE(ostest::Exists(root + "/opt/Vantor Pelmora"));
}

TEST_F(WellKnownFoldersTest, XdgVariables) {
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    // The first absolute entry wins. In "relative:<folder>/shared1:<folder>/shared2" the first
    // entry is passed over because it is not absolute, and value 13 gives shared1.
    setenv("XDG_DATA_DIRS",
           ("relative:" + (folder / "shared1") + ":" + (folder / "shared2")).c_str(), 1);
    // Paths from the variables are used as they stand, not placed below root: value 31 gives the
    // etc-xdg folder itself, where EveryValue gets root + "/etc/xdg" with the variable unset.
    setenv("XDG_CONFIG_DIRS", ((folder / "etc-xdg") + ":/etc/xdg").c_str(), 1);
    // The file lies below XDG_CONFIG_HOME and not in home/.config, so reading it proves that the
    // variable is honoured. Only the Documents line matters to value 10, and its $HOME becomes the
    // fixture's home.
    ostest::WriteFile(folder / "config/user-dirs.dirs",
                      "# written by xdg-user-dirs-update\n"
                      "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                      "XDG_DOCUMENTS_DIR=\"$HOME/My Papers\"\n");
    const struct {
        int value;
        std::string path;
    } cases[] = {
        {10, home + "/My Papers"},
        {12, folder / "data"},
        {19, folder / "data/Vantor"},
        {13, folder / "shared1"},
        {23, folder / "shared1/Vantor/ESKA"},
        {31, folder / "etc-xdg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string path;
        EXPECT_TRUE(FileUtils::GetDirectoryPath(static_cast<FileUtils::PathType>(c.value), path));
        EXPECT_EQ(path, c.path);
    }
    // The lookup of value 10 made this folder, blank in the name included. The unused second entry
    // of XDG_DATA_DIRS must not be created on the way.
    EXPECT_TRUE(IsFolder(home + "/My Papers"));
    EXPECT_FALSE(ostest::Exists(folder / "shared2"));
}

TEST_F(WellKnownFoldersTest, AFailedLookupIsFalse) {
    // Nothing can be made below a file.
    ostest::WriteFile(folder / "file", "x");
    // The root is now a regular file, so creating a folder below it fails even for root. Taking
    // away permissions would not stop a test that runs as root.
    Platform::SetLocalFolderRoot(folder / "file");
    // These values all start from a machine folder below the root. Those with a suffix, such as
    // 18, must fail together with their base folder instead of returning a path that cannot be
    // used.
    for (int value : {0, 2, 13, 18, 20, 21, 24, 28, 30, 31}) {
        SCOPED_TRACE(value);
        std::string path = "previous";
        EXPECT_FALSE(FileUtils::GetDirectoryPath(static_cast<FileUtils::PathType>(value), path));
        EXPECT_EQ(path, "previous");
    }
    // The same trick for the user's data folder, on which 12, 19, 22 and 26 are built. They do not
    // depend on the root, so they need a failure of their own.
    setenv("XDG_DATA_HOME", (folder / "file/data").c_str(), 1);
    for (int value : {12, 19, 22, 26}) {
        SCOPED_TRACE(value);
        std::string path = "previous";
        EXPECT_FALSE(FileUtils::GetDirectoryPath(static_cast<FileUtils::PathType>(value), path));
        EXPECT_EQ(path, "previous");
    }
}

TEST_F(WellKnownFoldersTest, UserLogsFolder) {
    std::string path;
    // SetUp made only home, so this first call has to create both Library and Logs.
    EXPECT_TRUE(FileUtils::GetDirectoryPath(FileUtils::kUserLogsFolder, path));
    EXPECT_EQ(path, home + "/Library/Logs");
    struct stat info {};
    ASSERT_EQ(stat((home + "/Library").c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and keeps the permissions. Both levels must be
    // closed to group and others, not just the last one.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Existing folders are success as well.
    path.clear();
    EXPECT_TRUE(FileUtils::GetDirectoryPath(FileUtils::kUserLogsFolder, path));
    EXPECT_EQ(path, home + "/Library/Logs");

    std::filesystem::remove_all(home + "/Library");
    // With a file where Library should be, Logs can neither be found nor made, and the lookup must
    // fail without touching path.
    ostest::WriteFile(home + "/Library", "a file");
    path = "previous";
    EXPECT_FALSE(FileUtils::GetDirectoryPath(FileUtils::kUserLogsFolder, path));
    EXPECT_EQ(path, "previous");
}

// UserDirFromText gets the text and the home "/h" directly, so the parsing rules are checked
// without any file.
TEST_F(WellKnownFoldersTest, UserDirsFileIsParsedNeverRun) {
    // Each line tries one rule: a commented entry, leading blanks, an escaped quote, unquoted and
    // relative values, a name that merely starts with $HOME, a shell command, a repeated key, a
    // missing closing quote and $HOME alone.
    const std::string text =
        "# comment XDG_DOCUMENTS_DIR=\"/commented\"\n"
        "XDG_MUSIC_DIR=\"$HOME/Music\"\n"
        "  XDG_VIDEOS_DIR=\"$HOME/Vid\\\"eos\"\n"
        "XDG_PICTURES_DIR=relative\n"
        "XDG_PUBLICSHARE_DIR=\"Public\"\n"
        "XDG_TEMPLATES_DIR=\"$HOMEX/t\"\n"
        "XDG_DESKTOP_DIR=\"$(touch /tmp/never)\"\n"
        "XDG_DOWNLOAD_DIR=\"/first\"\n"
        "XDG_DOWNLOAD_DIR=\"/second/\"\n"
        "XDG_UNCLOSED_DIR=\"/open\n"
        "XDG_HOME_DIR=\"$HOME\"\n";
    // A value counts when it is quoted and starts with a slash or with $HOME as a whole word, so
    // $HOMEX is refused. Of two lines for one key the last wins and its trailing slash goes:
    // "/first" then "/second/" gives "/second". The key must match in full, so XDG_MUSIC does not
    // find XDG_MUSIC_DIR.
    const struct {
        const char* key;
        bool found;
        std::string path;
    } cases[] = {
        {"XDG_MUSIC_DIR", true, "/h/Music"},
        {"XDG_VIDEOS_DIR", true, "/h/Vid\"eos"},
        {"XDG_PICTURES_DIR", false, ""},
        {"XDG_PUBLICSHARE_DIR", false, ""},
        {"XDG_TEMPLATES_DIR", false, ""},
        {"XDG_DESKTOP_DIR", false, ""},
        {"XDG_DOWNLOAD_DIR", true, "/second"},
        {"XDG_UNCLOSED_DIR", false, ""},
        {"XDG_HOME_DIR", true, "/h"},
        {"XDG_DOCUMENTS_DIR", false, ""},
        {"XDG_MUSIC", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Starts empty, so the comparison below also shows that a refused key writes nothing.
        std::string path;
        EXPECT_EQ(Platform::UserDirFromText(text, c.key, "/h", path), c.found);
        EXPECT_EQ(path, c.path);
    }
}

// The user-dirs.dirs file is read only as a regular file within a bound and never waited on:
// a named pipe, a folder or a larger file in its place gives the default Documents folder at
// once. One's own file may be a link.
TEST_F(WellKnownFoldersTest, UserDirsFileOfEveryKind) {
    const std::string good = "XDG_DOCUMENTS_DIR=\"$HOME/My Papers\"\n";
    // The real file lies outside home/.config because the loop deletes that folder each round.
    // remove_all takes away the link and leaves its target.
    ostest::WriteFile(folder / "dotfiles/user-dirs.dirs", good);
    const std::string file = home + "/.config/user-dirs.dirs";
    enum Kind { kLink, kPipe, kFolder, kOverBound };
    const struct {
        const char* label;
        Kind kind;
        std::string documents;
    } cases[] = {
        {"link to one's own file", kLink, home + "/My Papers"},
        {"named pipe", kPipe, home + "/Documents"},
        {"folder", kFolder, home + "/Documents"},
        {"over the bound", kOverBound, home + "/Documents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(home + "/.config");
        std::filesystem::create_directories(home + "/.config");
        switch (c.kind) {
            case kLink:
                std::filesystem::create_symlink(folder / "dotfiles/user-dirs.dirs", file);
                break;
            case kPipe:
                // Nobody opens this pipe for writing, so a plain blocking open for reading would
                // wait forever. That is why the lookup runs under RunWithin.
                ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
                break;
            case kFolder:
                std::filesystem::create_directories(file);
                break;
            case kOverBound:
                // The valid entry comes first and the filler alone is 65536 bytes. A reader that
                // cut the file at its bound would still find "My Papers", so the default folder
                // shows that the whole file was refused.
                ostest::WriteFile(file, good + "#" + std::string(64 * 1024, 'x') + "\n");
                break;
        }
        // The body runs in a forked child, so path lives inside it and is checked there. A failed
        // expectation reaches this test through the child's exit status.
        timelimit::RunWithin([&] {
            std::string path;
            EXPECT_TRUE(FileUtils::GetDirectoryPath(FileUtils::kConsoleUserDocumentsFolder, path));
            EXPECT_EQ(path, c.documents);
        });
    }
}

// Another user's user-dirs.dirs is not read through a link: it could lead to a file only this
// process may read.
TEST_F(WellKnownFoldersTest, AnotherUsersUserDirsFileIsNotFollowed) {
    OSTEST_REQUIRE_ROOT();
    const std::string otherHome = folder / "other";
    std::filesystem::create_directories(otherHome + "/.config");
    // Even root may be refused a change of owner, for instance on some mounted file systems. The
    // test is then skipped, since it could not set up its case.
    if (!ostest::CanGiveAway(otherHome, 65534, 65534)) {
        GTEST_SKIP() << "owners cannot be changed here; skipped";
    }
    // Filled in by hand instead of looked up, so that the home of this account lies in the
    // temporary folder and not where the system's password entry says.
    Platform::UserAccount other;
    other.uid = 65534;
    other.gid = 65534;
    other.name = "nobody";
    other.home = otherHome;
    // This process runs as root and can read the file, while uid 65534 cannot. The folder name in
    // it serves as a tracer: if the link were followed, "from-root-only" would turn up in the
    // result.
    ostest::WriteFile(folder / "root-only", "XDG_DOCUMENTS_DIR=\"$HOME/from-root-only\"\n", 0600);
    std::filesystem::create_symlink(folder / "root-only", otherHome + "/.config/user-dirs.dirs");
    std::string path;
    // SpecialFolderPath is called directly because it takes the account as an argument.
    // GetDirectoryPath has no such parameter.
    ASSERT_TRUE(Platform::SpecialFolderPath(Platform::FolderDomain::User,
                                            Platform::SpecialFolder::Documents, &other, path));
    EXPECT_EQ(path, otherHome + "/Documents");
    EXPECT_FALSE(ostest::Exists(otherHome + "/from-root-only"));

    // A regular file of its own is read.
    std::filesystem::remove(otherHome + "/.config/user-dirs.dirs");
    // The link had to go first, as writing through it would have changed root-only instead of
    // making a file in this home.
    ostest::WriteFile(otherHome + "/.config/user-dirs.dirs",
                      "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    ASSERT_TRUE(Platform::SpecialFolderPath(Platform::FolderDomain::User,
                                            Platform::SpecialFolder::Documents, &other, path));
    EXPECT_EQ(path, otherHome + "/Papers");
}

TEST_F(WellKnownFoldersTest, ConsoleUserFromTheSeat) {
    // The session record is looked for next to the seat's folder: seats/seat0 with ACTIVE=c2 leads
    // to sessions/c2. The two folders must keep this layout for the greeter row to work.
    const std::string seat = folder / "seats/seat0";
    // Uid 0 is used because its account name, root, can be compared. A missing session record
    // still counts as a user, while CLASS=greeter does not. 4294967295 is the 32-bit form of -1,
    // so it has to be refused although it is all digits.
    const struct {
        const char* label;
        std::string seatText;
        std::string session;
        bool found;
    } cases[] = {
        {"an active user", "ACTIVE=c2\nACTIVE_UID=0\n", "CLASS=user\n", true},
        {"an active user without a session record", "ACTIVE=c2\nACTIVE_UID=0\n", "", true},
        {"the greeter", "ACTIVE=c2\nACTIVE_UID=0\n", "CLASS=greeter\n", false},
        {"no active user", "ACTIVE=\n", "", false},
        {"a signed id", "ACTIVE_UID=-1\n", "", false},
        {"the no-user id", "ACTIVE_UID=4294967295\n", "", false},
        {"an empty file", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this the row with no session record would still see the CLASS=user file of the
        // row before.
        std::filesystem::remove_all(folder / "sessions");
        ostest::WriteFile(seat, c.seatText);
        if (!c.session.empty()) {
            ostest::WriteFile(folder / "sessions/c2", c.session);
        }
        Platform::SetSeatFile(seat);
        Platform::UserAccount account;
        account.name = "previous";
        EXPECT_EQ(Platform::ConsoleUser(account), c.found);
        EXPECT_EQ(account.name, c.found ? "root" : "previous");
    }
}

// Another user's folders come from its password entry; what is made for it is given to it,
// and nothing is made through a link planted in its home.
TEST_F(WellKnownFoldersTest, FoldersMadeForAnotherUser) {
    OSTEST_REQUIRE_ROOT();
    const std::string otherHome = folder / "other";
    std::filesystem::create_directories(otherHome);
    if (!ostest::CanGiveAway(otherHome, 65534, 65534)) {
        GTEST_SKIP() << "owners cannot be changed here; skipped";
    }
    Platform::UserAccount other;
    other.uid = 65534;
    other.gid = 65534;
    other.name = "nobody";
    other.home = otherHome;

    // The variable describes this process's own user and must not steer the folders of another
    // account. The check on "mine" further down shows that it was neither used nor created.
    setenv("XDG_DATA_HOME", (folder / "mine").c_str(), 1);
    std::string path;
    ASSERT_TRUE(Platform::SpecialFolderPath(
        Platform::FolderDomain::User, Platform::SpecialFolder::ApplicationSupport, &other, path));
    EXPECT_EQ(path, otherHome + "/.local/share");
    for (const std::string& made : {otherHome + "/.local", otherHome + "/.local/share"}) {
        SCOPED_TRACE(made);
        struct stat info {};
        // lstat does not follow links, so a link in place of a made folder would fail the S_ISDIR
        // check instead of passing as its target.
        ASSERT_EQ(lstat(made.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // A folder made by root belongs to uid 0 until it is handed over. Each new level has to
        // change owner, or the user could not use .local/share through a .local that is root's
        // with mode 0700.
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    EXPECT_FALSE(ostest::Exists(folder / "mine"));

    std::filesystem::create_directories(folder / "elsewhere");
    // Stands for a link the user planted. Following it would make elsewhere/app, outside the home,
    // with the rights of this process.
    std::filesystem::create_directory_symlink(folder / "elsewhere", otherHome + "/.config");
    EXPECT_FALSE(Platform::MakeFolders(otherHome + "/.config/app", 0700, &other));
    EXPECT_FALSE(ostest::Exists(folder / "elsewhere/app"));
    EXPECT_FALSE(Platform::MakeFolders(folder / "outside-home", 0700, &other));
    // As text this path begins with the home, but ".." leads out to folder/escape. Comparing
    // prefixes alone would let it through.
    EXPECT_FALSE(Platform::MakeFolders(otherHome + "/../escape", 0700, &other));
    EXPECT_FALSE(ostest::Exists(folder / "outside-home"));
    EXPECT_FALSE(ostest::Exists(folder / "escape"));
}

TEST_F(WellKnownFoldersTest, ConsoleUserFoldersWhenRunningAsRoot) {
    OSTEST_REQUIRE_ROOT();
    Platform::UserAccount nobody;
    // The account has to differ from the root user running the test, and its home must be missing;
    // otherwise the lookups below could succeed. AccountForName comes first in the condition
    // because it fills in nobody for the other two checks.
    if (!Platform::AccountForName("nobody", nobody) || nobody.uid == 0 || IsFolder(nobody.home)) {
        GTEST_SKIP() << "needs an account \"nobody\" without a home folder; skipped";
    }
    // The user at the screen has no home folder: its folders cannot be found.
    ostest::WriteFile(folder / "seats/seat0", "ACTIVE_UID=" + std::to_string(nobody.uid) + "\n");
    Platform::SetSeatFile(folder / "seats/seat0");
    // These values belong to the user at the screen. They must fail rather than fall back to
    // root's own folders, which would put that user's data in the wrong home.
    for (int value : {10, 12, 19, 22, 26}) {
        SCOPED_TRACE(value);
        std::string path = "previous";
        EXPECT_FALSE(FileUtils::GetDirectoryPath(static_cast<FileUtils::PathType>(value), path));
        EXPECT_EQ(path, "previous");
    }
    // This process's own folders are unaffected.
    std::string path;
    // kHomeFolder follows the process and not the seat, so it still gives the fixture's home.
    EXPECT_TRUE(FileUtils::GetDirectoryPath(FileUtils::kHomeFolder, path));
    EXPECT_EQ(path, home);
}

}  // namespace
