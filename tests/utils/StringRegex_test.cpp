/*
 * Checks regular expression search and replacement, and the unpacking of gzip data. Failures are
 * expected as return values rather than exceptions: false from a search, an empty string from a
 * replacement, and false with an emptied output from GunzipString. The gzip inputs are fixture
 * files read from the test data directory or streams that Deflate builds in memory, and damaged
 * variants are derived from the intact fixture.
 */
#include "utils/StringRegex.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// A file that cannot be opened gives an empty string, not an error, so callers have to check that
// they got data. Binary mode keeps the bytes free of newline translation.
std::string ReadFixture(const std::string& name) {
    std::ifstream file(std::string(FONTSPANEL_TEST_DATA) + "/gunzip/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// What gunzip/lines.txt.gz holds.
std::string FixtureLines() {
    std::string text;
    char line[80];
    for (int i = 0; i < 2000; ++i) {
        // A line is 54 characters long including the newline, well within the buffer, so the whole
        // text has 108000 bytes.
        snprintf(line, sizeof line, "Line %04d of the gunzip fixture: the quick brown fox.\n", i);
        text += line;
    }
    return text;
}

// Compresses with zlib; windowBits 31 writes a gzip wrapper, 15 a zlib one.
std::string Deflate(const std::string& data, int windowBits) {
    // Negative windowBits, as in the -15 used below, make zlib write raw deflate data with no
    // wrapper.
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound needs the initialised stream, and its bound lets a single deflate call with
    // Z_FINISH complete. It is above zero even for empty data, so &out[0] is valid.
    std::string out(deflateBound(&stream, data.size()), '\0');
    // Without ZLIB_CONST, next_in is a pointer to non-const, though deflate does not write to its
    // input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Drops the unused rest of the bound, which would otherwise follow the stream as zero bytes.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST(StringRegexTest, MatchRegularExpression) {
    struct Case {
        std::string pattern, text;
        bool caseSensitive, expected;
    };
    // The pattern may match anywhere unless anchored, which is why "^Sync" fails on text that
    // merely contains it. The last three patterns are malformed: an open group, an open bracket
    // and a reversed repeat range.
    const Case cases[] = {
        {"QUILLCAST", "quillcast", true, false},
        {"QUILLCAST", "quillcast", false, true},
        {"Sync", "GlyphoraSyncAgent", true, true},  // a match in the middle
        {"^Sync", "GlyphoraSync", true, false},
        {"Quill.*Helper$", "Quillcast Helper", true, true},
        {"caf\xC3\xA9", "Le Caf\xC3\xA9", false, true},
        {"", "anything", true, true},
        {"(unclosed", "(unclosed", true, false},  // does not compile: false, no exception
        {"[a-", "a", false, false},
        {"a{2,1}", "aa", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("/" + c.pattern + "/ on '" + c.text + "'");
        EXPECT_EQ(StringUtils::MatchRegularExpression(c.pattern, c.text, c.caseSensitive),
                  c.expected);
    }
}

TEST(StringRegexTest, SearchBeyondTheEngineLimitsIsNoMatch) {
    // Catastrophic backtracking: the engine gives up with an exception, which stays inside.
    EXPECT_FALSE(StringUtils::MatchRegularExpression("(a+a+)+b", std::string(5000, 'a'), true));
    // Empty means failure here: a pattern that simply finds nothing returns the text unchanged, as
    // the "z+" row below shows.
    EXPECT_EQ(StringUtils::ReplaceRegularExpression("(a+a+)+b", std::string(5000, 'a'), "x", true),
              "");
}

TEST(StringRegexTest, ReplaceRegularExpression) {
    struct Case {
        std::string pattern, text, format;
        bool caseSensitive;
        std::string expected;
    };
    // Every match is replaced, and the format may refer to groups. "$&" inserts the text as found,
    // so "B" matched without case in "abcb" gives "[b]" and not "[B]".
    const Case cases[] = {
        {"o", "foo boo", "0", true, "f00 b00"},
        {"(\\w+)@(\\w+)", "me@host", "$2 at $1", true, "host at me"},
        {"B", "abcb", "[$&]", false, "a[b]c[b]"},
        {"B", "abcb", "[$&]", true, "abcb"},
        {"z+", "no match here", "!", true, "no match here"},
        {"(", "abc", "x", true, ""},  // does not compile
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("/" + c.pattern + "/ on '" + c.text + "' with '" + c.format + "'");
        EXPECT_EQ(
            StringUtils::ReplaceRegularExpression(c.pattern, c.text, c.format, c.caseSensitive),
            c.expected);
    }
}

TEST(StringRegexTest, GunzipEmptyInput) {
    std::string text = "left over";
    EXPECT_TRUE(StringUtils::GunzipString("", text));
    EXPECT_EQ(text, "");
}

TEST(StringRegexTest, GunzipFixtureThatExpandsManyTimes) {
    const std::string compressed = ReadFixture("lines.txt.gz");
    ASSERT_FALSE(compressed.empty());
    std::string text = "left over";
    EXPECT_TRUE(StringUtils::GunzipString(compressed, text));
    EXPECT_EQ(text, FixtureLines());
    // With 108000 bytes of text this holds while the fixture is under 5400 bytes, so an output
    // buffer sized near the input cannot suffice.
    EXPECT_GT(text.size(), 20 * compressed.size());
}

TEST(StringRegexTest, GunzipHighlyCompressedStream) {
    // About a thousand times its compressed size: the buffer must keep growing.
    std::string data(8 * 1024 * 1024, 'F');
    // Five bytes replace five, so the length stays the same; the marker exposes blocks that are
    // lost or out of order in otherwise uniform data.
    data.replace(data.size() / 2, 5, "fonts");
    const std::string compressed = Deflate(data, 31);
    std::string text;
    EXPECT_TRUE(StringUtils::GunzipString(compressed, text));
    // A plain comparison keeps a failure from printing megabytes of text.
    EXPECT_TRUE(text == data);
}

TEST(StringRegexTest, GunzipOfEmptyContent) {
    std::string text = "left over";
    EXPECT_TRUE(StringUtils::GunzipString(Deflate("", 31), text));
    EXPECT_EQ(text, "");
}

TEST(StringRegexTest, GunzipRefusesWhatIsNotACompleteGzipStream) {
    const std::string whole = ReadFixture("lines.txt.gz");
    const std::string truncated = ReadFixture("lines-truncated.gz");
    ASSERT_FALSE(truncated.empty());
    // The shorter fixture must be a true prefix, so that its missing end is the reason for the
    // refusal. This also proves that the whole fixture was read.
    ASSERT_EQ(whole.compare(0, truncated.size(), truncated), 0);
    std::string corrupt = whole;
    corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x5A);
    std::string badTrailer = whole;
    // Gzip ends with a four-byte CRC-32 and a four-byte length. The sixth byte from the end lies
    // in the CRC, so the data still unpacks and the checksum alone reveals the change.
    badTrailer[badTrailer.size() - 6] = static_cast<char>(badTrailer[badTrailer.size() - 6] ^ 1);

    struct Case {
        const char* name;
        std::string input;
    };
    const Case cases[] = {
        {"truncated fixture", truncated},
        {"only the header", whole.substr(0, 10)},
        {"without its trailer", whole.substr(0, whole.size() - 8)},
        {"corrupt data", corrupt},
        {"wrong checksum", badTrailer},
        {"zlib wrapper", Deflate("zlib, not gzip", 15)},
        {"raw deflate", Deflate("raw, not gzip", -15)},
        {"plain text", "not compressed at all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "left over";
        EXPECT_FALSE(StringUtils::GunzipString(c.input, text));
        // Output already unpacked before the error was found must not be left behind.
        EXPECT_EQ(text, "");
    }
}

}  // namespace
