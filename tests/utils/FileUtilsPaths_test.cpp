/*
 * Checks path handling against real files: editing path strings, listing and probing folders,
 * finding a bundle's executable, and telling which mount a path lies on. A typical test walks a
 * table of cases, copies the input or a preset into a local variable because the function writes
 * to it, and then compares both the returned flag and the variable. Trees on disk come from
 * TempFolder, which deletes them when the test ends. HOME, the logger and the mount table location
 * outlive a single test, so whatever replaces them has to put them back before the next test runs.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/HostileFiles.h"
#include "tests/utils/TimeLimit.h"
#include "tests/utils/XMLParserTesting.h"
#include "utils/ESKALog.h"
#include "utils/FileUtils.h"
#include "utils/platform/Mounts.h"

namespace {

using ESKAUtils::FileUtils;
using Paths = std::vector<std::string>;

const std::string kSampleMountInfo = std::string(FONTSPANEL_TEST_DATA) + "/mounts/mountinfo-sample";

// A fresh folder under /tmp (symbolic links resolved), removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/fp_paths_XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        // Expected values are built from this path and compared with results that have links
        // resolved, so the folder's own path must hold no link either.
        path_ = std::filesystem::canonical(made ? made : "/tmp").string();
    }
    ~TempFolder() {
        // The overload with an error code reports failure without throwing, which matters in a
        // destructor. Links inside the tree are removed themselves; their targets are not
        // followed.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string at(const std::string& relative) const { return path_ + "/" + relative; }
    // Missing parents are created too, and a folder that already exists is no error.
    void folder(const std::string& relative) const {
        std::filesystem::create_directories(at(relative));
    }
    // The parent folder must exist already: a stream that can't open its file drops the content
    // without throwing.
    void file(const std::string& relative, const std::string& content = "x") const {
        std::ofstream(at(relative), std::ios::binary) << content;
    }
    // The target is stored as given and need not exist. A relative target counts from the link's
    // own folder, not from the root of the temporary tree.
    void link(const std::string& target, const std::string& relative) const {
        std::filesystem::create_symlink(target, at(relative));
    }

private:
    std::string path_;
};

// Folder listings come in no fixed order, so both sides of a comparison are sorted. The argument
// is taken by value, which leaves the caller's list in its original order.
Paths Sorted(Paths paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(FileUtilsPathsTest, GetParentDirectory) {
    struct Case {
        std::string path, expected;
    };
    // Separators at the end don't count as a last component, and runs of them go as one. "/a//b//"
    // loses its tail to give "/a//b", then "b", then the separators before it, leaving "/a". The
    // root is its own parent, and a bare name has the parent ".".
    const Case cases[] = {
        {"/", "/"},     {"name", "."},
        {"/a/b", "/a"}, {"/a/b/", "/a"},
        {"/a", "/"},    {"a/b", "a"},
        {"a//b", "a"},  {"/a//b//", "/a"},
        {"///", "/"},   {"//a", "/"},
        {"a/", "."},    {"/Applications/Fonts.app/Contents", "/Applications/Fonts.app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.path + "'");
        std::string path = c.path;
        EXPECT_TRUE(FileUtils::GetParentDirectory(path));
        EXPECT_EQ(path, c.expected);
    }
    // An empty path has no parent, not even ".", so the call reports failure and leaves the string
    // alone.
    std::string empty;
    EXPECT_FALSE(FileUtils::GetParentDirectory(empty));
    EXPECT_EQ(empty, "");
}

TEST(FileUtilsPathsTest, AppendPath) {
    struct Case {
        std::string base, component;
        bool result;
        std::string expected;
    };
    // The component loses its whole run of leading separators, so "/base" and "//a/b" join as
    // "/base/a/b", and "///" adds just the one separator. If either side is empty the call fails
    // and the base stays unchanged.
    const Case cases[] = {
        {"/base/", "/comp", true, "/base/comp"},
        {"/base", "comp", true, "/base/comp"},
        {"/base", "//a/b", true, "/base/a/b"},
        {"/base//", "x", true, "/base//x"},  // only the base's last character is looked at
        {"/base", "///", true, "/base/"},
        {"/", "/etc", true, "/etc"},
        {"/base", "", false, "/base"},
        {"", "comp", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.base + "' + '" + c.component + "'");
        std::string base = c.base;
        EXPECT_EQ(FileUtils::AppendPath(base, c.component), c.result);
        EXPECT_EQ(base, c.expected);
    }
}

TEST(FileUtilsPathsTest, GetFileNameFromPath) {
    struct Case {
        std::string path, preset, expected;
    };
    // The call returns true in these cases, so the flag doesn't tell whether a name was found. A
    // path that ends in a separator does overwrite the preset, with an empty name.
    const Case cases[] = {
        {"/a/Fonts.bundle", "x", "Fonts.bundle"},
        {"name", "preset", "preset"},  // no separator: the caller's preset stays
        {"", "preset", "preset"},
        {"/a/b/", "x", ""},
        {"/", "x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.path + "'");
        std::string name = c.preset;
        EXPECT_TRUE(FileUtils::GetFileNameFromPath(c.path, name));
        EXPECT_EQ(name, c.expected);
    }
}

TEST(FileUtilsPathsTest, RemoveSeparatorAtEnd) {
    struct Case {
        std::string path;
        bool result;
        std::string expected;
    };
    // The whole run of separators goes, so the root becomes an empty string, unlike in
    // GetParentDirectory, where it stays "/". Having nothing to remove still counts as success;
    // the empty path is the case that fails.
    const Case cases[] = {
        {"/", true, ""},  {"///", true, ""}, {"/a/b//", true, "/a/b"},
        {"a", true, "a"}, {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.path + "'");
        std::string path = c.path;
        EXPECT_EQ(FileUtils::RemoveSeparatorAtEnd(path), c.result);
        EXPECT_EQ(path, c.expected);
    }
}

// Replaces HOME for the lifetime of the object. Restoring it in the destructor also covers a test
// that returns early.
class HomeGuard {
public:
    explicit HomeGuard(const char* home) {
        const char* old = getenv("HOME");
        hadHome_ = old != nullptr;
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid once the variable changes.
        oldHome_ = old ? old : "";
        setenv("HOME", home, 1);
    }
    ~HomeGuard() {
        if (hadHome_) {
            setenv("HOME", oldHome_.c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }

private:
    // Tells an unset HOME from one set to an empty string, since oldHome_ is empty in both cases
    // and the destructor must treat them differently.
    bool hadHome_ = false;
    std::string oldHome_;
};

TEST(FileUtilsPathsTest, ConvertPathToOSPath) {
    HomeGuard home("/home/tester");
    struct Case {
        std::string path, expected;
    };
    // "~/Fonts/../Library" first becomes "/home/tester/Fonts/../Library", then ".." cancels
    // "Fonts". Climbing above the root stops at "/". "~root" must give root's own home and not
    // HOME, so that case relies on the machine having it at /root. An empty path succeeds here and
    // stays empty.
    const Case cases[] = {
        {"C:\\Fonts\\a.otf", "C:/Fonts/a.otf"},
        {"\\\\server\\share\\", "/server/share"},
        {"/a//b/./c/", "/a/b/c"},
        {"/a/b/../c", "/a/c"},
        {"/a/b/../../..", "/"},
        {"/../a", "/a"},
        {"a/../b", "a/../b"},  // ".." stays in a relative path
        {"./a/", "a"},
        {"./", "."},
        {"~", "/home/tester"},
        {"~/Fonts/../Library", "/home/tester/Library"},
        {"~root/x", "/root/x"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.path + "'");
        std::string path = c.path;
        EXPECT_TRUE(FileUtils::ConvertPathToOSPath(path));
        EXPECT_EQ(path, c.expected);
    }
}

TEST(FileUtilsPathsTest, GetAbsoluteFilePath) {
    TempFolder tmp;
    tmp.folder("real/inner");
    tmp.link(tmp.at("real"), "alias");
    std::string absolute = "preset";
    // "alias" resolves to "real", "." disappears and "inner/.." cancels out, which leaves
    // real/inner. The preset must be replaced.
    EXPECT_TRUE(FileUtils::getAbsoluteFilePath(tmp.at("alias/./inner/../inner"), absolute));
    EXPECT_EQ(absolute, tmp.at("real/inner"));

    // As plain text this would shorten to "real", which exists. Resolving it has to pass through
    // "missing", so it fails, and the output then receives the input unchanged in place of the
    // earlier result.
    const std::string missing = tmp.at("missing/../real");
    EXPECT_FALSE(FileUtils::getAbsoluteFilePath(missing, absolute));
    EXPECT_EQ(absolute, missing);
}

TEST(FileUtilsPathsTest, PathExists) {
    TempFolder tmp;
    tmp.file("file.txt");
    tmp.folder("folder");
    tmp.link(tmp.at("folder"), "folder-link");
    // "gone" is never created. Links are followed, so a link without a target counts as not
    // existing.
    tmp.link(tmp.at("gone"), "dangling");
    struct Case {
        std::string relative;
        bool exists, isDirectory;
    };
    const Case cases[] = {
        {"file.txt", true, false},  {"folder", true, true},    {"folder-link", true, true},
        {"dangling", false, false}, {"missing", false, false}, {"file.txt/x", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(FileUtils::PathExists(tmp.at(c.relative)), c.exists);
        // Starting from the opposite of the expected value makes the check below fail if the call
        // leaves the flag alone.
        bool isDirectory = !c.isDirectory;  // always written
        EXPECT_EQ(FileUtils::PathExists(tmp.at(c.relative), isDirectory), c.exists);
        EXPECT_EQ(isDirectory, c.isDirectory);
    }
    bool isDirectory = true;
    EXPECT_FALSE(FileUtils::PathExists("", isDirectory));
    EXPECT_FALSE(isDirectory);
}

TEST(FileUtilsPathsTest, IsDirectoryEmpty) {
    TempFolder tmp;
    tmp.folder("empty");
    tmp.folder("dsstore");
    tmp.file("dsstore/.DS_Store");
    tmp.folder("hidden");
    tmp.file("hidden/.hidden");
    tmp.folder("full");
    tmp.file("full/a");
    tmp.file("file");
    struct Case {
        std::string path;
        bool expected;
    };
    // A folder holding nothing but .DS_Store counts as empty, while another hidden file makes it
    // non-empty. False also covers a plain file, a missing path and an empty string, so it doesn't
    // prove that a folder has contents.
    const Case cases[] = {
        {tmp.at("empty"), true},
        {tmp.at("dsstore"), true},
        {tmp.at("hidden"), false},
        {tmp.at("full"), false},
        {tmp.at("file"), false},
        {tmp.at("missing"), false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileUtils::isDirectoryEmpty(c.path), c.expected);
    }
}

// a.txt, b.otf, .txt, A.TXT, Thing.bundle/, sub/c.txt, sub/deeper/d.txt, link -> sub.
void MakeTree(const TempFolder& tmp) {
    tmp.file("a.txt");
    tmp.file("b.otf");
    tmp.file(".txt");
    // Needs a file system that tells upper from lower case. Otherwise this would reopen a.txt and
    // the expected lists would have one entry too many.
    tmp.file("A.TXT");
    tmp.folder("Thing.bundle");
    tmp.folder("sub/deeper");
    tmp.file("sub/c.txt");
    tmp.file("sub/deeper/d.txt");
    // A recursive listing that followed this link would report the contents of sub a second time,
    // under link/. The expected lists hold the link itself at most.
    tmp.link(tmp.at("sub"), "link");
}

TEST(FileUtilsPathsTest, GetFilePathsAtPath) {
    TempFolder tmp;
    MakeTree(tmp);

    // Results are appended, so an entry already in the list must stay in front. Without recursion
    // just files are listed: sub, Thing.bundle and the link to a folder are left out.
    Paths flat = {"earlier"};
    EXPECT_TRUE(FileUtils::GetFilePathsAtPath(tmp.path(), flat, false));
    // Stops the test here if the list is empty, because front() and begin() + 1 below need at
    // least one element.
    ASSERT_FALSE(flat.empty());
    EXPECT_EQ(flat.front(), "earlier");
    EXPECT_EQ(Sorted(Paths(flat.begin() + 1, flat.end())),
              Sorted({tmp.at(".txt"), tmp.at("A.TXT"), tmp.at("a.txt"), tmp.at("b.otf")}));

    Paths all;
    // The extra separator at the end must not show up as a double one in the results. With
    // recursion, folders are listed along with files.
    EXPECT_TRUE(FileUtils::GetFilePathsAtPath(tmp.path() + "/", all, true));
    EXPECT_EQ(Sorted(all),
              Sorted({tmp.at(".txt"), tmp.at("A.TXT"), tmp.at("a.txt"), tmp.at("b.otf"),
                      tmp.at("Thing.bundle"), tmp.at("sub"), tmp.at("sub/c.txt"),
                      tmp.at("sub/deeper"), tmp.at("sub/deeper/d.txt"), tmp.at("link")}));
    // Depth first: a folder comes before what it holds.
    const auto position = [&all](const std::string& path) {
        // A path that isn't in the list gives all.size(), which could satisfy a less-than check on
        // the right-hand side. The full comparison above has already shown that these paths are
        // present.
        return std::find(all.begin(), all.end(), path) - all.begin();
    };
    EXPECT_LT(position(tmp.at("sub")), position(tmp.at("sub/deeper")));
    EXPECT_LT(position(tmp.at("sub/deeper")), position(tmp.at("sub/deeper/d.txt")));

    Paths none;
    // A missing folder is reported as success with nothing added, so callers can't tell it from an
    // empty one by the result.
    EXPECT_TRUE(FileUtils::GetFilePathsAtPath(tmp.at("missing"), none, true));
    EXPECT_TRUE(none.empty());
}

TEST(FileUtilsPathsTest, GetFilePathsWithExtensionAtPath) {
    TempFolder tmp;
    MakeTree(tmp);
    for (const std::string extension : {"txt", ".txt"}) {
        SCOPED_TRACE(extension);
        Paths flat;
        EXPECT_TRUE(FileUtils::GetFilePathsWithExtensionAtPath(tmp.path(), extension, flat, false));
        EXPECT_EQ(flat, Paths{tmp.at("a.txt")});  // not ".txt" itself, not "A.TXT"

        Paths deep;
        EXPECT_TRUE(FileUtils::GetFilePathsWithExtensionAtPath(tmp.path(), extension, deep, true));
        EXPECT_EQ(Sorted(deep),
                  Sorted({tmp.at("a.txt"), tmp.at("sub/c.txt"), tmp.at("sub/deeper/d.txt")}));
    }

    Paths bundles;
    EXPECT_TRUE(FileUtils::GetFilePathsWithExtensionAtPath(tmp.path(), "bundle", bundles, false));
    EXPECT_TRUE(bundles.empty());  // folders are skipped without recursion
    // The list is still empty after the call above, so this one must add exactly the folder whose
    // name ends in the extension.
    EXPECT_TRUE(FileUtils::GetFilePathsWithExtensionAtPath(tmp.path(), "bundle", bundles, true));
    EXPECT_EQ(bundles, Paths{tmp.at("Thing.bundle")});
}

// Writes an Info.plist in binary or XML form. A null executable leaves the CFBundleExecutable key
// out altogether. The folder for the file must exist.
void WritePlist(const std::string& path, const char* executable, bool binary) {
    plist_t dict = plist_new_dict();
    // The dictionary takes ownership of the nodes put into it, so freeing the dictionary at the
    // end frees the strings as well.
    plist_dict_set_item(dict, "CFBundleIdentifier", plist_new_string("com.example.demo"));
    if (executable != nullptr) {
        plist_dict_set_item(dict, "CFBundleExecutable", plist_new_string(executable));
    }
    char* data = nullptr;
    uint32_t length = 0;
    if (binary) {
        plist_to_bin(dict, &data, &length);
    } else {
        plist_to_xml(dict, &data, &length);
    }
    // The length is passed explicitly because binary data may contain zero bytes. The temporary
    // stream closes at the end of this statement, so the file is complete before the buffer is
    // freed.
    std::ofstream(path, std::ios::binary).write(data, length);
    free(data);
    plist_free(dict);
}

TEST(FileUtilsPathsTest, GetBundleExecutablePath) {
    TempFolder tmp;
    tmp.folder("Demo.app/Contents/MacOS");
    WritePlist(tmp.at("Demo.app/Contents/Info.plist"), "Demo", false);
    tmp.file("Demo.app/Contents/MacOS/Demo");
    // The flat layout: Info.plist and the executable lie directly in the bundle, without
    // Contents/MacOS. Its list is binary, so both formats are covered.
    tmp.folder("Flat.bundle");
    WritePlist(tmp.at("Flat.bundle/Info.plist"), "flat", true);
    tmp.file("Flat.bundle/flat");
    tmp.folder("NoBinary.app/Contents/MacOS");
    WritePlist(tmp.at("NoBinary.app/Contents/Info.plist"), "NoBinary", false);
    tmp.folder("NoKey.app/Contents/MacOS");
    WritePlist(tmp.at("NoKey.app/Contents/Info.plist"), nullptr, false);
    // The file carries the bundle's name, yet the list has no executable key. The lookup must fail
    // and not guess from the name.
    tmp.file("NoKey.app/Contents/MacOS/NoKey");
    tmp.folder("Escape.app/Contents/MacOS");
    // From Escape.app/Contents/MacOS, three steps up lead to the temporary folder, where "outside"
    // is created below. The target exists, so the expected failure comes from the path leaving the
    // bundle and not from a missing file.
    WritePlist(tmp.at("Escape.app/Contents/Info.plist"), "../../../outside", false);
    tmp.file("outside");
    tmp.folder("Garbage.app/Contents");
    tmp.file("Garbage.app/Contents/Info.plist", "not a property list");
    tmp.file("file.app");

    struct Case {
        std::string bundle;
        bool result;
        std::string expected;
    };
    const Case cases[] = {
        {tmp.at("Demo.app"), true, tmp.at("Demo.app/Contents/MacOS/Demo")},
        {tmp.at("Demo.app/"), true, tmp.at("Demo.app/Contents/MacOS/Demo")},
        {tmp.at("Flat.bundle"), true, tmp.at("Flat.bundle/flat")},
        {tmp.at("NoBinary.app"), false, "preset"},
        {tmp.at("NoKey.app"), false, "preset"},
        {tmp.at("Escape.app"), false, "preset"},
        {tmp.at("Garbage.app"), false, "preset"},
        {tmp.at("file.app"), false, "preset"},
        {tmp.at("missing.app"), false, "preset"},
        {"", false, "preset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle);
        // On failure the output must keep what the caller had in it.
        std::string executable = "preset";
        EXPECT_EQ(FileUtils::GetBundleExecutablePath(c.bundle, executable), c.result);
        EXPECT_EQ(executable, c.expected);
    }
}

// A bundle's folder may be writable by others: its Info.plist is read only when it is a regular
// file within 4 MiB. Anything else in its place is refused unread with a level-40 line, and
// nothing blocks.
TEST(FileUtilsPathsTest, GetBundleExecutablePathReadsOnlyARegularInfoPlist) {
    TempFolder tmp;
    WritePlist(tmp.at("good.plist"), "Demo", false);
    // 4 * 1024 * 1024 is 4194304 bytes. The number sets the sizes of the generated files and the
    // text "4 MiB" goes to the case table, so the two must change together.
    const std::size_t bound = 4 * 1024 * 1024;
    // A good list after a comment that brings it to its size.
    std::ifstream in(tmp.at("good.plist"), std::ios::binary);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto sized = [&list](std::size_t size) {
        // The 8 covers "<!--" (4), "-->" (3) and the line break (1), so the result is exactly size
        // bytes long. For a list of 300 bytes and a size of 4194304, the filler is 4193996
        // characters. The size must be at least list.size() + 8, or the unsigned subtraction wraps
        // around.
        return "<!--" + std::string(size - list.size() - 8, 'x') + "-->\n" + list;
    };
    int number = 0;
    for (const hostile::Case& c : hostile::Cases(bound, "4 MiB", "list")) {
        SCOPED_TRACE(c.label);
        // The counter gives each case its own bundle, Case1.app, Case2.app and so on, so nothing
        // left by one case affects the next.
        const std::string bundle = tmp.at("Case" + std::to_string(++number) + ".app");
        const std::string info = bundle + "/Contents/Info.plist";
        std::filesystem::create_directories(bundle + "/Contents/MacOS");
        // The executable is present in every case, so a failed lookup can be put down to
        // Info.plist alone.
        std::ofstream(bundle + "/Contents/MacOS/Demo") << "x";
        hostile::Make(c.kind, info, tmp.at("good.plist"), tmp.at("absent.plist"), bound, sized);
        timelimit::RunWithin([&] {
            xmltest::CapturingLogger log;
            ESKAUtils::SetLogger(nullptr, &log);
            std::string executable = "preset";
            const bool result = FileUtils::GetBundleExecutablePath(bundle, executable);
            // The logger is a local of this lambda, so it is detached before it goes out of scope,
            // and before the branches below, one of which returns early.
            ESKAUtils::SetLogger(nullptr, nullptr);
            // An empty reason marks a case whose list is acceptable: the lookup succeeds and logs
            // nothing.
            if (c.reason.empty()) {
                EXPECT_TRUE(result);
                EXPECT_EQ(executable, bundle + "/Contents/MacOS/Demo");
                EXPECT_TRUE(log.lines.empty());
                return;
            }
            EXPECT_FALSE(result);
            EXPECT_EQ(executable, "preset");
            // Comparing the whole list demands exactly one line, with level, path and reason all
            // matching. A second message would fail the test too.
            EXPECT_EQ(log.lines,
                      (std::vector<xmltest::Line>{
                          {40, "Unable to read bundle information '" + info + "': " + c.reason}}));
            EXPECT_EQ(log.components, std::vector<std::string>{"FileUtils"});
        });
    }
    // Looking at the bundles must not have created the file whose path was handed to Make as the
    // absent one.
    EXPECT_FALSE(std::filesystem::exists(tmp.at("absent.plist")));
}

TEST(FileUtilsPathsTest, ParseMountInfoUnescapesAndSkipsOtherLines) {
    // The number of optional fields such as "shared:3 master:4" varies, so type and source are
    // found after the lone "-". Escapes are octal: \040 is 32, a space, and \011 is 9, a tab. The
    // last three lines are skipped for being malformed, having a relative mount point and lacking
    // the dash, which leaves two entries.
    const std::string content =
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "2 1 0:9 / /srv/font\\040share rw shared:3 master:4 - fuse.sshfs me@host:/a\\011b rw\n"
        "garbage\n"
        "3 1 0:9 / relative rw - ext4 /dev/sdb1 rw\n"
        "4 1 0:9 / /no/dash rw ext4 /dev/sdc1 rw\n";
    std::vector<ESKAUtils::Platform::MountEntry> mounts;
    EXPECT_TRUE(ESKAUtils::Platform::ParseMountInfo(content, mounts));
    // Fatal on a mismatch, because the checks below index the first two entries.
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[0].mountPoint, "/");
    EXPECT_EQ(mounts[0].fsType, "ext4");
    EXPECT_EQ(mounts[0].source, "/dev/sda1");
    EXPECT_EQ(mounts[1].mountPoint, "/srv/font share");
    EXPECT_EQ(mounts[1].fsType, "fuse.sshfs");
    EXPECT_EQ(mounts[1].source, "me@host:/a\tb");

    std::vector<ESKAUtils::Platform::MountEntry> none;
    // Skipped lines are fine as long as one is usable; with no usable line at all, parsing fails.
    EXPECT_FALSE(ESKAUtils::Platform::ParseMountInfo("nothing here\n", none));
    EXPECT_TRUE(none.empty());
}

// Every mount test reads a mount table of its own and puts the real one back.
class MountTableTest : public ::testing::Test {
protected:
    // Runs even after a fatal assertion in the test body. Both settings are reset whichever of
    // them the test changed, as RealMountTable depends on the defaults.
    void TearDown() override {
        ESKAUtils::Platform::SetMountInfoPath("");
        ESKAUtils::Platform::SetVolumeLabelFolder("");
    }
};

TEST_F(MountTableTest, NetworkDriveByFileSystemType) {
    ESKAUtils::Platform::SetMountInfoPath(kSampleMountInfo);
    struct Case {
        std::string path;
        bool expected;
    };
    // The table is a sample, but the paths are looked up on the running machine, so /usr/share,
    // /opt and the others expected to be true must exist there and not be links to elsewhere.
    // /usr/no-such-file is false although /usr is a network mount.
    const Case cases[] = {
        {"/usr/share", true},          // nfs4
        {"/usr", true},                // the mount point itself
        {"/usr/local", false},         // a local disk mounted inside the network one
        {"/tmp", true},                // cifs
        {"/opt", true},                // 9p mounted on top of a tmpfs
        {"/dev", false},               // device "udev" is not a path, yet local
        {"/var", false},               // overlay
        {"/proc/self", false},         // proc, reached through a symbolic link
        {"/", false},                  // ext4
        {"/usr/no-such-file", false},  // cannot be asked about
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.path + "'");
        EXPECT_EQ(FileUtils::isPathANetworkDrive(c.path), c.expected);
    }
}

TEST_F(MountTableTest, LongestMountPointMatchesWholeComponents) {
    TempFolder tmp;
    tmp.folder("mnt/inner");
    tmp.folder("mntx");
    tmp.link(tmp.at("mnt/inner"), "to-inner");
    // The root is a local disk and mnt a network mount. The text "mnt" also begins "mntx", so
    // matching by characters alone would wrongly count mntx as network.
    tmp.file("mountinfo", "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 0:50 / " + tmp.at("mnt") +
                              " rw - nfs server:/export rw\n");
    ESKAUtils::Platform::SetMountInfoPath(tmp.at("mountinfo"));
    EXPECT_TRUE(FileUtils::isPathANetworkDrive(tmp.at("mnt/inner")));
    EXPECT_TRUE(FileUtils::isPathANetworkDrive(tmp.at("to-inner")));  // links resolved first
    EXPECT_FALSE(FileUtils::isPathANetworkDrive(tmp.at("mntx")));
    EXPECT_FALSE(FileUtils::isPathANetworkDrive(tmp.path()));

    std::string name;
    // The path doesn't exist beyond mnt/inner, so that folder decides. Its mount point is mnt,
    // whose last component is the name. For mntx just the root mount fits, and the root is named
    // "/".
    EXPECT_TRUE(FileUtils::GetVolumeNameOfPath(tmp.at("mnt/inner/not/there"), name));
    EXPECT_EQ(name, "mnt");
    EXPECT_TRUE(FileUtils::GetVolumeNameOfPath(tmp.at("mntx"), name));
    EXPECT_EQ(name, "/");
}

TEST_F(MountTableTest, VolumeNameOfPath) {
    ESKAUtils::Platform::SetMountInfoPath(kSampleMountInfo);
    struct Case {
        std::string path;
        bool result;
        std::string expected;
    };
    // The name is the last component of the mount point. /usr/local/missing falls back to
    // /usr/local, which is a mount of its own, hence "local" and not "usr". A refused path leaves
    // the preset in place.
    const Case cases[] = {
        {"/usr/share", true, "usr"},
        {"/usr/share/no/such/file", true, "usr"},  // the nearest existing ancestor answers
        {"/usr/local/missing", true, "local"},
        {"/proc/self", true, "proc"},
        {"/", true, "/"},
        {"usr/share", false, "preset"},  // not absolute
        {"", false, "preset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.path + "'");
        std::string name = "preset";
        EXPECT_EQ(FileUtils::GetVolumeNameOfPath(c.path, name), c.result);
        EXPECT_EQ(name, c.expected);
    }
}

TEST_F(MountTableTest, VolumeNameIsTheLabelWhenTheDeviceHasOne) {
    TempFolder tmp;
    tmp.file("disk0");
    tmp.folder("by-label");
    // The link's name contains the four characters \x20, a hexadecimal escape for 32, a space.
    // "../disk0" counts from by-label and so reaches the same file the mount table gives as the
    // source of /usr. That match makes the name "Fonts Disk" where it would otherwise be "usr".
    tmp.link("../disk0", "by-label/Fonts\\x20Disk");
    tmp.file("mountinfo", "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 8:2 / /usr rw - ext4 " +
                              tmp.at("disk0") + " rw\n");
    ESKAUtils::Platform::SetMountInfoPath(tmp.at("mountinfo"));
    ESKAUtils::Platform::SetVolumeLabelFolder(tmp.at("by-label"));
    std::string name;
    EXPECT_TRUE(FileUtils::GetVolumeNameOfPath("/usr/share", name));
    EXPECT_EQ(name, "Fonts Disk");
}

TEST_F(MountTableTest, UnreadableMountTable) {
    ESKAUtils::Platform::SetMountInfoPath("/nonexistent/mountinfo");
    std::string name = "preset";
    EXPECT_FALSE(FileUtils::GetVolumeNameOfPath("/usr", name));
    EXPECT_EQ(name, "preset");
    // With no table to consult the answer is false, so false doesn't prove that a path is local.
    EXPECT_FALSE(FileUtils::isPathANetworkDrive("/usr"));
}

TEST_F(MountTableTest, RealMountTable) {
    // Whatever this machine mounts, /proc is proc: local, named after its mount point.
    std::string name;
    // /proc/self is a link to the folder of the running process, which still lies under /proc. The
    // test needs /proc to be mounted.
    EXPECT_TRUE(FileUtils::GetVolumeNameOfPath("/proc/self/status", name));
    EXPECT_EQ(name, "proc");
    EXPECT_FALSE(FileUtils::isPathANetworkDrive("/proc"));
}

}  // namespace
