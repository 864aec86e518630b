// Disk images mounted through a fake tool (and, as root, a real loop mount), the search for an
// image mounted already in a fake block-device folder and mount table, and library versions
// read from Mach-O files the test builds.
#include <fcntl.h>
#include <plist/plist.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/utils/OsTesting.h"
#include "tests/utils/XMLParserTesting.h"
#include "utils/FileUtils.h"
#include "utils/platform/DiskImageTool.h"
#include "utils/platform/Spawn.h"

namespace {

using ESKAUtils::FileUtils;
using ostest::TempFolder;
using xmltest::CapturingLogger;
using xmltest::Line;
using Lines = std::vector<Line>;
using Strings = std::vector<std::string>;
namespace Platform = ESKAUtils::Platform;

const char* const kNote = "NOTE Failed to mount the package dmg. checking if already mounted...";

class DiskImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ostest::WriteFile(image, "not really an image");
        useTool(0);
    }
    void TearDown() override { Platform::SetDiskImageTool(Platform::DiskImageTool{}); }

    // Fake mount and unmount programs that record their arguments and end with `status`.
    void useTool(int status) {
        for (const char* name : {"mount", "umount"}) {
            ostest::WriteScript(folder / name, std::string("printf '%s\\n' \"$@\" > \"") +
                                                   (folder / name) + ".args\"\nexit " +
                                                   std::to_string(status));
        }
        Platform::DiskImageTool tool;
        tool.mountProgram = folder / "mount";
        tool.unmountProgram = folder / "umount";
        tool.blockDeviceFolder = folder / "block";
        tool.mountTable = folder / "mountinfo";
        Platform::SetDiskImageTool(tool);
        std::filesystem::create_directories(folder / "block");
        ostest::WriteFile(folder / "mountinfo",
                          "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n");
    }

    // A loop device in the fake block-device folder backed by `backing`.
    void addLoop(const std::string& name, const std::string& backing, const std::string& device) {
        ostest::WriteFile(folder / ("block/" + name + "/loop/backing_file"), backing + "\n");
        ostest::WriteFile(folder / ("block/" + name + "/dev"), device + "\n");
    }

    Strings argumentsOf(const char* program) {
        return ostest::Lines(ostest::ReadFile(folder / (std::string(program) + ".args")));
    }

    TempFolder folder;
    const std::string image = folder / "images/package.dmg";
    CapturingLogger log;
};

TEST_F(DiskImageTest, MountReadOnlyAtTheMountPoint) {
    std::string mountPoint = folder / "mnt/point";
    std::string mountedAt = "previous";
    bool mountedHere = false;
    EXPECT_TRUE(FileUtils::MountDmgAtPath(image, mountPoint, mountedAt, false, mountedHere, &log));
    EXPECT_EQ(mountedAt, mountPoint);
    EXPECT_TRUE(mountedHere);
    EXPECT_TRUE(std::filesystem::is_directory(mountPoint));
    EXPECT_EQ(argumentsOf("mount"),
              (Strings{"-o", "loop,ro,nosuid,nodev", "--", image, mountPoint}));
    EXPECT_TRUE(log.lines.empty());

    // Names that look like options stay operands (relative to a folder of the test's own).
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    std::string optionLike = "-oexec";
    EXPECT_TRUE(
        FileUtils::MountDmgAtPath("--bind", optionLike, mountedAt, false, mountedHere, &log));
    std::filesystem::current_path(previous);
    EXPECT_EQ(argumentsOf("mount"),
              (Strings{"-o", "loop,ro,nosuid,nodev", "--", "--bind", "-oexec"}));
}

