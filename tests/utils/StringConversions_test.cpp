/*
 * Checks the conversions between numbers, pointers, text encodings and buffers by running tables
 * of inputs through StringUtils and comparing the results exactly. The tables lean on edges: the
 * limits of the integer types, empty and null input, cut UTF-8 sequences and buffers one byte too
 * small. Output strings are often preset to "old", which shows whether a call replaced them on
 * success or left them alone on failure. The copy tests also hand in a CapturingLogger and compare
 * the lines it collected. The tests share no state, so they may run in any order.
 */
#include "utils/StringConversions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/utils/StringLogTesting.h"
#include "utils/ESKALog.h"

namespace {

using stringlog::CapturingLogger;

TEST(StringConversionsTest, IntFromTextReadsLikeAtoiAndClamps) {
    struct Case {
        std::string text;
        int expected;
    };
    // Leading white space is skipped and reading stops at the first character that is not a digit,
    // so " 42abc" gives 42 and "0x1F" gives 0. A sign must touch its digits: "- 3" gives 0. Values
    // one past either limit, and far past it, clamp instead of wrapping.
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {" 42abc", 42},
        {"\t\n 12", 12},
        {"-5", -5},
        {"+7", 7},
        {"1 2", 1},
        {"- 3", 0},
        {"0x1F", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999", INT_MAX},
        {"-99999999999999999999999", INT_MIN},
    };
    // Both functions run through the same table, so they must agree on every row.
    for (const Case& c : cases) {
        SCOPED_TRACE("text: \"" + c.text + "\"");
        EXPECT_EQ(StringUtils::NativeStringToInt(c.text, nullptr), c.expected);
        EXPECT_EQ(StringUtils::UTF8ToInt(c.text, nullptr), c.expected);
    }
}

TEST(StringConversionsTest, LongFromTextClampsToLongLong) {
    struct Case {
        std::string text;
        long long expected;
    };
    // 9223372036854775807 is the largest value that fits. One more still gives LLONG_MAX, so a
    // result at the limit does not tell a caller whether the text was in range.
    const Case cases[] = {
        {"", 0},
        {"-12", -12},
        {"  77 apples", 77},
        {"9223372036854775807", LLONG_MAX},
        {"9223372036854775808", LLONG_MAX},
        {"-9223372036854775809", LLONG_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text: \"" + c.text + "\"");
        EXPECT_EQ(StringUtils::UTF8ToLong(c.text, nullptr), c.expected);
    }
}

TEST(StringConversionsTest, NativeStringToLongReadsHexAfterPrefix) {
    struct Case {
        std::string text;
        long long expected;
    };
    // Here "0x1F" gives 31, while NativeStringToInt reads the same text as 0. A prefix with no hex
    // digit after it gives 0, and hex values too large for the type clamp to LLONG_MAX. Without
    // the prefix the text is read as decimal, so "zz" gives 0.
    const Case cases[] = {
        {"0x1F", 31},
        {"0X1f", 31},
        {"0x7fffffffffffffff", LLONG_MAX},
        {"0xFFFFFFFFFFFFFFFFFF", LLONG_MAX},
        {"0x", 0},
        {"0xZZ", 0},
        {"-12", -12},
        {"", 0},
        {"zz", 0},
        {" 0x1F", 0},  // the prefix counts only at the very start
        {"  77 apples", 77},
        {"-99999999999999999999999", LLONG_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text: \"" + c.text + "\"");
        EXPECT_EQ(StringUtils::NativeStringToLong(c.text, nullptr), c.expected);
    }
}

TEST(StringConversionsTest, PointerTextRoundTrips) {
    int object = 0;
    std::string text;
    ASSERT_TRUE(StringUtils::PtrToNativeStr(&object, text, nullptr));
    EXPECT_EQ(text.compare(0, 2, "0x"), 0) << text;
    EXPECT_EQ(StringUtils::NativeStrToPtr(text, nullptr), static_cast<void*>(&object));

    // How a null pointer is written is left open; the text just has to read back as null.
    ASSERT_TRUE(StringUtils::PtrToNativeStr(nullptr, text, nullptr));
    EXPECT_EQ(StringUtils::NativeStrToPtr(text, nullptr), nullptr) << text;

    struct Case {
        std::string text;
        uintptr_t expected;
    };
    // Digits count as hex only after a prefix: "0x10" is 16, but "1234" is decimal 1234. Text
    // without a usable number gives a null pointer, so a caller cannot tell it from the text of a
    // null one.
    const Case cases[] = {
        {"0x10", 16}, {"0XfF", 255}, {"1234", 1234}, {"abc", 0}, {"", 0}, {"0x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text: \"" + c.text + "\"");
        EXPECT_EQ(reinterpret_cast<uintptr_t>(StringUtils::NativeStrToPtr(c.text, nullptr)),
                  c.expected);
    }
}

TEST(StringConversionsTest, NumbersToText) {
    std::string out = "old";
    EXPECT_TRUE(StringUtils::IntToNativeString(-5, out, nullptr));
    EXPECT_EQ(out, "-5");
    // INT_MIN has no positive counterpart in int, so a conversion that negated the value first
    // would overflow here.
    EXPECT_EQ(StringUtils::IntToNativeString(INT_MIN), "-2147483648");
    EXPECT_EQ(StringUtils::IntToUTF8(0), "0");
    // The width of long differs between platforms, so the expected text is computed instead of
    // written out.
    EXPECT_EQ(StringUtils::LongToUTF8(LONG_MIN), std::to_string(LONG_MIN));
    EXPECT_TRUE(StringUtils::LongToNativeString(LLONG_MIN, out));
    EXPECT_EQ(out, "-9223372036854775808");
    EXPECT_TRUE(StringUtils::DoubleToNativeString(1.5, out));
    EXPECT_EQ(out, "1.500000");
    // Six decimals round this value to zero, but the minus sign stays.
    EXPECT_TRUE(StringUtils::DoubleToNativeString(-0.0000004, out));
    EXPECT_EQ(out, "-0.000000");
    // "%f" of a large value is long; nothing may be cut.
    EXPECT_TRUE(StringUtils::DoubleToNativeString(1e300, out));
    // 1e300 has 301 digits before the point; the point and six decimals add 7, which makes 308
    // characters.
    EXPECT_EQ(out.size(), 301u + 7u);
    EXPECT_EQ(out.compare(0, 2, "10"), 0);
}

TEST(StringConversionsTest, NativeAndUTF8CopyTheBytes) {
    // The length is given because the text holds a NUL, at which a plain literal would end. The
    // byte FF is never valid in UTF-8, so the row also shows that these functions copy without
    // checking.
    const std::string bytes("a\xC3\xA9\0\xFF z", 7);
    std::string out = "old";
    EXPECT_TRUE(StringUtils::NativeToUTF8(bytes, out, nullptr));
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(StringUtils::NativeToUTF8(bytes, nullptr), bytes);
    EXPECT_TRUE(StringUtils::UTF8ToNative(bytes, out, nullptr));
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(StringUtils::UTF8ToNative(bytes, nullptr), bytes);

    EXPECT_TRUE(StringUtils::NativeToUTF8("caf\xC3\xA9", out, nullptr));
    EXPECT_EQ(out, "caf\xC3\xA9");
    // Reset so that the empty result below must come from the call itself.
    out = "old";
    // The cast gives the null the type of a C string. A null C string counts as empty text, and
    // the call succeeds.
    EXPECT_TRUE(StringUtils::UTF8ToNative(static_cast<const char*>(nullptr), out, nullptr));
    EXPECT_EQ(out, "");
    out = "old";
    EXPECT_TRUE(StringUtils::NativeToUTF8(static_cast<const char*>(nullptr), out, nullptr));
    EXPECT_EQ(out, "");
}

TEST(StringConversionsTest, NFCComposes) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // The first row is U+0065 with U+0301, which compose to U+00E9, the bytes C3 A9. The Angstrom
    // sign U+212B becomes the letter U+00C5 although nothing follows it. The two jamo U+1100 and
    // U+1161 join into the syllable U+AC00. Text that is already composed passes unchanged.
    const Case cases[] = {
        {"e + combining acute", "e\xCC\x81", "\xC3\xA9"},
        {"A + combining ring, in a word", "xA\xCC\x8Ay", "x\xC3\x85y"},
        {"Angstrom sign singleton", "\xE2\x84\xAB", "\xC3\x85"},
        {"Hangul jamo", "\xE1\x84\x80\xE1\x85\xA1", "\xEA\xB0\x80"},
        {"already composed", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"ASCII", "plain", "plain"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "old";
        EXPECT_TRUE(StringUtils::UTF8ToNFCNative(c.text, out, nullptr));
        EXPECT_EQ(out, c.expected);
        // The second call takes the same text as a C string, and the reset keeps the first result
        // from standing in for it.
        out = "old";
        EXPECT_TRUE(StringUtils::UTF8ToNFCNative(c.text.c_str(), out, nullptr));
        EXPECT_EQ(out, c.expected);
    }
    std::string out = "old";
    EXPECT_TRUE(StringUtils::UTF8ToNFCNative(static_cast<const char*>(nullptr), out, nullptr));
    EXPECT_EQ(out, "");
}

TEST(StringConversionsTest, NFCRefusesInvalidUTF8) {
    struct Case {
        const char* name;
        std::string text;
    };
    // C0 AF spells "/" in two bytes where one is enough, ED A0 80 would be the surrogate U+D800,
    // and F4 90 80 80 would be U+110000, one past the last code point.
    const Case cases[] = {
        {"cut sequence", "e\xC3"},
        {"lone continuation byte", "\x80"},
        {"overlong slash", "\xC0\xAF"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"byte FF", "a\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "old";
        EXPECT_FALSE(StringUtils::UTF8ToNFCNative(c.text, out, nullptr));
        // A refusal leaves the caller's text as it was, with no valid beginning copied: the "e" of
        // the first row does not appear.
        EXPECT_EQ(out, "old");
        EXPECT_FALSE(StringUtils::detail::IsValidUTF8(c.text));
    }
    // The valid side of the limit: F4 8F BF BF is U+10FFFF, the last code point. The NUL in front
    // of it must not end the check early.
    EXPECT_TRUE(StringUtils::detail::IsValidUTF8(std::string("a\0\xF4\x8F\xBF\xBF", 6)));
}

TEST(StringConversionsTest, IsMultiByte) {
    EXPECT_FALSE(StringUtils::IsMultiByte(L""));
    EXPECT_FALSE(StringUtils::IsMultiByte(L"abc"));
    // The edge lies between 0xFF and 0x100: a character counts as multi-byte once its value no
    // longer fits in one byte.
    EXPECT_FALSE(StringUtils::IsMultiByte(std::wstring(1, wchar_t(0xFF))));
    EXPECT_TRUE(StringUtils::IsMultiByte(L"ab" + std::wstring(1, wchar_t(0x100))));
    // Taken as unsigned, a negative wide character is a large one.
    EXPECT_TRUE(StringUtils::IsMultiByte(std::wstring(1, wchar_t(-1))));
}

// Lower-case digits must fail, which isxdigit would let through.
bool IsUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

TEST(StringConversionsTest, GUIDsAreUpperCaseRandomAndUnique) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string guid = "old";
        ASSERT_TRUE(StringUtils::GUIDString(guid));
        ASSERT_EQ(guid.size(), 36u) << guid;
        for (size_t p = 0; p < guid.size(); ++p) {
            // The dashes split the 32 digits into groups of 8, 4, 4, 4 and 12, 36 characters in
            // all.
            if (p == 8 || p == 13 || p == 18 || p == 23) {
                ASSERT_EQ(guid[p], '-') << guid;
            } else {
                ASSERT_TRUE(IsUpperHex(guid[p])) << guid;
            }
        }
        // A random (version 4, RFC variant) UUID.
        ASSERT_EQ(guid[14], '4') << guid;
        // The variant is held in the top two bits of this digit, which are 10, so it runs from
        // 1000 to 1011: 8, 9, A or B.
        ASSERT_NE(std::string("89AB").find(guid[19]), std::string::npos) << guid;
        // insert reports false in second when the set already holds the value, so a repeated GUID
        // stops the test.
        ASSERT_TRUE(seen.insert(guid).second) << "repeated " << guid;
    }
}

