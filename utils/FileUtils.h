#pragma once
// ESKAUtils::FileUtils: paths taken apart and joined, queries of the file system, and (as the
// library grows) special folders and file operations. Paths are UTF-8 with "/" as separator.
// The trailing logger arguments choose where a function's log lines go (see utils/ESKALog.h).
#include <string>
#include <vector>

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
    // flat Info.plist naming <name> beside it); false when there is none.
    static bool GetBundleExecutablePath(const std::string& bundlePath, std::string& executablePath);
    // The display name of the volume holding the path: its label, else the last component of
    // its mount point ("/" for the root).
    static bool GetVolumeNameOfPath(const std::string& path, std::string& volumeName,
                                    void* logger = nullptr);
    // True when the path's mount has a network file-system type (nfs, cifs, sshfs, ...).
    static bool isPathANetworkDrive(const std::string& path);
};

}  // namespace ESKAUtils
