// The `command` XML form of a command message.
#include <exception>

#include "frame/MessageObject.h"
#include "utils/XMLParser.h"

namespace {
const char* BoolText(bool value) {
    return value ? "true" : "false";
}
}  // namespace

// Builds the document field by field under the root and places the payload last. A parser failure
// at the start or at the end, or a standard exception, gives "<undefined/>" instead of a partial
// document.
std::string MessageObject::ConvertToXMLString() const {
    try {
        ESKAUtils::XMLParser parser;
        if (!parser.initWithXMLString("<command/>")) return "<undefined/>";
        void* root = nullptr;
        if (!parser.getRootNode(root)) return "<undefined/>";
        parser.addChildToNode("requestID", requestID, root);
        parser.addChildToNode("targetType", targetType, root);
        parser.addChildToNode("targetID", targetID, root);
        parser.addChildToNode("targetVersion", targetVersion, root);
        parser.addChildToNode("targetInstanceID", targetInstanceID, root);
        parser.addChildToNode("sourceID", sourceID, root);
        parser.addChildToNode("sourceVersion", sourceVersion, root);
        parser.addChildToNode("sourceInstanceID", sourceInstanceID, root);
        parser.addChildToNode("message", message, root);
        parser.addChildToNode("isAsync", BoolText(isAsync), root);
        parser.addChildToNode("enableLog", BoolText(enableLog), root);
        parser.addChildToNode("mainThread", BoolText(mainThread), root);
        parser.addChildToNode("isMsgExternal", BoolText(isMsgExternal), root);
        // Created empty so that the queries below find an element to fill; with an empty payload
        // it stays that way.
        parser.addChildToNode("xmlData", "", root);
        // The payload's parser lives until the document is serialised.
        ESKAUtils::XMLParser payload;
        std::string borrowedCopy;
        // The parser takes a std::string, so a borrowed payload is copied for this call; an owned
        // one is used in place through the reference.
        if (borrowed) borrowedCopy = std::string(borrowed->view());
        const std::string& text = borrowed ? borrowedCopy : xmlData;
        if (!text.empty()) {
            void* payloadRoot = nullptr;
            // A payload that parses as XML goes in as nodes, so "<a/>" becomes a child element of
            // xmlData. Anything else, such as "hello", is set as the element's text.
            if (payload.initWithXMLString(text) && payload.getRootNode(payloadRoot)) {
                parser.addChildToNode(payloadRoot, parser.getNodeForXQuery("//command/xmlData"));
            } else {
                parser.setValueForXQuery("//command/xmlData", text);
            }
        }
        std::string xml;
        if (!parser.getXMLString(xml)) return "<undefined/>";
        return xml;
    } catch (const std::exception&) {
        return "<undefined/>";
    }
}

// Empty or unparsable XML leaves the defaults in place, so targetType remains "Invalid"; the
// caller gets no other sign of the failure.
MessageObject::MessageObject(const std::string& xml) : MessageObject() {
    if (xml.empty()) return;
    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString(xml)) return;
    parser.stringValueForXQuery("//command/requestID", requestID);
    parser.stringValueForXQuery("//command/targetType", targetType);
    parser.stringValueForXQuery("//command/targetID", targetID);
    parser.stringValueForXQuery("//command/targetVersion", targetVersion);
    parser.stringValueForXQuery("//command/targetInstanceID", targetInstanceID);
    parser.stringValueForXQuery("//command/sourceID", sourceID);
    parser.stringValueForXQuery("//command/sourceVersion", sourceVersion);
    parser.stringValueForXQuery("//command/sourceInstanceID", sourceInstanceID);
    parser.stringValueForXQuery("//command/message", message);
    if (void* data = parser.getNodeForXQuery("//command/xmlData")) {
        // The markup of the first child: a text payload comes back with its references, as
        // hosts that store this form expect.
        parser.getNodeFirstChildString(data, xmlData);
    }
    std::string flag;
    parser.stringValueForXQuery("//command/isAsync", flag);
    isAsync = flag == "true";
    // Cleared between queries so that one flag's text cannot pass for the next one's when an
    // element is missing.
    flag.clear();
    parser.stringValueForXQuery("//command/enableLog", flag);
    // Tested against "false" where the other flags are tested against "true": a missing element
    // then gives the member's default, logging on and the others off.
    enableLog = flag != "false";
    flag.clear();
    parser.stringValueForXQuery("//command/mainThread", flag);
    mainThread = flag == "true";
}
