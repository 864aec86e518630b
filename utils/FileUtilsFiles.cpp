// Files and folders: created, copied, renamed, removed, read, written, hidden and opened.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>

#include "utils/ESKALog.h"
#include "utils/FileOperationsSupport.h"
#include "utils/FileUtils.h"
#include "utils/StringConversions.h"
#include "utils/platform/Descriptor.h"
#include "utils/platform/FolderCopy.h"
#include "utils/platform/Opener.h"
#include "utils/platform/RegularFile.h"

namespace ESKAUtils {

namespace {
using FileOperations::Exists;
using FileOperations::IsFolder;
using FileOperations::kComponent;
using FileOperations::ParentFolder;

using Platform::Descriptor;

// Creates, copies, renames, removes, reads, writes and hides files and folders with direct POSIX
// calls. New content goes into a randomly named file in the target's own folder and is then
// renamed over the target, so a reader finds the old file or the new one. Copying and removing
// walk a tree recursively and treat a link inside it as an item of its own. The public methods at
// the end check their paths, call these helpers and turn a failure into false, in some cases with
// a log line. The reason for a failure travels in errno or in an `error` argument, so calls made
// between a failure and the code that reads its reason matter.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// write may take fewer bytes than it is given, so the loop moves on by what was taken: of 100000
// bytes, a first write of 65536 leaves 34464 for the next. A call interrupted by a signal is
// repeated. Size 0 succeeds without a write, and on failure errno still holds the reason.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A name for a file that will replace `name` in the same folder: ".<name>.<random>", the name
// shortened where the whole would pass the longest name a folder takes.
std::string TemporaryName(const std::string& name) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[8] = {};
    // When the system gives no random bytes, the process id and a stack address fill them instead.
    // The name need not be unique: callers create the item so that a taken name fails with EEXIST,
    // and then ask for another.
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        const unsigned long seed =
            static_cast<unsigned long>(getpid()) ^ reinterpret_cast<unsigned long>(&random);
        for (std::size_t i = 0; i < sizeof random; ++i) {
            random[i] = static_cast<unsigned char>(seed >> (i * 5));
        }
    }
    // Two dots and eight random characters are set aside. With a NAME_MAX of 255 that leaves 245
    // bytes, so a name of 250 bytes is cut to 245 and the whole comes to exactly 255.
    const std::size_t room = NAME_MAX - 2 - sizeof random;
    std::string temporary = "." + name.substr(0, room) + ".";
    for (unsigned char byte : random) {
        // The -1 leaves out the terminating null, so the index runs from 0 to 61; a byte of 200
        // gives 200 % 62 = 14, the letter "o".
        temporary += letters[byte % (sizeof letters - 1)];
    }
    return temporary;
}

// A name beside `path` for a file that will replace it.
std::string TemporaryPathBeside(const std::string& path) {
    // The same folder is needed because rename cannot move a file to another file system.
    // "/etc/a.conf" gives "/etc/.a.conf." and eight characters; a bare "a.conf" has the parent "."
    // and gives "./.a.conf." and eight characters.
    const std::string parent = ParentFolder(path);
    const std::string::size_type slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The root is replaced by an empty string, or the result would start with "//".
    return (parent == "/" ? "" : parent) + "/" + TemporaryName(name);
}

