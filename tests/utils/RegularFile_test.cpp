// The reader of files in folders others may write: what each kind of item at the path gives.
#include "utils/platform/RegularFile.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/utils/OsTesting.h"
#include "tests/utils/TimeLimit.h"

namespace {

using ESKAUtils::Platform::FileRead;
using ESKAUtils::Platform::ReadRegularFile;
using ESKAUtils::Platform::ReadRegularFileAt;
using ostest::TempFolder;
using ostest::WriteFile;

// Turns a result into text so that a mismatch prints two words instead of two numbers. The "?" at
// the end is reached by a value that matches no case.
const char* Name(FileRead result) {
    switch (result) {
        case FileRead::Read:
            return "Read";
        case FileRead::Missing:
            return "Missing";
        case FileRead::Refused:
            return "Refused";
    }
    return "?";
}

// A socket file bound at `path`; the descriptor is left open for the test's life.
bool MakeSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs a closing NUL inside the fixed array, so a path exactly as long as sun_path
    // is already too long.
    if (fd < 0 || path.size() >= sizeof address.sun_path) {
        return false;
    }
    // The extra byte is the NUL that the length check above left room for.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// The tests use both sides of this bound: 16 bytes are read and 17 are refused. The number also
// stands in the expected reason "is larger than 16 bytes", so the two change together.
constexpr std::size_t kBound = 16;

TEST(RegularFileTest, WhatEachKindOfItemGives) {
    TempFolder folder;
    WriteFile(folder / "empty", "");
    WriteFile(folder / "text", "one\ntwo\n");
    WriteFile(folder / "at-bound", std::string(kBound, 'x'));
    WriteFile(folder / "over-bound", std::string(kBound + 1, 'x'));
    // The target of "link". Its text is checked again at the end, and it is watched for opens
    // during each case.
    WriteFile(folder / "secret", "secret\n", 0600);
    WriteFile(folder / "file", "x");
    std::filesystem::create_symlink(folder / "secret", folder / "link");
    // "nothing" is never created, so following this link to create or read a file would leave a
    // trace the last check finds.
    std::filesystem::create_symlink(folder / "nothing", folder / "dangling");
    // Opening a named pipe for reading normally blocks until a writer comes, and none comes here.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);
    std::filesystem::create_directories(folder / "folder");
    ASSERT_TRUE(MakeSocket(folder / "socket"));

    // A path below a plain file counts as Missing like an absent one, though the system's reason
    // differs. A dangling link is Refused, not Missing, because the link itself is there.
    const struct {
        const char* label;
        std::string path;
        FileRead result;
        std::string content;  // on Read
        std::string reason;   // otherwise
    } cases[] = {
        {"missing", folder / "missing", FileRead::Missing, "", "No such file or directory"},
        {"below a file", folder / "file/inside", FileRead::Missing, "", "Not a directory"},
        {"empty", folder / "empty", FileRead::Read, "", ""},
        {"regular", folder / "text", FileRead::Read, "one\ntwo\n", ""},
        {"exactly the bound", folder / "at-bound", FileRead::Read, std::string(kBound, 'x'), ""},
        {"over the bound", folder / "over-bound", FileRead::Refused, "", "is larger than 16 bytes"},
        {"link to a file", folder / "link", FileRead::Refused, "",
         "is a symbolic link, not a regular file"},
        {"link to nothing", folder / "dangling", FileRead::Refused, "",
         "is a symbolic link, not a regular file"},
        {"named pipe", folder / "pipe", FileRead::Refused, "",
         "is a named pipe, not a regular file"},
        {"socket", folder / "socket", FileRead::Refused, "", "is a socket, not a regular file"},
        {"folder", folder / "folder", FileRead::Refused, "", "is a folder, not a regular file"},
        {"device", "/dev/null", FileRead::Refused, "", "is a device, not a regular file"},
        // Its size reads as 0, its text is longer: the bound holds for what is read.
        {"grows past its size", "/proc/self/status", FileRead::Refused, "",
         "is larger than 16 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The call runs under a time limit because a reader that opened the pipe could wait
        // forever instead of failing.
        timelimit::RunWithin([&] {
            // None of these is ever opened: what is not a regular file within the bound is
            // refused on its looks alone.
            ostest::OpenWatch watch;
            // The watches are set before the read so that no open is missed. "secret" is on the
            // list because the link case would open it if the link were followed.
            for (const char* name : {"pipe", "folder", "secret", "over-bound"}) {
                watch.watch(folder / name);
            }
            // A starting value that no case expects as content, so that a refused or missing read
            // that cleared or filled it would show.
            std::string content = "before";
            std::string reason;
            struct stat info {};
            const FileRead result = ReadRegularFile(c.path, kBound, content, reason, &info);
            EXPECT_FALSE(watch.anyOpened());
            EXPECT_STREQ(Name(result), Name(c.result));
            // A successful read leaves the reason empty and fills in info. The other results must
            // leave content alone and give the reason word for word.
            if (c.result == FileRead::Read) {
                EXPECT_EQ(content, c.content);
                EXPECT_EQ(reason, "");
                EXPECT_TRUE(S_ISREG(info.st_mode));
            } else {
                EXPECT_EQ(content, "before");
                EXPECT_EQ(reason, c.reason);
            }
        });
    }
    // Nothing was followed or changed.
    EXPECT_EQ(ostest::ReadFile(folder / "secret"), "secret\n");
    EXPECT_FALSE(ostest::Exists(folder / "nothing"));
}

// The names here are relative to the folder's descriptor, so the calls never pass the folder's
// path.
TEST(RegularFileTest, ReadsInsideAnOpenFolder) {
    TempFolder folder;
    WriteFile(folder / "list", "a\n", 0640);
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);
    const int fd = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    timelimit::RunWithin([&] {
        std::string content;
        std::string reason;
        struct stat info {};
        EXPECT_EQ(ReadRegularFileAt(fd, "list", 1024, content, reason, &info), FileRead::Read);
        EXPECT_EQ(content, "a\n");
        // st_mode also holds the file type, so the mask keeps just the permission bits: 0100640 &
        // 07777 gives 0640.
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        // The info argument is left out here and in the next call, so a caller may do without it.
        EXPECT_EQ(ReadRegularFileAt(fd, "pipe", 1024, content, reason), FileRead::Refused);
        EXPECT_EQ(reason, "is a named pipe, not a regular file");
        EXPECT_EQ(ReadRegularFileAt(fd, "none", 1024, content, reason), FileRead::Missing);
        // The text is still that of the first read: neither the refused pipe nor the missing name
        // touched it.
        EXPECT_EQ(content, "a\n");
    });
    close(fd);
}

TEST(RegularFileTest, UnreadableFileIsRefusedWithTheSystemsReason) {
    // Permission bits do not stop root, who would get Read here and fail the test for no fault of
    // the reader.
    if (ostest::IsRoot()) {
        GTEST_SKIP() << "root reads any file; skipped";
    }
    TempFolder folder;
    // Mode 0000 shuts out the owner too. The file is regular and within the bound, so it is the
    // attempt to open it that fails, and the result is Refused, not Missing.
    WriteFile(folder / "locked", "x", 0000);
    std::string content;
    std::string reason;
    EXPECT_EQ(ReadRegularFile(folder / "locked", 1024, content, reason), FileRead::Refused);
    EXPECT_EQ(reason, "Permission denied");
}

}  // namespace
