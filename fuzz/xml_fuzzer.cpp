// The XML layer: a string parse, then the queries, reads, building and serialising the system
// does with what it received. The input is the document text, optionally followed by a NUL and
// NUL-separated texts used as names and values when building (so that names that are not XML
// names and characters XML forbids reach the builders). Every document built must parse again.
// The text, and an input with NULs whole (a file in UTF-16, say), are also read as files, and
// the repairing read's decoding and rewrite are checked on them.
#include <libxml/parser.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "utils/XMLParser.h"
#include "utils/XMLParserStore.h"

namespace {

using ESKAUtils::XMLParser;

constexpr int kMaxNodes = 64;

std::vector<std::string> SplitValues(const std::string& tail) {
    std::vector<std::string> values;
    size_t start = 0;
    while (start <= tail.size() && values.size() < 16) {
        size_t end = tail.find('\0', start);
        if (end == std::string::npos) end = tail.size();
        values.push_back(tail.substr(start, end - start));
        start = end + 1;
    }
    return values;
}

void MustParse(const std::string& xml, const char* what) {
    XMLParser again;
    if (!again.initWithXMLString(xml)) fuzz::Fail(what, xml);
}

// Queries and readers over the elements found, as the system's readers do them.
void Read(XMLParser& parser, std::vector<void*>& nodes, std::vector<std::string>& names) {
    void* root = nullptr;
    if (!parser.getRootNode(root) || root == nullptr)
        fuzz::Fail("a parsed document has no root", "");
    nodes.push_back(root);
    for (size_t i = 0; i < nodes.size() && nodes.size() < kMaxNodes; ++i) {
        int count = 0;
        void* children = parser.getChildrenNodeList(nodes[i], &count);
        for (int k = 0; k < count && nodes.size() < kMaxNodes; ++k) {
            void* child = parser.getNodeAtIndexFromNodeList(children, k);
            if (child != nullptr) nodes.push_back(child);
        }
        parser.getNodeAtIndexFromNodeList(children, count);
        parser.getNodeAtIndexFromNodeList(children, -1);
    }
    for (void* node : nodes) {
        std::string text;
        if (parser.getNodeTag(node, text)) names.push_back(text);
        parser.getXMLStringOfNode(node, text);
        parser.getNodeXMLString(node, text);
        parser.getNodeFirstChildString(node, text);
        parser.getMapFromNode(node);
        parser.getMapOfNode(node);
        parser.getAttrsMapOfNode(node);
    }
    std::string value;
    std::vector<std::string> values;
    for (size_t i = 0; i < names.size() && i < 8; ++i) {
        const std::string& name = names[i];
        int count = 0;
        parser.nodeExistsXQuery("//" + name);
        parser.stringValueForXQuery("//" + name, value);
        parser.stringValueListForXQuery("//" + name, values, &count);
        parser.stringValueForXQuery("/" + names[0] + "/" + name, value);
        parser.stringValueForXQuery("//" + name + "/@*", value);
        void* list = parser.getNodeListForXQuery("//" + name, &count);
        for (int k = -1; k <= count; ++k) parser.getNodeValueAtIndexFromNodeList(list, k, value);
        parser.getNodeForXQuery("//" + name + "[last()]");
    }
    // Queries that are not node sets, and ones that do not compile.
    parser.stringValueForXQuery("count(//*)", value);
    parser.nodeExistsXQuery("//");
    parser.getNodeForXQuery("][");
}

void Build(XMLParser& parser, std::vector<void*>& nodes, const std::vector<std::string>& names,
           const std::vector<std::string>& values) {
    auto pick = [&](size_t i) -> const std::string& {
        static const std::string kEmpty;
        if (!values.empty()) return values[i % values.size()];
        return names.empty() ? kEmpty : names[i % names.size()];
    };
    void* root = nodes.front();
    void* created = nullptr;
    if (parser.createNodeWithNameAndValue(pick(0), pick(1), created)) {
        parser.addAttributeToNode(created, pick(2), pick(3));
        parser.addChildToNode(created, nodes.back());
    }
    parser.addChildToNode(pick(4), pick(5), root);
    void* child = nullptr;
    if (parser.addChildToNode(pick(1), pick(0), nodes.back(), child)) {
        std::string value;
        if (!parser.getXMLStringOfNode(child, value)) fuzz::Fail("a built node has no markup", "");
    }
    parser.addAttributeToNode(root, pick(3), pick(2));
    std::map<std::string, std::string> map = parser.getMapFromNode(root);
    map[pick(6)] = pick(7);
    parser.addMapToNode(nodes.back(), map);
    if (!names.empty()) {
        const std::string query = "//" + names.back();
        if (parser.setValueForXQuery(query, pick(8))) {
            std::string value;
            if (!parser.stringValueForXQuery(query, value))
                fuzz::Fail("a value set by query does not read back", query);
        }
    }
    if (nodes.size() > 1) parser.deleteNode(nodes[nodes.size() / 2]);
    // Handles of deleted nodes stay usable.
    for (void* node : nodes) {
        std::string text;
        parser.getNodeTag(node, text);
        parser.getXMLStringOfNode(node, text);
    }
}

// A folder of this process's own for the file reads and writes.
std::string gFolder;

void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) fuzz::Fail("cannot write the scratch file", path);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The repairing file read, and a document written to a file and read back.
void FileRoundTrip(const std::string& text) {
    const std::string input = gFolder + "/input.xml";
    const std::string output = gFolder + "/output.xml";
    WriteFile(input, text);
    XMLParser parser;
    if (!parser.initWithXMLPath(input)) return;
    // The read repairs, so what it gives need not pass the strict string parse (a prefix
    // without a namespace, say); it must serialise and read back from a file.
    std::string xml;
    if (!parser.getXMLString(xml))
        fuzz::Fail("a document read from a file does not serialise", text);
    // The write syncs: one input in four (by its length) is enough.
    if ((text.size() & 3) != 0 || !parser.writeXMLToFilePathInUTF8(output)) return;
    XMLParser again;
    if (!again.initWithXMLPath(output)) fuzz::Fail("a written file does not read back", xml);
}

