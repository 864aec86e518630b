#pragma once
// The client of the host's command center: every message goes to "CmdCtr" with a fixed sender,
// straight through the gateway.
#include <string>

class ExternalGatewayBase;
class MessageObject;

// The identity every message of the client carries as its sender.
struct CmdCntrClientInfo {
    std::string sourceID;
    std::string sourceVersion;
    std::string sourceInstanceID;
};

class CmdCntrClient {
public:
    // The gateway is borrowed and must outlive the client.
    CmdCntrClient(ExternalGatewayBase* gateway, CmdCntrClientInfo& info);

    // Asynchronous; false (nothing sent) for an empty message name, else true.
    bool sendMessageToCmdCntr(const std::string& message, const std::string& xmlData,
                              const std::string& targetID, const std::string& targetVersion,
                              const std::string& targetInstanceID);
    bool sendMessageToDravik(const std::string& message, const std::string& xmlData);
    bool sendMessageToSVLibrary(const std::string& message, const std::string& xmlData);
    bool sendMessageToSVXProcess(const std::string& message, const std::string& xmlData);
    bool sendBroadcastMessage(const std::string& message, const std::string& xmlData);

    // Synchronous application queries; an empty appID sends nothing.
    std::string getAppPath(const std::string& appID);
    bool launchApp(const std::string& appID, const bool& focus, const std::string& cmdLine,
                   const bool& async);
    bool isAppInstalled(const std::string& appID);
    bool isAppRunning(const std::string& appID);
    int getProcessId(const std::string& appID);

private:
    MessageObject newMessage() const;
    std::string send(const MessageObject& message);
    std::string query(const std::string& message, const std::string& appID);

    ExternalGatewayBase* gateway;
    CmdCntrClientInfo info;
};
