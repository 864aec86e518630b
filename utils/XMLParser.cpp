// XMLParser: the parser's life, parsing, queries and readers.

#include "utils/XMLParser.h"

#include <libxml/xpathInternals.h>

#include <exception>

#include "utils/ESKALog.h"
#include "utils/XMLParserStore.h"
#include "utils/platform/RegularFile.h"

namespace ESKAUtils {

using namespace xmlparser;

namespace {
constexpr int kTrace = 20;
constexpr int kError = 40;

xmlDoc* Doc(void* document) {
    return static_cast<xmlDoc*>(document);
}

// Reads a whole file; false with the reason. The file may lie in a folder others can write
// (the host's local configuration): only a regular file within the bound is read, never
// through a link, never waiting on a pipe.
bool ReadFile(const std::string& path, std::string& data, std::string& error) {
    constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;
    return Platform::ReadRegularFile(path, kMaxFileSize, data, error) == Platform::FileRead::Read;
}

// Children that a child list shows: the content without comments.
bool IsListedChild(const xmlNode* node) {
    return IsContentChild(node) && node->type != XML_COMMENT_NODE;
}

// The name as written, with its prefix; empty for nodes that have none.
std::string QualifiedName(const xmlNode* node) {
    switch (node->type) {
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE: {
            std::string name = C(node->name);
            if (node->ns != nullptr && node->ns->prefix != nullptr)
                name = std::string(C(node->ns->prefix)) + ":" + name;
            return name;
        }
        case XML_PI_NODE:
            return C(node->name);
        default:
            return std::string();
    }
}

bool HasName(const xmlNode* node) {
    return node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE ||
           node->type == XML_PI_NODE;
}
}  // namespace

XMLParser::XMLParser() : XMLParser(nullptr) {}

XMLParser::XMLParser(void* logger)
    : logger(logger), retained(std::make_unique<Store>()), document(nullptr) {
    EnsureLibraryInitialized();
}

XMLParser::~XMLParser() = default;

void XMLParser::setLogger(void* newLogger) {
    logger = newLogger;
}

bool XMLParser::isInitialized() {
    return document != nullptr;
}

bool XMLParser::isInvalidAccess() {
    if (document != nullptr) return false;
    ESKA_LOG(logger, kTrace, kComponent, "XML Not initialized");
    return true;
}

bool XMLParser::initWithXMLString(const std::string& text) {
    return initFromText(text.data(), text.size(), false);
}

bool XMLParser::initWithXMLStringForReading(std::string_view text) {
    return initFromText(text.data(), text.size(), true);
}

void XMLParser::setFastPathsEnabled(bool enabled) {
    SetFastPathsEnabled(enabled);
}

bool XMLParser::fastPathsEnabled() {
    return FastPathsEnabled();
}

bool XMLParser::initFromText(const char* data, std::size_t size, bool forReading) {
    if (document != nullptr) {
        ESKA_LOG(logger, kError, kComponent,
                 "Error Description : XML is already initialized, tring to initilize again.");
        return false;
    }
    try {
        DocPtr doc;
        std::string error;
        if (!ParseDocument(data, size, "UTF-8", false, doc, error, forReading)) {
            ESKA_LOG(logger, kTrace, kComponent,
                     "Error in initWithXMLString, error description - %s", error.c_str());
            return false;
        }
        xmlDoc* raw = doc.get();
        retained->setDocument(std::move(doc));
        document = raw;
        return true;
    } catch (const std::exception& e) {
        ESKA_LOG(logger, kTrace, kComponent,
                 "Exception in initWithXMLString, error description - %s", e.what());
    } catch (...) {
        ESKA_LOG(logger, kTrace, kComponent,
                 "Exception in initWithXMLString, error description - %s", "unknown exception");
    }
    return false;
}

bool XMLParser::initWithXMLPath(const std::string& path) {
    if (document != nullptr) {
        ESKA_LOG(logger, kError, kComponent,
                 "Error Description : XML is already initialized, trying to initilize again.");
        return false;
    }
    std::string error;
    try {
        std::string data;
        if (!ReadFile(path, data, error)) {
            ESKA_LOG(logger, kError, kComponent,
                     "ERROR invalid xml file path. Could not read data from path %s", path.c_str());
            ESKA_LOG(logger, kError, kComponent, "Error Description %s", error.c_str());
            return false;
        }
        // Strict first: a well-formed file is read as it is. Then its characters, decoded as
        // libxml2 decodes them, with bare '&'s kept as text (in its entities' replacement texts
        // too), which libxml2's recovery would drop with the text after them; only then
        // repaired, and a repair is never silent. What a bound refuses is refused on every road.
        DocPtr doc;
        std::vector<std::string> dropped;
        ParseNotes notes;
        auto refused = [&](const std::string& why) {
            ESKA_LOG(logger, kError, kComponent, "Error in initWithXMLPath %s", path.c_str());
            ESKA_LOG(logger, kError, kComponent, "Error Description %s", why.c_str());
            return false;
        };
        auto repaired = [&] {
            ESKA_LOG(logger, kError, kComponent,
                     "initWithXMLPath repaired %s, which is not well-formed XML; text may be "
                     "changed or lost (%s)",
                     path.c_str(), error.c_str());
        };
        if (!ParseDocument(data.data(), data.size(), nullptr, false, doc, error, false, &dropped,
                           &notes)) {
            if (notes.refused) return refused(error);
            std::string text;
            const bool decoded = DecodeDocument(data, text);
            std::string kept;
            const bool ampersandsKept = decoded && KeepBareAmpersands(text, kept);
            const std::string& amended = ampersandsKept ? kept : text;
            ParseNotes keeping;
            keeping.keepEntityAmpersands = true;
            std::string keptError;
            if (decoded && ParseDocument(amended.data(), amended.size(), "UTF-8", false, doc,
                                         keptError, false, &dropped, &keeping)) {
                // Bare '&'s kept in the text read as their writer meant; one kept in an entity's
                // replacement text changes what the entity's uses read, and is said.
                if (keeping.entityAmpersandsKept || !ampersandsKept) repaired();
            } else {
                if (keeping.refused) return refused(keptError);
                // Decoded text is UTF-8 whatever its declaration says; what cannot be decoded
                // is left to libxml2 as it is.
                if (!decoded) {
                    text = std::move(data);
                } else if (KeepReferencesForRecovery(text, kept)) {
                    text = std::move(kept);
                }
                std::string repairError;
                ParseNotes recovering;
                recovering.keepEntityAmpersands = true;
                if (!ParseDocument(text.data(), text.size(), decoded ? "UTF-8" : nullptr, true, doc,
                                   repairError, false, &dropped, &recovering))
                    return refused(repairError);
                repaired();
            }
        }
        // A read that loses text never passes for a clean one.
        for (const std::string& name : dropped) {
            ESKA_LOG(logger, kError, kComponent,
                     "initWithXMLPath read %s without the text of &%s;, which it could not "
                     "expand",
                     path.c_str(), name.c_str());
        }
        xmlDoc* raw = doc.get();
        retained->setDocument(std::move(doc));
        document = raw;
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown exception";
    }
    ESKA_LOG(logger, kError, kComponent, "Error in initWithXMLPath %s", path.c_str());
    ESKA_LOG(logger, kError, kComponent, "Error Description %s", error.c_str());
    return false;
}

// ---------------------------------------------------------------------------------------------
// Queries

bool XMLParser::nodeExistsXQuery(const std::string& query) {
    if (isInvalidAccess()) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in nodeExistsXQuery for query - %s",
                 query.c_str());
        return false;
    }
    try {
        if (Evaluate(Doc(document), query).count() > 0) return true;
    } catch (...) {
    }
    ESKA_LOG(logger, kTrace, kComponent, "Node count < 0 in nodeExistsXQuery for query - %s",
             query.c_str());
    return false;
}

