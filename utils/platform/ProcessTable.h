#pragma once
// The process table as /proc shows it: ids, effective users, command names, executables, and
// the files processes use (descriptors, working folder, executable, mapped files).
#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ESKAUtils {
namespace Platform {

// The kernel keeps at most this many characters of a command name (TASK_COMM_LEN less its NUL).
constexpr std::size_t kCommandNameLimit = 15;

struct ProcessEntry {
    int pid = 0;
    uid_t effectiveUid = 0;
    std::string command;  // cut to kCommandNameLimit by the kernel
};

// Test seam: the folder read in place of /proc; "" restores /proc.
void SetProcFolder(const std::string& path);

// Every process, in the order /proc lists them. False when the folder cannot be listed.
// A process that ends while it is read is left out.
bool ReadProcessTable(std::vector<ProcessEntry>& table);

// The path of a process's executable (" (deleted)" taken off when the file is gone).
bool ExecutablePathOfProcess(int pid, std::string& path);

// One look at which processes use which files, so that many files can be asked about.
class FileUseTable {
public:
    // False when the process folder cannot be listed.
    bool load();
    // The ids of the processes that have the item at `path` open, as their working folder, as
    // their executable or mapped in memory; sorted, each once.
    std::vector<int> processesUsing(const std::string& path) const;

private:
    using FileId = std::pair<dev_t, ino_t>;
    std::map<FileId, std::set<int>> byFile;
    std::map<std::string, std::set<int>> byMappedPath;
};

}  // namespace Platform
}  // namespace ESKAUtils
