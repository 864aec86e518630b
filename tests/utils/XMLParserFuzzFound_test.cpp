// Faults the fuzzer found in the XML layer (fuzz/xml_fuzzer.cpp); each input is kept under
// tests/data/fuzz/xml/ and in fuzz/corpus/xml/.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/utils/XMLParserTesting.h"

using ESKAUtils::XMLParser;
using xmltest::Parses;

namespace {

std::string ReadFuzzInput(const std::string& name) {
    std::ifstream in(std::string(FONTSPANEL_TEST_DATA) + "/fuzz/xml/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The fuzz input's layout: a document, then NUL-separated texts used as names and values.
std::vector<std::string> Texts(const std::string& input, std::string& document) {
    std::vector<std::string> texts;
    const size_t nul = input.find('\0');
    document = input.substr(0, nul);
    if (nul == std::string::npos) return texts;
    std::stringstream rest(input.substr(nul + 1));
    for (std::string t; std::getline(rest, t, '\0');) texts.push_back(t);
    return texts;
}

TEST(XMLFuzzFound, NamesThatAreNotUtf8AreRefused) {
    // libxml2's own name check takes a stray byte above 0x7F as a name character, and a blank
    // after it as part of the name.
    const std::string names[] = {"a\x87",         "ba\x87 name",         "\xc3", "\x87", "a\xc3(",
                                 "a\xed\xa0\x80", "\xf8\x88\x80\x80\x80"};
    for (const std::string& name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        XMLParser parser;
        ASSERT_TRUE(parser.initWithXMLString("<d/>"));
        void* root = nullptr;
        ASSERT_TRUE(parser.getRootNode(root));
        void* node = nullptr;
        EXPECT_FALSE(parser.addChildToNode(name, "v", root));
        EXPECT_FALSE(parser.createNodeWithNameAndValue(name, "v", node));
        EXPECT_FALSE(parser.addAttributeToNode(root, name, "v"));
        parser.addMapToNode(root, {{name, "v"}});
        std::string xml;
        ASSERT_TRUE(parser.getXMLString(xml));
        EXPECT_TRUE(Parses(xml)) << xml;
    }
}

TEST(XMLFuzzFound, NamesInUtf8StillBuild) {
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString("<d/>"));
    void* root = nullptr;
    ASSERT_TRUE(parser.getRootNode(root));
    EXPECT_TRUE(parser.addChildToNode("caf\xc3\xa9", "v", root));
    EXPECT_TRUE(parser.addAttributeToNode(root, "\xc3\xa9t\xc3\xa9", "v"));
    std::string xml;
    ASSERT_TRUE(parser.getXMLString(xml));
    XMLParser again;
    ASSERT_TRUE(again.initWithXMLString(xml)) << xml;
    std::string element, attribute;
    EXPECT_TRUE(again.stringValueForXQuery("/d/caf\xc3\xa9", element));
    EXPECT_TRUE(again.stringValueForXQuery("/d/@\xc3\xa9t\xc3\xa9", attribute));
    EXPECT_EQ(element, "v");
    EXPECT_EQ(attribute, "v");
}

// Each kept input, built from as the fuzz target does: whatever is refused, the document parses.
TEST(XMLFuzzFound, KeptInputsBuildDocumentsThatParse) {
    for (const char* file : {"name-not-utf8.bin"}) {
        SCOPED_TRACE(file);
        std::string document;
        const std::vector<std::string> texts = Texts(ReadFuzzInput(file), document);
        ASSERT_FALSE(texts.empty());
        XMLParser parser;
        ASSERT_TRUE(parser.initWithXMLString(document));
        void* root = nullptr;
        ASSERT_TRUE(parser.getRootNode(root));
        for (const std::string& name : texts) {
            parser.addChildToNode(name, texts.front(), root);
            parser.addAttributeToNode(root, name, texts.back());
            void* node = nullptr;
            if (parser.createNodeWithNameAndValue(name, name, node))
                parser.addChildToNode(node, root);
        }
        std::string xml;
        ASSERT_TRUE(parser.getXMLString(xml));
        EXPECT_TRUE(Parses(xml)) << xml;
    }
}

// The repairing file read keeps a processing instruction named xml with a byte that is not UTF-8;
// written out, that file would not read again. The write is refused and the target stays whole.
TEST(XMLFuzzFound, RepairedDocumentThatCannotReadBackIsNotWritten) {
    char folder[] = "/tmp/xmlfuzzfound.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string target = std::string(folder) + "/out.xml";
    std::ofstream(target) << "<kept/>";

    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLPath(std::string(FONTSPANEL_TEST_DATA) +
                                       "/fuzz/xml/repaired-unwritable.xml"));
    EXPECT_FALSE(parser.writeXMLToFilePathInUTF8(target));
    XMLParser kept;
    ASSERT_TRUE(kept.initWithXMLPath(target));
    EXPECT_TRUE(kept.nodeExistsXQuery("/kept"));

    // A repaired document that can be written still is, and reads back.
    XMLParser repaired;
    const std::string source = std::string(folder) + "/broken.xml";
    std::ofstream(source) << "<a><b>text</a>";
    ASSERT_TRUE(repaired.initWithXMLPath(source));
    EXPECT_TRUE(repaired.writeXMLToFilePathInUTF8(target));
    XMLParser again;
    ASSERT_TRUE(again.initWithXMLPath(target));
    EXPECT_TRUE(again.nodeExistsXQuery("/a/b"));

    unlink(target.c_str());
    unlink(source.c_str());
    rmdir(folder);
}

}  // namespace
