/*
 * Pins down exact results of the string helpers: replacing, splitting, joining, trimming, case
 * mapping, quoted lists and package versions. Where a test has many inputs, it walks a table and
 * opens a SCOPED_TRACE per row, so a failure names the row that caused it. Outputs are often
 * preset to a recognisable value, which shows whether a call overwrites, extends or keeps what was
 * there. The two SplitStrings overloads differ in exactly that: the one taking a single separator
 * replaces the vector's content, the one taking a list appends to it.
 */
#include "utils/StringOperations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

TEST(StringOperationsTest, ReplaceResumesAfterInsertedText) {
    struct Case {
        std::string text, from, to, expected;
    };
    // After a replacement the search goes on behind the inserted text. In "xax" the match at index
    // 1 becomes "xax", the search resumes at index 4 and finds just the final "x", so the result
    // is "xxaxx".
    const Case cases[] = {
        {"a//b", "/", "//", "a////b"},  // each slash doubled once, and the call ends
        {"a/b/c", "/", "\\", "a\\b\\c"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"aaaa", "aa", "b", "bb"},  // no overlapping matches
        {"abcabc", "abc", "", ""},
        {"xax", "a", "xax", "xxaxx"},  // inserted text holding `from` is not searched again
        {"", "a", "b", ""},
        {"no match", "z", "y", "no match"},
        {"keep", "", "y", "keep"},  // an empty search text changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "' '" + c.from + "' -> '" + c.to + "'");
        // Replace edits its argument in place, so it gets a copy and the row stays usable for the
        // second function.
        std::string text = c.text;
        StringUtils::Replace(text, c.from, c.to);
        EXPECT_EQ(text, c.expected);
        // StringFindAndReplace returns the result instead; the input must come back unchanged.
        const std::string input = c.text;
        EXPECT_EQ(StringUtils::StringFindAndReplace<char>(input, c.from, c.to), c.expected);
        EXPECT_EQ(input, c.text);
    }
}

TEST(StringOperationsTest, SplitAtOneSeparator) {
    struct Case {
        std::string text, separator;
        Pieces expected;
    };
    // Separators at the edges or side by side yield empty pieces: the four colons in "a::b::::c"
    // are two separators with "" between them. Empty text is the exception and gives no piece at
    // all.
    const Case cases[] = {
        {"1.2.3", ".", {"1", "2", "3"}},
        {"1.2.", ".", {"1", "2", ""}},
        {".a", ".", {"", "a"}},
        {"a::b::::c", "::", {"a", "b", "", "c"}},
        {"whole", ".", {"whole"}},
        {"", ".", {}},
        {"a.b", "", {"a.b"}},  // an empty separator keeps the text whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "' at '" + c.separator + "'");
        // The preset piece must be gone afterwards, so callers may reuse a vector.
        Pieces pieces = {"left over"};
        EXPECT_EQ(StringUtils::SplitStrings(pieces, c.text, c.separator),
                  static_cast<int>(c.expected.size()));
        EXPECT_EQ(pieces, c.expected);
    }
}