namespace xp = ESKAUtils::xmlparser;

std::string Text(const xp::DocPtr& doc) {
    std::string text;
    if (!xp::DocumentText(doc.get(), text)) fuzz::Fail("a parsed document does not serialise", "");
    return text;
}

// Noting the references a parse drops changes nothing it reads, strict or in recovery.
void NotingChangesNothing(const std::string& bytes, const char* encoding) {
    for (bool recover : {false, true}) {
        xp::DocPtr plain, noted;
        std::string error;
        std::vector<std::string> dropped;
        const bool read =
            xp::ParseDocument(bytes.data(), bytes.size(), encoding, recover, plain, error);
        if (read != xp::ParseDocument(bytes.data(), bytes.size(), encoding, recover, noted, error,
                                      false, &dropped) ||
            (read && Text(plain) != Text(noted)))
            fuzz::Fail("noting dropped references changes what a parse reads", bytes);
    }
}

// Whether libxml2 reads the '&' at `at` as the start of a reference: a character reference it
// takes, a predefined entity, or a name it takes once the name is declared.
bool ReadsAsReference(const std::string& text, size_t at) {
    const size_t semicolon = text.find(';', at);
    if (semicolon == std::string::npos || semicolon < at + 2 || semicolon - at > 1024) return false;
    const std::string reference = text.substr(at, semicolon + 1 - at);
    // libxml2 reads no further than a NUL: the document built below would end there.
    if (reference.find('\0') != std::string::npos) return false;
    const std::string name = reference.substr(1, reference.size() - 2);
    for (const char* predefined : {"amp", "lt", "gt", "quot", "apos"})
        if (name == predefined) return true;
    XMLParser parser;
    if (name[0] == '#') return parser.initWithXMLString("<a>" + reference + "</a>");
    return parser.initWithXMLString("<!DOCTYPE a [<!ENTITY " + name + " \"x\">]><a>" + reference +
                                    "</a>");
}

