#pragma once
// A bounded reader of 32-bit Mach-O files: every offset and size is checked against the bytes
// at hand, so a truncated or forged file is simply "not found".
#include <cstddef>
#include <cstdint>

namespace ESKAUtils {
namespace Platform {

constexpr std::uint32_t kMachOMagic32 = 0xFEEDFACE;  // in the machine's byte order
constexpr std::uint32_t kLoadCommandSegment32 = 1;

// The file offset and size of the "__info_plist" section of the "__TEXT" segment of a 32-bit
// Mach-O image in the machine's byte order. False for another magic number, no load command,
// no such section, or a section that lies outside the data.
bool FindInfoPlistSection(const unsigned char* data, std::size_t size, std::size_t& offset,
                          std::size_t& length);

}  // namespace Platform
}  // namespace ESKAUtils
