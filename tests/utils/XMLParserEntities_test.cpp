// Entities: internal ones are expanded within a bound, external ones are never loaded, and a
// file read says which references it could not expand.

#include <gtest/gtest.h>

#include "tests/utils/OsTesting.h"
#include "tests/utils/XMLFileReadTesting.h"
#include "tests/utils/XMLParserTesting.h"

using ESKAUtils::XMLParser;
using xmltest::CapturingLogger;
using xmltest::DroppedLine;
using xmltest::Line;
using xmltest::Parses;

namespace {

const std::string kData = FONTSPANEL_TEST_DATA "/xml/";

std::string FileUrl(const std::string& name) {
    return "file://" + kData + name;
}

struct ExpandCase {
    const char* name;
    std::string xml;
    const char* query;
    std::string value;
};

std::string Times(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(XMLEntities, InternalEntitiesAreReplacedByTheirText) {
    const ExpandCase cases[] = {
        {"in content", "<!DOCTYPE a [<!ENTITY e \"E&#38;amp;V\">]><a>p&e;q</a>", "/a", "pE&Vq"},
        {"in an attribute", "<!DOCTYPE a [<!ENTITY e \"E\tV\">]><a x=\"1&e;2\"/>", "/a/@x",
         "1E V2"},
        {"nested", "<!DOCTYPE a [<!ENTITY f \"F\"><!ENTITY e \"[&f;&f;]\">]><a>&e;</a>", "/a",
         "[FF]"},
        {"character references", "<a>&#x20AC;&#65;&lt;</a>", "/a",
         "\xe2\x82\xac"
         "A<"},
        {"attribute first, content after", "<!DOCTYPE a [<!ENTITY e \"EV\">]><a x=\"&e;\">&e;</a>",
         "/a", "EV"},
        {"with markup",
         "<!DOCTYPE a [<!ENTITY f \"F\"><!ENTITY e \"<b y='&f;'>&f;</b>t\">]><a>s&e;&e;</a>",
         "/a/b[2]/@y", "F"},
        {"only blanks between elements", "<!DOCTYPE a [<!ENTITY sp \" \">]><a>&sp;<b/>x&sp;y</a>",
         "/a", "x y"},
        {"an '&' in a CDATA section, comment and instruction of the text",
         "<!DOCTYPE a [<!ENTITY m \"<b><![CDATA[x&#38;y]]><!-- &#38; --><?p &#38;?></b>\">]>"
         "<a>&m;</a>",
         "/a", "x&y"},
        {"a reference alone", "<!DOCTYPE a [<!ENTITY e \"E\">]><a>&e;</a>", "/a", "E"},
        {"a reference last, after an element", "<!DOCTYPE a [<!ENTITY e \"E\">]><a><b/>&e;</a>",
         "/a", "E"},
        {"white space from an entity beside text",
         "<!DOCTYPE a [<!ENTITY sp \" \">]><a><b>x&sp;</b><c>&sp;&sp;</c><d>&sp;y</d></a>", "/a",
         "x  y"},
        {"many references in one text, and in attributes",
         "<!DOCTYPE a [<!ENTITY e \"0123456789\">]><a>" + Times("abcd&e;", 20000) +
             Times("<x k=\"&e;-&e;\"/>", 2000) + "</a>",
         "/a", Times("abcd0123456789", 20000)},
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(c.name);
        XMLParser parser;
        ASSERT_TRUE(parser.initWithXMLString(c.xml));
        std::string value;
        EXPECT_TRUE(parser.stringValueForXQuery(c.query, value));
        EXPECT_EQ(value, c.value);
        // A node's markup parses alone: no reference to a declaration outside it is left.
        void* root = nullptr;
        ASSERT_TRUE(parser.getRootNode(root));
        std::string markup;
        ASSERT_TRUE(parser.getXMLStringOfNode(root, markup));
        EXPECT_TRUE(Parses(markup)) << markup;
        std::string xml;
        ASSERT_TRUE(parser.getXMLString(xml));
        EXPECT_TRUE(Parses(xml)) << xml;
    }
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(cases[5].xml));
    std::string markup;
    ASSERT_TRUE(parser.getXMLStringOfNode(parser.getNodeForXQuery("/a"), markup));
    EXPECT_EQ(markup, "<a>s<b y=\"F\">F</b>t<b y=\"F\">F</b>t</a>");
    int count = 0;
    parser.getChildrenNodeList(parser.getNodeForXQuery("/a"), &count);
    EXPECT_EQ(count, 5);  // text, element and text merged where they meet
}

// Whatever is asked, nothing outside the text is read: not a file, not the network.
TEST(XMLEntities, ExternalEntitiesAreNeverLoaded) {
    const std::string cases[] = {
        "<!DOCTYPE a [<!ENTITY e SYSTEM \"" + FileUrl("secret.txt") + "\">]><a>[&e;]</a>",
        "<!DOCTYPE a [<!ENTITY e SYSTEM \"" + FileUrl("secret.txt") + "\">]><a x=\"&e;\"/>",
        "<!DOCTYPE a SYSTEM \"" + FileUrl("external.dtd") + "\"><a>[&fromdtd;]</a>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + FileUrl("external.dtd") +
            "\"> %p;]>"
            "<a>[&fromdtd;]</a>",
        "<!DOCTYPE a [<!ENTITY e SYSTEM \"http://127.0.0.1:9/x\">]><a>[&e;]</a>",
        "<!DOCTYPE a [<!ENTITY e SYSTEM \"" + FileUrl("secret.txt") +
            "\"><!ENTITY w \"&e;\">]><a>[&w;]</a>",
    };
    for (const std::string& xml : cases) {
        SCOPED_TRACE(xml);
        CapturingLogger log;
        XMLParser parser(&log);
        if (!parser.initWithXMLString(xml)) {
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines[0].text.find("TOPSECRET"), std::string::npos);
            continue;
        }
        std::string text;
        ASSERT_TRUE(parser.getXMLString(text));
        EXPECT_EQ(text.find("TOPSECRET"), std::string::npos) << text;
        std::string value;
        EXPECT_TRUE(parser.stringValueForXQuery("/a", value));
        EXPECT_EQ(value.find("TOPSECRET"), std::string::npos);
        EXPECT_TRUE(Parses(text)) << text;
    }
    // The file read follows the same rule, and says what it left out.
    CapturingLogger log;
    XMLParser parser(&log);
    const std::string path = kData + "external-entity.xml";
    ASSERT_TRUE(parser.initWithXMLPath(path));
    std::string value;
    EXPECT_TRUE(parser.stringValueForXQuery("/a", value));
    EXPECT_EQ(value, "[]");
    EXPECT_EQ(log.lines, (std::vector<Line>{{40, DroppedLine(path, "&e;")}}));
}

