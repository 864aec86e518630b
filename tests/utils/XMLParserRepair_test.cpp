// The repairing file read: a bare "&" stays a literal "&", well-formed references are decoded,
// and a repair that may change or drop text is logged with the file's path. The rewrite works on
// the document's characters, in whatever encoding its mark or declaration gives.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "OsTesting.h"
#include "XMLFileReadTesting.h"
#include "XMLParserTesting.h"

namespace {

using ESKAUtils::XMLParser;
using xmltest::CapturingLogger;
using xmltest::ExpectReadLines;

struct Damaged {
    const char* label;
    std::string content;
    const char* query;
    std::string value;              // what the query must read
    bool repairLogged;              // a level-40 line names the file as repaired
    const char* dropped = nullptr;  // a reference whose text is lost, logged after
};

const Damaged kFiles[] = {
    {"bare & in a value", "<c><to>https://b.example/q?x=1&y=2</to></c>", "/c/to",
     "https://b.example/q?x=1&y=2", false},
    {"bare & before a name and '='", "<c><to>?next=/fonts&lang=en</to></c>", "/c/to",
     "?next=/fonts&lang=en", false},
    {"bare & at the end of a value", "<c><to>a&</to></c>", "/c/to", "a&", false},
    {"bare & before a blank", "<c><to>fish & chips</to></c>", "/c/to", "fish & chips", false},
    {"bare & in an attribute", "<c><to href=\"q?a=1&b=2\">x</to></c>", "/c/to/@href", "q?a=1&b=2",
     false},
    {"bare & beside well-formed references",
     "<c><to>&amp;&#65;&#x42;&lt;x=1&y=&quot;2&quot;</to></c>", "/c/to", "&AB<x=1&y=\"2\"", false},
    {"a character reference that is not well-formed", "<c><to>&#x;&#12a;</to></c>", "/c/to",
     "&#x;&#12a;", false},
    {"a character reference to a character XML forbids", "<c><to>&#0;&#x110000;&#xD800;</to></c>",
     "/c/to", "&#0;&#x110000;&#xD800;", false},
    {"bare & before a character that cannot begin a name", "<c><to>a&\xc3\x97;b</to></c>", "/c/to",
     "a&\xc3\x97;b", false},
    {"bare & with a declaration and a comment holding one",
     "<?xml version=\"1.0\"?><!-- a & b --><c><to>1&2</to></c>", "/c/to", "1&2", false},
    {"bare & inside CDATA is already text", "<c><to><![CDATA[1&2]]>&3</to></c>", "/c/to", "1&2&3",
     false},
    {"an unclosed element", "<c><a>one</a><b>two</c>", "/c/a", "one", true},
    {"an unclosed element and a bare &", "<c><to>x=1&y=2</to><b>two</c>", "/c/to", "x=1&y=2", true},
    {"a stray '<'", "<c><to>1 < 2</to><a>one</a></c>", "/c/a", "one", true},
    {"an undeclared entity", "<c><to>a&nbsp;b</to><a>one</a></c>", "/c/a", "one", true, "&nbsp;"},
    {"an undeclared entity whose name is not ASCII", "<c><to>a&\xc3\xa9;b</to></c>", "/c/to", "ab",
     true, "&\xc3\xa9;"},
    {"an undeclared entity and a bare &", "<c><to>a&nbsp;b&c</to></c>", "/c/to", "ab&c", true,
     "&nbsp;"},
    {"a bare & and an undeclared entity beside an external subset",
     "<!DOCTYPE c SYSTEM \"c.dtd\"><c><to>x=1&y=2&nbsp;</to></c>", "/c/to", "x=1&y=2", false,
     "&nbsp;"},
    // The external parameter entity that might declare it is never loaded.
    {"an undeclared entity after a parameter entity reference",
     "<!DOCTYPE c [<!ENTITY % p SYSTEM \"p.dtd\"> %p;]><c><to>a&fromdtd;b</to></c>", "/c/to", "ab",
     true, "&fromdtd;"},
    // Recovery drops every entity reference in content after the first error, but no character
    // reference; an attribute keeps its references.
    {"references in content after the first error",
     "<!DOCTYPE c [<!ENTITY e \"E\">]><c><a>1 < 2</a><to>&e;&amp;&lt;x&y&#0;</to></c>", "/c/to",
     "&<x&y&#0;", true, "&e;"},
    {"references in an attribute after the first error",
     "<!DOCTYPE c [<!ENTITY e \"E\">]><c><a>1 < 2</a><b k=\"&e;&amp;&z\"/></c>", "/c/b/@k", "E&&z",
     true},
    {"a reference after the first error in a file that cannot be decoded",
     "<c><a>caf\xe9 1 < 2</a><to>&amp;x</to></c>", "/c/to", "x", true, "&amp;"},
};

TEST(XMLRepair, DamagedFilesReadVerbatimOrSayTheyWereRepaired) {
    ostest::TempFolder folder;
    for (const Damaged& file : kFiles) {
        SCOPED_TRACE(file.label);
        std::vector<std::string> dropped;
        if (file.dropped != nullptr) dropped.push_back(file.dropped);
        xmltest::ExpectFileReads(folder / "damaged.xml", file.content,
                                 {{file.query, file.value}}, file.repairLogged, dropped);
    }
}

// A well-formed file never goes near the repair: its bytes are read as they are.
TEST(XMLRepair, WellFormedFilesAreNotTouched) {
    ostest::TempFolder folder;
    const std::string path = folder / "fine.xml";
    ostest::WriteFile(path,
                      "<!DOCTYPE c [<!ENTITY e \"x&amp;y\">]><c><to a=\"&amp;\">&e;&amp;</to></c>");
    CapturingLogger log;
    XMLParser parser(&log);
    ASSERT_TRUE(parser.initWithXMLPath(path));
    std::string value;
    EXPECT_TRUE(parser.stringValueForXQuery("/c/to", value));
    EXPECT_EQ(value, "x&y&");
    EXPECT_TRUE(log.lines.empty());
}

// ---------------------------------------------------------------------------------------------
// Files in other encodings, and document type declarations, written by the tests themselves.

enum class Encoding { Utf8, Utf8Mark, Utf16LE, Utf16LEMark, Utf16BEMark, Latin1, ShiftJis, Jis };

const std::string kAi = "\xe6\x84\x9b";  // 愛

std::vector<unsigned int> CodePoints(const std::string& utf8) {
    std::vector<unsigned int> points;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        unsigned int cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
        points.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return points;
}

std::string Utf16(const std::string& utf8, bool bigEndian) {
    std::string out;
    auto unit = [&](unsigned int u) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    for (unsigned int cp : CodePoints(utf8)) {
        if (cp < 0x10000) {
            unit(cp);
        } else {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string Latin1(const std::string& utf8) {
    std::string out;
    for (unsigned int cp : CodePoints(utf8)) {
        EXPECT_LT(cp, 0x100u);
        out += static_cast<char>(cp);
    }
    return out;
}

// ASCII and the one character the Japanese cases use, "愛": in ISO-2022-JP its second byte is
// the '&' of ASCII.
std::string Japanese(const std::string& utf8, const std::string& ai) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        if (utf8.compare(i, kAi.size(), kAi) == 0) {
            out += ai;
            i += kAi.size();
            continue;
        }
        EXPECT_LT(static_cast<unsigned char>(utf8[i]), 0x80);
        out += utf8[i++];
    }
    return out;
}

std::string Encode(Encoding encoding, const std::string& utf8) {
    switch (encoding) {
        case Encoding::Utf8:
            return utf8;
        case Encoding::Utf8Mark:
            return "\xEF\xBB\xBF" + utf8;
        case Encoding::Utf16LE:
            return Utf16(utf8, false);
        case Encoding::Utf16LEMark:
            return "\xFF\xFE" + Utf16(utf8, false);
        case Encoding::Utf16BEMark:
            return "\xFE\xFF" + Utf16(utf8, true);
        case Encoding::Latin1:
            return Latin1(utf8);
        case Encoding::ShiftJis:
            return Japanese(utf8, "\x88\xA4");
        case Encoding::Jis:
            return Japanese(utf8, "\x1B$B0&\x1B(B");
    }
    return utf8;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

using xmltest::Values;

struct FileCase {
    const char* label;
    Encoding encoding;
    std::string text;  // UTF-8; each "{&}" is a bare '&'
    Values values;
    // Left to libxml2's recovery. Otherwise the file is read strictly once its bare '&'s are
    // kept, and the same file with "&amp;" for each reads the same values with the same lines.
    bool repaired = false;
    const char* dropped = nullptr;  // a reference whose text is lost
};

void ExpectReads(const std::vector<FileCase>& cases) {
    ostest::TempFolder folder;
    const std::string path = folder / "file.xml";
    for (const FileCase& file : cases) {
        SCOPED_TRACE(file.label);
        std::vector<std::pair<bool, std::string>> forms{
            {file.repaired, Replaced(file.text, "{&}", "&")}};
        if (!file.repaired) forms.push_back({false, Replaced(file.text, "{&}", "&amp;")});
        std::vector<std::string> dropped;
        if (file.dropped != nullptr) dropped.push_back(file.dropped);
        for (const auto& form : forms) {
            SCOPED_TRACE(form.second);
            xmltest::ExpectFileReads(path, Encode(file.encoding, form.second), file.values,
                                     form.first, dropped);
        }
    }
}

const std::string kUtf16Declaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";

TEST(XMLRepair, TheRewriteWorksOnTheDocumentsCharacters) {
    const std::string link = "<c><to>https://b.example/q?x=1{&}y=2</to><n>" + kAi + "</n></c>";
    const Values values{{"/c/to", "https://b.example/q?x=1&y=2"}, {"/c/n", kAi}};
    const std::string emoji = "\xf0\x9f\x98\x80";
    ExpectReads({
        {"UTF-16 LE with a mark", Encoding::Utf16LEMark, kUtf16Declaration + link, values},
        {"UTF-16 BE with a mark", Encoding::Utf16BEMark, kUtf16Declaration + link, values},
        {"UTF-16 LE with a mark and no declaration", Encoding::Utf16LEMark, link, values},
        {"UTF-16 LE without a mark, known by its declaration", Encoding::Utf16LE,
         kUtf16Declaration + link, values},
        {"UTF-16 with a character outside the basic plane", Encoding::Utf16BEMark,
         "<c><to>" + emoji + "{&}" + emoji + "</to></c>", Values{{"/c/to", emoji + "&" + emoji}}},
        {"ISO-2022-JP: a character's byte that is '&' in ASCII stays part of it", Encoding::Jis,
         "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><c><n>" + kAi + "</n><to>" + kAi + "{&}" +
             kAi + "</to><k v=\"" + kAi + "{&}x\"/></c>",
         Values{{"/c/n", kAi}, {"/c/to", kAi + "&" + kAi}, {"/c/k/@v", kAi + "&x"}}},
        {"Shift_JIS", Encoding::ShiftJis,
         "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><c><to>" + kAi + "{&}y=2</to></c>",
         Values{{"/c/to", kAi + "&y=2"}}},
        {"ISO-8859-1: a character that cannot begin a name makes no reference", Encoding::Latin1,
         "<?xml version='1.0' encoding='ISO-8859-1'?><c><to>caf\xc3\xa9{&}cr\xc3\xa8me</to>"
         "<k>{&}\xc3\x97;</k></c>",
         Values{{"/c/to", "caf\xc3\xa9&cr\xc3\xa8me"}, {"/c/k", "&\xc3\x97;"}}},
        {"UTF-8 with a mark", Encoding::Utf8Mark, "<c><to>a{&}b \xc3\xa9</to></c>",
         Values{{"/c/to", "a&b \xc3\xa9"}}},
        {"UTF-8 with a mark and a declaration", Encoding::Utf8Mark,
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><c><to>a{&}b</to></c>",
         Values{{"/c/to", "a&b"}}},
        // libxml2 reads such a file as ISO-8859-1 after the mark; the repair reads it the same.
        {"a UTF-8 mark and ISO-8859-1 declared", Encoding::Utf8Mark,
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><c><to>caf\xc3\xa9{&}</to></c>",
         Values{{"/c/to", "caf\xc3\x83\xc2\xa9&"}}},
        {"UTF-16 with a bare & and a dropped reference", Encoding::Utf16LEMark,
         "<!DOCTYPE c SYSTEM \"c.dtd\"><c><to>a&nbsp;b{&}c</to></c>", Values{{"/c/to", "ab&c"}},
         false, "&nbsp;"},
        {"UTF-16 that recovery repairs", Encoding::Utf16LEMark,
         "<c><a>1 < 2</a><to>" + kAi + "{&}&amp;x</to></c>", Values{{"/c/to", kAi + "&&x"}}, true},
        // Encodings that cannot be decoded: no rewrite, libxml2's recovery, never silent.
        {"bytes that are not UTF-8, without a declaration", Encoding::Utf8,
         "<c><to>caf\xe9 x=1{&}y=2</to><a>one</a></c>", Values{{"/c/a", "one"}}, true},
        {"a UTF-16 mark and a declaration of another encoding", Encoding::Utf16LEMark,
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><c><to>a{&}b</to></c>", Values{}, true},
    });
}

TEST(XMLRepair, ADocumentTypeDeclarationIsReadByItsTokens) {
    const std::string body = "<c><to>x=1{&}y=2</to></c>";
    const Values values{{"/c/to", "x=1&y=2"}};
    ExpectReads({
        {"an apostrophe in a comment", Encoding::Utf8, "<!DOCTYPE c [<!-- don't -->]>" + body,
         values},
        {"an apostrophe in a processing instruction", Encoding::Utf8,
         "<!DOCTYPE c [<?note it's ?>]>" + body, values},
        {"a '[' in a comment", Encoding::Utf8, "<!DOCTYPE c [<!-- [ -->]>" + body, values},
        {"']>' in a comment and a processing instruction", Encoding::Utf8,
         "<!DOCTYPE c [<!-- ]> --><?pi ]> \" ?>]>" + body, values},
        {"quotes and brackets in declarations", Encoding::Utf8,
         "<!DOCTYPE c [\n<!ENTITY e \"it's [x] > y\">\n<!ATTLIST to k CDATA '\"]>'>\n]>"
         "<c><to>&e;{&}z</to></c>",
         Values{{"/c/to", "it's [x] > y&z"}}},
        {"an external identifier holding the other quote, ']' and '>'", Encoding::Utf8,
         "<!DOCTYPE c PUBLIC \"-//x//it's\" 'c>\"].dtd' [<!-- ' -->]>" + body, values},
        {"a parameter entity reference between comments", Encoding::Utf8,
         "<!DOCTYPE c [<!ENTITY % p \"<!ENTITY q 'Q'>\"><!-- ' -->%p;<!-- [ -->]>"
         "<c><to>&q;{&}</to></c>",
         Values{{"/c/to", "Q&"}}},
        {"in UTF-16", Encoding::Utf16LEMark, "<!DOCTYPE c [<!-- don't [ -->]>" + body, values},
    });
}

}  // namespace
