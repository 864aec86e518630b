#pragma once
// ESKAUtils::FileUtils: paths taken apart and joined, queries of the file system, and (as the
// library grows) special folders and file operations. Paths are UTF-8 with "/" as separator.
// The trailing logger arguments choose where a function's log lines go (see utils/ESKALog.h).
#include <string>
#include <vector>

#include "utils/StringOperations.h"

namespace ESKAUtils {

class FileUtils {
public:
    FileUtils() = delete;

    // ---- Path strings ----

    // Replaces a path by its parent folder (POSIX dirname); false for an empty path.
    static bool GetParentDirectory(std::string& path);
    // Joins `component` to `base` with exactly one separator; false, base unchanged, when
    // either is empty.
    static bool AppendPath(std::string& base, const std::string& component, void* logger = nullptr);
    // The text after the last "/"; a path without one leaves `name` as it was.
    static bool GetFileNameFromPath(const std::string& path, std::string& name,
                                    void* logger = nullptr);
    // Strips every trailing "/"; false for an empty path.
    static bool RemoveSeparatorAtEnd(std::string& path);
    // Backslashes become "/", then "~" is expanded and empty, "." and (in an absolute path) ".."
    // components are resolved; always true.
    static bool ConvertPathToOSPath(std::string& path);
    // realpath of an existing item; on failure `absolute` becomes a copy of `path`.
    static bool getAbsoluteFilePath(const std::string& path, std::string& absolute);

    // ---- Path queries ----

    // True when a file or folder exists at the path (symbolic links followed).
    static bool PathExists(const std::string& path, void* logger = nullptr);
    // The same, and `isDirectory` (always written) says whether it is a folder.
    static bool PathExists(const std::string& path, bool& isDirectory, void* logger = nullptr);
    // True for a folder with no entries but ".DS_Store"; false when it cannot be listed.
    static bool isDirectoryEmpty(const std::string& path);
    // Appends the paths of the folder's entries (all depths with `recursive`, else its own
    // entries that are not folders); always true.
    static bool GetFilePathsAtPath(const std::string& folder, std::vector<std::string>& paths,
                                   bool recursive, void* logger = nullptr);
    // The same for entries ending with the extension ("txt" and ".txt" alike); always true.
    static bool GetFilePathsWithExtensionAtPath(const std::string& folder,
                                                const std::string& extension,
                                                std::vector<std::string>& paths, bool recursive,
                                                void* logger = nullptr);
    // The main executable of a bundle (Contents/Info.plist naming Contents/MacOS/<name>, or a
    // flat Info.plist naming <name> beside it); false when there is none. An Info.plist is read
    // only when it is a regular file of at most 4 MiB; anything else in its place is logged at 40.
    static bool GetBundleExecutablePath(const std::string& bundlePath, std::string& executablePath);
    // The display name of the volume holding the path: its label, else the last component of
    // its mount point ("/" for the root).
    static bool GetVolumeNameOfPath(const std::string& path, std::string& volumeName,
                                    void* logger = nullptr);
    // True when the path's mount has a network file-system type (nfs, cifs, sshfs, ...).
    static bool isPathANetworkDrive(const std::string& path);

    // The folders GetDirectoryPath knows; the values are fixed, the names ours.
    enum PathType {
        kApplicationsFolder = 0,  // /opt
        kPathTypeUnsupported1 = 1,
        kLocalSupportFolder = 2,     // /var/lib
        kLocalSupportFolderToo = 3,  // /var/lib
        kPathTypeUnsupported4 = 4,
        kPathTypeUnsupported5 = 5,
        kPathTypeUnsupported6 = 6,
        kPathTypeUnsupported7 = 7,
        kPathTypeUnsupported8 = 8,
        kHomeFolder = 9,
        kConsoleUserDocumentsFolder = 10,  // XDG_DOCUMENTS_DIR of the console user
        kPathTypeUnsupported11 = 11,
        kConsoleUserSupportFolder = 12,  // XDG_DATA_HOME of the console user
        kSharedDataFolder = 13,          // first $XDG_DATA_DIRS entry
        kPathTypeUnsupported14 = 14,
        kTemporaryFolder = 15,  // /tmp
        kMainApplicationPath = 16,
        kMainApplicationFolder = 17,
        kLocalVendorFolder = 18,  // .../Vantor
        kConsoleUserVendorFolder = 19,
        kSharedVendorFolder = 20,
        kLocalESKAFolder = 21,  // .../Vantor/ESKA
        kConsoleUserESKAFolder = 22,
        kSharedESKAFolder = 23,
        kPelmoraUtilitiesFolder = 24,  // /opt/Vantor Pelmora/
        kLocalKSAppFolder = 25,
        kConsoleUserKSAppFolder = 26,
        kKWQRefsFolder = 27,
        kMWZRefsFolder = 28,
        kTressikFolder = 29,
        kSolvaneUtilitiesFolder = 30,  // /opt/Vantor Solvane/
        kLocalPreferencesFolder = 31,  // first $XDG_CONFIG_DIRS entry
        kUserLogsFolder = 32           // ~/Library/Logs, created
    };