struct DroppedCase {
    const char* label;
    std::string xml;
    const char* query;
    const char* value;
    std::vector<std::string> dropped;  // each logged once, in the order met
};

// A well-formed file whose references cannot all be expanded reads as libxml2 reads it, and the
// read names every reference whose text it lost.
TEST(XMLEntities, AFileReadNamesTheReferencesItCouldNotExpand) {
    const std::string external = "<!DOCTYPE c SYSTEM \"c.dtd\">";
    const std::string secret = "<!ENTITY x SYSTEM \"" + FileUrl("secret.txt") + "\">";
    const DroppedCase cases[] = {
        {"undeclared, beside an external subset",
         external + "<c><to>a&nbsp;b</to></c>",
         "/c/to",
         "ab",
         {"&nbsp;"}},
        {"undeclared in an attribute, beside an external subset",
         external + "<c><to k=\"a&nbsp;b\"/></c>",
         "/c/to/@k",
         "ab",
         {"&nbsp;"}},
        {"a declared external entity",
         "<!DOCTYPE c [" + secret + "]><c><to>a&x;b</to></c>",
         "/c/to",
         "ab",
         {"&x;"}},
        {"an external entity inside an internal one",
         "<!DOCTYPE c [" + secret + "<!ENTITY w \"[&x;]\">]><c><to>&w;</to></c>",
         "/c/to",
         "[]",
         {"&x;"}},
        {"an external entity inside an internal one with markup",
         "<!DOCTYPE c [" + secret + "<!ENTITY w \"<b>&x;</b>\">]><c><to>1&w;2</to></c>",
         "/c/to",
         "12",
         {"&x;"}},
        {"several, each once",
         external + "<c><to>&nbsp;x&copy;&nbsp;</to><k v=\"&copy;\"/></c>",
         "/c/to",
         "x",
         {"&nbsp;", "&copy;"}},
        {"internal entities, predefined ones and character references lose nothing",
         "<!DOCTYPE c SYSTEM \"c.dtd\" [<!ENTITY e \"E\">]><c><to k=\"&e;\">&e;&#65;&amp;</to></c>",
         "/c/to",
         "EA&",
         {}},
    };
    ostest::TempFolder folder;
    for (const DroppedCase& c : cases) {
        SCOPED_TRACE(c.label);
        xmltest::ExpectFileReads(folder / "dropped.xml", c.xml, {{c.query, c.value}}, false,
                                 c.dropped);
    }
}

// Entities l1 to `levels`, each of ten references to the one before, l0 being `leaf`; then
// `declarations`, and the document's content `use`.
std::string Laughs(int levels, const std::string& use, const std::string& declarations = "",
                   const std::string& leaf = "lol") {
    std::string xml = "<!DOCTYPE l [<!ENTITY l0 \"" + leaf + "\">";
    for (int i = 1; i <= levels; ++i) {
        xml += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) xml += "&l" + std::to_string(i - 1) + ";";
        xml += "\">";
    }
    return xml + declarations + "]>" + use;
}

