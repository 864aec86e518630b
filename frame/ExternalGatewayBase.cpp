/*
 * Keeps the host's callbacks and sends messages through the send callback, returning the reply as
 * an owned string. Until registerHost has stored that callback, a send does nothing and returns
 * "".
 */
#include "frame/ExternalGatewayBase.h"

bool ExternalGatewayBase::registerHost(InitializationStructure* s) {
    if (s == nullptr) return false;
    mSendCallback.store(s->sendCallback);
    mLogCallback.store(s->logCallback);
    mHostCallback3.store(s->hostCallback3);
    mHostCallback4.store(s->hostCallback4);
    return true;
}

std::string ExternalGatewayBase::sendMessage(const MessageObject& m) {
    SendCallback send = mSendCallback.load();
    if (send == nullptr) return "";
    FreeFunction freeReply = nullptr;
    const char* reply = send(m.convertToMessageStruct(), &freeReply);
    if (reply == nullptr) return "";
    // Copied before freeReply runs, since the host's text must not be read after that.
    std::string copy(reply);
    if (freeReply != nullptr) freeReply(reply);
    return copy;
}

std::string ExternalGatewayBase::sendMessageToHost(const MessageObject& m) { return sendMessage(m); }

// The caller's message keeps the new targetType afterwards.
std::string ExternalGatewayBase::sendMessageToCore(MessageObject& m) {
    m.targetType = "Core";
    return sendMessage(m);
}

std::string ExternalGatewayBase::sendMessageToProcContainer(MessageObject& m) {
    m.targetType = "ProcessExe";
    return sendMessage(m);
}
