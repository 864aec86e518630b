#pragma once
// Reading a file from a folder that someone else may write: only a regular file of a bounded
// size is read. A link in its place is not followed, and a named pipe, socket, device or folder
// is refused without a read (nothing can make the call block).
#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace ESKAUtils {
namespace Platform {

enum class FileRead {
    Read,     // the whole file is in `content`
    Missing,  // nothing at the path; `reason` is the system's text for it
    Refused,  // something is there that was not read; `reason` says why
};

// Reads the regular file at `path` when it holds at most `maxBytes` bytes. `content` is only
// written on Read; `info` (when given) then holds the file's status, from the open file.
// Reasons read as "is a named pipe, not a regular file" or "is larger than 1048576 bytes".
FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& content,
                         std::string& reason, struct stat* info = nullptr);

// The same for `name` inside the open folder `folder` (AT_FDCWD: relative to the current one).
FileRead ReadRegularFileAt(int folder, const std::string& name, std::size_t maxBytes,
                           std::string& content, std::string& reason, struct stat* info = nullptr);

}  // namespace Platform
}  // namespace ESKAUtils
