#pragma once
// Text conversions between the system's encodings, numbers and pointers as text, fresh
// identifiers, fixed-buffer copies, error descriptions and printf-style formatting.
//
// Native text is UTF-8 here, so the native/UTF-8 conversions copy the bytes. The trailing logger
// is an optional ESKAUtils::Logger*; of these functions only StringCopy logs.

#include <string>
#include <string_view>

namespace StringUtils {

// Encodings.
bool NativeToUTF8(const char* text, std::string& out, void* logger = nullptr);
bool NativeToUTF8(const std::string& text, std::string& out, void* logger = nullptr);
std::string NativeToUTF8(const std::string& text, void* logger = nullptr);
bool UTF8ToNative(const char* text, std::string& out, void* logger = nullptr);
bool UTF8ToNative(const std::string& text, std::string& out, void* logger = nullptr);
std::string UTF8ToNative(const std::string& text, void* logger = nullptr);
// Canonical composition (NFC). Text that is not valid UTF-8 gives false and leaves out alone.
bool UTF8ToNFCNative(const char* text, std::string& out, void* logger = nullptr);
bool UTF8ToNFCNative(const std::string& text, std::string& out, void* logger = nullptr);
// True when some character, taken as unsigned, is 256 or more.
bool IsMultiByte(const std::wstring& text);

// Numbers and pointers from text: leading blanks, optional sign, decimal digits; 0 when there are
// none. Out-of-range values are clamped to the type's range.
int UTF8ToInt(const std::string& text, void* logger = nullptr);
int NativeStringToInt(const std::string& text, void* logger = nullptr);
long long UTF8ToLong(const std::string& text, void* logger = nullptr);
// "0x"/"0X" text reads as hexadecimal, other text as decimal.
long long NativeStringToLong(const std::string& text, void* logger = nullptr);
// "0x"/"0X" text reads as a "%p" value, other text as a decimal number; null when nothing reads.
void* NativeStrToPtr(const std::string& text, void* logger = nullptr);

// Text from numbers and pointers.
bool IntToNativeString(int value, std::string& out, void* logger = nullptr);
std::string IntToNativeString(int value);
std::string IntToUTF8(int value);
std::string LongToUTF8(long value);
bool LongToNativeString(long long value, std::string& out);
bool DoubleToNativeString(double value, std::string& out);
bool PtrToNativeStr(const void* pointer, std::string& out, void* logger = nullptr);

// A new random UUID: 36 upper-case characters, 8-4-4-4-12.
bool GUIDString(std::string& out);

// strlcpy into a fixed buffer: at most destinationSize - 1 bytes and a NUL. False (and logged)
// for null pointers, a size below 1, or a source that did not fit (the cut copy stays).
// sourceLength is not consulted: the source ends at its NUL.
bool StringCopy(char* destination, int destinationSize, const char* source, int sourceLength,
                void* logger = nullptr);

// "Error <code> <description>"; -1 stands for the calling thread's errno.
std::string GetLastErrorString(int code);

// printf-style; the result is cut at 4095 characters.
std::string StdStringFromStringWithFormat(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

namespace detail {
// Well-formed UTF-8 (no overlong forms, surrogates or code points above U+10FFFF).
bool IsValidUTF8(std::string_view text);
}  // namespace detail

}  // namespace StringUtils
