#pragma once
// Helpers shared by the FileUtils operation sources; not part of the library's interface.
#include <libgen.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace ESKAUtils {
namespace FileOperations {

constexpr const char* kComponent = "FileUtils";

inline bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

inline bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// POSIX dirname of a copy of the path.
inline std::string ParentFolder(const std::string& path) {
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    return dirname(buffer.data());
}

}  // namespace FileOperations
}  // namespace ESKAUtils