// `notCreated` (when given) tells a destination that could not be made from a source that
// could not be read.
bool CopyRegularFile(const std::string& source, const std::string& destination,
                     const struct stat& info, bool* notCreated) {
    // CopyItem has already seen a regular file here; should a link have taken its place since,
    // O_NOFOLLOW makes the open fail.
    Descriptor in(open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0) {
        return false;
    }
    // O_EXCL refuses whatever already exists at the destination, so a copy never overwrites, and
    // the resulting EEXIST is what makes CopyFileFromSourceToDestination try another name. Mode
    // 0600 keeps other users out until the content is complete.
    Descriptor out(
        open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        if (notCreated != nullptr) {
            *notCreated = true;
        }
        return false;
    }
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = read(in.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        if (!WriteAll(out.get(), buffer, static_cast<std::size_t>(got))) {
            ok = false;
            break;
        }
    }
    if (ok) {
        // Mode and times come after the last write, since writing would change the modification
        // time again. The mask keeps only the permission bits: a source of 04755 gives a copy of
        // 0755. Failing to set the mode fails the copy, failing to set the times does not.
        const timespec times[2] = {info.st_atim, info.st_mtim};
        ok = fchmod(out.get(), info.st_mode & 0777) == 0;
        futimens(out.get(), times);
    }
    // The result of closing counts too, because some file systems report a failed write only then.
    if (!out.closeNow()) {
        ok = false;
    }
    if (!ok) {
        // unlink may overwrite errno, which CopyFileFromSourceToDestination still reads to choose
        // between a retry and its log messages.
        const int error = errno;
        unlink(destination.c_str());
        errno = error;
    }
    return ok;
}

// Declared ahead of its definition because CopyItem uses it to clear away a folder it could not
// finish.
bool RemoveTree(const std::string& path, int& error);

// Copies an item that must not exist yet at the destination: links as links, files with
// their mode and times, folders with everything below them. Other kinds are refused.
// `notCreated` (when given) is set when the item could not be made at the destination.
bool CopyItem(const std::string& source, const std::string& destination,
              bool* notCreated = nullptr) {
    struct stat info {};
    // lstat describes the link itself; stat would make every link look like its target, and links
    // would be copied as files or folders.
    if (lstat(source.c_str(), &info) != 0) {
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        // Some file systems report a size of 0 for a link, so PATH_MAX is added to the reported
        // length. readlink writes no terminator; one byte is held back for it. A reported size of
        // 11 with a PATH_MAX of 4096 gives a buffer of 4107, of which readlink may fill 4106.
        std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) +
                                 PATH_MAX);
        const ssize_t length = readlink(source.c_str(), target.data(), target.size() - 1);
        if (length < 0) {
            return false;
        }
        target[static_cast<std::size_t>(length)] = '\0';
        // The target text is copied unchanged, so a relative link is resolved from its new folder
        // from now on.
        if (symlink(target.data(), destination.c_str()) != 0) {
            if (notCreated != nullptr) {
                *notCreated = true;
            }
            return false;
        }
        return true;
    }
    if (S_ISREG(info.st_mode)) {
        return CopyRegularFile(source, destination, info, notCreated);
    }
    // Pipes, sockets and devices stop here; opening a pipe for reading could wait for a writer
    // without end.
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTSUP;
        return false;
    }
    // mkdir fails when anything exists at the destination, so folders are never merged and the
    // clean-up below only removes a folder made by this call. Mode 0700 lets the folder be filled
    // even when the source's own mode forbids writing; that mode is set at the end.
    if (mkdir(destination.c_str(), 0700) != 0) {
        return false;
    }
    bool ok = true;
    {
        std::unique_ptr<DIR, DirCloser> dir(opendir(source.c_str()));
        ok = dir != nullptr;
        while (ok) {
            // readdir returns null both at the end and on an error, and leaves errno alone at the
            // end, so only a cleared errno tells the two apart.
            errno = 0;
            const dirent* entry = readdir(dir.get());
            if (entry == nullptr) {
                ok = errno == 0;
                break;
            }
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            // The first entry that fails ends the loop, and with it the copy of every folder above
            // it.
            ok = CopyItem(source + "/" + name, destination + "/" + name);
        }
    }
    if (ok) {
        // Set after the entries are in place, because creating each of them changes the folder's
        // modification time.
        const timespec times[2] = {info.st_atim, info.st_mtim};
        ok = chmod(destination.c_str(), info.st_mode & 0777) == 0;
        utimensat(AT_FDCWD, destination.c_str(), times, 0);
    }
    if (!ok) {
        // Nothing half-copied stays behind.
        const int saved = errno;
        int ignored = 0;
        RemoveTree(destination, ignored);
        errno = saved;
    }
    return ok;
}

