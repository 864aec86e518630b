#pragma once
// What a reader of a file in a folder someone else may write can find in its place: a link (to
// a good file, or to nothing), a named pipe, a folder, or a regular file just over or exactly at
// the reader's bound. Each case says the reason the reader gives, "" for one that is read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace hostile {

enum class Kind { LinkToFile, LinkToNothing, Pipe, Folder, OverBound, AtBound };

struct Case {
    std::string label;
    Kind kind;
    std::string reason;  // "" for an item that is read
};

// The cases for a reader bounded at `bound` bytes; `bound` reads as `size` in the labels
// ("16 KB") and the good item is called `what`.
inline std::vector<Case> Cases(std::size_t bound, const std::string& size,
                               const std::string& what = "file") {
    const std::string link = "is a symbolic link, not a regular file";
    return {
        {"link to a good " + what, Kind::LinkToFile, link},
        {"link to nothing", Kind::LinkToNothing, link},
        {"named pipe", Kind::Pipe, "is a named pipe, not a regular file"},
        {"folder", Kind::Folder, "is a folder, not a regular file"},
        {"over " + size, Kind::OverBound, "is larger than " + std::to_string(bound) + " bytes"},
        {"exactly " + size, Kind::AtBound, ""},
    };
}

// Puts the item of `kind` at `path`: a link to `good` or to `absent` (which must not exist), or
// a regular file whose bytes `sized` makes for the bound, or one more byte. Fails the test when
// the item cannot be made.
inline void Make(Kind kind, const std::string& path, const std::string& good,
                 const std::string& absent, std::size_t bound,
                 const std::function<std::string(std::size_t)>& sized) {
    switch (kind) {
        case Kind::LinkToFile:
            std::filesystem::create_symlink(good, path);
            break;
        case Kind::LinkToNothing:
            std::filesystem::create_symlink(absent, path);
            break;
        case Kind::Pipe:
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
            break;
        case Kind::Folder:
            std::filesystem::create_directories(path);
            break;
        case Kind::OverBound:
        case Kind::AtBound: {
            const std::size_t size = bound + (kind == Kind::OverBound ? 1 : 0);
            std::ofstream(path, std::ios::binary) << sized(size);
            ASSERT_EQ(std::filesystem::file_size(path), size);
            break;
        }
    }
}

}  // namespace hostile
