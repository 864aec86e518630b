#pragma once
// The host's callbacks as the plug-in keeps them; every outgoing message goes through here.
#include <atomic>
#include <string>

#include "frame/MessageObject.h"
#include "frame/PluginABI.h"

class ExternalGatewayBase {
public:
    ExternalGatewayBase() = default;
    ~ExternalGatewayBase() = default;
    ExternalGatewayBase(const ExternalGatewayBase&) = delete;
    ExternalGatewayBase& operator=(const ExternalGatewayBase&) = delete;

    // Copies words 1 to 4; null gives false and changes nothing.
    bool registerHost(InitializationStructure* s);

    // Sends synchronously (whatever isAsync says) and returns the host's reply, "" for none.
    // Any thread may call it with a message of its own.
    std::string sendMessage(const MessageObject& m);
    std::string sendMessageToHost(const MessageObject& m);
    std::string sendMessageToCore(MessageObject& m);
    std::string sendMessageToProcContainer(MessageObject& m);

    // Atomic: a second initialize may set them again while the update thread sends.
    std::atomic<SendCallback> mSendCallback{nullptr};
    std::atomic<LogCallback> mLogCallback{nullptr};
    std::atomic<void*> mHostCallback3{nullptr};
    std::atomic<void*> mHostCallback4{nullptr};
};