// Removes what is inside an open folder, never following a link.
bool RemoveContents(int folder, int& error) {
    // The names are gathered before anything is removed: POSIX leaves open what readdir returns
    // for entries removed during a listing. The listing is also closed before the recursion, so
    // each level keeps just its own folder descriptor open.
    std::vector<std::string> names;
    {
        // closedir also closes the descriptor handed to fdopendir, while `folder` belongs to the
        // caller and is needed below for unlinkat. Hence the duplicate.
        const int listing = dup(folder);
        if (listing < 0) {
            error = errno;
            return false;
        }
        std::unique_ptr<DIR, DirCloser> dir(fdopendir(listing));
        if (!dir) {
            error = errno;
            // fdopendir takes over the descriptor only when it succeeds, so after a failure it
            // must be closed here.
            close(listing);
            return false;
        }
        for (;;) {
            errno = 0;
            const dirent* entry = readdir(dir.get());
            if (entry == nullptr) {
                if (errno != 0) {
                    error = errno;
                    return false;
                }
                break;
            }
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                names.push_back(entry->d_name);
            }
        }
    }
    for (const std::string& name : names) {
        struct stat info {};
        // A link to a folder is reported as a link and goes to the plain unlinkat below, which
        // leaves its target alone.
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            error = errno;
            return false;
        }
        if (S_ISDIR(info.st_mode)) {
            // Opened relative to the folder already held, so renaming a parent meanwhile does not
            // lead elsewhere. An entry that has become a link since the check is refused.
            Descriptor child(
                openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child.get() < 0) {
                error = errno;
                return false;
            }
            // The child must be empty before AT_REMOVEDIR can succeed, so the deepest folders go
            // first. A failure stops everything, and what was removed by then stays removed.
            if (!RemoveContents(child.get(), error)) {
                return false;
            }
            if (unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) {
                error = errno;
                return false;
            }
        } else if (unlinkat(folder, name.c_str(), 0) != 0) {
            error = errno;
            return false;
        }
    }
    return true;
}

// Removes a single item or a whole folder. `error` is written only on failure, and on each failing
// path, which lets DeleteDirectoryAtPath start it at 0 and judge the outcome by it alone.
bool RemoveTree(const std::string& path, int& error) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        if (unlink(path.c_str()) != 0) {
            error = errno;
            return false;
        }
        return true;
    }
    Descriptor folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        error = errno;
        return false;
    }
    if (!RemoveContents(folder.get(), error)) {
        return false;
    }
    if (rmdir(path.c_str()) != 0) {
        error = errno;
        return false;
    }
    return true;
}

// The root folder itself, however it is written ("/", "//", "/..", "/tmp/.."). A link that
// points there is only a link.
bool IsRootFolder(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) {
        return false;
    }
    char resolved[PATH_MAX];
    // Comparing the resolved path catches every spelling of the root. A path that does not exist
    // is not the root, and RemoveTree then reports why it cannot be removed.
    return realpath(path.c_str(), resolved) != nullptr && std::strcmp(resolved, "/") == 0;
}

// False also when the path cannot be opened as a folder, so false does not prove that it is empty.
bool FolderHasEntries(const std::string& path) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
    if (!dir) {
        return false;
    }
    while (const dirent* entry = readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            return true;
        }
    }
    return false;
}

// Reads to the end instead of relying on a reported size, which is 0 for files such as those in
// /proc. `bytes` changes only when the whole file has been read.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return false;
    }
    std::string data;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        // A file too large for memory becomes an ordinary failure instead of an exception in the
        // caller.
        try {
            data.append(buffer, static_cast<std::size_t>(got));
        } catch (const std::exception&) {
            return false;
        }
    }
    bytes.swap(data);
    return true;
}