bool XMLParser::stringValueForXQuery(const std::string& query, std::string& value) {
    if (isInvalidAccess()) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in stringValueForXQuery for query - %s",
                 query.c_str());
        return false;
    }
    try {
        QueryResult result = Evaluate(Doc(document), query);
        if (result.count() == 0) {
            ESKA_LOG(logger, kTrace, kComponent,
                     "Node count < 0 in stringValueForXQuery for query - %s", query.c_str());
            return false;
        }
        if (StringValue(result.nodes->nodeTab[0], value)) return true;
    } catch (...) {
    }
    ESKA_LOG(logger, kTrace, kComponent,
             "Error is accessing property value in stringValueForXQuery for query - %s",
             query.c_str());
    return false;
}

bool XMLParser::stringValueListForXQuery(const std::string& query, std::vector<std::string>& values,
                                         int* count) {
    if (isInvalidAccess()) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in stringValueListForXQuery - %s",
                 query.c_str());
        return false;
    }
    try {
        QueryResult result = Evaluate(Doc(document), query);
        if (result.failed) {
            ESKA_LOG(logger, kError, kComponent,
                     "Error in stringValueListForXQuery for query - %s - err( %s )", query.c_str(),
                     result.error.c_str());
            return false;
        }
        std::vector<std::string> found;
        found.reserve(static_cast<std::size_t>(result.count()));
        for (int i = 0; i < result.count(); ++i) {
            std::string value;
            if (!StringValue(result.nodes->nodeTab[i], value)) {
                ESKA_LOG(logger, kError, kComponent, "stringValueListForXQuery - %s - NULL at %d",
                         query.c_str(), i);
                continue;
            }
            found.push_back(std::move(value));
        }
        values.reserve(values.size() + found.size());
        for (std::string& value : found) values.push_back(std::move(value));
        if (count != nullptr) *count = static_cast<int>(found.size());
        return true;
    } catch (const std::exception& e) {
        ESKA_LOG(logger, kError, kComponent,
                 "Error in stringValueListForXQuery for query - %s - err( %s )", query.c_str(),
                 e.what());
    }
    return false;
}

