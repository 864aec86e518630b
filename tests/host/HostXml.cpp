/*
 * Queries, escapes and prints XML held in strings, using libxml2. Each query parses its text anew,
 * evaluates the XPath and copies the results into strings, so no caller holds a pointer into a
 * parsed document. Text that does not parse gives an empty list, nullopt or false instead of an
 * exception.
 */
#include "HostXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>

#include <memory>

namespace fakehost {
namespace {

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct ContextFree {
    void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
};
struct ObjectFree {
    void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
};
struct BufferFree {
    void operator()(xmlBuffer* b) const { xmlBufferFree(b); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// No network access while parsing, and no messages printed for malformed input, which callers
// notice by the null document instead.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

Doc Parse(const std::string& xml, int extraOptions = 0) {
    if (xml.empty()) return nullptr;
    xmlInitParser();
    Doc doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                          kParseOptions | extraOptions));
    // A document without a root counts as a failure, so callers can rely on a root whenever the
    // result is not null.
    if (doc && xmlDocGetRootElement(doc.get()) == nullptr) doc.reset();
    return doc;
}

// Takes over a string allocated by libxml2 and frees it after copying.
std::string Take(xmlChar* text) {
    if (text == nullptr) return {};
    std::string s(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return s;
}

// Calls `visit` on every node the query selects.
template <typename Visit>
bool Select(const std::string& xml, const std::string& xpath, Visit visit) {
    // Declared first and therefore destroyed last: the selected nodes belong to this document, and
    // `visit` must copy what it needs from them.
    Doc doc = Parse(xml);
    if (!doc) return false;
    std::unique_ptr<xmlXPathContext, ContextFree> context(xmlXPathNewContext(doc.get()));
    if (!context) return false;
    std::unique_ptr<xmlXPathObject, ObjectFree> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), context.get()));
    // An expression that yields a number, string or boolean, such as count(//font), is refused
    // here because it has no nodes to visit.
    if (!result || result->type != XPATH_NODESET || result->nodesetval == nullptr) return false;
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) visit(result->nodesetval->nodeTab[i]);
    return true;
}

std::string NodeMarkup(xmlNode* node) {
    std::unique_ptr<xmlBuffer, BufferFree> buffer(xmlBufferCreate());
    if (!buffer) return {};
    xmlNodeDump(buffer.get(), node->doc, node, 0, 0);
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                       static_cast<size_t>(xmlBufferLength(buffer.get())));
}

}  // namespace

// Input characters are each handled once, so the ampersands written here are not escaped again:
// the 3 characters A&B become the 7 characters A&amp;B. Both quote characters are covered, so the
// result also fits into attribute values.
std::string EscapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::vector<std::string> XmlValues(const std::string& xml, const std::string& xpath) {
    std::vector<std::string> values;
    // The content of an element includes the text of its descendants, joined together.
    Select(xml, xpath, [&](xmlNode* node) { values.push_back(Take(xmlNodeGetContent(node))); });
    return values;
}

std::optional<std::string> XmlValue(const std::string& xml, const std::string& xpath) {
    std::vector<std::string> values = XmlValues(xml, xpath);
    // Tells a missing node from an empty one: an element without text gives an empty string, not
    // nullopt.
    if (values.empty()) return std::nullopt;
    return values.front();
}

std::vector<std::string> XmlNodes(const std::string& xml, const std::string& xpath) {
    std::vector<std::string> nodes;
    Select(xml, xpath, [&](xmlNode* node) { nodes.push_back(NodeMarkup(node)); });
    return nodes;
}

bool IsXmlDocument(const std::string& xml) {
    return Parse(xml) != nullptr;
}

std::optional<std::string> PrettyXml(const std::string& xml) {
    // Blank text between elements is dropped only here, so that the printer can indent.
    Doc doc = Parse(xml, XML_PARSE_NOBLANKS);
    if (!doc) return std::nullopt;
    std::unique_ptr<xmlBuffer, BufferFree> buffer(xmlBufferCreate());
    if (!buffer) return std::nullopt;
    xmlSaveCtxt* save = xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_FORMAT | XML_SAVE_NO_DECL);
    if (save == nullptr) return std::nullopt;
    xmlSaveDoc(save, doc.get());
    // Closing flushes the pending output into the buffer and frees the save context, so the buffer
    // may be read only after this and must outlive the context.
    xmlSaveClose(save);
    std::string out(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                    static_cast<size_t>(xmlBufferLength(buffer.get())));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace fakehost
