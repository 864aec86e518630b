#pragma once
// Base64 (RFC 4648 alphabet) and URL percent-encoding. The trailing logger is an optional
// ESKAUtils::Logger*; lines go out with the component "StringUtils" at level 40.

#include <array>
#include <cstdint>
#include <string>

namespace StringUtils {

namespace detail {
inline constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<uint32_t, 123> MakeBase64Code() {
    std::array<uint32_t, 123> table{};
    for (uint32_t i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kBase64Alphabet[i])] = i;
    }
    return table;
}

// Decoding table indexed by character code up to "z"; characters outside the alphabet are 0.
// Constant, so decoding from several threads needs no first-use fill.
inline constexpr std::array<uint32_t, 123> base64Code = MakeBase64Code();
}  // namespace detail

// Appends the Base64 text of the bytes in [first, last) through out; no line breaks.
template <typename InputIterator, typename OutputIterator>
OutputIterator Base64Encode(InputIterator first, InputIterator last, OutputIterator out) {
    uint32_t group[3] = {0, 0, 0};
    int count = 0;
    auto flush = [&](int bytes) {
        const uint32_t bits =
            (group[0] << 16) | (bytes > 1 ? group[1] << 8 : 0) | (bytes > 2 ? group[2] : 0);
        *out++ = detail::kBase64Alphabet[(bits >> 18) & 0x3F];
        *out++ = detail::kBase64Alphabet[(bits >> 12) & 0x3F];
        *out++ = bytes > 1 ? detail::kBase64Alphabet[(bits >> 6) & 0x3F] : '=';
        *out++ = bytes > 2 ? detail::kBase64Alphabet[bits & 0x3F] : '=';
    };
    for (; first != last; ++first) {
        group[count++] = static_cast<unsigned char>(*first);
        if (count == 3) {
            flush(3);
            count = 0;
        }
    }
    if (count > 0) flush(count);
    return out;
}

// Writes the decoded bytes through out. Characters from "0" to "z", "+" and "/" are taken (those
// outside the alphabet count as 0); every other character is skipped. ok becomes false for "=" in
// a group's first or second place, "=" in the third place without one in the fourth, or an
// unfinished last group; bytes written before that stay written. Padded groups may be followed
// by more groups.
template <typename InputIterator, typename OutputIterator>
OutputIterator Base64Decode(InputIterator first, InputIterator last, OutputIterator out, bool& ok) {
    ok = true;
    unsigned char group[4];
    int count = 0;
    for (; first != last; ++first) {
        const unsigned char c = static_cast<unsigned char>(*first);
        const bool taken = (c >= '0' && c <= 'z') || c == '+' || c == '/';
        if (!taken) continue;
        group[count++] = c;
        if (count < 4) continue;
        count = 0;
        if (group[0] == '=' || group[1] == '=') {
            ok = false;
            return out;
        }
        int bytes = 3;
        if (group[2] == '=') {
            if (group[3] != '=') {
                ok = false;
                return out;
            }
            bytes = 1;
        } else if (group[3] == '=') {
            bytes = 2;
        }
        const uint32_t bits = (detail::base64Code[group[0]] << 18) |
                              (detail::base64Code[group[1]] << 12) |
                              (detail::base64Code[group[2]] << 6) | detail::base64Code[group[3]];
        *out++ = static_cast<unsigned char>((bits >> 16) & 0xFF);
        if (bytes > 1) *out++ = static_cast<unsigned char>((bits >> 8) & 0xFF);
        if (bytes > 2) *out++ = static_cast<unsigned char>(bits & 0xFF);
    }
    if (count != 0) ok = false;
    return out;
}

// Appends the Base64 text of length bytes at data to text. False for null data or length < 1.
bool EncodeDataInBase64(const char* data, int length, std::string& text, void* logger = nullptr);

// Decodes the text up to its first NUL or length bytes, whichever comes first. On success bytes
// is replaced; on failure it is left alone.
bool DecodeBase64Data(const char* text, int length, std::string& bytes, void* logger = nullptr);

// The same into a new[] array (the caller delete[]s it), allocated only when bytes is not null and
// something was decoded; size is set on success. On failure size and *bytes are left alone.
bool DecodeBase64Data(const char* text, int length, unsigned char** bytes, int& size,
                      void* logger = nullptr);

// A GUID (braces and hyphens allowed) as its bytes in URL-safe Base64 ("-" for "+", "_" for "/")
// without the last two characters: 22 characters for a GUID.
bool GUIDToBase64(std::string& guid, void* logger = nullptr);

// In place: every byte other than A-Z a-z 0-9 - _ . ! ~ * ' ( ) becomes %XX (upper-case hex),
// "%" included. False, text unchanged, when the text is not valid UTF-8.
bool GetURLEncodedString(std::string& text);

// In place: "+" becomes a blank, then %XX escapes become their bytes. False, text unchanged, when
// the text or the result is not valid UTF-8 or an escape is malformed.
bool GetURLDecodedString(std::string& text);

}  // namespace StringUtils
