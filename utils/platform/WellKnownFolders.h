#pragma once
// Well-known folders on Linux: the XDG base and user folders of a user, and FHS folders for
// the machine (/opt for applications and utilities, /var/lib for support data, the first
// $XDG_DATA_DIRS entry for data shared by all users, the first $XDG_CONFIG_DIRS entry for
// machine-wide preferences).
#include <sys/types.h>

#include <string>

#include "utils/platform/Users.h"

namespace ESKAUtils {
namespace Platform {

enum class FolderDomain { Local, User };
enum class SpecialFolder {
    Applications,
    ApplicationSupport,
    Documents,
    SharedUserData,
    Preferences,
    Utilities
};

// Test seam: a folder that stands in for "/" in front of the fixed machine folders (/opt,
// /var/lib and the defaults of the XDG lists); "" restores "/".
void SetLocalFolderRoot(const std::string& root);

// The home folder of this process's user: $HOME when it is an absolute path, else the
// password entry of the real user id.
bool CurrentHomeFolder(std::string& home);

// The path of a well-known folder, created (with its missing parents) when it does not exist.
// `owner` null: this process's user, from its environment. Otherwise that user's folders, from
// the password entry; folders created for it are given to it.
bool SpecialFolderPath(FolderDomain domain, SpecialFolder folder, const UserAccount* owner,
                       std::string& path);

// Parses the text of a user-dirs.dirs file (never runs it) for one key such as
// "XDG_DOCUMENTS_DIR"; "$HOME" at the start of a value is the given home folder.
bool UserDirFromText(const std::string& text, const std::string& key, const std::string& home,
                     std::string& path);

// Creates a folder and its missing parents with `mode`; an existing folder is success. With an
// owner, each folder made here is given to it through a descriptor opened without following
// links.
bool MakeFolders(const std::string& path, mode_t mode, const UserAccount* owner);

}  // namespace Platform
}  // namespace ESKAUtils
