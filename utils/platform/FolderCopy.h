#pragma once
// Copying a folder hierarchy with its metadata through the system's copy program.
#include <string>

namespace ESKAUtils {
namespace Platform {

// Test seam: the copy program; "" restores /bin/cp.
void SetFolderCopyTool(const std::string& program);
std::string FolderCopyTool();

// Runs `cp -a -T -- source destination` and waits: the hierarchy with modes, times, links and
// extended attributes (owners too when run as root), merged into an existing destination
// folder. `status` is the program's exit status; false when it could not be run.
bool CopyFolderTree(const std::string& source, const std::string& destination, int& status);

}  // namespace Platform
}  // namespace ESKAUtils