// UTF-16 in the byte order its byte-order mark gives (big-endian without one); unpaired
// surrogates are an encoding error.
bool Utf16ToUtf8(const std::string& bytes, std::string& out) {
    if (bytes.size() % 2 != 0) {
        return false;
    }
    // Unsigned bytes matter for the shifts below: a signed 0xFF would spread its sign into the
    // upper bits.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t start = 0;
    bool little = false;
    // The bytes FF FE 41 00 are little-endian and give the one unit 0x0041, "A"; FE FF 00 41 gives
    // the same. The mark itself is skipped and does not reach the text.
    if (bytes.size() >= 2 && s[0] == 0xFF && s[1] == 0xFE) {
        little = true;
        start = 2;
    } else if (bytes.size() >= 2 && s[0] == 0xFE && s[1] == 0xFF) {
        start = 2;
    }
    std::u16string units;
    units.reserve((bytes.size() - start) / 2);
    for (std::size_t i = start; i < bytes.size(); i += 2) {
        units +=
            static_cast<char16_t>(little ? (s[i] | (s[i + 1] << 8)) : ((s[i] << 8) | s[i + 1]));
    }
    // An empty input, or one holding just a byte-order mark, is valid and gives empty text.
    if (units.empty()) {
        out.clear();
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // A first call without a buffer only measures the text. It is expected to end in
    // U_BUFFER_OVERFLOW_ERROR with the needed length filled in; any other failure, such as an
    // unpaired surrogate, is real.
    u_strToUTF8(nullptr, 0, &length, units.data(), static_cast<int32_t>(units.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return false;
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    // The status must be reset, since ICU functions return at once when they are given a failure.
    // The buffer has no room for a terminator, which ICU reports as a warning that U_FAILURE does
    // not count.
    status = U_ZERO_ERROR;
    u_strToUTF8(&text[0], length, &length, units.data(), static_cast<int32_t>(units.size()),
                &status);
    if (U_FAILURE(status)) {
        return false;
    }
    out.swap(text);
    return true;
}

// Writes through a new file beside the path, then renames it into place.
bool WriteReplacing(const std::string& path, const std::string& content) {
    // Only a taken name is worth another attempt; any other failure to create the file ends the
    // call.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string temporary = TemporaryPathBeside(path);
        // The result gets the mode of a new file, 0666 less the creation mask (0644 with a mask of
        // 022), whatever mode the replaced file had.
        Descriptor fd(
            open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.get() < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        const bool written = WriteAll(fd.get(), content.data(), content.size());
        // The order matters: the file is closed in every case, and it is renamed only when both
        // the writing and the closing succeeded. If `path` is a link, the rename replaces the
        // link, not its target.
        if (!fd.closeNow() || !written || rename(temporary.c_str(), path.c_str()) != 0) {
            unlink(temporary.c_str());
            return false;
        }
        return true;
    }
    return false;
}

constexpr const char* kHiddenListName = ".hidden";
// A list of names a person keeps; anything larger is not one.
constexpr std::size_t kHiddenListBound = 1024 * 1024;

// Writes `content` as the file `name` of the open folder through a new file renamed over it,
// with the given owner (when this process may give it) and permission bits.
bool ReplaceFileInFolder(int folder, const char* name, const std::string& content, uid_t owner,
                         gid_t group, mode_t mode, int& error) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string temporary = TemporaryName(name);
        Descriptor fd(openat(folder, temporary.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            if (errno == EEXIST) {
                continue;
            }
            error = errno;
            return false;
        }
        struct stat made {};
        if (fstat(fd.get(), &made) == 0 && (made.st_uid != owner || made.st_gid != group) &&
            fchown(fd.get(), owner, group) != 0) {
            // Only root may give a file away; the list becomes the caller's.
        }
        // fsync before the rename puts the content on disk first, so a crash does not leave the
        // list's name on a file whose data never arrived.
        bool ok = WriteAll(fd.get(), content.data(), content.size()) &&
                  fchmod(fd.get(), mode & 0777) == 0 && fsync(fd.get()) == 0;
        // closeNow stands on the left so that it runs even when an earlier step failed.
        ok = fd.closeNow() && ok;
        ok = ok && renameat(folder, temporary.c_str(), folder, name) == 0;
        if (!ok) {
            error = errno;
            unlinkat(folder, temporary.c_str(), 0);
            return false;
        }
        // Flushes the folder so that the rename itself lasts. The new list is already in place, so
        // the result does not change the answer.
        fsync(folder);
        return true;
    }
    error = EEXIST;
    return false;
}

// File managers (GNOME Files, Dolphin and others) hide the names listed in a folder's
// ".hidden" file; that is the nearest thing Linux has to a hidden flag. The folder holding the
// list may be another user's: only a regular list within the bound is read (never through a
// link, never waiting on a pipe), and a new list replaces it whole with its owner and mode.
bool UpdateHiddenList(const std::string& folder, bool hide, void* logger) {
    char resolved[PATH_MAX];
    // Resolving gives the folder's real name and parent, which are what the list needs:
    // "/srv/fonts" gives the name "fonts" and the list "/srv/.hidden", while "/srv" gives the list
    // "/.hidden". A path that no longer resolves leaves nothing to do.
    if (realpath(folder.c_str(), resolved) == nullptr) {
        return true;
    }
    const std::string full = resolved;
    const std::string::size_type slash = full.find_last_of('/');
    const std::string name = full.substr(slash + 1);
    // The root has no name to list, and a name with a line break cannot be written in a list of
    // one name per line. Both leave the list untouched.
    if (name.empty() || name.find('\n') != std::string::npos) {
        return true;
    }
    const std::string parent = slash == 0 ? std::string("/") : full.substr(0, slash);
    const std::string list = (slash == 0 ? std::string() : parent) + "/" + kHiddenListName;

    // Every step below works in this one folder, whatever becomes of its path meanwhile.
    Descriptor dir(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string text;
    std::string reason;
    struct stat listInfo {};
    Platform::FileRead read = Platform::FileRead::Refused;
    if (dir.get() < 0) {
        reason = std::strerror(errno);
    } else {
        read = Platform::ReadRegularFileAt(dir.get(), kHiddenListName, kHiddenListBound, text,
                                           reason, &listInfo);
    }
    if (read == Platform::FileRead::Refused) {
        ESKA_LOG(logger, 40, kComponent, "Unable to read hidden list '%s': %s", list.c_str(),
                 reason.c_str());
        return false;
    }
    // Anything but Read or Refused goes on as if there were no list yet.
    const bool listed = read == Platform::FileRead::Read;
    std::vector<std::string> names;
    std::stringstream lines(text);
    std::string line;
    bool present = false;
    while (std::getline(lines, line)) {
        // Whole lines are compared, so "fonts" does not match "fonts2". When showing a folder,
        // each matching line is dropped, duplicates included.
        if (line == name) {
            present = true;
            if (!hide) {
                continue;
            }
        }
        names.push_back(line);
    }
    // Nothing to change: the name is to be hidden and is listed, or is to be shown and is not.
    if (hide == present) {
        return true;
    }
    if (hide) {
        names.push_back(name);
    }
    std::string updated;
    bool anyName = false;
    for (const std::string& entry : names) {
        // Each line is written back with a line break, so a last line without one gains it: "a\nb"
        // with "c" added becomes "a\nb\nc\n". Blank lines are kept but do not count as names.
        updated += entry + "\n";
        anyName = anyName || !entry.empty();
    }
    int error = 0;
    // A list left without names is deleted rather than written back empty. Without an old list
    // this cannot apply, because the only change then possible is adding a name.
    if (!anyName && listed) {
        if (unlinkat(dir.get(), kHiddenListName, 0) == 0) {
            return true;
        }
        error = errno;
    } else {
        // A new list belongs to the folder's owner.
        struct stat folderInfo {};
        if (!listed && fstat(dir.get(), &folderInfo) != 0) {
            error = errno;
        } else if (ReplaceFileInFolder(dir.get(), kHiddenListName, updated,
                                       listed ? listInfo.st_uid : folderInfo.st_uid,
                                       listed ? listInfo.st_gid : folderInfo.st_gid,
                                       listed ? listInfo.st_mode : 0644, error)) {
            return true;
        }
    }
    ESKA_LOG(logger, 40, kComponent, "Unable to write hidden list '%s': %s", list.c_str(),
             std::strerror(error));
    return false;
}

// IsFolder follows links, and so does UpdateHiddenList: for a link to a folder, the target's name
// is listed in the target's parent.
bool HideOrShowFolder(const std::string& path, bool hide, void* logger) {
    if (!IsFolder(path)) {
        ESKA_LOG(logger, 40, kComponent, "Directory to open not present at location '%s'",
                 path.c_str());
        return false;
    }
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    return UpdateHiddenList(path, hide, logger);
}
}  // namespace

bool FileUtils::CreateDirectoryAtPath(const std::string& path, bool setPermissions, void* logger) {
    if (path.empty()) {
        return false;
    }
    struct stat info {};
    // An existing folder is a success and keeps its mode and owner, even with setPermissions. A
    // file in its place is a failure.
    if (stat(path.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode);
    }
    // The recursion climbs until a parent exists: "a/b/c" asks for "a/b", then "a", then ".". The
    // comparison stops it at "/" and ".", which are their own parents.
    const std::string parent = ParentFolder(path);
    if (parent != path && !FileUtils::CreateDirectoryAtPath(parent, setPermissions, logger)) {
        return false;
    }
    // The creation mask applies here: 0775 becomes 0755 with a mask of 022. The fchmod below is
    // not subject to it and sets exactly 0775.
    if (mkdir(path.c_str(), 0775) != 0) {
        return false;
    }
    if (setPermissions) {
        // Through a descriptor of the folder just made: a link swapped in meanwhile is refused.
        Descriptor folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() < 0 || fchmod(folder.get(), 0775) != 0) {
            // Only this folder is taken back; parents made on the way stay.
            rmdir(path.c_str());
            return false;
        }
        struct stat parentInfo {};
        // A parent that is itself a link passes on no owner, since lstat would give the link's
        // owner and not the folder's.
        if (lstat(parent.c_str(), &parentInfo) == 0 && !S_ISLNK(parentInfo.st_mode)) {
            if (fchown(folder.get(), parentInfo.st_uid, parentInfo.st_gid) != 0) {
                // Only root may give a folder away; the folder stays the caller's.
            }
        }
    }
    return true;
}

bool FileUtils::DeleteDirectoryAtPath(const std::string& path, std::string& /*text*/,
                                      bool recursive, bool /*flag*/, void* logger,
                                      bool logSuccess) {
    if (path.empty()) {
        return false;
    }
    // This refusal writes no log line, unlike the failures below.
    if (!recursive && FolderHasEntries(path)) {
        return false;
    }
    int error = 0;
    if (IsRootFolder(path)) {
        error = EPERM;
    } else {
        // The result is not read because `error` carries it: it stays 0 exactly when the removal
        // succeeded.
        RemoveTree(path, error);
    }
    if (error != 0) {
        ESKA_LOG(logger, 40, kComponent, "Failed to remove file. Error: %s", std::strerror(error));
        return false;
    }
    if (logSuccess) {
        ESKA_LOG(logger, 30, kComponent,
                 "Successfully deleted directory from path: %s. Recursive: %d", path.c_str(),
                 recursive ? 1 : 0);
    }
    return true;
}

bool FileUtils::DeleteFileAtPath(const std::string& path, bool /*flag*/, void* /*logger*/) {
    struct stat info {};
    // ENOTDIR means that a part of the path which should be a folder is something else, so nothing
    // can exist below it. Other stat errors go on to remove, which decides.
    if (stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        return true;
    }
    // remove also takes an empty folder, which CopyFileFromSourceToDestination relies on when a
    // folder stands where the file should go.
    return std::remove(path.c_str()) == 0;
}

bool FileUtils::RenamePathToPath(const std::string& from, const std::string& to, bool /*flag*/,
                                 void* logger) {
    if (rename(from.c_str(), to.c_str()) == 0) {
        return true;
    }
    // Kept at once, because the calls made for the log line may change errno.
    const int error = errno;
    ESKA_LOG(logger, 50, kComponent,
             "Failed to rename Error code (%d:%s) the directory from %s to %s.", error,
             std::strerror(error), from.c_str(), to.c_str());
    return false;
}

bool FileUtils::CopyFileFromSourceToDestination(const std::string& source,
                                                const std::string& destination, bool replace,
                                                bool /*flag2*/, bool /*flag3*/, void* logger) {
    struct stat sourceInfo {};
    // stat follows links, so a link to a file takes the replacing path too; CopyItem then copies
    // the link itself, not the file behind it.
    const bool sourceIsFile =
        stat(source.c_str(), &sourceInfo) == 0 && !S_ISDIR(sourceInfo.st_mode);
    // The result is not checked: if the parent folder is still missing, the copy below fails and
    // logs it.
    FileUtils::CreateDirectoryAtPath(ParentFolder(destination), false, logger);

    if (replace && sourceIsFile) {
        // The copy is made beside the destination and renamed over it: the destination is
        // never missing, and a failed copy leaves it as it was.
        std::string temporary;
        bool copied = false;
        bool notCreated = false;
        for (int attempt = 0; attempt < 8 && !copied; ++attempt) {
            temporary = TemporaryPathBeside(destination);
            // Cleared for each attempt, so that the choice of message below rests on the last one.
            notCreated = false;
            copied = CopyItem(source, temporary, &notCreated);
            // EEXIST is the one error that a new temporary name can cure.
            if (!copied && errno != EEXIST) {
                break;
            }
        }
        if (!copied) {
            // A folder that takes no new file would not have let the destination go either:
            // that is the destination that cannot be deleted. Lack of room or of descriptors
            // would have failed the copy itself.
            const int error = errno;
            const bool outOfResources = error == ENOSPC || error == EDQUOT || error == EMFILE ||
                                        error == ENFILE || error == ENOMEM;
            if (notCreated && !outOfResources && Exists(destination)) {
                ESKA_LOG(logger, 50, kComponent, "Unable to delete destination file '%s'.",
                         destination.c_str());
            } else {
                ESKA_LOG(logger, 50, kComponent,
                         "Error Failed to copy src file '%s' to dst file '%s'.", source.c_str(),
                         destination.c_str());
            }
            return false;
        }
        // After a failure, errno has to be read before the other calls, because each of them may
        // change it.
        if (rename(temporary.c_str(), destination.c_str()) != 0) {
            // A file cannot be renamed over a folder: an empty one is removed first, as
            // remove(3) would.
            const bool replaced = (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST) &&
                                  IsFolder(destination) &&
                                  FileUtils::DeleteFileAtPath(destination, false, logger) &&
                                  rename(temporary.c_str(), destination.c_str()) == 0;
            if (!replaced) {
                // The finished copy would otherwise stay beside the destination under its
                // temporary name.
                unlink(temporary.c_str());
                ESKA_LOG(logger, 50, kComponent, "Unable to delete destination file '%s'.",
                         destination.c_str());
                return false;
            }
        }
        return true;
    }

    // Reached for folders, for sources that stat cannot find and for copies without `replace`.
    // CopyItem refuses an existing destination, so nothing is overwritten or merged here.
    if (!CopyItem(source, destination)) {
        ESKA_LOG(logger, 50, kComponent, "Error Failed to copy src file '%s' to dst file '%s'.",
                 source.c_str(), destination.c_str());
        return false;
    }
    return true;
}

bool FileUtils::utilCopySrcFolderToDstFolder(const std::string& source,
                                             const std::string& destination, bool /*flag*/) {
    const std::string tool = Platform::FolderCopyTool();
    if (access(tool.c_str(), X_OK) != 0 || !IsFolder(source)) {
        return false;
    }
    // Like the copy tool of other systems, the destination's folders are made as needed.
    FileUtils::CreateDirectoryAtPath(ParentFolder(destination), false, nullptr);
    // Starts as a failure, so a status that was never filled in does not pass for success.
    int status = -1;
    return Platform::CopyFolderTree(source, destination, status) && status == 0;
}

bool FileUtils::CreateFileWithContentAtPath(const std::string& path, const std::string& content,
                                            void* /*logger*/) {
    if (path.empty()) {
        return false;
    }
    // The parent folder is not created here: without it, opening the temporary file fails. Empty
    // content gives an empty file.
    return WriteReplacing(path, content);
}

bool FileUtils::LoadContentOfFileAtPath(const std::string& path, std::string& content,
                                        void* /*logger*/) {
    if (!Exists(path)) {
        return false;
    }
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        return false;
    }
    // UTF-8 is tried first. A UTF-16 byte-order mark contains FF and FE, which never occur in
    // UTF-8, so a file with such a mark goes on to the conversion. `content` is swapped in at the
    // end and stays as it was on failure.
    if (StringUtils::detail::IsValidUTF8(bytes)) {
        content.swap(bytes);
        return true;
    }
    std::string text;
    if (!Utf16ToUtf8(bytes, text)) {
        return false;
    }
    content.swap(text);
    return true;
}

