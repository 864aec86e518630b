#pragma once
// ESKAUtils::XMLParser: one XML document (libxml2) with XPath queries, readers and builders.
//
// Nodes and node lists cross this interface as opaque handles (void*). They are borrowed: the
// caller never frees one. A handle stays valid while the parser that produced it lives, also
// after its node was detached by deleteNode. A parser is used by one thread only.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ESKAUtils {

class XMLParser {
public:
    XMLParser();
    // logger: an ESKAUtils::Logger*, borrowed; null sends lines to the library's log hook.
    explicit XMLParser(void* logger);
    ~XMLParser();

    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    void setLogger(void* logger);
    bool isInitialized();
    bool isInvalidAccess();

    bool initWithXMLString(const std::string& text);
    bool initWithXMLPath(const std::string& path);
    // initWithXMLString for a document that is only read, never built on: the same results,
    // lines and refusals, faster. Its names may live in the document's dictionary, so none of
    // its nodes may ever be moved to, or detached for, another parser.
    bool initWithXMLStringForReading(std::string_view text);

    // The fast paths of the string parse and of the readers that take them (on by default).
    // The general paths give the same results; tests and fuzzing switch them off to compare.
    // Process-wide; set it only while no other thread parses.
    static void setFastPathsEnabled(bool enabled);
    static bool fastPathsEnabled();

    // Queries and readers.
    bool nodeExistsXQuery(const std::string& query);
    bool stringValueForXQuery(const std::string& query, std::string& value);
    bool stringValueListForXQuery(const std::string& query, std::vector<std::string>& values,
                                  int* count);
    void* getNodeForXQuery(const std::string& query);
    void* getNodeListForXQuery(const std::string& query, int* count);
    void* getNodeAtIndexFromNodeList(void* list, int index);
    bool getNodeValueAtIndexFromNodeList(void* list, int index, std::string& value);
    void* getChildrenNodeList(void* node, int* count);
    bool getRootNode(void*& node);
    bool getNodeTag(void* node, std::string& name);
    bool getXMLStringOfNode(void* node, std::string& xml);
    // getXMLStringOfNode of an element whose subtree holds only elements and attributes without
    // namespaces (attribute values of printable ASCII without markup characters), text and
    // comments: the same markup, written straight into `xml` (`sizeHint` bytes reserved).
    // False, with nothing logged and `xml` unchanged, for any other node.
    bool getPlainXMLStringOfNode(void* node, std::string& xml, std::size_t sizeHint = 0);
    bool getNodeXMLString(void* node, std::string& xml);
    bool getNodeFirstChildString(void* node, std::string& xml);
    std::map<std::string, std::string> getMapFromNode(void* node);
    std::map<std::string, std::string> getMapOfNode(void* node);
    std::map<std::string, std::string> getAttrsMapOfNode(void* node);

    // Building and serialising.
    bool createNodeWithNameAndValue(const std::string& name, const std::string& value, void*& node);
    bool addChildToNode(const std::string& name, const std::string& value, void* parent);
    bool addChildToNode(const std::string& name, const std::string& value, void* parent,
                        void*& newNode);
    bool addChildToNode(void* child, void* parent);
    bool addAttributeToNode(void* node, const std::string& name, const std::string& value);
    bool addMapToNode(void* parent, const std::map<std::string, std::string>& map);
    bool deleteNode(void* node);
    bool setValueForXQuery(const std::string& query, const std::string& value);
    bool getXMLString(std::string& xml);
    bool writeXMLToFilePathInUTF8(const std::string& path);

    // What the parser owns until it is destroyed: its document, the node lists it handed out,
    // and every element it created or detached. Defined in XMLParserStore.h.
    struct Store;

private:
    bool initFromText(const char* data, std::size_t size, bool forReading);

    void* logger;                     // ESKAUtils::Logger*, borrowed
    std::unique_ptr<Store> retained;  // never null
    void* document;                   // xmlDoc*, owned by retained; null until an init succeeds
};

}  // namespace ESKAUtils