void* XMLParser::getNodeForXQuery(const std::string& query) {
    if (isInvalidAccess()) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getNodeForXQuery for query - %s",
                 query.c_str());
        return nullptr;
    }
    try {
        // Nodes live as long as their document's owner, not as long as a result list.
        QueryResult result = Evaluate(Doc(document), query);
        if (result.count() > 0) return result.nodes->nodeTab[0];
    } catch (...) {
    }
    ESKA_LOG(logger, kTrace, kComponent, "Node count < 0 in getNodeForXQuery for query - %s",
             query.c_str());
    return nullptr;
}

void* XMLParser::getNodeListForXQuery(const std::string& query, int* count) {
    if (count != nullptr) *count = 0;
    if (isInvalidAccess()) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getNodeListForXQuery for query - %s",
                 query.c_str());
        return nullptr;
    }
    std::string error;
    try {
        QueryResult result = Evaluate(Doc(document), query);
        if (!result.failed) {
            if (result.count() == 0) return nullptr;
            int found = result.count();
            void* list = retained->keepList(std::move(result.nodes));
            if (count != nullptr) *count = found;
            return list;
        }
        error = result.error;
    } catch (const std::exception& e) {
        error = e.what();
    }
    ESKA_LOG(logger, kTrace, kComponent,
             "Node Not found in getNodeListForXQuery for query - %s - err( %s )", query.c_str(),
             error.c_str());
    return nullptr;
}

void* XMLParser::getNodeAtIndexFromNodeList(void* list, int index) {
    if (isInvalidAccess()) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getNodeAtIndexFromNodeList");
        return nullptr;
    }
    auto* set = static_cast<xmlNodeSet*>(list);
    if (set == nullptr) {
        ESKA_LOG(logger, kTrace, kComponent,
                 "Error in getNodeAtIndexFromNodeList, QZNodeList is NULL");
        return nullptr;
    }
    if (index < 0 || index >= set->nodeNr) {
        ESKA_LOG(logger, kTrace, kComponent,
                 "Error in getNodeAtIndexFromNodeList, invalid index - %d ", index);
        return nullptr;
    }
    return set->nodeTab[index];
}

bool XMLParser::getNodeValueAtIndexFromNodeList(void* list, int index, std::string& value) {
    if (isInvalidAccess()) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getNodeValueAtIndexFromNodeList");
        return false;
    }
    auto* set = static_cast<xmlNodeSet*>(list);
    if (set == nullptr) {
        ESKA_LOG(logger, kTrace, kComponent,
                 "Error in getNodeValueAtIndexFromNodeList, QZNodeList is NULL");
        return false;
    }
    if (index < 0 || index >= set->nodeNr) {
        ESKA_LOG(logger, kTrace, kComponent,
                 "Error in getNodeValueAtIndexFromNodeList, invalid index - %d ", index);
        return false;
    }
    try {
        std::string found;
        if (StringValue(set->nodeTab[index], found)) value = std::move(found);
    } catch (...) {
    }
    return true;
}

void* XMLParser::getChildrenNodeList(void* node, int* count) {
    if (count == nullptr) return nullptr;
    *count = 0;
    xmlNode* parent = AsNode(node);
    if (parent == nullptr) return nullptr;
    try {
        NodeSetPtr set(xmlXPathNodeSetCreate(nullptr));
        if (!set) return nullptr;
        // An attribute's children are its text; other node kinds have none.
        if (parent->type == XML_ELEMENT_NODE || parent->type == XML_DOCUMENT_NODE ||
            parent->type == XML_ATTRIBUTE_NODE) {
            for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
                if (IsListedChild(child) && xmlXPathNodeSetAdd(set.get(), child) < 0)
                    return nullptr;
            }
        }
        int found = set->nodeNr;
        void* list = retained->keepList(std::move(set));
        *count = found;
        return list;
    } catch (...) {
        return nullptr;
    }
}

