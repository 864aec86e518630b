#include "utils/platform/DiskImageTool.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "utils/FileUtils.h"
#include "utils/platform/Mounts.h"
#include "utils/platform/Spawn.h"

namespace ESKAUtils {
namespace Platform {

namespace {
std::mutex toolMutex;
DiskImageTool currentTool;

DiskImageTool Tool() {
    std::lock_guard<std::mutex> lock(toolMutex);
    return currentTool;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool ReadFirstLine(const std::string& path, std::string& line) {
    std::ifstream file(path);
    return static_cast<bool>(std::getline(file, line));
}

bool ReadWhole(const std::string& path, std::string& text) {
    std::ifstream file(path);
    if (!file) {
        return false;
    }
    std::stringstream content;
    content << file.rdbuf();
    text = content.str();
    return true;
}

// The number after "loop", for ordering loop0, loop1, ..., loop10.
long LoopNumber(const std::string& name) {
    return std::strtol(name.c_str() + 4, nullptr, 10);
}

bool IsLoopDevice(const std::string& name) {
    if (name.size() <= 4 || name.compare(0, 4, "loop") != 0) {
        return false;
    }
    return std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Standardized(const std::string& path) {
    std::string standard = path;
    FileUtils::ConvertPathToOSPath(standard);
    return standard;
}

bool SameImage(const std::string& backingFile, const std::string& image,
               const std::string& resolvedImage) {
    const std::string backing = Standardized(backingFile);
    return backing == Standardized(image) || (!resolvedImage.empty() && backing == resolvedImage);
}
}  // namespace

void SetDiskImageTool(const DiskImageTool& tool) {
    std::lock_guard<std::mutex> lock(toolMutex);
    currentTool = tool;
}

bool AttachImage(const std::string& image, const std::string& mountPoint, int& status) {
    SpawnOptions options;
    options.quietOutput = true;
    options.quietErrors = true;
    int error = 0;
    // "--" ends the options: neither path can be taken for one.
    return RunProgram(Tool().mountProgram, {"-o", "loop,ro,nosuid,nodev", "--", image, mountPoint},
                      options, status, error);
}

bool DetachImage(const std::string& mountPoint, int& status) {
    SpawnOptions options;
    options.quietOutput = true;
    options.quietErrors = true;
    int error = 0;
    return RunProgram(Tool().unmountProgram, {"--", mountPoint}, options, status, error);
}

bool MountPointsOfImage(const std::string& image, std::vector<std::string>& mountPoints) {
    const DiskImageTool tool = Tool();
    std::string table;
    std::vector<MountEntry> mounts;
    if (!ReadWhole(tool.mountTable, table) || !ParseMountInfo(table, mounts)) {
        return false;
    }
    std::vector<std::string> loops;
    {
        std::unique_ptr<DIR, DirCloser> dir(opendir(tool.blockDeviceFolder.c_str()));
        if (!dir) {
            return false;
        }
        while (const dirent* entry = readdir(dir.get())) {
            if (IsLoopDevice(entry->d_name)) {
                loops.push_back(entry->d_name);
            }
        }
    }
    std::sort(loops.begin(), loops.end(), [](const std::string& a, const std::string& b) {
        return LoopNumber(a) < LoopNumber(b);
    });

    char resolved[PATH_MAX];
    const std::string resolvedImage =
        realpath(image.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
    mountPoints.clear();
    for (const std::string& loop : loops) {
        const std::string folder = tool.blockDeviceFolder + "/" + loop;
        std::string backing;
        if (!ReadFirstLine(folder + "/loop/backing_file", backing) ||
            !SameImage(backing, image, resolvedImage)) {
            continue;
        }
        // The device itself and its partitions (loopNp1, ...).
        std::vector<std::string> devices;
        std::string number;
        if (ReadFirstLine(folder + "/dev", number)) {
            devices.push_back(number);
        }
        std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
        while (dir) {
            const dirent* entry = readdir(dir.get());
            if (entry == nullptr) {
                break;
            }
            const std::string name = entry->d_name;
            if (name.compare(0, loop.size() + 1, loop + "p") == 0 &&
                ReadFirstLine(folder + "/" + name + "/dev", number)) {
                devices.push_back(number);
            }
        }
        for (const MountEntry& mount : mounts) {
            if (std::find(devices.begin(), devices.end(), mount.device) != devices.end()) {
                mountPoints.push_back(mount.mountPoint);
            }
        }
        // Only the first device that holds the image counts.
        break;
    }
    return true;
}

}  // namespace Platform
}  // namespace ESKAUtils
