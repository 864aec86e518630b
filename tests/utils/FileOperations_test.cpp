// Files and folders created, copied, renamed, removed, read, written, hidden and opened, each
// case in a fresh temporary folder.
#include <limits.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/utils/OsTesting.h"
#include "tests/utils/TimeLimit.h"
#include "tests/utils/XMLParserTesting.h"
#include "utils/FileUtils.h"
#include "utils/platform/FolderCopy.h"
#include "utils/platform/Opener.h"

namespace {

using ESKAUtils::FileUtils;
using ostest::Exists;
using ostest::ReadFile;
using ostest::TempFolder;
using ostest::WriteFile;
using xmltest::CapturingLogger;
using xmltest::Line;
using Lines = std::vector<Line>;

// Runs `FileUtils` against real files and then looks at the disk and at the captured log, so a
// result counts only if return value, file state and log lines agree. Each test builds its files
// in the fixture's `folder`, passes `log` to the calls and clears it between steps whose lines are
// compared separately. The helpers look at a path itself and don't follow a link at its end, which
// lets the tests tell a link from its target. Calls that could block, or that need altered process
// limits, run under `timelimit::RunWithin`. Settings that reach beyond one test, such as the
// umask, the copy tool and the opener, are set back by the test that changed them.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// A link to a folder doesn't count, since `lstat` describes the link. A path that can't be
// examined gives false.
bool IsFolder(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Directory iteration has no fixed order, so the names are sorted to compare with a literal list.
// Names with a leading dot are included, which is how leftover temporary files would show up. The
// iterator throws if the folder can't be opened.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class FileOperationsTest : public ::testing::Test {
protected:
    TempFolder folder;
    CapturingLogger log;
};

TEST_F(FileOperationsTest, CreateDirectory) {
    // This file serves the two failing rows: a folder can't be made at its path, nor below it.
    WriteFile(folder / "file", "x");
    const struct {
        const char* label;
        std::string path;
        bool expected;
    } cases[] = {
        {"three levels below an existing folder", folder / "a/b/c", true},
        {"an existing folder", folder.path(), true},
        {"trailing separator", folder / "d/e/", true},
        {"an existing file", folder / "file", false},
        {"below a file", folder / "file/sub", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FileUtils::CreateDirectoryAtPath(c.path, false, &log), c.expected);
        if (c.expected) {
            EXPECT_TRUE(IsFolder(c.path));
        }
    }
    // Only the deepest level is checked in the loop, so a level in between is checked here.
    EXPECT_TRUE(IsFolder(folder / "a/b"));
    EXPECT_FALSE(Exists(folder / "file/sub"));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(FileOperationsTest, CreateDirectorySetsExactPermissions) {
    // The umask belongs to the whole process. With 077 a folder asked for as 0777 ends up as 0700,
    // which is what the first call gives, while the second must reach 0775 despite it. It is put
    // back before the checks, so nothing later inherits it.
    const mode_t previous = umask(077);
    EXPECT_TRUE(FileUtils::CreateDirectoryAtPath(folder / "loose/one", false));
    EXPECT_TRUE(FileUtils::CreateDirectoryAtPath(folder / "exact/one", true));
    umask(previous);
    EXPECT_EQ(ModeOf(folder / "loose/one"), 0700u);
    // The exact mode applies to every level the call creates, not just to the last one.
    EXPECT_EQ(ModeOf(folder / "exact"), 0775u);
    EXPECT_EQ(ModeOf(folder / "exact/one"), 0775u);
}

TEST_F(FileOperationsTest, CreateDirectoryTakesTheParentsOwner) {
    OSTEST_REQUIRE_ROOT();
    const std::string parent = folder / "owned";
    std::filesystem::create_directories(parent);
    // Besides answering whether owners can be changed, this call has to leave `parent` with owner
    // and group 65534, because no other line changes them and the first row below depends on it.
    if (!ostest::CanGiveAway(parent, 65534, 65534)) {
        GTEST_SKIP() << "owners cannot be changed here; skipped";
    }
    std::filesystem::create_directories(folder / "real");
    std::filesystem::create_symlink(folder / "real", folder / "link");

    // The link's target gets the other owner on purpose. If the parent were looked up through the
    // link, `real/child` would end up with 65534 instead of the 0 expected below.
    ASSERT_EQ(chown((folder / "real").c_str(), 65534, 65534), 0);

    // The flag decides about the owner too: with true the new folder takes its parent's, with
    // false it stays with the calling user, here root.
    EXPECT_TRUE(FileUtils::CreateDirectoryAtPath(parent + "/child", true));
    EXPECT_TRUE(FileUtils::CreateDirectoryAtPath(parent + "/plain", false));
    EXPECT_TRUE(FileUtils::CreateDirectoryAtPath(folder / "link/child", true));
    const struct {
        std::string path;
        uid_t owner;
    } expected[] = {
        {parent + "/child", 65534},
        {parent + "/plain", 0},
        // A parent named through a link gives no owner.
        {folder / "real/child", 0},
    };
    for (const auto& c : expected) {
        SCOPED_TRACE(c.path);
        struct stat info {};
        ASSERT_EQ(stat(c.path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(info.st_gid, c.owner);
    }
}

TEST_F(FileOperationsTest, DeleteDirectory) {
    std::string text = "untouched";
    const std::string tree = folder / "tree";
    WriteFile(tree + "/sub/file", "x");

    // Without the recursive flag a folder with entries is refused, nothing in it is touched, and
    // the refusal writes no line.
    EXPECT_FALSE(FileUtils::DeleteDirectoryAtPath(tree, text, false, false, &log, true));
    EXPECT_TRUE(Exists(tree + "/sub/file"));
    EXPECT_TRUE(log.lines.empty());

    EXPECT_TRUE(FileUtils::DeleteDirectoryAtPath(tree, text, true, false, &log, true));
    EXPECT_FALSE(Exists(tree));
    EXPECT_EQ(
        log.lines,
        (Lines{{30, "Successfully deleted directory from path: " + tree + ". Recursive: 1"}}));

    log.clear();
    // An empty folder needs no recursion. The number at the end of the line repeats the recursive
    // flag, 0 here and 1 above.
    std::filesystem::create_directories(folder / "empty");
    EXPECT_TRUE(FileUtils::DeleteDirectoryAtPath(folder / "empty", text, false, false, &log, true));
    EXPECT_EQ(log.lines, (Lines{{30, "Successfully deleted directory from path: " +
                                         (folder / "empty") + ". Recursive: 0"}}));

    log.clear();
    WriteFile(folder / "quiet/x", "x");
    EXPECT_TRUE(FileUtils::DeleteDirectoryAtPath(folder / "quiet", text, true, true, &log, false));
    EXPECT_TRUE(log.lines.empty());

    // A path that is no folder has no entries and is removed.
    WriteFile(folder / "single", "x");
    EXPECT_TRUE(
        FileUtils::DeleteDirectoryAtPath(folder / "single", text, false, false, &log, false));
    EXPECT_FALSE(Exists(folder / "single"));

    // The empty path fails without a line, and the missing path fails with one. The log was last
    // cleared before the quiet deletion, so the single line expected below also proves that the
    // deletions in between wrote nothing.
    EXPECT_FALSE(FileUtils::DeleteDirectoryAtPath("", text, true, false, &log, true));
    EXPECT_FALSE(
        FileUtils::DeleteDirectoryAtPath(folder / "missing", text, true, false, &log, true));
    EXPECT_EQ(log.lines, (Lines{{40, "Failed to remove file. Error: No such file or directory"}}));
    // The text argument went through every call above, successful or not, and none of them changed
    // it.
    EXPECT_EQ(text, "untouched");
}

TEST_F(FileOperationsTest, DeleteDirectoryNeverFollowsLinksOrRemovesTheRoot) {
    std::string text;
    WriteFile(folder / "outside/keep", "keep");
    WriteFile(folder / "tree/file", "x");
    // The link sits inside the tree that is deleted. Removing the link itself is right, but
    // descending through it would delete `outside/keep`.
    std::filesystem::create_directory_symlink(folder / "outside", folder / "tree/link");
    EXPECT_TRUE(FileUtils::DeleteDirectoryAtPath(folder / "tree", text, true, false, &log, false));
    EXPECT_FALSE(Exists(folder / "tree"));
    EXPECT_EQ(ReadFile(folder / "outside/keep"), "keep");

    // The root is spelled three ways, so comparing the path with "/" alone would not be enough.
    // The last spelling reaches the root only if the temporary folder lies two levels deep, as in
    // /tmp/x, where x/.. is /tmp and its parent is the root.
    for (const std::string& root : {std::string("/"), std::string("//"), folder / "../.."}) {
        SCOPED_TRACE(root);
        log.clear();
        EXPECT_FALSE(FileUtils::DeleteDirectoryAtPath(root, text, true, false, &log, true));
        EXPECT_EQ(log.lines,
                  (Lines{{40, "Failed to remove file. Error: Operation not permitted"}}));
    }
    EXPECT_TRUE(Exists("/tmp"));
}

TEST_F(FileOperationsTest, DeleteFile) {
    WriteFile(folder / "file", "x");
    WriteFile(folder / "full/file", "x");
    std::filesystem::create_directories(folder / "empty");
    // Success means that nothing is at the path afterwards, so a path that never existed succeeds
    // as well. The last row relies on the one before it: `full` could not be deleted, so
    // `full/file` is still a regular file and nothing can exist below it.
    const struct {
        const char* label;
        std::string path;
        bool expected;
        bool gone;
    } cases[] = {
        {"missing", folder / "missing", true, true},
        {"a file", folder / "file", true, true},
        {"an empty folder", folder / "empty", true, true},
        {"a folder with a file", folder / "full", false, false},
        {"below a file", folder / "full/file/x", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FileUtils::DeleteFileAtPath(c.path, false, &log), c.expected);
        EXPECT_EQ(!Exists(c.path), c.gone);
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(FileOperationsTest, Rename) {
    WriteFile(folder / "from", "x");
    EXPECT_TRUE(FileUtils::RenamePathToPath(folder / "from", folder / "to", false, &log));
    EXPECT_EQ(ReadFile(folder / "to"), "x");
    EXPECT_TRUE(log.lines.empty());
    // The first rename moved `from` away, so the same source is now missing. The line carries both
    // the error number and its text, and nothing is created at `to2`.
    EXPECT_FALSE(FileUtils::RenamePathToPath(folder / "from", folder / "to2", false, &log));
    EXPECT_EQ(log.lines, (Lines{{50,
                                 "Failed to rename Error code (2:No such file or directory) "
                                 "the directory from " +
                                     (folder / "from") + " to " + (folder / "to2") + "."}}));
}

TEST_F(FileOperationsTest, CopyFile) {
    const std::string source = folder / "source.txt";
    WriteFile(source, "new content", 0640);
    WriteFile(folder / "tree/a/one", "1");
    WriteFile(folder / "tree/two", "2");
    const std::string copyLine = "Error Failed to copy src file '%s' to dst file '%s'.";
    struct Case {
        const char* label;
        std::string source;
        std::string destination;
        bool replace;
        std::string before;  // the destination file's content beforehand, "" for none
        bool folderBefore;   // a folder with a file in it at the destination beforehand
        bool expected;
        std::string after;  // the destination file's content afterwards, "" for no file
        std::string line;   // the log line, "" for none
        int level;
    };
    // With replace off an existing file makes the copy fail and keeps its content. With replace on
    // it is exchanged, but a folder with something in it is not, and that failure has its own
    // message. Missing parent folders are created, as for `new/deep/d3`.
    const Case cases[] = {
        {"replace an existing file", source, folder / "d1", true, "old", false, true, "new content",
         "", 0},
        {"no replace onto an existing file", source, folder / "d2", false, "old", false, false,
         "old", copyLine, 50},
        {"a new file in new folders", source, folder / "new/deep/d3", false, "", false, true,
         "new content", "", 0},
        {"replace with nothing there", source, folder / "d4", true, "", false, true, "new content",
         "", 0},
        {"replace a folder with a file in it", source, folder / "d5", true, "", true, false, "",
         "Unable to delete destination file '%s'.", 50},
        {"a missing source", folder / "missing", folder / "d6", true, "", false, false, "",
         copyLine, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        if (!c.before.empty()) {
            WriteFile(c.destination, c.before);
        }
        if (c.folderBefore) {
            WriteFile(c.destination + "/inside", "x");
        }
        EXPECT_EQ(FileUtils::CopyFileFromSourceToDestination(c.source, c.destination, c.replace,
                                                             false, false, &log),
                  c.expected);
        // Checking for a regular file, not for existence, lets the row with a folder at the
        // destination pass: `d5` is still there, but as a folder.
        if (c.after.empty()) {
            EXPECT_FALSE(std::filesystem::is_regular_file(c.destination));
        } else {
            EXPECT_EQ(ReadFile(c.destination), c.after);
        }
        if (c.line.empty()) {
            EXPECT_TRUE(log.lines.empty());
        } else {
            char expected[1024];
            // The two messages take a different number of paths: the copy message names source and
            // destination, the deletion message only the destination.
            if (c.line == copyLine) {
                snprintf(expected, sizeof expected, copyLine.c_str(), c.source.c_str(),
                         c.destination.c_str());
            } else {
                snprintf(expected, sizeof expected, c.line.c_str(), c.destination.c_str());
            }
            EXPECT_EQ(log.lines, (Lines{{c.level, expected}}));
        }
    }
    // The copy carries the source's permission bits, also where a file was there before.
    EXPECT_EQ(ModeOf(folder / "d1"), 0640u);
    // Nothing temporary is left beside the destinations.
    EXPECT_EQ(Entries(folder.path()),
              (std::vector<std::string>{"d1", "d2", "d4", "d5", "new", "source.txt", "tree"}));
}

// The new file is renamed over the old one: whoever still holds the old file keeps it whole.
TEST_F(FileOperationsTest, CopyWithReplaceSwapsInANewFile) {
    WriteFile(folder / "source", "new");
    WriteFile(folder / "destination", "old");
    // A hard link is a second name for the same file. Had the copy written into the existing file,
    // `held` would read "new" as well. Renaming a new file over `destination` only detaches that
    // name and leaves the old data under `held`.
    std::filesystem::create_hard_link(folder / "destination", folder / "held");
    EXPECT_TRUE(FileUtils::CopyFileFromSourceToDestination(
        folder / "source", folder / "destination", true, false, false, &log));
    EXPECT_EQ(ReadFile(folder / "destination"), "new");
    EXPECT_EQ(ReadFile(folder / "held"), "old");
    EXPECT_TRUE(log.lines.empty());
}

// Copy with replace where the destination's folder takes no new file: the destination cannot
// be deleted, and it stays whole. "/proc" takes no new file whoever asks, root included; a
// read-only folder stops only others.
TEST_F(FileOperationsTest, CopyWithReplaceOntoADestinationThatCannotBeDeleted) {
    const std::string source = folder / "source";
    WriteFile(source, "new");
    // Opening a named pipe for reading normally waits until somebody opens it for writing, and
    // nobody does here. The copy has to refuse it without waiting, which the time limit below
    // enforces.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);
    WriteFile(folder / "locked/destination", "old");
    // Making or removing a name needs write permission on the folder, not on the file, so 0555 on
    // `locked` stops both for ordinary users.
    chmod((folder / "locked").c_str(), 0555);
    const std::string deleteLine = "Unable to delete destination file '%s'.";
    const std::string copyLine = "Error Failed to copy src file '%s' to dst file '%s'.";
    const struct {
        const char* label;
        std::string source;
        std::string destination;
        bool rootBypasses;  // root may write there all the same
        // The rows fix which failure is named. If something is at the destination and can't be
        // replaced, it is the deletion; if nothing is there, it is the copy. A pipe as source also
        // gives the copy message although its destination is locked, so the source has to be
        // judged before the destination.
        std::string line;
    } cases[] = {
        {"a file of /proc", source, "/proc/version", false, deleteLine},
        {"a folder that is not writable", source, folder / "locked/destination", true, deleteLine},
        {"nothing to delete, no file can be made", source, "/proc/fontspanel-none", false,
         copyLine},
        {"a source that is a named pipe", folder / "pipe", folder / "locked/destination", false,
         copyLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.rootBypasses && ostest::IsRoot()) {
            continue;  // root writes into a read-only folder
        }
        // State and content are taken before the call, because the rows differ in whether anything
        // is at the destination, and a failed copy must leave either situation as it was.
        const bool existed = Exists(c.destination);
        const std::string before = existed ? ReadFile(c.destination) : "";
        timelimit::RunWithin([&] {
            log.clear();
            EXPECT_FALSE(FileUtils::CopyFileFromSourceToDestination(c.source, c.destination, true,
                                                                    false, false, &log));
            char expected[1024];
            if (c.line == copyLine) {
                snprintf(expected, sizeof expected, copyLine.c_str(), c.source.c_str(),
                         c.destination.c_str());
            } else {
                snprintf(expected, sizeof expected, c.line.c_str(), c.destination.c_str());
            }
            EXPECT_EQ(log.lines, (Lines{{50, expected}}));
        });
        EXPECT_EQ(Exists(c.destination), existed);
        if (existed) {
            EXPECT_EQ(ReadFile(c.destination), before);
        }
    }
    // Write permission comes back so that the entries of `locked` can be removed during cleanup.
    // The listing then shows that no temporary file was left in it.
    chmod((folder / "locked").c_str(), 0755);
    EXPECT_EQ(Entries(folder / "locked"), std::vector<std::string>{"destination"});
}

// A copy with replace that runs out of descriptors after opening its source failed the copy
// itself, not the deletion: the copy line, and the destination stays whole.
TEST_F(FileOperationsTest, CopyWithReplaceOutOfDescriptorsIsACopyFailure) {
    WriteFile(folder / "source", "new");
    WriteFile(folder / "destination", "old");
    timelimit::RunWithin([&] {
        // One line before the limit: a sanitizer's first check of the logger opens files.
        FileUtils::HideDirectoryAtPath(folder / "missing", &log);
        log.clear();
        // Only one more descriptor may be opened: the source's.
        const int free = dup(0);
        ASSERT_GE(free, 0);
        close(free);
        const rlimit limit{static_cast<rlim_t>(free + 1), static_cast<rlim_t>(free + 1)};
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
        EXPECT_FALSE(FileUtils::CopyFileFromSourceToDestination(
            folder / "source", folder / "destination", true, false, false, &log));
        EXPECT_EQ(log.lines,
                  (Lines{{50, "Error Failed to copy src file '" + (folder / "source") +
                                  "' to dst file '" + (folder / "destination") + "'."}}));
    });
    EXPECT_EQ(ReadFile(folder / "destination"), "old");
    EXPECT_EQ(Entries(folder.path()), (std::vector<std::string>{"destination", "source"}));
}

// The temporary file beside a destination must itself be a name the folder takes, also when
// the destination's name is as long as a name may be.
TEST_F(FileOperationsTest, ReplacingAFileWithTheLongestName) {
    // `NAME_MAX` is the longest name a folder entry may have, so a temporary name made by adding
    // even one character to the destination's name would be refused.
    const std::string destination = folder / std::string(NAME_MAX, 'n');
    WriteFile(folder / "source", "new");
    EXPECT_TRUE(FileUtils::CreateFileWithContentAtPath(destination, "first", &log));
    // The first write finds nothing at the path, so this second one is needed to exercise
    // replacement of an existing file. The copy further down does the same through the other
    // method.
    EXPECT_TRUE(FileUtils::CreateFileWithContentAtPath(destination, "second", &log));
    EXPECT_EQ(ReadFile(destination), "second");
    EXPECT_TRUE(FileUtils::CopyFileFromSourceToDestination(folder / "source", destination, true,
                                                           false, false, &log));
    EXPECT_EQ(ReadFile(destination), "new");
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(Entries(folder.path()),
              (std::vector<std::string>{std::string(NAME_MAX, 'n'), "source"}));
}

TEST_F(FileOperationsTest, CopyFolderHierarchy) {
    WriteFile(folder / "tree/a/one", "1");
    WriteFile(folder / "tree/two", "2", 0600);
    // The target is relative, so the copied link refers to the `two` beside it in the copy. The
    // link must be copied as a link, with its text unchanged.
    std::filesystem::create_symlink("two", folder / "tree/link");
    EXPECT_TRUE(FileUtils::CopyFileFromSourceToDestination(folder / "tree", folder / "copy", false,
                                                           false, false, &log));
    EXPECT_EQ(ReadFile(folder / "copy/a/one"), "1");
    EXPECT_EQ(ReadFile(folder / "copy/two"), "2");
    EXPECT_EQ(ModeOf(folder / "copy/two"), 0600u);
    EXPECT_EQ(std::filesystem::read_symlink(folder / "copy/link"), "two");
    // An existing destination is never merged into or overwritten.
    EXPECT_FALSE(FileUtils::CopyFileFromSourceToDestination(folder / "tree", folder / "copy", true,
                                                            false, false, &log));
    EXPECT_EQ(log.lines.size(), 1u);
    // `EXPECT_EQ` lets the test go on after a failure, so the emptiness check keeps the index from
    // reading past an empty vector.
    EXPECT_TRUE(log.lines.empty() || log.lines[0].level == 50);
}

TEST_F(FileOperationsTest, CopyFolderWithTheCopyTool) {
    WriteFile(folder / "-src/a/one", "1");
    WriteFile(folder / "-src/two", "2", 0600);
    // Unlike `CopyFileFromSourceToDestination`, this method merges into an existing folder, so
    // `kept` must survive beside the copied entries.
    WriteFile(folder / "dst/kept", "kept");
    WriteFile(folder / "file", "x");
    EXPECT_TRUE(FileUtils::utilCopySrcFolderToDstFolder(folder / "-src", folder / "dst", false));
    EXPECT_EQ(ReadFile(folder / "dst/a/one"), "1");
    EXPECT_EQ(ModeOf(folder / "dst/two"), 0600u);
    EXPECT_EQ(ReadFile(folder / "dst/kept"), "kept");
    // None of the three levels exists yet, so the method has to create them. The source folder's
    // content lands directly in `w`, not in a folder named after the source.
    EXPECT_TRUE(FileUtils::utilCopySrcFolderToDstFolder(folder / "-src", folder / "n/e/w", false));
    EXPECT_EQ(ReadFile(folder / "n/e/w/two"), "2");

    EXPECT_FALSE(FileUtils::utilCopySrcFolderToDstFolder(folder / "file", folder / "x", false));
    EXPECT_FALSE(FileUtils::utilCopySrcFolderToDstFolder(folder / "missing", folder / "x", false));
    // The tool's exit status is the result.
    ESKAUtils::Platform::SetFolderCopyTool("/bin/false");
    EXPECT_FALSE(FileUtils::utilCopySrcFolderToDstFolder(folder / "-src", folder / "y", false));
    ESKAUtils::Platform::SetFolderCopyTool(folder / "no-tool");
    EXPECT_FALSE(FileUtils::utilCopySrcFolderToDstFolder(folder / "-src", folder / "y", false));
    ESKAUtils::Platform::SetFolderCopyTool("");
    EXPECT_FALSE(Exists(folder / "x"));
}

TEST_F(FileOperationsTest, CreateFileWithContent) {
    // The explicit length of 10 matters, because without it the string would end at the zero byte
    // after 5 characters. The file must hold all ten, so the content is written by length and not
    // as a C string.
    const std::string bytes("line\n\0tail", 10);
    EXPECT_TRUE(FileUtils::CreateFileWithContentAtPath(folder / "f", bytes, &log));
    EXPECT_EQ(ReadFile(folder / "f"), bytes);
    // Seven bytes follow ten. If the old file were overwritten in place without being cut, its
    // last three bytes would remain.
    EXPECT_TRUE(FileUtils::CreateFileWithContentAtPath(folder / "f", "shorter", &log));
    EXPECT_EQ(ReadFile(folder / "f"), "shorter");
    EXPECT_TRUE(FileUtils::CreateFileWithContentAtPath(folder / "empty", "", &log));
    EXPECT_EQ(ReadFile(folder / "empty"), "");
    EXPECT_FALSE(FileUtils::CreateFileWithContentAtPath("", "x", &log));
    // Missing parents are not created here, in contrast to the copy methods, and the listing below
    // confirms that the failed call left nothing.
    EXPECT_FALSE(FileUtils::CreateFileWithContentAtPath(folder / "no/parent", "x", &log));
    EXPECT_EQ(Entries(folder.path()), (std::vector<std::string>{"empty", "f"}));
}

TEST_F(FileOperationsTest, LoadText) {
    // The first two bytes choose the byte order, and the result is UTF-8 without the mark. For the
    // pair, 3D D8 00 DE gives the units D83D and DE00, hence 10000 + 3D * 400 + 200 = 1F600 in
    // hexadecimal, which takes four bytes in UTF-8. Lengths are given where the bytes contain
    // zeros, as the string would stop there otherwise.
    const struct {
        const char* label;
        std::string bytes;
        bool expected;
        std::string text;
    } cases[] = {
        {"UTF-8", "caf\xC3\xA9\n", true, "caf\xC3\xA9\n"},
        {"empty", "", true, ""},
        {"UTF-16 little-endian",
         std::string("\xFF\xFE"
                     "c\0\xE9\0",
                     6),
         true, "c\xC3\xA9"},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0c\0\xE9", 6), true, "c\xC3\xA9"},
        {"UTF-16 with a surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), true,
         "\xF0\x9F\x98\x80"},
        {"neither", std::string("\xFF\xFE\x00", 3), false, "previous"},
        {"a byte-order mark alone", "\xFF\xFE", true, ""},
        {"a lone surrogate", std::string("\xFF\xFE\x3D\xD8", 4), false, "previous"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(folder / "text", c.bytes);
        // A value set beforehand separates two outcomes that would look alike with an empty
        // string: an empty file gives true and clears the text, while undecodable bytes give false
        // and leave it alone.
        std::string text = "previous";
        EXPECT_EQ(FileUtils::LoadContentOfFileAtPath(folder / "text", text, &log), c.expected);
        EXPECT_EQ(text, c.text);
    }
    std::string text = "previous";
    EXPECT_FALSE(FileUtils::LoadContentOfFileAtPath(folder / "missing", text, &log));
    // Opening a folder for reading can succeed on Linux and only the read then fails, so this case
    // is separate from the missing path.
    EXPECT_FALSE(FileUtils::LoadContentOfFileAtPath(folder.path(), text, &log));
    EXPECT_EQ(text, "previous");
}

TEST_F(FileOperationsTest, LoadBytes) {
    WriteFile(folder / "data", "0123456789");
    WriteFile(folder / "empty", "");
    const struct {
        const char* label;
        std::string path;
        // This is an upper bound, not a demand: a file of 10 bytes gives 4 for a bound of 4 and
        // all 10 for a bound of 100, and both succeed. Zero succeeds too and yields nothing.
        unsigned long maxBytes;
        bool expected;
        std::string bytes;
    } cases[] = {
        {"fewer than the file", folder / "data", 4, true, "0123"},
        {"more than the file", folder / "data", 100, true, "0123456789"},
        {"exactly the file", folder / "data", 10, true, "0123456789"},
        {"none", folder / "data", 0, true, ""},
        {"an empty file", folder / "empty", 10, true, ""},
        {"missing", folder / "missing", 10, false, ""},
        {"a folder", folder.path(), 10, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The vector starts filled to show that old content never remains. On failure it comes
        // back empty, whereas the text version above keeps the caller's value.
        std::vector<char> content = {'o', 'l', 'd'};
        EXPECT_EQ(FileUtils::LoadContentOfFileAtPath(c.path, c.maxBytes, content, &log),
                  c.expected);
        EXPECT_EQ(std::string(content.begin(), content.end()), c.bytes);
    }
}

TEST_F(FileOperationsTest, SizeModeAndFlush) {
    WriteFile(folder / "data", "12345");
    std::filesystem::create_symlink("data", folder / "link");
    // A start value that matches no expected size shows that the call stored its result.
    unsigned long long size = 99;
    EXPECT_TRUE(FileUtils::GetFileSize(folder / "data", size));
    EXPECT_EQ(size, 5u);
    EXPECT_TRUE(FileUtils::GetFileSize(folder / "link", size));
    EXPECT_EQ(size, 4u);  // the link's own size: its target's name
    EXPECT_FALSE(FileUtils::GetFileSize(folder / "missing", size));
    // Failure sets the size to 0, so only the return value tells a missing file from an empty one.
    EXPECT_EQ(size, 0u);

    EXPECT_TRUE(FileUtils::SetMode(folder / "data", 0600));
    EXPECT_EQ(ModeOf(folder / "data"), 0600u);
    EXPECT_FALSE(FileUtils::SetMode(folder / "missing", 0600));
    EXPECT_TRUE(FileUtils::FlushFileBuffers(folder / "data"));
    // A missing file counts as success here, so a true result says nothing about whether the path
    // exists.
    EXPECT_TRUE(FileUtils::FlushFileBuffers(folder / "missing"));
}

TEST_F(FileOperationsTest, HideAndUnhide) {
    const std::string hidden = folder / ".hidden";
    std::filesystem::create_directories(folder / "one");
    std::filesystem::create_directories(folder / "two");
    EXPECT_TRUE(FileUtils::HideDirectoryAtPath(folder / "one", &log));
    // Hiding is repeatable: the name is already listed, so the list stays the same.
    EXPECT_TRUE(FileUtils::HideDirectoryAtPath(folder / "one", &log));
    // The separator at the end is dropped before the name is taken, otherwise the entry would be
    // empty or would not match `two`.
    EXPECT_TRUE(FileUtils::HideDirectoryAtPath(folder / "two/", &log));
    EXPECT_EQ(ReadFile(hidden), "one\ntwo\n");
    EXPECT_TRUE(FileUtils::UnHideDirectoryAtPath(folder / "one", &log));
    EXPECT_EQ(ReadFile(hidden), "two\n");
    // Showing a folder that isn't listed succeeds and leaves the list as it is.
    EXPECT_TRUE(FileUtils::UnHideDirectoryAtPath(folder / "one", &log));
    EXPECT_TRUE(FileUtils::UnHideDirectoryAtPath(folder / "two", &log));
    // Once the last name is gone the list itself is deleted, not left empty.
    EXPECT_FALSE(Exists(hidden));
    EXPECT_TRUE(log.lines.empty());

    // Names others put in the list stay.
    WriteFile(hidden, "other\n");
    EXPECT_TRUE(FileUtils::HideDirectoryAtPath(folder / "one", &log));
    EXPECT_TRUE(FileUtils::UnHideDirectoryAtPath(folder / "one", &log));
    // The list isn't deleted this time, because a name remains that these calls did not add.
    EXPECT_EQ(ReadFile(hidden), "other\n");

    WriteFile(folder / "file", "x");
    // Both methods insist on an existing folder and share one message, so each path produces the
    // same line twice.
    for (const std::string& path : {folder / "missing", folder / "file"}) {
        SCOPED_TRACE(path);
        log.clear();
        EXPECT_FALSE(FileUtils::HideDirectoryAtPath(path, &log));
        EXPECT_FALSE(FileUtils::UnHideDirectoryAtPath(path, &log));
        const Line line{40, "Directory to open not present at location '" + path + "'"};
        EXPECT_EQ(log.lines, (Lines{line, line}));
    }
    EXPECT_EQ(ReadFile(hidden), "other\n");
}

// What a folder's ".hidden" may be when "one" in that folder is hidden or shown again. Only a
// regular file within the bound is read; anything else is refused before a byte is read, and
// nothing is written, replaced or followed. Each call runs with a time limit: a list that is a
// named pipe must not block.
TEST_F(FileOperationsTest, HiddenListOfEveryKind) {
    const std::string refusedLine = "Unable to read hidden list '%s': %s";
    const std::string secret = folder / "secret";
    WriteFile(secret, "root:$6$hash:19000::::::\n", 0600);
    enum Kind { kMissing, kEmpty, kRegular, kLinkToFile, kLinkToNothing, kPipe, kFolder, kOver };
    // This has to equal the limit in the refusal text, 1048576. A different limit in the library
    // means changing both this value and the expected reasons.
    const std::size_t bound = 1024 * 1024;
    // An empty `reason` marks a row that must succeed. Two rows for showing look alike but end
    // differently: removing the only name deletes the list, while a list that was empty before has
    // nothing removed from it and stays with its mode 0640. A new list gets 0644, and an existing
    // one keeps the mode it had.
    const struct {
        const char* label;
        Kind kind;
        bool hide;
        std::string before;  // a regular list's text
        bool expected;
        std::string after;  // the list's text afterwards, for a regular list ("" and no list: gone)
        bool listAfter;
        mode_t mode;         // of the list afterwards
        std::string reason;  // of a refusal
    } cases[] = {
        {"hide, missing", kMissing, true, "", true, "one\n", true, 0644, ""},
        {"hide, empty", kEmpty, true, "", true, "one\n", true, 0640, ""},
        {"hide, regular", kRegular, true, "other\n", true, "other\none\n", true, 0600, ""},
        {"hide, link to a file", kLinkToFile, true, "", false, "", false, 0,
         "is a symbolic link, not a regular file"},
        {"hide, link to nothing", kLinkToNothing, true, "", false, "", false, 0,
         "is a symbolic link, not a regular file"},
        {"hide, named pipe", kPipe, true, "", false, "", false, 0,
         "is a named pipe, not a regular file"},
        {"hide, folder", kFolder, true, "", false, "", false, 0, "is a folder, not a regular file"},
        {"hide, over the bound", kOver, true, "", false, "", false, 0,
         "is larger than 1048576 bytes"},
        {"unhide, missing", kMissing, false, "", true, "", false, 0, ""},
        {"unhide, empty", kEmpty, false, "", true, "", true, 0640, ""},
        {"unhide, regular", kRegular, false, "other\none\n", true, "other\n", true, 0600, ""},
        {"unhide, the last name", kRegular, false, "one\n", true, "", false, 0, ""},
        {"unhide, link to a file", kLinkToFile, false, "", false, "", false, 0,
         "is a symbolic link, not a regular file"},
        {"unhide, link to nothing", kLinkToNothing, false, "", false, "", false, 0,
         "is a symbolic link, not a regular file"},
        {"unhide, named pipe", kPipe, false, "", false, "", false, 0,
         "is a named pipe, not a regular file"},
        {"unhide, folder", kFolder, false, "", false, "", false, 0,
         "is a folder, not a regular file"},
        {"unhide, over the bound", kOver, false, "", false, "", false, 0,
         "is larger than 1048576 bytes"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row has its own parent folder, so a list from one row can't influence the next.
        const std::string parent = folder / ("case" + std::to_string(++number));
        const std::string list = parent + "/.hidden";
        // The dangling link points here, outside the folder that is listed. A call that wrote
        // through the link would create this file, which is checked separately below.
        const std::string absent = parent + "-absent";
        std::filesystem::create_directories(parent + "/one");
        // Four bytes for "one\n" and 1048576 - 3 more make 1048577, exactly one above the bound.
        // The name comes first, so a call that read only the beginning would find it and wrongly
        // go ahead.
        const std::string overText = "one\n" + std::string(bound - 3, 'x');
        switch (c.kind) {
            case kMissing:
                break;
            case kEmpty:
                WriteFile(list, "", 0640);
                break;
            case kRegular:
                WriteFile(list, c.before, 0600);
                break;
            case kLinkToFile:
                std::filesystem::create_symlink(secret, list);
                break;
            case kLinkToNothing:
                std::filesystem::create_symlink(absent, list);
                break;
            case kPipe:
                ASSERT_EQ(mkfifo(list.c_str(), 0644), 0);
                break;
            case kFolder:
                std::filesystem::create_directories(list);
                break;
            case kOver:
                WriteFile(list, overText, 0644);
                break;
        }
        const std::vector<std::string> entriesBefore = Entries(parent);
        // The inode and mode are recorded from the list itself, so a link is compared as a link
        // and not by its target.
        struct stat listBefore {};
        lstat(list.c_str(), &listBefore);
        timelimit::RunWithin([&] {
            // The watch must be in place before the call, since it can only notice opens that
            // happen afterwards. The secret is watched in every row, which covers the link that
            // leads to it.
            ostest::OpenWatch watch;
            watch.watch(secret);
            if (c.kind == kPipe || c.kind == kFolder || c.kind == kOver) {
                watch.watch(list);
            }
            log.clear();
            // The tight umask would turn a new list's 0644 into 0600, so the rows with a missing
            // list show that the mode is set explicitly.
            const mode_t previous = umask(077);
            const bool result = c.hide ? FileUtils::HideDirectoryAtPath(parent + "/one", &log)
                                       : FileUtils::UnHideDirectoryAtPath(parent + "/one", &log);
            umask(previous);
            EXPECT_EQ(result, c.expected);
            if (c.reason.empty()) {
                EXPECT_TRUE(log.lines.empty());
                if (c.listAfter) {
                    EXPECT_EQ(ReadFile(list), c.after);
                    EXPECT_EQ(ModeOf(list), c.mode);
                } else {
                    EXPECT_FALSE(Exists(list));
                }
                std::vector<std::string> expected = {"one"};
                if (c.listAfter) {
                    // A dot sorts before letters, so the front is the right place in the sorted
                    // listing.
                    expected.insert(expected.begin(), ".hidden");
                }
                EXPECT_EQ(Entries(parent), expected);  // no temporary file left behind
                // This leaves only the callback for the current row; the loop goes on with the
                // next one.
                return;
            }
            // This has to come before the `ReadFile` calls further down, as they open the watched
            // files themselves.
            EXPECT_FALSE(watch.anyOpened());  // nothing read, not even opened
            char line[2048];
            snprintf(line, sizeof line, refusedLine.c_str(), list.c_str(), c.reason.c_str());
            EXPECT_EQ(log.lines, (Lines{{40, line}}));
            EXPECT_EQ(log.components, std::vector<std::string>{"FileUtils"});
            // Nothing read, written, replaced or followed.
            EXPECT_EQ(Entries(parent), entriesBefore);
            struct stat listAfter {};
            ASSERT_EQ(lstat(list.c_str(), &listAfter), 0);
            // The same inode shows that no new file was renamed over the list. The mode includes
            // the file type, so the next check also proves that a link is still a link and a pipe
            // still a pipe.
            EXPECT_EQ(listAfter.st_ino, listBefore.st_ino);
            EXPECT_EQ(listAfter.st_mode, listBefore.st_mode);
            EXPECT_EQ(ReadFile(secret), "root:$6$hash:19000::::::\n");
            EXPECT_EQ(ModeOf(secret), 0600u);
            EXPECT_FALSE(Exists(absent));
            if (c.kind == kOver) {
                EXPECT_EQ(ReadFile(list), overText);
            }
            if (c.kind == kFolder) {
                EXPECT_TRUE(Entries(list).empty());
            }
        });
    }
}

// A replaced list keeps its owner and mode; a new one gets the folder's owner and 0644.
TEST_F(FileOperationsTest, HiddenListKeepsItsOwner) {
    OSTEST_REQUIRE_ROOT();
    const std::string kept = folder / "kept";
    const std::string fresh = folder / "fresh";
    std::filesystem::create_directories(kept + "/one");
    std::filesystem::create_directories(fresh + "/one");
    // 0604 differs from the 0644 of a new list, so a list that was recreated and not carried over
    // would be noticed.
    WriteFile(kept + "/.hidden", "other\n", 0604);
    // The four numbers are all different, so a swap of user and group, or a list that took its
    // folder's owner where it should keep its own, can't pass unnoticed. These calls also have to
    // make the change, because the table below expects exactly these owners.
    if (!ostest::CanGiveAway(kept + "/.hidden", 65534, 65533) ||
        !ostest::CanGiveAway(fresh, 65532, 65531)) {
        GTEST_SKIP() << "owners cannot be changed here; skipped";
    }
    EXPECT_TRUE(FileUtils::HideDirectoryAtPath(kept + "/one", &log));
    EXPECT_TRUE(FileUtils::HideDirectoryAtPath(fresh + "/one", &log));
    EXPECT_TRUE(log.lines.empty());
    const struct {
        std::string list;
        std::string text;
        uid_t owner;
        gid_t group;
        mode_t mode;
    } expected[] = {
        {kept + "/.hidden", "other\none\n", 65534, 65533, 0604},
        {fresh + "/.hidden", "one\n", 65532, 65531, 0644},
    };
    for (const auto& c : expected) {
        SCOPED_TRACE(c.list);
        struct stat info {};
        ASSERT_EQ(lstat(c.list.c_str(), &info), 0);
        EXPECT_EQ(ReadFile(c.list), c.text);
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(info.st_gid, c.group);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
    }
}

// A list that cannot be written is a failure, logged, never a success that did nothing. The
// folder holding "/proc/self" takes no new file, whoever asks.
TEST_F(FileOperationsTest, HiddenListThatCannotBeWritten) {
    char resolved[PATH_MAX];
    // Makes sure that `/proc/self` leads somewhere. Otherwise the call below would fail for a
    // missing folder and never get as far as writing the list.
    ASSERT_NE(realpath("/proc/self", resolved), nullptr);
    timelimit::RunWithin([&] {
        // The path is itself a link to a folder and is accepted. The list belongs beside the name
        // as given, so it would be `/proc/.hidden` and not a file inside the process's own folder.
        EXPECT_FALSE(FileUtils::HideDirectoryAtPath("/proc/self", &log));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].level, 40);
        // `rfind` with position 0 can match only at the start, so this tests for a prefix. The
        // system's reason after the colon is left open, and the whole text is printed on failure.
        EXPECT_EQ(log.lines[0].text.rfind("Unable to write hidden list '/proc/.hidden': ", 0), 0u)
            << log.lines[0].text;
    });
    EXPECT_FALSE(Exists("/proc/.hidden"));
}

TEST_F(FileOperationsTest, OpenDirectory) {
    const std::string record = folder / "opened.txt";
    const std::string opener = folder / "opener";
    // The script stands in for the desktop's opener and appends each argument it gets on a line of
    // its own. Extra arguments or a second start would therefore show up as extra lines in the
    // record.
    ostest::WriteScript(opener, "printf '%s\\n' \"$@\" >> \"" + record + "\"");
    ESKAUtils::Platform::SetOpener(opener, true);
    std::filesystem::create_directories(folder / "with blank/é");
    EXPECT_TRUE(FileUtils::OpenDirectoryAtPath(folder / "with blank/é", &log));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(FileUtils::OpenDirectoryAtPath(folder / "missing", &log));
    // The script is a regular file, so it is refused in the same way as a missing path, and the
    // opener isn't started.
    EXPECT_FALSE(FileUtils::OpenDirectoryAtPath(opener, &log));
    ESKAUtils::Platform::SetOpener("");
    // The opener gets a file URL, not a plain path. The blank becomes %20, the two UTF-8 bytes of
    // é become %C3%A9, and the slashes stay. A single line also shows that neither refused call
    // reached the opener.
    EXPECT_EQ(ostest::Lines(ReadFile(record)),
              (std::vector<std::string>{"file://" + folder.path() + "/with%20blank/%C3%A9"}));
    EXPECT_EQ(
        log.lines,
        (Lines{{40, "Directory to open not present at location '" + (folder / "missing") + "'"},
               {40, "Directory to open not present at location '" + opener + "'"}}));
}

}  // namespace