TEST(XMLEntities, ExpansionBeyondTheBoundIsRefused) {
    std::string quadratic = "<!DOCTYPE l [<!ENTITY big \"" + std::string(50000, 'x') + "\">]><l>";
    for (int i = 0; i < 2000; ++i) quadratic += "&big;";
    quadratic += "</l>";
    std::string quadraticAttribute =
        "<!DOCTYPE l [<!ENTITY big \"" + std::string(50000, 'x') + "\">]><l a=\"";
    for (int i = 0; i < 2000; ++i) quadraticAttribute += "&big;";
    quadraticAttribute += "\"/>";
    const std::pair<const char*, std::string> cases[] = {
        {"billion laughs", Laughs(9, "<l>&l9;</l>")},
        {"billion laughs in an attribute", Laughs(9, "<l a=\"&l9;\"/>")},
        {"billion laughs in markup", Laughs(9, "<!DOCTYPE x [<!ENTITY m \"<b>&l9;</b>\">]><l/>")},
        {"quadratic", quadratic},
        {"quadratic in an attribute", quadraticAttribute},
        {"loop", "<!DOCTYPE a [<!ENTITY e \"&f;\"><!ENTITY f \"&e;\">]><a>&e;</a>"},
        {"self", "<!DOCTYPE a [<!ENTITY e \"x&e;\">]><a>&e;</a>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        CapturingLogger log;
        XMLParser parser(&log);
        EXPECT_FALSE(parser.initWithXMLString(c.second));
        EXPECT_FALSE(parser.isInitialized());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].level, 20);
        EXPECT_EQ(log.lines[0].text.rfind("Error in initWithXMLString, error description - ", 0),
                  0u);
    }
}

// Every bomb, whichever check finds it (libxml2's own, whose loop check found the laughs
// before, or the expansion bound), is refused by the string parse and by the file read, whose
// recovery never turns it into a success: also with a bare '&' after it, or an error before it
// that recovery would read past.
TEST(XMLEntities, ABombIsRefusedOnEveryRoad) {
    const std::string expansion = "entity expansion exceeds the limit";
    const std::string tooDeep = "entity references nested too deep";
    std::string parameterBomb = "<!DOCTYPE r [<!ENTITY % p0 \"lol\"><!ENTITY % d \"";
    for (int i = 1; i <= 9; ++i) {
        parameterBomb += "<!ENTITY &#37; p" + std::to_string(i) + " '";
        for (int j = 0; j < 10; ++j) parameterBomb += "&#37;p" + std::to_string(i - 1) + ";";
        parameterBomb += "'>";
    }
    parameterBomb += "\">%d;<!ENTITY % e \"<!ENTITY x '&#37;p9;'>\">%e;]><r>&x;</r>";
    struct Bomb {
        const char* label;
        std::string xml;
        std::string byString;  // the string parse's description; "" for libxml2's own
        std::string byFile;
    };
    const Bomb bombs[] = {
        {"billion laughs", Laughs(9, "<r>&l9;</r>"), expansion, expansion},
        {"billion laughs and a bare '&'", Laughs(9, "<r>&l9; & x</r>"), "", expansion},
        {"billion laughs after an error", Laughs(9, "<r><a>1 < 2</a>&l9;</r>"), "", expansion},
        {"billion laughs in an attribute", Laughs(9, "<r a=\"&l9;\">x</r>"), expansion, expansion},
        {"billion laughs in an attribute and a bare '&'", Laughs(9, "<r a=\"&l9;\">&</r>"),
         expansion, expansion},
        {"billion laughs in an attribute's default",
         Laughs(9, "<r/>", "<!ATTLIST r a CDATA \"&l9;\">"), expansion, expansion},
        {"billion laughs in markup", Laughs(9, "<r>&m;</r>", "<!ENTITY m \"<b>&l9;</b>\">"),
         expansion, expansion},
        {"laughs of empty texts in an attribute", Laughs(9, "<r a=\"&l9;\"/>", "", ""), expansion,
         expansion},
        {"parameter entities", parameterBomb, expansion, expansion},
        {"a loop after an error",
         "<!DOCTYPE a [<!ENTITY e \"&f;\"><!ENTITY f \"&e;\">]><a><b>1 < 2</b>&e;</a>", "",
         "entity loop at 'e'"},
        {"a loop and a bare '&'",
         "<!DOCTYPE a [<!ENTITY e \"&f;\"><!ENTITY f \"&e;\">]><a>&e; & x</a>", tooDeep, tooDeep},
    };
    ostest::TempFolder folder;
    const std::string path = folder / "bomb.xml";
    for (const Bomb& bomb : bombs) {
        SCOPED_TRACE(bomb.label);
        {
            CapturingLogger log;
            XMLParser parser(&log);
            EXPECT_FALSE(parser.initWithXMLString(bomb.xml));
            ASSERT_EQ(log.lines.size(), 1u);
            const std::string prefix = "Error in initWithXMLString, error description - ";
            if (bomb.byString.empty()) {
                EXPECT_EQ(log.lines[0].level, 20);
                EXPECT_EQ(log.lines[0].text.rfind(prefix, 0), 0u);
            } else {
                EXPECT_EQ(log.lines, (std::vector<Line>{{20, prefix + bomb.byString}}));
            }
        }
        ostest::WriteFile(path, bomb.xml);
        CapturingLogger log;
        XMLParser parser(&log);
        EXPECT_FALSE(parser.initWithXMLPath(path));
        EXPECT_FALSE(parser.isInitialized());
        EXPECT_EQ(log.lines, (std::vector<Line>{{40, "Error in initWithXMLPath " + path},
                                                {40, "Error Description " + bomb.byFile}}));
    }
}

