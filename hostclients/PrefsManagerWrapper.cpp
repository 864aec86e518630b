#include "hostclients/PrefsManagerWrapper.h"

#include "frame/ExternalGatewayBase.h"
#include "frame/MessageObject.h"
#include "utils/XMLParser.h"

PrefsManagerWrapper::PrefsManagerWrapper(ExternalGatewayBase* gw, PrefsManagerClientInfo& info)
    : gateway(gw), clientInfo(info) {}

void PrefsManagerWrapper::sendMessageFromClient(const std::string& message,
                                                const std::string& xmlData, std::string& reply) {
    MessageObject m;
    m.targetType = "Applet";
    m.targetID = clientInfo.targetId;
    m.targetVersion = clientInfo.targetVersion;
    m.targetInstanceID = "";
    m.sourceID = clientInfo.clientId;
    m.sourceVersion = clientInfo.clientVersion;
    m.sourceInstanceID = clientInfo.clientInstanceId;
    m.requestID = "";
    m.message = message;
    m.xmlData = xmlData;
    m.isAsync = false;
    reply = gateway != nullptr ? gateway->sendMessageToHost(m) : std::string();
}

bool PrefsManagerWrapper::buildRequest(
    std::initializer_list<std::pair<const char*, std::string>> children, bool global,
    std::string& xml) const {
    ESKAUtils::XMLParser parser;
    if (!parser.initWithXMLString("<z8prefs/>")) {
        return false;
    }
    void* root = nullptr;
    parser.getRootNode(root);
    for (const auto& [name, text] : children) {
        parser.addChildToNode(name, text, root);
    }
    if (global) {
        parser.addChildToNode("global", "true", root);
    }
    parser.getXMLString(xml);
    return true;
}

bool PrefsManagerWrapper::getKORVConfigXmlPath(std::string& out) {
    std::string xml;
    if (!buildRequest({{"appID", clientInfo.appId}}, false, xml)) {
        return false;
    }
    sendMessageFromClient("GetLocalConfigXmlPath", xml, out);
    return true;
}

bool PrefsManagerWrapper::getValue(const std::string& key, const std::string& defaultValue,
                                   std::string& out, bool global) {
    std::string xml;
    if (!buildRequest({{"appID", clientInfo.appId},
                       {"key", key},
                       {"default", defaultValue},
                       {"encrypted", encryptedText()}},
                      global, xml)) {
        return false;
    }
    sendMessageFromClient("GetValue", xml, out);
    return true;
}

bool PrefsManagerWrapper::setValue(const std::string& key, const std::string& value, bool persist,
                                   bool global) {
    std::string xml;
    if (!buildRequest({{"appID", clientInfo.appId},
                       {"key", key},
                       {"value", value},
                       {"encrypted", encryptedText()},
                       {"persist", persist ? "true" : "false"}},
                      global, xml)) {
        return false;
    }
    std::string reply;
    sendMessageFromClient("SetValue", xml, reply);
    return reply == "Success";
}

bool PrefsManagerWrapper::save(bool) {
    std::string xml;
    if (!buildRequest({{"appID", clientInfo.appId}}, false, xml)) {
        return false;
    }
    std::string reply;
    sendMessageFromClient("Save", xml, reply);
    return reply == "Success";
}

bool PrefsManagerWrapper::clearPrefCache(bool global) {
    std::string xml;
    if (!buildRequest({{"appID", clientInfo.appId}, {"encrypted", encryptedText()}}, global, xml)) {
        return false;
    }
    std::string reply;
    sendMessageFromClient("ClearPrefCache", xml, reply);
    return true;
}
