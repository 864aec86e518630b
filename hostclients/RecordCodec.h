#pragma once
// The field-list codec of the container records. A record lists its fields once, in the order in
// which they are written; the writer and the reader walk that same list, so a record's element
// names, queries and order live in one place.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace RecordCodec {

// An enumeration as a table of value and text, with what an unknown text reads as and what an
// unknown value is written as.
template <typename E>
struct EnumTable {
    std::vector<std::pair<E, const char*>> entries;
    E fallback;
    const char* fallbackText;

    // Exact, case-sensitive match; anything else is the fallback.
    E fromText(const std::string& text) const {
        for (const auto& entry : entries)
            if (text == entry.second) return entry.first;
        return fallback;
    }
    std::string toText(E value) const {
        for (const auto& entry : entries)
            if (value == entry.first) return entry.second;
        return fallbackText;
    }
};

// What a reader does with a field whose element is missing.
enum class Missing {
    KeepDefault,  // the field keeps the value it had
    AsEmptyText,  // the field is read as if its element held ""
};

// Where a reader takes its values from: the whole document by query, or the children of one list
// element by name.
class Source {
public:
    Source(ESKAUtils::XMLParser& parser, void* root, Missing missing)
        : parser_(parser), root_(root), missing_(missing), byName_(false) {}
    Source(ESKAUtils::XMLParser& parser, std::map<std::string, std::string> children)
        : parser_(parser),
          root_(nullptr),
          missing_(Missing::KeepDefault),
          byName_(true),
          children_(std::move(children)) {}

    // The value of one field's element; false when it is missing.
    bool value(const std::string& element, const std::string& query, std::string& out) const {
        if (!byName_) return parser_.stringValueForXQuery(query, out);
        auto it = children_.find(element);
        if (it == children_.end()) return false;
        out = it->second;
        return true;
    }

    ESKAUtils::XMLParser& parser() const { return parser_; }
    void* root() const { return root_; }
    Missing missing() const { return missing_; }

private:
    ESKAUtils::XMLParser& parser_;
    void* root_;
    Missing missing_;
    bool byName_;
    std::map<std::string, std::string> children_;
};

// One field of record R: how it is written under a parent element and how it is read back.
template <typename R>
struct Field {
    std::function<void(ESKAUtils::XMLParser&, void* parent, const R&)> write;
    std::function<void(const Source&, R&)> read;
};

template <typename R>
using FieldList = std::vector<Field<R>>;

// A field held as one element's text. `get` gives the text written; `set` takes the text read.
template <typename R>
Field<R> Scalar(std::string element, std::string query, std::function<std::string(const R&)> get,
                std::function<void(R&, const std::string&)> set) {
    Field<R> field;
    field.write = [element, get](ESKAUtils::XMLParser& parser, void* parent, const R& record) {
        parser.addChildToNode(element, get(record), parent);
    };
    field.read = [element, query, set](const Source& source, R& record) {
        std::string text;
        if (source.value(element, query, text)) {
            set(record, text);
        } else if (source.missing() == Missing::AsEmptyText) {
            set(record, std::string());
        }
    };
    return field;
}

// Text, verbatim both ways.
template <typename R>
Field<R> Text(std::string element, std::string query, std::string R::*member) {
    return Scalar<R>(
        std::move(element), std::move(query), [member](const R& r) { return r.*member; },
        [member](R& r, const std::string& text) { r.*member = text; });
}

// "true" or "false"; only the exact text "true" reads as true.
template <typename R>
Field<R> Bool(std::string element, std::string query, bool R::*member) {
    return Scalar<R>(
        std::move(element), std::move(query),
        [member](const R& r) { return std::string(r.*member ? "true" : "false"); },
        [member](R& r, const std::string& text) { r.*member = (text == "true"); });
}

// Decimal text.
template <typename R>
Field<R> Int(std::string element, std::string query, int R::*member) {
    return Scalar<R>(
        std::move(element), std::move(query),
        [member](const R& r) { return StringUtils::IntToNativeString(r.*member); },
        [member](R& r, const std::string& text) {
            r.*member = StringUtils::NativeStringToInt(text, nullptr);
        });
}

// An enumeration written and read through its record's own converters.
template <typename R, typename E>
Field<R> Enum(std::string element, std::string query, E R::*member,
              E (*fromText)(const std::string&), std::string (*toText)(E)) {
    return Scalar<R>(
        std::move(element), std::move(query),
        [member, toText](const R& r) { return toText(r.*member); },
        [member, fromText](R& r, const std::string& text) { r.*member = fromText(text); });
}