// The repairing read's rewrite of a file. Its decoding reads a file as libxml2 does; the
// rewrite changes the decoded characters only where a bare '&' (one libxml2 reads as no
// reference) becomes "&amp;"; the form for recovery means the same characters.
void CheckRewrite(const std::string& bytes) {
    NotingChangesNothing(bytes, nullptr);
    std::string text;
    if (!xp::DecodeDocument(bytes, text)) return;
    xp::DocPtr raw, decoded;
    std::string error;
    if (xp::ParseDocument(bytes.data(), bytes.size(), nullptr, false, raw, error) &&
        (!xp::ParseDocument(text.data(), text.size(), "UTF-8", false, decoded, error) ||
         Text(raw) != Text(decoded)))
        fuzz::Fail("a file libxml2 reads reads otherwise once decoded", bytes);

    std::string rewritten;
    std::vector<size_t> escaped;
    if (!xp::KeepBareAmpersands(text, rewritten, &escaped)) return;
    std::string rebuilt;
    size_t from = 0;
    for (size_t at : escaped) {
        if (at < from || at >= text.size() || text[at] != '&')
            fuzz::Fail("the rewrite escaped what is not an '&'", text);
        if (ReadsAsReference(text, at))
            fuzz::Fail("the rewrite escaped a well-formed reference", text.substr(at, 80));
        rebuilt.append(text, from, at + 1 - from);
        rebuilt += "amp;";
        from = at + 1;
    }
    rebuilt.append(text, from, std::string::npos);
    if (rebuilt != rewritten) fuzz::Fail("the rewrite changed more than bare '&'s", text);
    NotingChangesNothing(rewritten, "UTF-8");

    xp::DocPtr strict, recoverable;
    std::string recovery;
    const std::string& form = xp::KeepReferencesForRecovery(text, recovery) ? recovery : text;
    if (xp::ParseDocument(rewritten.data(), rewritten.size(), "UTF-8", false, strict, error) &&
        (!xp::ParseDocument(form.data(), form.size(), "UTF-8", false, recoverable, error) ||
         Text(strict) != Text(recoverable)))
        fuzz::Fail("the text for recovery reads otherwise than the rewrite", text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xmlInitParser();
    // In memory where there is a tmpfs: the writes sync.
    char folder[] = "/dev/shm/xml_fuzzer.XXXXXX";
    if (access("/dev/shm", W_OK) != 0) std::memcpy(folder, "/tmp/xml_fuzzer.XXXXXX", 23);
    if (mkdtemp(folder) == nullptr) fuzz::Fail("cannot make a scratch folder", folder);
    gFolder = folder;
    std::atexit([] {
        unlink((gFolder + "/input.xml").c_str());
        unlink((gFolder + "/output.xml").c_str());
        rmdir(gFolder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string text = input.substr(0, nul);
    const std::vector<std::string> values =
        nul == std::string::npos ? std::vector<std::string>() : SplitValues(input.substr(nul + 1));

    FileRoundTrip(text);
    CheckRewrite(text);
    // A file in a wide encoding holds NULs: the whole input is read as a file too.
    if (nul != std::string::npos) {
        FileRoundTrip(input);
        CheckRewrite(input);
    }
    XMLParser parser;
    if (!parser.initWithXMLString(text)) {
        // A failed parse leaves a parser whose every call fails quietly.
        std::string out;
        void* node = nullptr;
        parser.getRootNode(node);
        parser.stringValueForXQuery("//a", out);
        parser.addChildToNode("a", "b", nullptr);
        parser.getXMLString(out);
        return 0;
    }
    // A well-formed document has no bare '&' for the repairing read to keep.
    std::string amended;
    if (ESKAUtils::xmlparser::KeepBareAmpersands(text, amended))
        fuzz::Fail("a well-formed document would be amended", text);
    std::string xml;
    if (!parser.getXMLString(xml)) fuzz::Fail("a parsed document does not serialise", text);
    MustParse(xml, "a parsed document, serialised, does not parse again");

    std::vector<void*> nodes;
    std::vector<std::string> names;
    Read(parser, nodes, names);
    Build(parser, nodes, names, values);
    if (!parser.getXMLString(xml)) fuzz::Fail("a built document does not serialise", text);
    MustParse(xml, "a built document does not parse");

    // The template-and-children form every record and payload uses.
    XMLParser built;
    if (!built.initWithXMLString("<data/>")) fuzz::Fail("the template does not parse", "");
    void* root = nullptr;
    built.getRootNode(root);
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        void* node = nullptr;
        if (built.addChildToNode(values[i], values[i + 1], root, node))
            built.addAttributeToNode(node, values[i], values[i + 1]);
    }
    for (const std::string& name : names) built.addChildToNode(name, text, root);
    if (!built.getXMLString(xml)) fuzz::Fail("a built document does not serialise", "");
    MustParse(xml, "a built document does not parse");
    return 0;
}
