#include "utils/platform/MachO.h"

#include <cstring>

namespace ESKAUtils {
namespace Platform {

namespace {
// mach_header: magic, cputype, cpusubtype, filetype, ncmds, sizeofcmds, flags.
constexpr std::size_t kHeaderSize = 28;
// segment_command: cmd, cmdsize, segname[16], vmaddr, vmsize, fileoff, filesize, maxprot,
// initprot, nsects, flags.
constexpr std::size_t kSegmentSize = 56;
// section: sectname[16], segname[16], addr, size, offset, align, reloff, nreloc, flags,
// reserved1, reserved2.
constexpr std::size_t kSectionSize = 68;

std::uint32_t Word(const unsigned char* at) {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// A fixed 16-byte name field, NUL-padded when shorter.
bool NameIs(const unsigned char* field, const char* name) {
    const std::size_t length = std::strlen(name);
    if (std::memcmp(field, name, length) != 0) {
        return false;
    }
    return length == 16 || field[length] == '\0';
}
}  // namespace

bool FindInfoPlistSection(const unsigned char* data, std::size_t size, std::size_t& offset,
                          std::size_t& length) {
    if (data == nullptr || size < kHeaderSize || Word(data) != kMachOMagic32) {
        return false;
    }
    const std::uint32_t commands = Word(data + 16);
    if (commands == 0) {
        return false;
    }
    std::size_t at = kHeaderSize;
    for (std::uint32_t i = 0; i < commands; ++i) {
        if (size - at < 8) {
            return false;
        }
        const std::uint32_t command = Word(data + at);
        const std::uint32_t commandSize = Word(data + at + 4);
        // A command smaller than its own header would never move the walk on.
        if (commandSize < 8 || commandSize > size - at) {
            return false;
        }
        if (command == kLoadCommandSegment32 && commandSize >= kSegmentSize &&
            NameIs(data + at + 8, "__TEXT")) {
            const std::uint32_t sections = Word(data + at + 48);
            if (sections > (commandSize - kSegmentSize) / kSectionSize) {
                return false;
            }
            for (std::uint32_t s = 0; s < sections; ++s) {
                const unsigned char* section = data + at + kSegmentSize + s * kSectionSize;
                if (!NameIs(section, "__info_plist")) {
                    continue;
                }
                const std::uint32_t sectionSize = Word(section + 36);
                const std::uint32_t sectionOffset = Word(section + 40);
                if (sectionOffset > size || sectionSize > size - sectionOffset) {
                    return false;
                }
                offset = sectionOffset;
                length = sectionSize;
                return true;
            }
        }
        at += commandSize;
    }
    return false;
}

}  // namespace Platform
}  // namespace ESKAUtils