TEST_F(DiskImageTest, FailedMountFindsWhereTheImageIsMounted) {
    useTool(32);
    addLoop("loop10", folder / "images/other.dmg", "7:10");
    addLoop("loop3", image, "7:3");
    ostest::WriteFile(folder / "block/loop3/loop3p1/dev", "259:1\n");
    ostest::WriteFile(folder / "mountinfo",
                      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                      "40 22 7:10 / /media/other ro - ext2 /dev/loop10 ro\n"
                      "41 22 259:1 / /media/with\\040blank ro,nosuid - ext2 /dev/loop3p1 ro\n"
                      "42 22 7:3 / /media/whole ro,nosuid - ext2 /dev/loop3 ro\n");
    const struct {
        const char* label;
        std::string image;
    } cases[] = {
        {"the image path as given", image},
        {"the image path written another way", folder / "images/./x/..//package.dmg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        std::string mountPoint = folder / "mnt/new";
        std::string mountedAt = "previous";
        bool mountedHere = true;
        EXPECT_TRUE(
            FileUtils::MountDmgAtPath(c.image, mountPoint, mountedAt, false, mountedHere, &log));
        EXPECT_EQ(mountedAt, "/media/with blank");
        EXPECT_FALSE(mountedHere);
        EXPECT_EQ(log.lines, (Lines{{50, kNote}}));
        // The folder made for the mount goes again.
        EXPECT_FALSE(ostest::Exists(mountPoint));
    }
    std::vector<std::string> mountPoints;
    EXPECT_TRUE(Platform::MountPointsOfImage(image, mountPoints));
    EXPECT_EQ(mountPoints, (Strings{"/media/with blank", "/media/whole"}));
}

TEST_F(DiskImageTest, FailedMountOfAnImageMountedNowhere) {
    useTool(32);
    addLoop("loop2", folder / "images/other.dmg", "7:2");
    const struct {
        const char* label;
        bool tablesReadable;
        Lines lines;
    } cases[] = {
        {"not mounted", true, {{50, kNote}}},
        {"tables unreadable",
         false,
         {{50, kNote}, {50, "Error Failed to find the already mounted location ...."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (!c.tablesReadable) {
            std::filesystem::remove(folder / "mountinfo");
        }
        log.clear();
        std::string mountPoint = folder / "mnt";
        std::string mountedAt = "previous";
        bool mountedHere = true;
        EXPECT_FALSE(
            FileUtils::MountDmgAtPath(image, mountPoint, mountedAt, false, mountedHere, &log));
        EXPECT_EQ(mountedAt, "");
        EXPECT_TRUE(mountedHere);
        EXPECT_EQ(log.lines, c.lines);
    }
}

TEST_F(DiskImageTest, AMissingToolIsAFailedMount) {
    Platform::DiskImageTool tool;
    tool.mountProgram = folder / "no-mount";
    tool.unmountProgram = folder / "no-umount";
    tool.blockDeviceFolder = folder / "block";
    tool.mountTable = folder / "mountinfo";
    Platform::SetDiskImageTool(tool);
    std::string mountPoint = folder / "mnt";
    std::string mountedAt;
    bool mountedHere = false;
    EXPECT_FALSE(FileUtils::MountDmgAtPath(image, mountPoint, mountedAt, false, mountedHere, &log));
    EXPECT_FALSE(FileUtils::UnmountDmgAtPath(mountPoint, &log));
    EXPECT_EQ(log.lines, (Lines{{50, kNote}, {50, "Error Failed to unmount"}}));
}

TEST_F(DiskImageTest, Unmount) {
    EXPECT_TRUE(FileUtils::UnmountDmgAtPath("-mnt", &log));
    EXPECT_EQ(argumentsOf("umount"), (Strings{"--", "-mnt"}));
    EXPECT_TRUE(log.lines.empty());
    useTool(1);
    EXPECT_FALSE(FileUtils::UnmountDmgAtPath(folder / "mnt", &log));
    EXPECT_EQ(log.lines, (Lines{{50, "Error Failed to unmount"}}));
}

// A real read-only loop mount of a small ext2 image, where the machine allows one.
TEST_F(DiskImageTest, RealLoopMount) {
    OSTEST_REQUIRE_ROOT();
    Platform::SetDiskImageTool(Platform::DiskImageTool{});
    const std::string real = folder / "real.img";
    ostest::WriteFile(real, std::string(4 * 1024 * 1024, '\0'));
    int status = -1;
    int error = 0;
    Platform::SpawnOptions quiet;
    quiet.quietOutput = true;
    quiet.quietErrors = true;
    if (!Platform::RunProgram("/sbin/mke2fs", {"-q", "-F", "-t", "ext2", "--", real}, quiet, status,
                              error) ||
        status != 0) {
        GTEST_SKIP() << "mke2fs is not available to make a test image; skipped";
    }
    std::string mountPoint = folder / "mnt";
    std::string mountedAt;
    bool mountedHere = false;
    if (!FileUtils::MountDmgAtPath(real, mountPoint, mountedAt, false, mountedHere, &log)) {
        GTEST_SKIP() << "loop devices or mounting are not available here; skipped";
    }
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } guard{mountPoint};
    EXPECT_EQ(mountedAt, mountPoint);
    EXPECT_TRUE(mountedHere);
    EXPECT_TRUE(std::filesystem::is_directory(mountPoint + "/lost+found"));
    // Read-only.
    const int fd = open((mountPoint + "/new").c_str(), O_WRONLY | O_CREAT, 0600);
    EXPECT_LT(fd, 0);
    EXPECT_EQ(errno, EROFS);
    if (fd >= 0) {
        close(fd);
    }
    std::vector<std::string> mountPoints;
    EXPECT_TRUE(Platform::MountPointsOfImage(real, mountPoints));
    EXPECT_EQ(mountPoints, (Strings{mountPoint}));

    EXPECT_TRUE(FileUtils::UnmountDmgAtPath(mountPoint, &log));
    EXPECT_FALSE(ostest::Exists(mountPoint + "/lost+found"));
    EXPECT_TRUE(log.lines.empty());
}

// ---- Library versions ----

void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    if (bytes.size() < at + 4) {
        bytes.resize(at + 4, '\0');
    }
    std::memcpy(&bytes[at], &value, 4);
}

void PutName(std::string& bytes, std::size_t at, const char* name) {
    if (bytes.size() < at + 16) {
        bytes.resize(at + 16, '\0');
    }
    std::memcpy(&bytes[at], name, std::strlen(name));
}

struct MachOOptions {
    std::uint32_t magic = 0xFEEDFACE;
    bool zeroCommands = false;
    std::uint32_t textCommandSize = 0;  // 0: the right size
    std::uint32_t sectionCount = 2;
    std::uint32_t sectionOffset = 0;  // 0: where the property list is
    std::size_t cutTo = 0;            // 0: whole
};

// A 32-bit Mach-O file: a load command of another kind, a __DATA segment with a decoy
// __info_plist section, then __TEXT with __text and __info_plist sections holding `plist`.
std::string MachO(const std::string& plist, const MachOOptions& options = MachOOptions()) {
    std::string bytes;
    const std::size_t other = 28;
    const std::size_t data = other + 8;
    const std::size_t text = data + 56 + 68;
    const std::size_t textSize = 56 + 68 * 2;
    const std::size_t content = text + textSize;
    const std::string decoy =
        "<plist><dict><key>CFBundleVersion</key><string>6.6.6</string></dict></plist>";

    Put32(bytes, 0, options.magic);
    Put32(bytes, 4, 7);
    Put32(bytes, 8, 3);
    Put32(bytes, 12, 6);
    Put32(bytes, 16, options.zeroCommands ? 0 : 3);
    Put32(bytes, 20, static_cast<std::uint32_t>(content - 28));
    Put32(bytes, 24, 0);

    Put32(bytes, other, 0x19);
    Put32(bytes, other + 4, 8);

    Put32(bytes, data, 1);
    Put32(bytes, data + 4, 56 + 68);
    PutName(bytes, data + 8, "__DATA");
    Put32(bytes, data + 48, 1);
    PutName(bytes, data + 56, "__info_plist");
    PutName(bytes, data + 56 + 16, "__DATA");
    Put32(bytes, data + 56 + 36, static_cast<std::uint32_t>(decoy.size()));
    Put32(bytes, data + 56 + 40, static_cast<std::uint32_t>(content + plist.size()));

    Put32(bytes, text, 1);
    Put32(bytes, text + 4,
          options.textCommandSize != 0 ? options.textCommandSize
                                       : static_cast<std::uint32_t>(textSize));
    PutName(bytes, text + 8, "__TEXT");
    Put32(bytes, text + 48, options.sectionCount);
    PutName(bytes, text + 56, "__text");
    PutName(bytes, text + 56 + 16, "__TEXT");
    PutName(bytes, text + 56 + 68, "__info_plist");
    PutName(bytes, text + 56 + 68 + 16, "__TEXT");
    Put32(bytes, text + 56 + 68 + 36, static_cast<std::uint32_t>(plist.size()));
    Put32(bytes, text + 56 + 68 + 40,
          options.sectionOffset != 0 ? options.sectionOffset : static_cast<std::uint32_t>(content));

    bytes.resize(content);
    bytes += plist;
    bytes += decoy;
    if (options.cutTo != 0) {
        bytes.resize(options.cutTo);
    }
    return bytes;
}

std::string XmlInfo(const std::string& version) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\"><dict><key>CFBundleName</key><string>Lib</string>"
           "<key>CFBundleVersion</key><string>" +
           version + "</string></dict></plist>\n";
}

std::string BinaryInfo(const std::string& version) {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "CFBundleVersion", plist_new_string(version.c_str()));
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict, &bytes, &length);
    std::string binary(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(dict);
    return binary;
}

