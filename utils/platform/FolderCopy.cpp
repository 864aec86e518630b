#include "utils/platform/FolderCopy.h"

#include <mutex>

#include "utils/platform/Spawn.h"

namespace ESKAUtils {
namespace Platform {

namespace {
const char* const kDefaultCopyTool = "/bin/cp";
std::mutex copyMutex;
std::string copyTool = kDefaultCopyTool;
}  // namespace

void SetFolderCopyTool(const std::string& program) {
    std::lock_guard<std::mutex> lock(copyMutex);
    copyTool = program.empty() ? kDefaultCopyTool : program;
}

std::string FolderCopyTool() {
    std::lock_guard<std::mutex> lock(copyMutex);
    return copyTool;
}

bool CopyFolderTree(const std::string& source, const std::string& destination, int& status) {
    int error = 0;
    return RunProgram(FolderCopyTool(), {"-a", "-T", "--", source, destination}, SpawnOptions(),
                      status, error);
}

}  // namespace Platform
}  // namespace ESKAUtils
