#pragma once
// Internals of ESKAUtils::XMLParser shared by its source files; not for other users.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utils/XMLParser.h"

namespace ESKAUtils {
namespace xmlparser {

constexpr const char* kComponent = "XMLParser";

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct NodeFree {
    void operator()(xmlNode* node) const { xmlFreeNode(node); }
};
// Frees a node list without reading its nodes: a list may outlive the nodes it names (deleted,
// moved to another parser, or owned by a parser already destroyed), and xmlXPathFreeNodeSet
// reads each node's type. Our lists never hold namespace nodes, the only kind a set owns.
struct NodeSetFree {
    void operator()(xmlNodeSet* set) const {
        if (set == nullptr) return;
        xmlFree(set->nodeTab);
        xmlFree(set);
    }
};
struct XPathObjectFree {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};
struct XPathContextFree {
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct ParserCtxtFree {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct BufferFree {
    void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};
struct XmlCharFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

using DocPtr = std::unique_ptr<xmlDoc, DocFree>;
using NodePtr = std::unique_ptr<xmlNode, NodeFree>;
using NodeSetPtr = std::unique_ptr<xmlNodeSet, NodeSetFree>;
using XPathObjectPtr = std::unique_ptr<xmlXPathObject, XPathObjectFree>;
using XPathContextPtr = std::unique_ptr<xmlXPathContext, XPathContextFree>;
using ParserCtxtPtr = std::unique_ptr<xmlParserCtxt, ParserCtxtFree>;
using BufferPtr = std::unique_ptr<xmlBuffer, BufferFree>;
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharFree>;

inline const xmlChar* X(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}
inline const char* C(const xmlChar* text) {
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}
inline xmlNode* AsNode(void* handle) {
    return static_cast<xmlNode*>(handle);
}

// xmlInitParser once per process, whether or not the plug-in's initialize ran first.
void EnsureLibraryInitialized();

// The switch of XMLParser::setFastPathsEnabled.
void SetFastPathsEnabled(bool enabled);
bool FastPathsEnabled();

// What a parse is asked to do besides reading, and what it reports beside its result.
struct ParseNotes {
    // In: each '&' of an internal entity's replacement text that begins no well-formed
    // reference is kept as the text "&" (the repairing read), wherever the entity is used.
    bool keepEntityAmpersands = false;
    // Out: a bound refused the document (its size, its entity expansion, its nesting), or
    // libxml2's own entity checks did, or libxml2 lost text; no repair may read it either.
    bool refused = false;
    // Out: an entity's replacement text had an '&' kept as text.
    bool entityAmpersandsKept = false;
};

// Parse, then expand internal entity references and drop white-space-only text. On failure
// `error` describes why and `doc` is left empty. With `dictionary`, a strict parse of UTF-8
// may keep names in the document's dictionary: its nodes must never move to another document.
// With `dropped`, it is set to the names of the references whose text the parse dropped (an
// undeclared or external entity, never loaded), each once, in the order they were met.
// libxml2's own size limits are lifted (XML_PARSE_HUGE), so a document is read whole or not at
// all: the bounds of the expansion, of entity and element nesting and of libxml2's work on
// entities while it parses take their place, in recovery too.
bool ParseDocument(const char* data, std::size_t size, const char* encoding, bool recover,
                   DocPtr& doc, std::string& error, bool dictionary = false,
                   std::vector<std::string>* dropped = nullptr, ParseNotes* notes = nullptr);

// A file's characters in UTF-8, decoded from the encoding libxml2 takes from its bytes: the
// byte-order mark or first bytes, then the XML declaration; a mark is not kept. False, `text`
// untouched, when that encoding cannot be decoded here, or the bytes are not in it.
bool DecodeDocument(std::string_view bytes, std::string& text);

// The text (UTF-8) with every '&' that begins no well-formed reference written as "&amp;",
// outside comments, CDATA sections, processing instructions and the document type
// declaration. With `escaped`, it is set to the positions in `text` of those '&'s. False,
// `out` and `escaped` untouched, when there is none.
bool KeepBareAmpersands(std::string_view text, std::string& out,
                        std::vector<std::size_t>* escaped = nullptr);

// KeepBareAmpersands for libxml2's recovery, which drops every entity reference in content after
// the first error: there a bare '&' becomes "&#38;" and a reference to a predefined entity the
// character reference to the same character. False, `out` untouched, when nothing changes.
bool KeepReferencesForRecovery(std::string_view text, std::string& out);

// An internal entity's replacement text with every '&' that begins no well-formed reference
// written as "&#38;", which reads as "&" wherever the entity is used (content or attribute
// value, strict or in recovery), outside comments, CDATA sections and processing instructions.
// False, `out` untouched, when there is none.
bool KeepBareAmpersandsInEntity(std::string_view replacement, std::string& out);

// XPath over a document from its document node. An error leaves `nodes` empty and sets
// `error`; no match gives an empty, non-null set.
struct QueryResult {
    NodeSetPtr nodes;
    bool failed = false;
    std::string error;
    int count() const { return nodes ? nodes->nodeNr : 0; }
};
QueryResult Evaluate(xmlDoc* doc, const std::string& query);

// The XPath string value of a node; false when the node has none.
bool StringValue(const xmlNode* node, std::string& value);

// Compact markup of a node, or the whole document pretty-printed; false on failure.
bool NodeMarkup(xmlNode* node, std::string& xml);
// NodeMarkup of an element whose subtree is plain (elements and attributes without namespaces,
// attribute values of printable ASCII without markup characters, text, comments), written
// without libxml2's serialiser; false, `xml` unchanged, for any other node.
bool PlainMarkup(const xmlNode* node, std::string& xml, std::size_t sizeHint);
bool DocumentText(xmlDoc* doc, std::string& xml);

// Children that belong to the content (not the document type declaration).
bool IsContentChild(const xmlNode* node);

// Valid UTF-8 made only of characters XML 1.0 allows.
bool IsXMLText(std::string_view text);

// A qualified-name-free element or attribute name that every receiver can parse.
bool IsPlainName(const std::string& name);

}  // namespace xmlparser

struct XMLParser::Store {
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    void setDocument(xmlparser::DocPtr doc);
    // The document new elements belong to: the parser's own, else a private scratch one.
    xmlDoc* homeDocument();
    xmlparser::NodeSetPtr::pointer keepList(xmlparser::NodeSetPtr list);
    // Takes over a node that no longer has a parent; false (node not taken) when out of memory.
    bool keepDetached(xmlNode* node);
    // Gives up a detached node that is about to be linked into a tree.
    void releaseDetached(xmlNode* node);

    // The store of the document a node belongs to, or null for a node no parser owns.
    static Store* of(const xmlNode* node);

    // Members are destroyed bottom-up: detached nodes first, while their documents still live;
    // the lists never read the nodes they name, so their place in the order does not matter.
    xmlparser::DocPtr document;
    xmlparser::DocPtr scratch;
    std::vector<xmlparser::NodeSetPtr> lists;
    std::unordered_map<xmlNode*, xmlparser::NodePtr> detached;
};

}  // namespace ESKAUtils