bool SameVersion(const StringUtils::PackageVersion& a, const StringUtils::PackageVersion& b) {
    return a.majorVersion == b.majorVersion && a.minorVersion == b.minorVersion &&
           a.revision == b.revision && a.build == b.build;
}

// No version from the file: the version as it was and the one level-50 line.
void ExpectNoVersion(const std::string& path, const std::string& line) {
    CapturingLogger log;
    StringUtils::PackageVersion version{9, 9, 9, 9};
    EXPECT_FALSE(FileUtils::GetDynamicLibraryVersion(path, version, &log));
    EXPECT_TRUE(SameVersion(version, {9, 9, 9, 9}));
    EXPECT_EQ(log.lines, (Lines{{50, line}}));
}

TEST(DynamicLibraryVersionTest, ReadsTheInformationPropertyList) {
    TempFolder folder;
    const struct {
        const char* label;
        std::string bytes;
        StringUtils::PackageVersion version;
    } cases[] = {
        {"XML property list", MachO(XmlInfo("2.5.1.7")), {2, 5, 1, 7}},
        {"binary property list", MachO(BinaryInfo("10.20.3")), {10, 20, 3, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder / "lib.dylib";
        ostest::WriteFile(path, c.bytes);
        CapturingLogger log;
        StringUtils::PackageVersion version{9, 9, 9, 9};
        EXPECT_TRUE(FileUtils::GetDynamicLibraryVersion(path, version, &log));
        EXPECT_TRUE(SameVersion(version, c.version));
        EXPECT_EQ(log.lines,
                  (Lines{{30, "Version for the dylib " + path + " successfully obtained"}}));
    }
}

TEST(DynamicLibraryVersionTest, WhatIsNotSuchALibraryFails) {
    TempFolder folder;
    const std::string plist = XmlInfo("1.2.3.4");
    MachOOptions magic64;
    magic64.magic = 0xFEEDFACF;
    MachOOptions swapped;
    swapped.magic = 0xCEFAEDFE;
    MachOOptions noCommands;
    noCommands.zeroCommands = true;
    MachOOptions truncated;
    truncated.cutTo = 28 + 8 + 56 + 68 + 40;
    MachOOptions outside;
    outside.sectionOffset = 0x7FFFFFF0;
    MachOOptions zeroSize;
    zeroSize.textCommandSize = 0xFFFFFFFF;
    MachOOptions tooManySections;
    tooManySections.sectionCount = 1000;
    MachOOptions cutPlist;
    cutPlist.cutTo = 28 + 8 + 56 + 68 + 56 + 68 * 2 + 20;
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"a 64-bit magic number", MachO(plist, magic64)},
        {"the other byte order", MachO(plist, swapped)},
        {"no load commands", MachO(plist, noCommands)},
        {"cut within the load commands", MachO(plist, truncated)},
        {"a section outside the file", MachO(plist, outside)},
        {"a command larger than the file", MachO(plist, zeroSize)},
        {"more sections than the command holds", MachO(plist, tooManySections)},
        {"cut within the property list", MachO(plist, cutPlist)},
        {"no CFBundleVersion", MachO("<plist><dict><key>A</key><string>1</string></dict></plist>")},
        {"a version that is no string",
         MachO("<plist><dict><key>CFBundleVersion</key><integer>3</integer></dict></plist>")},
        {"an array", MachO("<plist><array><string>1.0</string></array></plist>")},
        {"no property list", MachO("hello, not a property list")},
        {"text", "just some text that is longer than a Mach-O header"},
        {"a header alone", std::string(MachO(plist), 0, 28)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder / "lib.dylib";
        ostest::WriteFile(path, c.bytes);
        ExpectNoVersion(path, "Error Failed to get the dylib " + path + "  version");
    }
}

TEST(DynamicLibraryVersionTest, WhatCannotBeOpenedOrMapped) {
    TempFolder folder;
    ostest::WriteFile(folder / "empty.dylib", "");
    const struct {
        std::string path;
        std::string line;
    } cases[] = {
        {folder / "missing.dylib", "Error Failed open the dylib " + (folder / "missing.dylib") +
                                       " while getting its version"},
        {folder / "empty.dylib",
         "Error Failed map the dylib " + (folder / "empty.dylib") + " while getting its version"},
        {folder.path(),
         "Error Failed map the dylib " + folder.path() + " while getting its version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ExpectNoVersion(c.path, c.line);
    }
}

}  // namespace
