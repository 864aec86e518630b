#pragma once
// Disk images on Linux: a read-only loop mount (ro,nosuid,nodev) and its unmount, run as
// programs with argument vectors, and the search for where an image is mounted already (the
// loop devices in sysfs and the mount table).
#include <string>
#include <vector>

namespace ESKAUtils {
namespace Platform {

struct DiskImageTool {
    std::string mountProgram = "/bin/mount";       // mount -o loop,ro,nosuid,nodev -- IMAGE DIR
    std::string unmountProgram = "/bin/umount";    // umount -- DIR
    std::string blockDeviceFolder = "/sys/block";  // loopN/loop/backing_file, loopN/dev
    std::string mountTable = "/proc/self/mountinfo";
};

// Test seam: the programs and tables used; DiskImageTool{} restores the system's.
void SetDiskImageTool(const DiskImageTool& tool);

// Runs the mount of an image at a folder and waits; `status` is the program's exit status.
// False when the program could not be run.
bool AttachImage(const std::string& image, const std::string& mountPoint, int& status);

// Runs the unmount of a folder and waits, as above.
bool DetachImage(const std::string& mountPoint, int& status);

// Where the first loop device backed by `image` is mounted, its partitions included, in the
// mount table's order (empty when it is not mounted or no device holds it). False when the
// devices or the mount table cannot be read.
bool MountPointsOfImage(const std::string& image, std::vector<std::string>& mountPoints);

}  // namespace Platform
}  // namespace ESKAUtils
