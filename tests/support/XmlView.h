#pragma once
// Reads a sent document with libxml2 directly, so that the checks do not lean on the wrapper
// that built it.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace xmlview {

struct Element {
    std::string name;
    std::string text;  // the string value: every descendant text, in order
    std::map<std::string, std::string> attributes;
    std::vector<Element> children;  // elements only

    // The first child element of that name, or null.
    const Element* child(const std::string& childName) const {
        for (const Element& c : children)
            if (c.name == childName) return &c;
        return nullptr;
    }
    std::string childText(const std::string& childName) const {
        const Element* c = child(childName);
        return c != nullptr ? c->text : std::string("<missing>");
    }
    std::vector<std::string> childNames() const {
        std::vector<std::string> names;
        for (const Element& c : children) names.push_back(c.name);
        return names;
    }
};

inline Element Convert(xmlNode* node) {
    Element e;
    e.name = reinterpret_cast<const char*>(node->name);
    if (xmlChar* content = xmlNodeGetContent(node)) {
        e.text = reinterpret_cast<const char*>(content);
        xmlFree(content);
    }
    for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
        e.attributes[reinterpret_cast<const char*>(a->name)] =
            value != nullptr ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
    }
    for (xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) e.children.push_back(Convert(c));
    }
    return e;
}

// The root element, or nothing when the text is not a well-formed document.
inline std::optional<Element> Parse(const std::string& xml) {
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) return std::nullopt;
    return Convert(xmlDocGetRootElement(doc.get()));
}

}  // namespace xmlview