TEST(StringConversionsTest, StringCopyChecksAndLogs) {
    const char* const kSmall =
        "Failed to Copy SrcStr to DestStr, error: destination buffer is small";
    struct Case {
        const char* name;
        bool nullDestination;
        int size;
        const char* source;
        bool expected;
        std::string destination;  // what the buffer holds afterwards
        const char* line;         // nullptr: nothing logged
    };
    // The size counts the closing NUL. Ten characters into 10 bytes leave "012345678" and a
    // failure, while 11 bytes hold them all. A source that is too long is therefore still copied
    // in part and terminated, whereas a null pointer or a size below 1 leaves the buffer alone.
    const Case cases[] = {
        {"null destination", true, 16, "abc", false, "untouched", "srcPtr or dstPtr is NULL"},
        {"null source", false, 16, nullptr, false, "untouched", "srcPtr or dstPtr is NULL"},
        {"zero size", false, 0, "abc", false, "untouched", "destination or source length is zero"},
        {"negative size", false, -1, "abc", false, "untouched",
         "destination or source length is zero"},
        {"10 characters into 10 bytes", false, 10, "0123456789", false, "012345678", kSmall},
        {"10 characters into 11 bytes", false, 11, "0123456789", true, "0123456789", nullptr},
        {"empty source into 1 byte", false, 1, "", true, "", nullptr},
        {"1 character into 1 byte", false, 1, "x", false, "", kSmall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[32] = "untouched";
        CapturingLogger logger;
        // The limit of 999 is longer than any source in the table, so the source's NUL or the
        // destination's size decides how much is copied.
        EXPECT_EQ(StringUtils::StringCopy(c.nullDestination ? nullptr : buffer, c.size, c.source,
                                          999, &logger),
                  c.expected);
        EXPECT_EQ(std::string(buffer), c.destination);
        if (c.line == nullptr) {
            EXPECT_TRUE(logger.lines.empty());
        } else {
            // This must stop the test on failure, because the next lines index the first entry.
            ASSERT_EQ(logger.lines.size(), 1u);
            EXPECT_EQ(logger.lines[0].level, 40);
            EXPECT_EQ(logger.lines[0].component, "StringUtils");
            EXPECT_EQ(logger.lines[0].text, c.line);
        }
    }
}

TEST(StringConversionsTest, StringCopyReadsNoFurtherThanTheDestinationNeeds) {
    // No NUL anywhere: only the first bytes that matter may be read (AddressSanitizer watches).
    const char source[4] = {'a', 'b', 'c', 'd'};
    char buffer[3];
    CapturingLogger logger;
    // Three bytes hold two characters and the NUL, so "ab" arrives and the call reports failure.
    // The source length of 4 is all that marks where the source ends.
    EXPECT_FALSE(StringUtils::StringCopy(buffer, sizeof buffer, source, 4, &logger));
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(logger.lines.size(), 1u);
}

TEST(StringConversionsTest, LastErrorString) {
    EXPECT_EQ(StringUtils::GetLastErrorString(2), std::string("Error 2 ") + std::strerror(2));
    // An argument of -1 makes the function take its number from errno, so errno is set directly
    // before the call.
    errno = EACCES;
    EXPECT_EQ(StringUtils::GetLastErrorString(-1),
              "Error " + std::to_string(EACCES) + " " + std::strerror(EACCES));
    const std::string unknown = StringUtils::GetLastErrorString(123456);
    // The wording for an unknown number is the system's own, so the test checks the 13 characters
    // of the prefix and that something follows them.
    EXPECT_EQ(unknown.compare(0, 13, "Error 123456 "), 0) << unknown;
    EXPECT_GT(unknown.size(), 13u);
}

TEST(StringConversionsTest, FormatCutsAt4095Characters) {
    EXPECT_EQ(StringUtils::StdStringFromStringWithFormat("%s-%d-%.2f", "a", 7, 0.5), "a-7-0.50");
    // The NUL printed by %c belongs to the result, so the string must be built from the formatted
    // length and not up to the first NUL.
    EXPECT_EQ(StringUtils::StdStringFromStringWithFormat("%c%c", 'a', '\0'), std::string("a\0", 2));
    for (size_t size : {4094u, 4095u, 4096u, 5000u}) {
        SCOPED_TRACE(size);
        const std::string text(size, 'x');
        const std::string result = StringUtils::StdStringFromStringWithFormat("%s", text.c_str());
        // substr returns the whole text when it is shorter than 4095, so one check serves both the
        // sizes that fit, 4094 and 4095, and those that are cut, 4096 and 5000.
        EXPECT_EQ(result, text.substr(0, 4095));
    }
}

}  // namespace
