/*
 * Puts argument checks and logging around the header's Base64 templates, and builds GUID
 * shortening and URL percent-encoding beside them. Both DecodeBase64Data forms share DecodeChecked
 * and differ only in how they hand over the bytes, while GUIDToBase64 goes through
 * EncodeDataInBase64. The functions that replace a caller's string build the result in a local one
 * and swap it in at the end, so a false return leaves the caller's text alone. The URL functions
 * report failure by their result only and log nothing.
 */
#include "utils/StringEncoding.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>
#include <vector>

#include "utils/ESKALog.h"
#include "utils/StringConversions.h"

namespace StringUtils {

namespace {
constexpr const char* kComponent = "StringUtils";

// Both DecodeBase64Data forms: their checks, their lines, and a read bounded by the caller's
// length even when no NUL comes within it.
bool DecodeChecked(const char* text, int length, std::string& decoded, void* logger) {
    if (text == nullptr || length <= 0) {
        ESKA_LOG(logger, 40, kComponent, "Invalid arguments to utilDecodeBase64Data.");
        return false;
    }
    const size_t size = strnlen(text, static_cast<size_t>(length));
    bool ok = false;
    // Bytes decoded before an error stay in decoded, so callers pass a local string and use it
    // only when this function returns true.
    Base64Decode(text, text + size, std::back_inserter(decoded), ok);
    if (!ok) {
        ESKA_LOG(logger, 40, kComponent, "Failed to decode from base 64.");
        return false;
    }
    return true;
}

// The ranges are spelled out because isalnum depends on the current locale.
bool IsUnreserved(unsigned char c) {
    // A view of the marks, not strchr: strchr finds a NUL byte as the list's terminator.
    static constexpr std::string_view kMarks = "-_.!~*'()";
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           kMarks.find(static_cast<char>(c)) != std::string_view::npos;
}

int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

bool EncodeDataInBase64(const char* data, int length, std::string& text, void* logger) {
    if (data == nullptr || length <= 0) {
        ESKA_LOG(logger, 40, kComponent, "Invalid arguments to utilEncodeDataInBase64.");
        return false;
    }
    // Adds to what text already holds; a caller that wants only the new Base64 passes an empty
    // string.
    Base64Encode(data, data + length, std::back_inserter(text));
    return true;
}

bool DecodeBase64Data(const char* text, int length, std::string& bytes, void* logger) {
    std::string decoded;
    if (!DecodeChecked(text, length, decoded, logger)) return false;
    bytes.swap(decoded);
    return true;
}

bool DecodeBase64Data(const char* text, int length, unsigned char** bytes, int& size,
                      void* logger) {
    std::string decoded;
    if (!DecodeChecked(text, length, decoded, logger)) return false;
    // The decoded size is at most three quarters of an int length, so it fits an int.
    const int decodedSize = static_cast<int>(decoded.size());
    // Text with nothing to decode, such as a lone line break, still succeeds: size becomes 0 and
    // *bytes keeps its old value, so callers must check size before using the array. With a null
    // bytes the call only reports the size.
    if (bytes != nullptr && decodedSize > 0) {
        unsigned char* array = new (std::nothrow) unsigned char[decoded.size()];
        if (array == nullptr) return false;
        std::memcpy(array, decoded.data(), decoded.size());
        *bytes = array;
    }
    size = decodedSize;
    return true;
}

bool GUIDToBase64(std::string& guid, void* logger) {
    std::string digits;
    digits.reserve(guid.size());
    for (char c : guid) {
        if (c != '{' && c != '}' && c != '-') digits.push_back(c);
    }
    std::vector<char> data;
    for (size_t i = 0; i < digits.size(); i += 2) {
        // Two hex digits make one byte, in the order written: "C3A9" gives C3, then A9. The GUID's
        // fields are not byte-swapped.
        const std::string pair = digits.substr(i, 2);
        data.push_back(static_cast<char>(std::strtol(pair.c_str(), nullptr, 16)));
    }
    std::string encoded;
    if (!EncodeDataInBase64(data.data(), static_cast<int>(data.size()), encoded, logger)) {
        ESKA_LOG(logger, 40, kComponent, "Failed to convert GUID to Base64");
        return false;
    }
    for (char& c : encoded) {
        if (c == '/') {
            c = '_';
        } else if (c == '+') {
            c = '-';
        }
    }
    // The 32 digits of a GUID give 16 bytes, five full groups and one byte over, so the Base64 has
    // 24 characters ending in "==". Dropping those leaves 22. Empty input has already failed in
    // EncodeDataInBase64, so there are at least four characters here.
    encoded.resize(encoded.size() - 2);
    guid.swap(encoded);
    return true;
}

bool GetURLEncodedString(std::string& text) {
    if (!detail::IsValidUTF8(text)) return false;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // Worst case, where every byte becomes three characters.
    encoded.reserve(text.size() * 3);
    for (char ch : text) {
        // Without the unsigned type, a byte such as 0xC3 could be negative and index kHex out of
        // bounds. The two bytes C3 A9 become "%C3%A9".
        const unsigned char c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            encoded.push_back(ch);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 0x0F]);
        }
    }
    text.swap(encoded);
    return true;
}

bool GetURLDecodedString(std::string& text) {
    if (!detail::IsValidUTF8(text)) return false;
    std::string decoded;
    decoded.reserve(text.size());
    // A single pass, so decoded characters are not looked at again: "%2B" gives a "+" that stays,
    // while a bare "+" gives a blank.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            decoded.push_back(' ');
        } else if (c == '%') {
            // The "%" and both digits must still be there; this keeps the two reads below inside
            // the text.
            if (text.size() - i < 3) return false;
            const int high = HexValue(static_cast<unsigned char>(text[i + 1]));
            const int low = HexValue(static_cast<unsigned char>(text[i + 2]));
            if (high < 0 || low < 0) return false;
            decoded.push_back(static_cast<char>(high * 16 + low));
            // Skips the two digits; the loop's own step skips the "%".
            i += 2;
        } else {
            decoded.push_back(c);
        }
    }
    // Valid input can still decode to broken UTF-8, since escapes can name any byte: "%FF" fails
    // here.
    if (!detail::IsValidUTF8(decoded)) return false;
    text.swap(decoded);
    return true;
}

}  // namespace StringUtils
