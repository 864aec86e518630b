#include "utils/platform/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "utils/platform/Descriptor.h"

namespace ESKAUtils {
namespace Platform {

namespace {

// Why an item of this kind is not read; "" for a regular file.
std::string KindRefusal(mode_t mode) {
    const char* kind = nullptr;
    if (S_ISREG(mode)) {
        return std::string();
    } else if (S_ISLNK(mode)) {
        kind = "a symbolic link";
    } else if (S_ISFIFO(mode)) {
        kind = "a named pipe";
    } else if (S_ISSOCK(mode)) {
        kind = "a socket";
    } else if (S_ISCHR(mode) || S_ISBLK(mode)) {
        kind = "a device";
    } else if (S_ISDIR(mode)) {
        kind = "a folder";
    } else {
        kind = "a special file";
    }
    return std::string("is ") + kind + ", not a regular file";
}

std::string TooLarge(std::size_t maxBytes) {
    return "is larger than " + std::to_string(maxBytes) + " bytes";
}

bool IsMissing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

FileRead Failure(int error, std::string& reason) {
    reason = std::strerror(error);
    return IsMissing(error) ? FileRead::Missing : FileRead::Refused;
}

}  // namespace

FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& content,
                         std::string& reason, struct stat* info) {
    return ReadRegularFileAt(AT_FDCWD, path, maxBytes, content, reason, info);
}

FileRead ReadRegularFileAt(int folder, const std::string& name, std::size_t maxBytes,
                           std::string& content, std::string& reason, struct stat* info) {
    // Looked at before it is opened: what is not a regular file within the bound is never
    // opened at all, whatever opening it would do (a device, a pipe with a writer waiting).
    struct stat seen {};
    if (fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
        return Failure(errno, reason);
    }
    reason = KindRefusal(seen.st_mode);
    if (!reason.empty()) {
        return FileRead::Refused;
    }
    if (static_cast<unsigned long long>(seen.st_size) > maxBytes) {
        reason = TooLarge(maxBytes);
        return FileRead::Refused;
    }
    // The item may have been swapped since: the open follows no link and never waits, and the
    // open file is looked at again.
    Descriptor fd(
        openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ELOOP) {
            reason = KindRefusal(S_IFLNK);
            return FileRead::Refused;
        }
        return Failure(errno, reason);
    }
    struct stat opened {};
    if (fstat(fd.get(), &opened) != 0) {
        reason = std::strerror(errno);
        return FileRead::Refused;
    }
    reason = KindRefusal(opened.st_mode);
    if (!reason.empty()) {
        return FileRead::Refused;
    }
    if (static_cast<unsigned long long>(opened.st_size) > maxBytes) {
        reason = TooLarge(maxBytes);
        return FileRead::Refused;
    }
    // One byte past the bound shows a file that grew after it was looked at.
    const std::size_t wanted = maxBytes < static_cast<std::size_t>(-1) ? maxBytes + 1 : maxBytes;
    std::string data;
    try {
        data.reserve(static_cast<std::size_t>(opened.st_size) + 1);
        char chunk[64 * 1024];
        while (data.size() < wanted) {
            std::size_t ask = wanted - data.size();
            if (ask > sizeof chunk) {
                ask = sizeof chunk;
            }
            const ssize_t got = read(fd.get(), chunk, ask);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                reason = std::strerror(errno);
                return FileRead::Refused;
            }
            if (got == 0) {
                break;
            }
            data.append(chunk, static_cast<std::size_t>(got));
        }
    } catch (const std::exception&) {
        reason = std::strerror(ENOMEM);
        return FileRead::Refused;
    }
    if (data.size() > maxBytes) {
        reason = TooLarge(maxBytes);
        return FileRead::Refused;
    }
    content.swap(data);
    if (info != nullptr) {
        *info = opened;
    }
    reason.clear();
    return FileRead::Read;
}

}  // namespace Platform
}  // namespace ESKAUtils
