// The fast paths of the string parse (no entity walk without a document type, no text walk
// when no blank text can be there, a dictionary for reading) and the plain markup writer give
// what the general paths give: the same tree, the same markup, the same lines and refusals.

#include <gtest/gtest.h>
#include <libxml/globals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/utils/XMLParserTesting.h"

using ESKAUtils::XMLParser;
using xmltest::CapturingLogger;
using xmltest::Line;

namespace {

const std::string kData = FONTSPANEL_TEST_DATA;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Every fixture that holds XML, and the XML fuzz target's corpus (the text before the first
// NUL of each input).
std::vector<std::pair<std::string, std::string>> Fixtures() {
    std::vector<std::pair<std::string, std::string>> found;
    const std::filesystem::path roots[] = {kData, kData + "/../../examples",
                                           kData + "/../../fuzz/corpus/xml"};
    for (const auto& root : roots) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) continue;
            std::string text = ReadFile(entry.path());
            if (root.filename() == "xml" && root.parent_path().filename() == "corpus")
                text = text.substr(0, text.find('\0'));
            if (text.find('<') == std::string::npos) continue;
            found.emplace_back(entry.path().lexically_relative(root).string(), text);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

void DumpNode(const xmlNode* node, int depth, std::string& out);

void DumpList(const xmlNode* node, int depth, std::string& out) {
    for (; node != nullptr; node = node->next) DumpNode(node, depth, out);
}

// Everything a reader could tell apart: kinds, names, namespaces, contents, attributes, and
// where one text node ends and the next begins.
void DumpNode(const xmlNode* node, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += std::to_string(node->type) + " ";
    if (node->name != nullptr) out += reinterpret_cast<const char*>(node->name);
    if (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) {
        if (node->ns != nullptr) {
            out += " ns=";
            if (node->ns->prefix != nullptr) out += reinterpret_cast<const char*>(node->ns->prefix);
            out += ":";
            if (node->ns->href != nullptr) out += reinterpret_cast<const char*>(node->ns->href);
        }
    }
    if (node->type == XML_ELEMENT_NODE) {
        for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
            out += " xmlns:";
            if (ns->prefix != nullptr) out += reinterpret_cast<const char*>(ns->prefix);
            out += "=";
            if (ns->href != nullptr) out += reinterpret_cast<const char*>(ns->href);
        }
    }
    if (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE &&
        node->type != XML_DTD_NODE && node->type != XML_ENTITY_DECL && node->content != nullptr)
        out += " [" + std::string(reinterpret_cast<const char*>(node->content)) + "]";
    out += "\n";
    if (node->type == XML_ELEMENT_NODE) {
        for (const xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next)
            DumpNode(reinterpret_cast<const xmlNode*>(attr), depth + 1, out);
    }
    if (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE)
        DumpList(node->children, depth + 1, out);
}

// One parse, with everything to compare.
struct Parse {
    bool ok = false;
    std::vector<Line> lines;
    std::string tree;
    std::vector<std::string> markup;  // getXMLStringOfNode of every element, in document order
};

Parse Run(const std::string& text, bool fast, bool forReading) {
    XMLParser::setFastPathsEnabled(fast);
    CapturingLogger log;
    XMLParser parser(&log);
    Parse p;
    p.ok = forReading ? parser.initWithXMLStringForReading(text) : parser.initWithXMLString(text);
    XMLParser::setFastPathsEnabled(true);
    p.lines = log.lines;
    void* root = nullptr;
    if (!p.ok || !parser.getRootNode(root)) return p;
    DumpList(static_cast<xmlNode*>(root)->doc->children, 0, p.tree);
    std::vector<xmlNode*> stack{static_cast<xmlNode*>(root)};
    while (!stack.empty()) {
        xmlNode* node = stack.back();
        stack.pop_back();
        std::string markup;
        EXPECT_TRUE(parser.getXMLStringOfNode(node, markup));
        p.markup.push_back(markup);
        // The plain writer either declines or writes what the serialiser writes.
        std::string plain = "unchanged";
        if (parser.getPlainXMLStringOfNode(node, plain)) {
            EXPECT_EQ(plain, markup);
        } else {
            EXPECT_EQ(plain, "unchanged");
        }
        std::vector<xmlNode*> children;
        for (xmlNode* child = node->children; child != nullptr; child = child->next)
            if (child->type == XML_ELEMENT_NODE) children.push_back(child);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return p;
}

// The general path against each fast one.
void ExpectSameAsGeneral(const std::string& text) {
    const Parse general = Run(text, false, false);
    const Parse variants[] = {Run(text, true, false), Run(text, true, true),
                              Run(text, false, true)};
    for (const Parse& p : variants) {
        EXPECT_EQ(p.ok, general.ok);
        EXPECT_EQ(p.lines, general.lines);
        EXPECT_EQ(p.tree, general.tree);
        EXPECT_EQ(p.markup, general.markup);
    }
}

TEST(XMLFastPaths, SameTreeLinesAndRefusalsAsTheGeneralPath) {
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<d>";
    for (int i = 0; i < 300; ++i) deep += "</d>";
    const std::string cases[] = {
        "<a/>",
        "<a>text</a>",
        "<a> <b/> </a>",
        "<a>\n\t<b>x</b>\r\n</a>",
        "<?xml version=\"1.0\"?>\n<a><b> x </b></a>\n",
        "<a>&#32;<b/>&#x9;</a>",
        "<a><![CDATA[ ]]><b/><![CDATA[c<d]]></a>",
        "<a> <!--c--> <b/><?pi x?> </a>",
        "<a>x<!--c--> </a>",
        "<a b=\"1\" c='two words' d=\"&amp;&lt;&#10;\">v</a>",
        "<a xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:b p:c=\"1\">t</p:b></a>",
        "<a>&lt;&gt;&amp;&quot;&apos;\r\xc3\xa9\xf0\x9f\x98\x80</a>",
        "<a>]]&gt; &#13;</a>",
        "<!DOCTYPE a [<!ENTITY e \"E\"><!ENTITY m \"<b>&e;</b> \">]><a>&e; &m;<c>&e;</c></a>",
        "<!DOCTYPE a SYSTEM \"x.dtd\"><a> <b/> </a>",
        "<!DOCTYPE a><a>x</a>",
        "<a>" + std::string(40, ' ') + "<b/>" + std::string(70, '\t') + "</a>",
        "<a>x" + std::string(20, ' ') + "</a>",
        deep,
        // Refused alike: not well-formed, not namespace-well-formed, bad UTF-8, an undeclared
        // entity, an entity bomb, no root.
        "<a><b></a>",
        "<p:a/>",
        "<a>\xff\xfe</a>",
        "<a>&undeclared;</a>",
        "<!DOCTYPE a [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;"
        "&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"
        "&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]><a>&e;</a>",
        "",
        "   ",
        "<!-- only a comment -->",
        "<a>" + std::string(10000001, 'n') + "</a>",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 80));
        ExpectSameAsGeneral(text);
    }
}