bool FileUtils::LoadContentOfFileAtPath(const std::string& path, unsigned long maxBytes,
                                        std::vector<char>& content, void* /*logger*/) {
    content.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    // A folder opens but cannot be read.
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return false;
    }
    bool ok = true;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
    }
    if (size > 0 && maxBytes > 0) {
        // The smaller of the two: a file of 10000 bytes with a limit of 4096 gives 4096, one of
        // 100 bytes gives 100. An empty file or a limit of 0 skips the reading and succeeds with
        // empty content.
        const unsigned long wanted = static_cast<unsigned long>(size) < maxBytes
                                         ? static_cast<unsigned long>(size)
                                         : maxBytes;
        try {
            content.resize(wanted);
        } catch (const std::exception&) {
            ok = false;
        }
        if (ok) {
            std::rewind(file);
            const std::size_t got = std::fread(content.data(), 1, content.size(), file);
            // A file that shrank gives what it still holds; a read error is a failure.
            ok = !std::ferror(file);
            content.resize(ok ? got : 0);
        }
    }
    std::fclose(file);
    if (!ok) {
        content.clear();
    }
    return ok;
}

bool FileUtils::GetFileSize(const std::string& path, unsigned long long& size) {
    // Zeroed first, so that a failure does not leave a stale size with the caller.
    size = 0;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return false;
    }
    size = static_cast<unsigned long long>(info.st_size);
    return true;
}

bool FileUtils::FlushFileBuffers(const std::string& /*path*/) {
    return true;
}

bool FileUtils::SetMode(const std::string& path, int mode) {
    // Follows a link to its target, and the creation mask does not apply.
    return chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool FileUtils::HideDirectoryAtPath(const std::string& path, void* logger) {
    return HideOrShowFolder(path, true, logger);
}

bool FileUtils::UnHideDirectoryAtPath(const std::string& path, void* logger) {
    return HideOrShowFolder(path, false, logger);
}

bool FileUtils::OpenDirectoryAtPath(const std::string& path, void* logger) {
    if (!IsFolder(path)) {
        ESKA_LOG(logger, 40, kComponent, "Directory to open not present at location '%s'",
                 path.c_str());
        return false;
    }
    char resolved[PATH_MAX];
    // The opener is given an absolute path, so the address does not depend on the current folder.
    // True says that the folder was there, not that a file manager has shown it.
    if (realpath(path.c_str(), resolved) != nullptr) {
        Platform::OpenAddress(Platform::FileAddressOfPath(resolved));
    }
    return true;
}

}  // namespace ESKAUtils