TEST(StringOperationsTest, SplitWithSeparatorList) {
    struct Case {
        std::string text;
        Pieces separators;
        Pieces expected;  // after the preset piece
        int appended;
    };
    // The separators are applied in list order, each to the last piece so far. "a,b;c" is cut by
    // "," into "a" and "b;c", then ";" cuts that rest into "b" and "c". Unlike the overload above,
    // empty text adds one empty piece.
    const Case cases[] = {
        {"a,b;c", {",", ";"}, {"a", "b", "c"}, 3},
        {"a;b,c", {",", ";"}, {"a;b", "c"}, 2},  // pieces before the last are not split again
        // "," leaves an empty rest, so ";" splits the same copy; the last "," is dropped.
        {"a;b,", {",", ";"}, {"a", "b"}, 2},
        {"plain", {",", ";"}, {"plain"}, 1},
        {"", {","}, {""}, 1},
        {"a,b", {"", ","}, {"a", "b"}, 2},  // empty separators are skipped
        {"a,b", {}, {"a,b"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        Pieces pieces = {"kept"};
        // The return value counts the pieces added, not the size of the vector, which also holds
        // "kept".
        EXPECT_EQ(StringUtils::SplitStrings(pieces, c.text, c.separators), c.appended);
        Pieces expected = {"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(pieces, expected);
    }
}

TEST(StringOperationsTest, CombineStrings) {
    EXPECT_EQ(StringUtils::CombineStrings({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(StringUtils::CombineStrings({}, ", "), "");
    EXPECT_EQ(StringUtils::CombineStrings({"only"}, ", "), "only");
    // Separators go between items even when the items are empty, so two empty strings give one
    // comma.
    EXPECT_EQ(StringUtils::CombineStrings({"", ""}, ","), ",");
}

TEST(StringOperationsTest, Trim) {
    struct Case {
        std::string text, characters, expected;
    };
    // The second string is a set of characters, not a prefix or suffix: "/\\" strips both leading
    // slashes and the trailing backslash, while the slash inside "Fonts/x" stays.
    const Case cases[] = {
        {"  abc  ", " ", "abc"}, {"//Fonts/x\\", "/\\", "Fonts/x"},
        {" a b ", " ", "a b"},   {"\\/\\", "/\\", ""},
        {"", "/", ""},           {"abc", "", "abc"},
        {"abc", "xyz", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "' without '" + c.characters + "'");
        EXPECT_EQ(StringUtils::Trim(c.text, c.characters), c.expected);
    }
}

TEST(StringOperationsTest, CaseMappingChangesOnlyAsciiLetters) {
    EXPECT_EQ(StringUtils::ToLower("AbC-123_Z"), "abc-123_z");
    EXPECT_EQ(StringUtils::ToUpper("AbC-123_z"), "ABC-123_Z");
    // Multi-byte UTF-8 sequences and other high bytes stay as they are.
    EXPECT_EQ(StringUtils::ToLower("\xC3\x89"
                                   "COLE"),
              "\xC3\x89"
              "cole");
    EXPECT_EQ(StringUtils::ToUpper("\xC3\xA9"
                                   "cole"),
              "\xC3\xA9"
              "COLE");
    // These bytes are negative where char is signed, a range in which the C library's tolower and
    // toupper are undefined except for EOF.
    const std::string high = "\x80\xFF\xC0";
    EXPECT_EQ(StringUtils::ToLower(high), high);
    EXPECT_EQ(StringUtils::ToUpper(high), high);
}

TEST(StringOperationsTest, AppendQuotedString) {
    std::string list;
    std::string& result = StringUtils::AppendQuotedString(list, "it's");
    EXPECT_EQ(&result, &list);
    // A quote inside the text is doubled, and a comma is put in front once the list has content.
    EXPECT_EQ(list, "'it''s'");
    StringUtils::AppendQuotedString(list, "b");
    EXPECT_EQ(list, "'it''s','b'");
    StringUtils::AppendQuotedString(list, "");
    EXPECT_EQ(list, "'it''s','b',''");
}

TEST(StringOperationsTest, PackageVersionFromText) {
    struct Case {
        std::string text;
        int expected[4];
    };
    // A field whose text is missing keeps its old value, while one that is present but has no
    // leading number becomes 0: "1..2" gives 1, 0, 2 and leaves build at 1. A fifth field is
    // ignored.
    const Case cases[] = {
        {"10.2", {10, 2, 1, 1}}, {"1.2.3.4", {1, 2, 3, 4}}, {"1.2.3.4.5", {1, 2, 3, 4}},
        {"", {1, 1, 1, 1}},      {"a.b", {0, 0, 1, 1}},     {"-1.7", {-1, 7, 1, 1}},
        {"1..2", {1, 0, 2, 1}},  {"3", {3, 1, 1, 1}},       {" 4b.5", {4, 5, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        // Presetting ones rather than zeros tells a kept field from one parsed as 0.
        StringUtils::PackageVersion version{1, 1, 1, 1};
        EXPECT_TRUE(StringUtils::GetPackageVersionFromPackageVersionString(c.text, version));
        EXPECT_EQ(version.majorVersion, c.expected[0]);
        EXPECT_EQ(version.minorVersion, c.expected[1]);
        EXPECT_EQ(version.revision, c.expected[2]);
        EXPECT_EQ(version.build, c.expected[3]);
    }
}

TEST(StringOperationsTest, ComparePackageVersion) {
    struct Case {
        StringUtils::PackageVersion a, b;
        int expected;
    };
    // The first differing field decides, compared as a number: revision 3 is below 10, although
    // build 4 is above 0.
    const Case cases[] = {
        {{1, 2, 3, 4}, {1, 2, 10, 0}, -1}, {{1, 2, 3, 4}, {1, 2, 3, 4}, 0},
        {{2, 0, 0, 0}, {1, 9, 9, 9}, 1},   {{1, 2, 3, 5}, {1, 2, 3, 4}, 1},
        {{1, 3, 0, 0}, {1, 2, 99, 99}, 1}, {{-1, 0, 0, 0}, {0, 0, 0, 0}, -1},  // signed fields
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.a.majorVersion << "." << c.a.minorVersion << "." << c.a.revision << "."
                     << c.a.build << " vs " << c.b.majorVersion << "." << c.b.minorVersion << "."
                     << c.b.revision << "." << c.b.build);
        EXPECT_EQ(StringUtils::ComparePackageVersion(c.a, c.b), c.expected);
        // Swapping the arguments must flip the sign, as sorting relies on it.
        EXPECT_EQ(StringUtils::ComparePackageVersion(c.b, c.a), -c.expected);
    }
}

}  // namespace