bool XMLParser::getRootNode(void*& node) {
    xmlNode* root = document != nullptr ? xmlDocGetRootElement(Doc(document)) : nullptr;
    if (root == nullptr) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getRootNode");
        return false;
    }
    node = root;
    return true;
}

bool XMLParser::getNodeTag(void* node, std::string& name) {
    if (isInvalidAccess()) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getNodeTag");
        return false;
    }
    if (node == nullptr) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getNodeTag, node is null");
        return false;
    }
    try {
        name = QualifiedName(AsNode(node));
        return true;
    } catch (...) {
        return false;
    }
}

bool XMLParser::getXMLStringOfNode(void* node, std::string& xml) {
    if (isInvalidAccess()) {
        ESKA_LOG(logger, kTrace, kComponent, "Error invalid access in getNodeXMLStringOfNode");
        return false;
    }
    if (node == nullptr) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getXMLStringOfNode, node is null");
        return false;
    }
    try {
        return NodeMarkup(AsNode(node), xml);
    } catch (...) {
        return false;
    }
}

bool XMLParser::getPlainXMLStringOfNode(void* node, std::string& xml, std::size_t sizeHint) {
    if (document == nullptr) return false;
    try {
        return PlainMarkup(AsNode(node), xml, sizeHint);
    } catch (...) {
        return false;
    }
}

bool XMLParser::getNodeXMLString(void* node, std::string& xml) {
    if (isInvalidAccess()) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getNodeXMLString");
        return false;
    }
    xmlNode* parent = AsNode(node);
    if (parent == nullptr) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getNodeXMLString, node is null");
        return false;
    }
    xmlNode* first = nullptr;
    bool anyChild = false;
    for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
        if (!IsContentChild(child)) continue;
        anyChild = true;
        if (child->type != XML_COMMENT_NODE) {
            first = child;
            break;
        }
    }
    if (!anyChild) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getNodeXMLString, current node is null");
        return false;
    }
    if (first == nullptr) return false;
    try {
        return NodeMarkup(first, xml);
    } catch (...) {
        return false;
    }
}

bool XMLParser::getNodeFirstChildString(void* node, std::string& xml) {
    if (isInvalidAccess()) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getNodeFirstChildString");
        return false;
    }
    xmlNode* parent = AsNode(node);
    if (parent == nullptr) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getNodeFirstChildString, node is null!");
        return false;
    }
    xmlNode* first = parent->children;
    while (first != nullptr && !IsContentChild(first)) first = first->next;
    if (first == nullptr) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getNodeFirstChildString, curNode is null!");
        return false;
    }
    try {
        return NodeMarkup(first, xml);
    } catch (...) {
        return false;
    }
}

std::map<std::string, std::string> XMLParser::getMapFromNode(void* node) {
    std::map<std::string, std::string> map;
    if (isInvalidAccess()) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getMapFromNode");
        return map;
    }
    xmlNode* parent = AsNode(node);
    if (parent == nullptr) {
        ESKA_LOG(logger, kTrace, kComponent, "getMapFromNode ... node is null");
        return map;
    }
    try {
        for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
            if (!IsContentChild(child) || !HasName(child)) continue;
            std::string value;
            if (!StringValue(child, value)) continue;
            map.emplace(QualifiedName(child), std::move(value));
        }
    } catch (...) {
        map.clear();
    }
    return map;
}

std::map<std::string, std::string> XMLParser::getMapOfNode(void* node) {
    std::map<std::string, std::string> map;
    if (isInvalidAccess()) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getMapOfNode");
        return map;
    }
    xmlNode* target = AsNode(node);
    if (target == nullptr) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getMapOfNode, node is null");
        return map;
    }
    try {
        std::string value;
        if (HasName(target) && StringValue(target, value))
            map.emplace(QualifiedName(target), std::move(value));
    } catch (...) {
        map.clear();
    }
    return map;
}

std::map<std::string, std::string> XMLParser::getAttrsMapOfNode(void* node) {
    std::map<std::string, std::string> map;
    if (isInvalidAccess()) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getAttrsMapOfNode");
        return map;
    }
    xmlNode* element = AsNode(node);
    if (element == nullptr) {
        ESKA_LOG(logger, kTrace, kComponent, "Error in getAttrsMapOfNode, node is null");
        return map;
    }
    if (element->type != XML_ELEMENT_NODE) return map;
    try {
        for (xmlAttr* attr = element->properties; attr != nullptr; attr = attr->next) {
            const xmlNode* attrNode = reinterpret_cast<const xmlNode*>(attr);
            std::string value;
            if (StringValue(attrNode, value)) map.emplace(QualifiedName(attrNode), value);
        }
    } catch (...) {
        map.clear();
    }
    return map;
}

}  // namespace ESKAUtils
