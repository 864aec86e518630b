/*
 * Turns text into numbers, pointers and composed Unicode text, and turns numbers, pointers, error
 * codes and printf arguments back into text. Decimal reading goes through ReadDecimal, with
 * ClampToInt narrowing the result for the int versions, while integers and doubles are written
 * through Format, which sizes its own result. UTF8ToNFCNative is the one encoding conversion that
 * can change the bytes, and it passes the text through detail::IsValidUTF8 before ICU sees it. The
 * functions keep no state between calls and report through a bool or the returned value.
 */
#include "utils/StringConversions.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/utf8.h>
#include <uuid/uuid.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "utils/ESKALog.h"

namespace StringUtils {

namespace {
constexpr const char* kComponent = "StringUtils";

// Looks at the first two characters alone, so a sign or blank before the prefix leads to the
// decimal reading: "0x1F" counts as hexadecimal, "-0x1F" does not.
bool HasHexPrefix(const std::string& text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// atoi's reading, but clamped instead of undefined when the value does not fit.
long long ReadDecimal(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

// Compares while the value is still a long long, because narrowing first would lose the high bits:
// "3000000000" ends as 2147483647 with a 32-bit int.
int ClampToInt(long long value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints twice: the first pass only measures, the second fills a string of that size, so long text
// is not cut. A length of zero or a formatting error gives an empty string.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the second pass needs its own copy, and each list needs
    // its own va_end.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string result;
    if (length > 0) {
        // The extra place is for the NUL that vsnprintf writes, and the later resize drops it: 42
        // measures 2, prints into 3 and ends at 2.
        result.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(&result[0], result.size(), format, again);
        result.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return result;
}

// strerror_r comes in a GNU form (returns the text) and an XSI form (fills the buffer).
[[maybe_unused]] const char* ErrorText(char* result, const char*) {
    return result;
}
// The return type of strerror_r picks the overload at compile time: an int comes here, a char*
// goes to the one above. The other is then never called, hence maybe_unused.
[[maybe_unused]] const char* ErrorText(int rc, const char* buffer) {
    return rc == 0 ? buffer : "Unknown error";
}
}  // namespace

namespace detail {
bool IsValidUTF8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    // Must return before length is used, since a larger size does not survive the narrowing to
    // int32_t.
    if (text.size() > static_cast<size_t>(INT32_MAX)) return false;
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        // U8_NEXT moves i past the sequence and makes c negative when it is ill-formed or cut off
        // by the end of the text. A NUL byte passes as an ordinary character, and empty text is
        // valid.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}
}  // namespace detail

// Encodings ------------------------------------------------------------------------------------

bool NativeToUTF8(const char* text, std::string& out, void*) {
    // Null reads as empty text instead of failing; assigning a null pointer to a std::string would
    // be undefined.
    out = text != nullptr ? text : "";
    return true;
}

bool NativeToUTF8(const std::string& text, std::string& out, void*) {
    out = text;
    return true;
}

std::string NativeToUTF8(const std::string& text, void*) {
    return text;
}

bool UTF8ToNative(const char* text, std::string& out, void*) {
    out = text != nullptr ? text : "";
    return true;
}

bool UTF8ToNative(const std::string& text, std::string& out, void*) {
    out = text;
    return true;
}

std::string UTF8ToNative(const std::string& text, void*) {
    return text;
}

bool UTF8ToNFCNative(const char* text, std::string& out, void* logger) {
    return UTF8ToNFCNative(std::string(text != nullptr ? text : ""), out, logger);
}

bool UTF8ToNFCNative(const std::string& text, std::string& out, void*) {
    // ICU would silently substitute U+FFFD for broken sequences; refuse them instead.
    if (!detail::IsValidUTF8(text)) return false;
    try {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
        if (U_FAILURE(status) || nfc == nullptr) return false;
        // Built aside and swapped in only after ICU reports success, so a failure half way leaves
        // out as it was. An "e" followed by U+0301, 3 bytes in all, comes out as the 2-byte
        // U+00E9.
        std::string composed;
        icu::StringByteSink<std::string> sink(&composed, static_cast<int32_t>(text.size()));
        // The casts to int32_t cannot overflow, because IsValidUTF8 has already refused longer
        // text.
        nfc->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                           sink, nullptr, status);
        if (U_FAILURE(status)) return false;
        out.swap(composed);
        return true;
    } catch (...) {
        return false;
    }
}

bool IsMultiByte(const std::wstring& text) {
    using Unsigned = std::make_unsigned_t<wchar_t>;
    for (wchar_t c : text) {
        // Where wchar_t is signed, a negative value would otherwise count as below 256.
        if (static_cast<Unsigned>(c) >= 256) return true;
    }
    return false;
}

// Numbers and pointers from text ---------------------------------------------------------------

int UTF8ToInt(const std::string& text, void*) {
    return ClampToInt(ReadDecimal(text));
}

int NativeStringToInt(const std::string& text, void*) {
    return ClampToInt(ReadDecimal(text));
}

long long UTF8ToLong(const std::string& text, void*) {
    return ReadDecimal(text);
}

long long NativeStringToLong(const std::string& text, void*) {
    if (text.empty()) return 0;
    // Base 16 lets strtoll skip the prefix itself: "0x1F" gives 31. Values that do not fit stop at
    // the long long limits.
    if (HasHexPrefix(text)) return std::strtoll(text.c_str(), nullptr, 16);
    return ReadDecimal(text);
}

void* NativeStrToPtr(const std::string& text, void*) {
    if (HasHexPrefix(text)) {
        // Read as unsigned so that addresses with the top bit set survive; strtoll would clamp
        // them to LLONG_MAX.
        const unsigned long long value = std::strtoull(text.c_str(), nullptr, 16);
        return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
    }
    return reinterpret_cast<void*>(static_cast<intptr_t>(ReadDecimal(text)));
}

// Text from numbers and pointers ---------------------------------------------------------------

bool IntToNativeString(int value, std::string& out, void*) {
    out = Format("%d", value);
    return true;
}

std::string IntToNativeString(int value) {
    return Format("%d", value);
}

std::string IntToUTF8(int value) {
    return Format("%d", value);
}

std::string LongToUTF8(long value) {
    return Format("%ld", value);
}

bool LongToNativeString(long long value, std::string& out) {
    out = Format("%lld", value);
    return true;
}

bool DoubleToNativeString(double value, std::string& out) {
    // "%f" fixes six decimals: 0.5 becomes "0.500000" and 0.0000001 becomes "0.000000".
    out = Format("%f", value);
    return true;
}

bool PtrToNativeStr(const void* pointer, std::string& out, void*) {
    char buffer[128];
    // NativeStrToPtr reads this form back. With glibc a null pointer prints as "(nil)", which has
    // no hex prefix, reads as decimal 0 and so becomes null again.
    std::snprintf(buffer, sizeof buffer, "%p", pointer);
    out = buffer;
    return true;
}

// Other functions ------------------------------------------------------------------------------

bool GUIDString(std::string& out) {
    uuid_t uuid;
    uuid_generate_random(uuid);
    // Room for 36 characters and the NUL that uuid_unparse_upper adds; the assign below leaves the
    // NUL out.
    char text[37];
    uuid_unparse_upper(uuid, text);
    out.assign(text, 36);
    return true;
}

bool StringCopy(char* destination, int destinationSize, const char* source, int, void* logger) {
    if (destination == nullptr || source == nullptr) {
        ESKA_LOG(logger, 40, kComponent, "srcPtr or dstPtr is NULL");
        return false;
    }
    // A negative size would wrap to a huge one: treat it as no room at all.
    if (destinationSize <= 0) {
        ESKA_LOG(logger, 40, kComponent, "destination or source length is zero");
        return false;
    }
    const size_t room = static_cast<size_t>(destinationSize);
    // Never read the source further than is needed to know whether it fits.
    const size_t length = strnlen(source, room);
    // A length equal to room means no NUL was found within it, so one place is given up for the
    // terminator. With room 4, "abc" is copied whole, while "abcd" leaves "abc" and returns false.
    const size_t copied = length < room ? length : room - 1;
    // memmove, unlike memcpy, allows the two buffers to overlap.
    std::memmove(destination, source, copied);
    destination[copied] = '\0';
    if (length >= room) {
        ESKA_LOG(logger, 40, kComponent,
                 "Failed to Copy SrcStr to DestStr, error: destination buffer is small");
        return false;
    }
    return true;
}

std::string GetLastErrorString(int code) {
    // Taken first, before a later call in this function can change errno.
    if (code == -1) code = errno;
    char buffer[256] = {};
    const char* description = ErrorText(strerror_r(code, buffer, sizeof buffer), buffer);
    return Format("Error %d %s", code, description);
}

std::string StdStringFromStringWithFormat(const char* format, ...) {
    if (format == nullptr) return std::string();
    char buffer[4096];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0) return std::string();
    // vsnprintf returns the length the whole text would have had, not what it stored: for 5000
    // characters the buffer holds 4095 and a NUL, so the count must be cut before the string is
    // built.
    const size_t kept = static_cast<size_t>(length) < sizeof buffer ? static_cast<size_t>(length)
                                                                    : sizeof buffer - 1;
    return std::string(buffer, kept);
}

}  // namespace StringUtils
