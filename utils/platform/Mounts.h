#pragma once
// The mount table as the kernel shows it to this process (/proc/self/mountinfo).
#include <string>
#include <vector>

namespace ESKAUtils {
namespace Platform {

struct MountEntry {
    std::string mountPoint;  // where the file system is mounted, unescaped
    std::string fsType;      // such as "ext4", "nfs4", "fuse.sshfs"
    std::string source;      // the device or remote the file system comes from, unescaped
    std::string device;      // the device number, "major:minor"
};

// Test seams: the mount table and the folder of volume labels to read; "" restores
// /proc/self/mountinfo and /dev/disk/by-label.
void SetMountInfoPath(const std::string& path);
void SetVolumeLabelFolder(const std::string& path);

// Parses mountinfo text; lines that are not mount records are skipped. False when none is found.
bool ParseMountInfo(const std::string& content, std::vector<MountEntry>& mounts);

// The mount holding an existing path: the longest mount point that contains the path with its
// symbolic links resolved (the later of equal ones, which is mounted on top). On failure
// returns false with `error` set to the errno that explains it.
bool MountOfPath(const std::string& path, MountEntry& mount, int& error);

// True for the file-system types of network and remote file systems.
bool IsNetworkFileSystemType(const std::string& fsType);

// The label of a block device whose file system has one.
bool VolumeLabelOfDevice(const std::string& device, std::string& label);

}  // namespace Platform
}  // namespace ESKAUtils
