#pragma once
// UTF-8 as XML reads it: one character at a time, and which characters XML 1.0 allows.
#include <cstddef>

namespace ESKAUtils {
namespace utf8 {

// The length of the character at `p` (before `end`) and its code point; 0 when the bytes there
// are no UTF-8 character: truncated, an overlong form, a surrogate or past U+10FFFF.
inline std::size_t Decode(const unsigned char* p, const unsigned char* end, unsigned long& cp) {
    const unsigned int c = *p;
    std::size_t extra;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) <= extra) return 0;
    for (std::size_t i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
    if (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
    return extra + 1;
}

// A character XML 1.0 allows in a document.
inline bool IsXMLChar(unsigned long cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

}  // namespace utf8
}  // namespace ESKAUtils