// A nested block: one element holding the fields of a member struct S. Its fields carry their own
// queries, so where they are read from is theirs to say.
template <typename R, typename S>
Field<R> Group(std::string element, S R::*member, FieldList<S> fields) {
    Field<R> field;
    field.write = [element, member, fields](ESKAUtils::XMLParser& parser, void* parent,
                                            const R& record) {
        void* node = nullptr;
        if (!parser.addChildToNode(element, "", parent, node)) return;
        for (const Field<S>& f : fields) f.write(parser, node, record.*member);
    };
    field.read = [member, fields](const Source& source, R& record) {
        for (const Field<S>& f : fields) f.read(source, record.*member);
    };
    return field;
}

// A list: one element holding one item element per entry. `forEach` hands out the entries in
// written order. Entries are read from every match of `itemQuery`, each item's fields by child
// name; `add` appends one. An empty `add` makes the list written only.
template <typename R, typename Item>
Field<R> List(std::string element, std::string itemElement, std::string itemQuery,
              std::function<void(const R&, const std::function<void(const Item&)>&)> forEach,
              std::function<void(R&, Item&&)> add, FieldList<Item> itemFields) {
    Field<R> field;
    field.write = [element, itemElement, forEach, itemFields](ESKAUtils::XMLParser& parser,
                                                              void* parent, const R& record) {
        void* list = nullptr;
        if (!parser.addChildToNode(element, "", parent, list)) return;
        forEach(record, [&](const Item& item) {
            void* node = nullptr;
            if (!parser.addChildToNode(itemElement, "", list, node)) return;
            for (const Field<Item>& f : itemFields) f.write(parser, node, item);
        });
    };
    field.read = [itemQuery, add, itemFields](const Source& source, R& record) {
        if (!add) return;
        int count = 0;
        void* nodes = source.parser().getNodeListForXQuery(itemQuery, &count);
        if (nodes == nullptr || count <= 0) return;
        for (int i = 0; i < count; ++i) {
            void* node = source.parser().getNodeAtIndexFromNodeList(nodes, i);
            Source children(source.parser(), source.parser().getMapFromNode(node));
            Item item{};
            for (const Field<Item>& f : itemFields) f.read(children, item);
            add(record, std::move(item));
        }
    };
    return field;
}

// A list of entries kept in a std::vector member.
template <typename R, typename Item>
Field<R> VectorList(std::string element, std::string itemElement, std::string itemQuery,
                    std::vector<Item> R::*member, FieldList<Item> itemFields) {
    return List<R, Item>(
        std::move(element), std::move(itemElement), std::move(itemQuery),
        [member](const R& r, const std::function<void(const Item&)>& each) {
            for (const Item& item : r.*member) each(item);
        },
        [member](R& r, Item&& item) { (r.*member).push_back(std::move(item)); },
        std::move(itemFields));
}

// Free key/value pairs: written as one element per entry, named by its key, in key order; read as
// every child of the root by name (the first of repeated names wins).
template <typename R>
Field<R> ChildMap(std::map<std::string, std::string> R::*member) {
    Field<R> field;
    field.write = [member](ESKAUtils::XMLParser& parser, void* parent, const R& record) {
        // A key that is not an element name is refused by the parser; the others still go out.
        for (const auto& entry : record.*member)
            parser.addChildToNode(entry.first, entry.second, parent);
    };
    field.read = [member](const Source& source, R& record) {
        if (source.root() != nullptr)
            record.*member = source.parser().getMapFromNode(source.root());
    };
    return field;
}

// The record as a document made from its root template, or "" when the template does not parse.
template <typename R>
std::string Write(const std::string& rootTemplate, const FieldList<R>& fields, const R& record) {
    std::string xml;
    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString(rootTemplate)) return xml;
    void* root = nullptr;
    if (!parser.getRootNode(root)) return xml;
    for (const Field<R>& f : fields) f.write(parser, root, record);
    parser.getXMLString(xml);
    return xml;
}

// Reads the fields from a document into the record as it stands. False, with the record
// untouched, when the text does not parse or, with `requiredRoot`, has another root element.
template <typename R>
bool Read(const std::string& xml, const FieldList<R>& fields, R& record, Missing missing,
          const char* requiredRoot = nullptr) {
    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString(xml)) return false;
    void* root = nullptr;
    parser.getRootNode(root);
    if (requiredRoot != nullptr) {
        std::string name;
        if (!parser.getNodeTag(root, name) || name != requiredRoot) return false;
    }
    Source source(parser, root, missing);
    for (const Field<R>& f : fields) f.read(source, record);
    return true;
}

}  // namespace RecordCodec
