#include "hostclients/Analytics.h"

#include "utils/XMLParser.h"

namespace Analytics {

bool YRTEvent::addEventAttribute(const char* name, const char* value) {
    if (name == nullptr || value == nullptr) {
        return false;
    }
    attributes.emplace_back(name, value);
    return true;
}

bool YRTEvent::toXMLString(std::string& out) {
    ESKAUtils::XMLParser parser;
    void* root = nullptr;
    if (!parser.initWithXMLString("<event/>") || !parser.getRootNode(root)) {
        return false;
    }
    if (!parser.addChildToNode("eventCode", eventCode, root)) {
        return false;
    }
    const std::pair<const char*, const std::string*> optional[] = {
        {"eventSubCode", &eventSubCode},
        {"userGuid", &userGuid},
        {"eventReqActionCode", &eventReqActionCode},
        {"userTID", &userTID},
        {"blob", &blob},
    };
    for (const auto& [element, text] : optional) {
        if (!text->empty() && !parser.addChildToNode(element, *text, root)) {
            return false;
        }
    }
    void* paramData = nullptr;
    if (!parser.addChildToNode("eventParamData", "", root, paramData)) {
        return false;
    }
    // One bad attribute does not stop the others, but only the last decides the result.
    bool lastAdded = true;
    for (const auto& [name, value] : attributes) {
        void* param = nullptr;
        lastAdded = parser.addChildToNode("eventParam", value, paramData, param) &&
                    parser.addAttributeToNode(param, "name", name);
    }
    if (!lastAdded) {
        return false;
    }
    return parser.getXMLString(out);
}

bool ClientAppDescriptor::toXMLString(std::string& out) {
    ESKAUtils::XMLParser parser;
    void* root = nullptr;
    return parser.initWithXMLString("<ClientAppDescriptor/>") && parser.getRootNode(root) &&
           parser.addChildToNode("clientAppName", clientAppName, root) &&
           parser.addChildToNode("clientAppVersion", clientAppVersion, root) &&
           parser.addChildToNode("yrtPrefix", yrtPrefix, root) && parser.getXMLString(out);
}

}  // namespace Analytics
