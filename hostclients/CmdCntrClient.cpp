#include "hostclients/CmdCntrClient.h"

#include "frame/ExternalGatewayBase.h"
#include "frame/MessageObject.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

CmdCntrClient::CmdCntrClient(ExternalGatewayBase* gw, CmdCntrClientInfo& clientInfo)
    : gateway(gw), info(clientInfo) {}

MessageObject CmdCntrClient::newMessage() const {
    MessageObject m;
    m.targetType = "CmdCtr";
    m.sourceID = info.sourceID;
    m.sourceVersion = info.sourceVersion;
    m.sourceInstanceID = info.sourceInstanceID;
    return m;
}

std::string CmdCntrClient::send(const MessageObject& message) {
    if (gateway == nullptr) {
        return "";
    }
    return gateway->sendMessage(message);
}

bool CmdCntrClient::sendMessageToCmdCntr(const std::string& message, const std::string& xmlData,
                                         const std::string& targetID,
                                         const std::string& targetVersion,
                                         const std::string& targetInstanceID) {
    if (message.empty()) {
        return false;
    }
    MessageObject m = newMessage();
    m.targetID = targetID;
    m.targetVersion = targetVersion;
    m.targetInstanceID = targetInstanceID;
    m.message = message;
    m.xmlData = xmlData;
    m.isAsync = true;
    send(m);
    return true;
}

bool CmdCntrClient::sendMessageToDravik(const std::string& message, const std::string& xmlData) {
    return sendMessageToCmdCntr(message, xmlData, "DRVK", "", "");
}

bool CmdCntrClient::sendMessageToSVLibrary(const std::string& message, const std::string& xmlData) {
    return sendMessageToCmdCntr(message, xmlData, "LIBS", "", "");
}

bool CmdCntrClient::sendMessageToSVXProcess(const std::string& message,
                                            const std::string& xmlData) {
    return sendMessageToCmdCntr(message, xmlData, "SVXP", "", "");
}

bool CmdCntrClient::sendBroadcastMessage(const std::string& message, const std::string& xmlData) {
    return sendMessageToCmdCntr(message, xmlData, "Broadcast", "", "");
}

std::string CmdCntrClient::query(const std::string& message, const std::string& appID) {
    MessageObject m = newMessage();
    m.message = message;
    m.xmlData = appID;
    m.isAsync = false;
    return send(m);
}

std::string CmdCntrClient::getAppPath(const std::string& appID) {
    if (appID.empty()) {
        return "";
    }
    return query("getAppPath", appID);
}

bool CmdCntrClient::isAppInstalled(const std::string& appID) {
    if (appID.empty()) {
        return false;
    }
    return query("isAppInstalled", appID) == "1";
}

bool CmdCntrClient::isAppRunning(const std::string& appID) {
    if (appID.empty()) {
        return false;
    }
    return query("isAppRunning", appID) == "1";
}

int CmdCntrClient::getProcessId(const std::string& appID) {
    if (appID.empty()) {
        return 0;
    }
    return StringUtils::NativeStringToInt(query("getProcessId", appID), nullptr);
}

bool CmdCntrClient::launchApp(const std::string& appID, const bool& focus,
                              const std::string& cmdLine, const bool& async) {
    if (appID.empty()) {
        return false;
    }
    std::string payload;
    {
        ESKAUtils::XMLParser parser;
        void* root = nullptr;
        if (parser.initWithXMLString("<xmlData/>") && parser.getRootNode(root)) {
            parser.addChildToNode("specifier", appID, root);
            parser.addChildToNode("focus", focus ? "1" : "0", root);
            parser.addChildToNode("cmdLine", cmdLine, root);
            parser.getXMLString(payload);
        }
    }
    MessageObject m = newMessage();
    m.message = "launchApp";
    m.xmlData = payload;
    m.isAsync = async;
    const std::string reply = send(m);
    return async || reply == "1";
}