    // ---- Special folders ----

    // The path of a well-known folder; false, `path` unchanged, for an unsupported value or a
    // folder that cannot be found or made.
    static bool GetDirectoryPath(PathType type, std::string& path, void* logger = nullptr);

    // ---- Folders ----

    // Creates a folder and its missing parents (mode 0775 less the creation mask); with
    // `setPermissions`, exactly 0775 and the parent's owner and group.
    static bool CreateDirectoryAtPath(const std::string& path, bool setPermissions,
                                      void* logger = nullptr);
    // Removes a folder (with `recursive`, also one that is not empty) without following links.
    // "/" is never removed. `text` and `flag` are not used.
    static bool DeleteDirectoryAtPath(const std::string& path, std::string& text, bool recursive,
                                      bool flag, void* logger, bool logSuccess);
    // rename(2).
    static bool RenamePathToPath(const std::string& from, const std::string& to, bool flag,
                                 void* logger = nullptr);
    // Copies with the system's copy program into `destination`, merging with what is there.
    static bool utilCopySrcFolderToDstFolder(const std::string& source,
                                             const std::string& destination, bool flag);
    // Hides or shows a folder in the file managers that read the parent's ".hidden" list. The
    // list is read only when it is a regular file of at most 1 MiB (never through a link, never
    // waiting on a pipe): anything else is false, logged at 40, and left as it is. A changed list
    // replaces the old one whole, with its owner and mode; a new one is the folder owner's, 0644.
    static bool HideDirectoryAtPath(const std::string& path, void* logger = nullptr);
    static bool UnHideDirectoryAtPath(const std::string& path, void* logger = nullptr);
    // Opens a folder in the user's file manager.
    static bool OpenDirectoryAtPath(const std::string& path, void* logger = nullptr);

    // ---- Files ----

    // remove(3) of what is at the path; true when nothing is there.
    static bool DeleteFileAtPath(const std::string& path, bool flag, void* logger = nullptr);
    // Copies a file or a folder hierarchy. With `replace`, a file replaces the destination through
    // a temporary file and a rename, so the destination is never missing or half written.
    static bool CopyFileFromSourceToDestination(const std::string& source,
                                                const std::string& destination, bool replace,
                                                bool flag2, bool flag3, void* logger = nullptr);
    // Writes the bytes through a temporary file that then replaces the path.
    static bool CreateFileWithContentAtPath(const std::string& path, const std::string& content,
                                            void* logger = nullptr);
    // The text of a file (UTF-8, else UTF-16 by its byte-order mark) as UTF-8.
    static bool LoadContentOfFileAtPath(const std::string& path, std::string& content,
                                        void* logger = nullptr);
    // At most `maxBytes` bytes from the start of the file; `content` holds what was read.
    static bool LoadContentOfFileAtPath(const std::string& path, unsigned long maxBytes,
                                        std::vector<char>& content, void* logger = nullptr);
    // The size of the item itself (a link's own size); `size` is 0 on failure.
    static bool GetFileSize(const std::string& path, unsigned long long& size);
    // Does nothing; true.
    static bool FlushFileBuffers(const std::string& path);
    // chmod(2).
    static bool SetMode(const std::string& path, int mode);

    // ---- Disk images and libraries ----

    // Mounts an image read-only at `mountPoint` (created when missing); when that fails, finds
    // where the image is mounted already. `mountedAt` is where it is, `mountedHere` whether this
    // call mounted it.
    static bool MountDmgAtPath(const std::string& imagePath, std::string& mountPoint,
                               std::string& mountedAt, bool flag, bool& mountedHere,
                               void* logger = nullptr);
    static bool UnmountDmgAtPath(const std::string& mountPoint, void* logger = nullptr);
    // The CFBundleVersion of the information property list (XML or binary) inside a 32-bit Mach-O
    // library.
    static bool GetDynamicLibraryVersion(const std::string& path,
                                         StringUtils::PackageVersion& version,
                                         void* logger = nullptr);
};

}  // namespace ESKAUtils
