/*
 * Checks Base64, the Base64 form of GUIDs and URL escaping, mostly in both directions. The
 * iterator functions Base64Encode and Base64Decode are tested first, through the helpers Encode
 * and Decode. The functions that take a pointer and a length follow, and their log lines are
 * compared as well as their results. Failure is treated differently at the two levels: the
 * iterator decoder leaves the groups it has already written, while the others leave the caller's
 * value untouched. The GUID and URL functions change their argument in place, so those tests work
 * on a copy of the table's text.
 */
#include "utils/StringEncoding.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "tests/utils/StringLogTesting.h"
#include "utils/ESKALog.h"

namespace {

using stringlog::CapturingLogger;

using Lines = std::vector<std::string>;
// The log lines are compared whole, so these must match the library's wording to the last
// character.
const char* const kEncodeInvalid = "Invalid arguments to utilEncodeDataInBase64.";
const char* const kDecodeInvalid = "Invalid arguments to utilDecodeBase64Data.";
const char* const kDecodeFailed = "Failed to decode from base 64.";

std::string Encode(const std::string& bytes) {
    std::string text;
    StringUtils::Base64Encode(bytes.begin(), bytes.end(), std::back_inserter(text));
    return text;
}

// Returns whatever was written, even when ok comes back false; DecodeFailures relies on that to
// see the partial output.
std::string Decode(const std::string& text, bool& ok) {
    std::string bytes;
    StringUtils::Base64Decode(text.begin(), text.end(), std::back_inserter(bytes), ok);
    return bytes;
}

struct Vector {
    std::string bytes;
    std::string text;
};
// The rows grow by one byte each, so the last group takes every form: full, one "=" and two.
const Vector kRfc4648[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(StringEncodingTest, Rfc4648Vectors) {
    for (const Vector& v : kRfc4648) {
        SCOPED_TRACE("bytes: \"" + v.bytes + "\"");
        EXPECT_EQ(Encode(v.bytes), v.text);
        // Starts as the opposite of the expected value, so the decoder has to set it. The failure
        // test starts it at true for the same reason.
        bool ok = false;
        EXPECT_EQ(Decode(v.text, ok), v.bytes);
        EXPECT_TRUE(ok);
    }
}

TEST(StringEncodingTest, EveryByteValueRoundTrips) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<unsigned char>(i));
    // The three lengths leave 2, 0 and 1 bytes after the last full group of three, which covers
    // each kind of padding on long input. The byte 255 is included only at 256.
    for (size_t cut = 254; cut <= 256; ++cut) {
        SCOPED_TRACE(cut);
        std::string text;
        StringUtils::Base64Encode(bytes.begin(), bytes.begin() + cut, std::back_inserter(text));
        EXPECT_EQ(text.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        // The output goes into unsigned char here, so the decoder is not tied to std::string.
        std::vector<unsigned char> decoded;
        bool ok = false;
        StringUtils::Base64Decode(text.begin(), text.end(), std::back_inserter(decoded), ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(decoded, std::vector<unsigned char>(bytes.begin(), bytes.begin() + cut));
    }
}

TEST(StringEncodingTest, DecodeIsLenientWhereItShouldBe) {
    struct Case {
        const char* name;
        std::string text;
        std::string bytes;
    };
    // Blanks, control characters and high bytes are skipped, but a printable character outside the
    // alphabet takes a place with value 0, so "::::" gives three zero bytes. Padding ends a group
    // and not the text: "Zg==Zm8=" is "f" followed by "fo". The control character row is split
    // into two literals because "\x7F9" would be read as one longer escape.
    const Case cases[] = {
        {"line breaks", "Zm9v\r\nYmFy\n", "foobar"},
        {"blanks and tabs everywhere", " Zm 9v\tYm Fy ", "foobar"},
        {"control characters and high bytes skipped",
         "\x01Zm\xC3\xA9\x7F"
         "9v",
         "foo"},
        {"two padded groups in a row", "Zg==Zm8=", "ffo"},
        {"a padded group then a full one", "Zm8=Zm9v", "fofoo"},
        {"characters outside the alphabet count as 0", "::::", std::string(3, '\0')},
        {"empty", "", ""},
        {"only skipped characters", " \r\n\t", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        EXPECT_EQ(Decode(c.text, ok), c.bytes);
        EXPECT_TRUE(ok);
    }
}

TEST(StringEncodingTest, DecodeFailures) {
    struct Case {
        const char* name;
        std::string text;
        std::string writtenBefore;
    };
    // Output is written group by group. "Zm9vY" gives "foo" from its first four characters and
    // then fails on the lone "Y", so a caller must check ok before using the bytes. A skipped
    // blank does not count towards the four characters of a group.
    const Case cases[] = {
        {"'=' in the first place", "=AAA", ""},
        {"'=' in the second place", "Z===", ""},
        {"'=' in the third place only", "Zg=a", ""},
        {"three characters", "Zm9", ""},
        {"five characters", "Zm9vY", "foo"},
        {"bad group after good ones", "Zm9vZ=g=", "foo"},
        {"blanks do not complete a group", "Zm9 ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = true;
        EXPECT_EQ(Decode(c.text, ok), c.writtenBefore);
        EXPECT_FALSE(ok);
    }
}

TEST(StringEncodingTest, EncodeDataInBase64) {
    CapturingLogger logger;
    // The text already present must survive: encoding appends to the string and does not replace
    // it.
    std::string text = "kept:";
    EXPECT_TRUE(StringUtils::EncodeDataInBase64("foob", 4, text, &logger));
    EXPECT_EQ(text, "kept:Zm9vYg==");
    // The length, not a NUL, ends the data.
    text.clear();
    EXPECT_TRUE(StringUtils::EncodeDataInBase64("a\0b", 3, text, &logger));
    EXPECT_EQ(text, "YQBi");
    EXPECT_TRUE(logger.lines.empty());

    struct Case {
        const char* name;
        const char* data;
        int length;
    };
    const Case failures[] = {
        {"null data", nullptr, 3},
        {"zero length", "abc", 0},
        {"negative length", "abc", -1},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        // A fresh logger for each row, so the comparison below sees the line of this one call.
        CapturingLogger failLogger;
        std::string out = "kept";
        EXPECT_FALSE(StringUtils::EncodeDataInBase64(c.data, c.length, out, &failLogger));
        EXPECT_EQ(out, "kept");
        EXPECT_EQ(failLogger.texts(), Lines{kEncodeInvalid});
    }
}

TEST(StringEncodingTest, DecodeBase64DataIntoString) {
    struct Case {
        const char* name;
        const char* text;
        int length;
        bool expected;
        std::string bytes;
        Lines lines;
    };
    // Reading stops at the length or at the NUL, whichever comes first: "Zm9v" with length 100
    // gives "foo", and so does "Zm9vYmFy" with length 4. Success replaces the old bytes, even with
    // nothing when the text is all blanks. Failure keeps them: "Zm9vY" leaves "old", although its
    // first group decodes.
    const Case cases[] = {
        {"valid", "Zm9vYmFy", 8, true, "foobar", {}},
        {"length past the NUL", "Zm9v", 100, true, "foo", {}},
        {"length bounds the read", "Zm9vYmFy", 4, true, "foo", {}},
        {"only blanks", "  ", 2, true, "", {}},
        {"zero length, valid text", "Zm9v", 0, false, "old", {kDecodeInvalid}},
        {"negative length", "Zm9v", -4, false, "old", {kDecodeInvalid}},
        {"null text", nullptr, 4, false, "old", {kDecodeInvalid}},
        {"not Base64", "Zm9vY", 5, false, "old", {kDecodeFailed}},
        {"bad padding", "Z===", 4, false, "old", {kDecodeFailed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturingLogger logger;
        std::string bytes = "old";
        EXPECT_EQ(StringUtils::DecodeBase64Data(c.text, c.length, bytes, &logger), c.expected);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(logger.texts(), c.lines);
    }
}

TEST(StringEncodingTest, DecodeBase64DataReadsOnlyWithinItsLength) {
    // No NUL: a read past the buffer would show under AddressSanitizer.
    const char buffer[8] = {'Z', 'm', '9', 'v', 'Y', 'm', 'F', 'y'};
    std::string bytes;
    EXPECT_TRUE(StringUtils::DecodeBase64Data(buffer, sizeof buffer, bytes, nullptr));
    EXPECT_EQ(bytes, "foobar");
    // This overload allocates the array itself, and the caller must free it with delete[].
    unsigned char* array = nullptr;
    int size = -1;
    EXPECT_TRUE(StringUtils::DecodeBase64Data(buffer, sizeof buffer, &array, size, nullptr));
    // Stops the test before the array is read if the call failed and left the pointer null.
    ASSERT_EQ(size, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(array), 6), "foobar");
    delete[] array;
}

TEST(StringEncodingTest, DecodeBase64DataIntoArray) {
    // Its address marks a pointer that the call has not written to; the value is never used.
    unsigned char sentinel = 0;
    struct Case {
        const char* name;
        const char* text;
        int length;
        bool passPointer;
        bool expected;
        int size;
        std::string bytes;  // for a new array
        Lines lines;
    };
    // Without a pointer the call still reports the size, 4 for "Zm9vYg==". Text with nothing to
    // decode succeeds with size 0 and leaves the pointer alone, so a caller must not free it on
    // success alone. On failure the size keeps its starting value of -1.
    const Case cases[] = {
        {"valid", "Zm9vYg==", 8, true, true, 4, "foob", {}},
        {"size only", "Zm9vYg==", 8, false, true, 4, "", {}},
        {"nothing decoded allocates nothing", " \n", 2, true, true, 0, "", {}},
        {"zero length", "Zm9v", 0, true, false, -1, "", {kDecodeInvalid}},
        {"null text", nullptr, 4, true, false, -1, "", {kDecodeInvalid}},
        {"not Base64", "Zm9vY", 5, true, false, -1, "", {kDecodeFailed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturingLogger logger;
        unsigned char* array = &sentinel;
        int size = -1;
        EXPECT_EQ(StringUtils::DecodeBase64Data(c.text, c.length, c.passPointer ? &array : nullptr,
                                                size, &logger),
                  c.expected);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(logger.texts(), c.lines);
        // Empty bytes in the table mean that no array is expected, so the pointer must still hold
        // the marker's address.
        if (c.bytes.empty()) {
            EXPECT_EQ(array, &sentinel);
        } else {
            // Must stop the test on failure, since the delete[] below would otherwise be given the
            // address of a local variable.
            ASSERT_NE(array, &sentinel);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(array), size), c.bytes);
            delete[] array;
        }
    }
}

TEST(StringEncodingTest, GUIDToBase64) {
    struct Case {
        std::string guid;
        std::string expected;
    };
    // The digits are read in pairs as written, with braces and dashes skipped: 6F 96 19 gives
    // "b5YZ". Then "+" becomes "-", "/" becomes "_", and the last two characters are dropped.
    // Sixteen bytes encode to 24 characters ending in "==", so 22 remain. "ABC" is read as AB and
    // 0C, which encode to "qww=", and the same cut leaves "qw".
    const Case cases[] = {
        {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", "b5YZ_4uG0BG0LQDAT8lk_w"},
        {"6F9619FF-8B86-D011-B42D-00C04FC964FF", "b5YZ_4uG0BG0LQDAT8lk_w"},
        {"6F9619FF8B86D011B42D00C04FC964FF", "b5YZ_4uG0BG0LQDAT8lk_w"},
        {"6f9619ff8b86d011b42d00c04fc964ff", "b5YZ_4uG0BG0LQDAT8lk_w"},
        {"{FBEFFBFF-0000-0000-0000-00000000003E}", "--_7_wAAAAAAAAAAAAAAPg"},
        // Not a GUID: an odd last digit is read alone, and two characters go all the same.
        {"ABC", "qw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guid);
        CapturingLogger logger;
        std::string guid = c.guid;
        EXPECT_TRUE(StringUtils::GUIDToBase64(guid, &logger));
        EXPECT_EQ(guid, c.expected);
        EXPECT_EQ(guid.find_first_of("+/="), std::string::npos);
        EXPECT_TRUE(logger.lines.empty());
    }
}

TEST(StringEncodingTest, GUIDToBase64WithoutDigitsFails) {
    // With no hex digits there are no bytes to encode. The encoder's own complaint is logged first
    // and the GUID function's line second, and the text stays as it was.
    for (const std::string text : {"{}", "", "{--}"}) {
        SCOPED_TRACE("guid: \"" + text + "\"");
        CapturingLogger logger;
        std::string guid = text;
        EXPECT_FALSE(StringUtils::GUIDToBase64(guid, &logger));
        EXPECT_EQ(guid, text);
        EXPECT_EQ(logger.texts(), (Lines{kEncodeInvalid, "Failed to convert GUID to Base64"}));
    }
}

TEST(StringEncodingTest, URLEncodingEscapesAllButTheUnreserved) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    // Each byte is escaped on its own, with upper-case digits, so the two bytes of C3 A9 become
    // "%C3%A9". A blank becomes "%20" and not "+". A literal "%" must be escaped too, or decoding
    // "100%" would fail.
    const Case cases[] = {
        {"a b/\xC3\xA9", "a%20b%2F%C3%A9"},
        {"AZaz09-_.!~*'()", "AZaz09-_.!~*'()"},
        {":/?#[]@$&+,;= ", "%3A%2F%3F%23%5B%5D%40%24%26%2B%2C%3B%3D%20"},
        {"100%", "100%25"},
        {"\xE2\x82\xAC\n", "%E2%82%AC%0A"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_TRUE(StringUtils::GetURLEncodedString(text));
        EXPECT_EQ(text, c.encoded);
        // Decoding works on the result of the encoding above, so every row must also survive the
        // round trip.
        EXPECT_TRUE(StringUtils::GetURLDecodedString(text));
        EXPECT_EQ(text, c.text);
    }
    std::string invalid = "a\xFF b";
    // The text must be valid UTF-8 before it is encoded; if not, nothing changes, not even the
    // blank after the bad byte.
    EXPECT_FALSE(StringUtils::GetURLEncodedString(invalid));
    EXPECT_EQ(invalid, "a\xFF b");
}

// A NUL byte is a byte like any other outside the unreserved set: it is escaped, never passed.
TEST(StringEncodingTest, URLEncodingEscapesNulBytes) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::string encoded;
    };
    // The s suffix keeps the full length of each literal. Without it a string would end at its
    // first NUL, and the row "\0" would test empty text.
    const Case cases[] = {
        {"a\0b"s, "a%00b"},
        {"\0"s, "%00"},
        {"\0\0"s, "%00%00"},
        {"x\0"s, "x%00"},
        {"\0-_.!~*'()"s, "%00-_.!~*'()"},
        {"\xC3\xA9\0 "s, "%C3%A9%00%20"},
    };
    for (const Case& c : cases) {
        // The encoded form labels the row because the text itself contains NUL bytes.
        SCOPED_TRACE(c.encoded);
        std::string text = c.text;
        EXPECT_TRUE(StringUtils::GetURLEncodedString(text));
        EXPECT_EQ(text, c.encoded);
        EXPECT_TRUE(StringUtils::GetURLDecodedString(text));
        EXPECT_EQ(text, c.text);
    }
}

TEST(StringEncodingTest, URLDecoding) {
    struct Case {
        std::string text;
        bool expected;
        std::string decoded;  // the text afterwards
    };
    // A "+" means a blank and "%2B" a plus sign, decoded in a single pass: "1%2b2+3" gives "1+2
    // 3", where the decoded plus is not turned into a blank. Escapes may use either case. A
    // failure changes nothing, so "%G1+" keeps its "+".
    const Case cases[] = {
        {"a+b", true, "a b"},
        {"%2B", true, "+"},
        {"1%2b2+3", true, "1+2 3"},
        {"%c3%A9t%C3%A9", true, "\xC3\xA9t\xC3\xA9"},
        {"caf\xC3\xA9", true, "caf\xC3\xA9"},
        {"no escapes", true, "no escapes"},
        {"%", false, "%"},
        {"a%2", false, "a%2"},
        {"%G1+", false, "%G1+"},
        {"%FF", false, "%FF"},      // not UTF-8 once decoded
        {"%C3", false, "%C3"},      // a cut sequence once decoded
        {"a\xFF", false, "a\xFF"},  // not UTF-8 to begin with
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(StringUtils::GetURLDecodedString(text), c.expected);
        EXPECT_EQ(text, c.decoded);
    }
}

}  // namespace