TEST(XMLFastPaths, SameOnEveryFixtureAndCorpusInput) {
    const auto fixtures = Fixtures();
    ASSERT_GT(fixtures.size(), 100u);
    for (const auto& fixture : fixtures) {
        SCOPED_TRACE(fixture.first);
        ExpectSameAsGeneral(fixture.second);
    }
}

// The scan for blank text reads sixteen bytes at a time: what it looks for must be found
// wherever it stands, also across those blocks and at the very end.
TEST(XMLFastPaths, BlankTextFoundAtEveryOffset) {
    const char* const blanks[] = {" ",      "\t",  "\r\n",  "&#32;",
                                  "&#x9; ", "\n ", "  \t ", "<![CDATA[ ]]>"};
    for (const char* blank : blanks) {
        for (std::size_t pad = 0; pad < 40; ++pad) {
            const std::string text =
                "<a>" + std::string(pad, 'x') + "<b/>" + blank + "<c/>" + blank + "</a>";
            SCOPED_TRACE(text);
            ExpectSameAsGeneral(text);
        }
    }
}

struct MarkupCase {
    const char* name;
    const char* xml;
    bool plain;
};

TEST(XMLFastPaths, PlainMarkupWritesWhatTheSerialiserWrites) {
    const MarkupCase cases[] = {
        {"elements and text", "<a><b>x</b><c/>y</a>", true},
        {"escapes", "<a>&lt;&gt;&amp;\"'&#13;\t\n</a>", true},
        {"non-ASCII", "<a>\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80</a>", true},
        {"comments", "<a><!-- c & < > --><b/></a>", true},
        {"plain attributes", "<a x=\"1\" y='two words' z=\"\"><b q=\"'\"/></a>", true},
        {"attribute with a reference", "<a x=\"&amp;\"/>", false},
        {"attribute with a line break", "<a x=\"&#10;\"/>", false},
        {"attribute not ASCII", "<a x=\"\xc3\xa9\"/>", false},
        {"namespace", "<a xmlns=\"urn:x\"/>", false},
        {"prefixed element", "<a xmlns:p=\"urn:p\"><p:b/></a>", false},
        {"processing instruction", "<a><?pi x?></a>", false},
    };
    CapturingLogger log;
    for (const MarkupCase& c : cases) {
        SCOPED_TRACE(c.name);
        XMLParser parser(&log);
        ASSERT_TRUE(parser.initWithXMLStringForReading(c.xml));
        void* root = nullptr;
        ASSERT_TRUE(parser.getRootNode(root));
        std::string expected;
        ASSERT_TRUE(parser.getXMLStringOfNode(root, expected));
        std::string plain = "unchanged";
        EXPECT_EQ(parser.getPlainXMLStringOfNode(root, plain, 64), c.plain);
        EXPECT_EQ(plain, c.plain ? expected : "unchanged");
    }
    // Not an element, no node, no document.
    XMLParser parser(&log);
    ASSERT_TRUE(parser.initWithXMLString("<a>t</a>"));
    void* root = nullptr;
    ASSERT_TRUE(parser.getRootNode(root));
    std::string out = "kept";
    EXPECT_FALSE(parser.getPlainXMLStringOfNode(static_cast<xmlNode*>(root)->children, out));
    EXPECT_FALSE(parser.getPlainXMLStringOfNode(nullptr, out));
    XMLParser empty(&log);
    EXPECT_FALSE(empty.getPlainXMLStringOfNode(root, out));
    EXPECT_EQ(out, "kept");
    // Declining is silent: the caller's general path logs what it logs.
    EXPECT_TRUE(log.lines.empty());
}

// A host that shares libxml2 may ask its serialiser for start and end tags on empty elements.
TEST(XMLFastPaths, PlainMarkupFollowsTheHostsEmptyTagSetting) {
    const int saved = xmlSaveNoEmptyTags;
    xmlSaveNoEmptyTags = 1;
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLStringForReading("<a><b/><c></c>t</a>"));
    void* root = nullptr;
    ASSERT_TRUE(parser.getRootNode(root));
    std::string expected, plain;
    ASSERT_TRUE(parser.getXMLStringOfNode(root, expected));
    ASSERT_TRUE(parser.getPlainXMLStringOfNode(root, plain));
    xmlSaveNoEmptyTags = saved;
    EXPECT_EQ(expected, "<a><b></b><c></c>t</a>");
    EXPECT_EQ(plain, expected);
}

}  // namespace