// A bare '&' in an entity's replacement text ("&#38;" in its literal) is kept as text wherever
// the entity is used, content and attribute values alike, and the file read says it repaired the
// file; the string parse, which repairs nothing, refuses it.
TEST(XMLEntities, ABareAmpersandInAReplacementTextIsKeptAsText) {
    const std::string b = "<!DOCTYPE r [<!ENTITY b \"B&#38;B\">]>";
    const struct {
        const char* label;
        std::string xml;
        xmltest::Values values;
    } cases[] = {
        {"in an attribute", b + "<r a=\"&b;\">x y</r>", {{"/r/@a", "B&B"}, {"/r", "x y"}}},
        {"in content", b + "<r>&b; x y</r>", {{"/r", "B&B x y"}}},
        {"in both, with a bare '&' of the file's own",
         b + "<r a=\"1&b;2\"><s>&b;</s><t>x & y</t></r>",
         {{"/r/@a", "1B&B2"}, {"/r/s", "B&B"}, {"/r/t", "x & y"}}},
        {"inside another entity, in an attribute",
         "<!DOCTYPE r [<!ENTITY b \"B&#38;B\"><!ENTITY c \"[&b;]\">]><r a=\"&c;\"/>",
         {{"/r/@a", "[B&B]"}}},
        {"beside well-formed references",
         "<!DOCTYPE r [<!ENTITY e \"E\"><!ENTITY b \"&#38;amp;&#38;e;&#38;#65;&#38;\">]>"
         "<r a=\"&b;\">&b;</r>",
         {{"/r/@a", "&EA&"}, {"/r", "&EA&"}}},
        {"in markup, beside a CDATA section",
         "<!DOCTYPE r [<!ENTITY m \"<b k='1&#38;2'><![CDATA[&#38;]]>&#38;</b>\">]><r>&m;</r>",
         {{"/r/b/@k", "1&2"}, {"/r/b", "&&"}}},
        {"after an error that recovery reads past",
         b + "<r><a>1 < 2</a><s k=\"&b;\"/></r>",
         {{"/r/s/@k", "B&B"}}},
    };
    ostest::TempFolder folder;
    const std::string path = folder / "entity.xml";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        xmltest::ExpectFileReads(path, c.xml, c.values, true);
        XMLParser strict;
        EXPECT_FALSE(strict.initWithXMLString(c.xml));
    }
    // An entity that is never used reads as it is, with nothing to repair.
    ostest::WriteFile(path, b + "<r>x</r>");
    CapturingLogger log;
    XMLParser parser(&log);
    ASSERT_TRUE(parser.initWithXMLPath(path));
    EXPECT_TRUE(log.lines.empty());
}

std::string Repeated(int uses) {
    std::string xml = "<!DOCTYPE l [<!ENTITY big \"" + std::string(20000, 'x') + "\">]><l>";
    for (int i = 0; i < uses; ++i) xml += "&big;";
    return xml + "</l>";
}

TEST(XMLEntities, TheBoundIsTenTimesTheTextAndOneMegabyte) {
    // 40 uses: 800 000 characters, far past 10 times the text yet under 1 MB.
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(Repeated(40)));
    std::string value;
    EXPECT_TRUE(parser.stringValueForXQuery("/l", value));
    EXPECT_EQ(value, std::string(40 * 20000, 'x'));
    // 60 uses: 1 200 000 characters, past both.
    XMLParser refused;
    EXPECT_FALSE(refused.initWithXMLString(Repeated(60)));
    // A text large enough makes the same expansion acceptable.
    XMLParser large;
    EXPECT_TRUE(
        large.initWithXMLString("<!-- " + std::string(130000, ' ') + " -->" + Repeated(60)));
}

}  // namespace
