// The three functions the host looks up after loading the plug-in. Each is a thin trampoline:
// it checks its arguments and hands over to C++ code; nothing throws across the boundary.
#include <libxml/parser.h>

#include <exception>

#include "frame/Logging.h"
#include "frame/MessageObject.h"
#include "frame/PluginABI.h"
#include "frame/ProcessMessageManager.h"

#define FP_EXPORT extern "C" __attribute__((visibility("default")))

// commandLine: the host's arguments XML, borrowed for the call. initStructure: the host's
// callbacks, borrowed for the call (the words are copied). Host thread.
FP_EXPORT int initialize(const char* commandLine, InitializationStructure* initStructure) noexcept {
    if (commandLine == nullptr || initStructure == nullptr) return 0;
    try {
        xmlInitParser();
        kLogMessageFnPtr.store(initStructure->logCallback, std::memory_order_release);
        FP_LOG(30, "", "", "Initialize called: %s", commandLine);
        return GetMessageManager()->initialize(commandLine, initStructure);
    } catch (...) {
        return 0;
    }
}

// message: borrowed for the call. freeOut: where the reply's free function goes (may be null;
// then a computed reply stays valid until the next call on this thread). Host thread.
FP_EXPORT const char* processMessage(MessageStruct* message, FreeFunction* freeOut) noexcept {
    if (!MessageObject::IsValidMessageStruct(message)) {
        if (freeOut != nullptr) *freeOut = nullptr;
        return "InvalidArguments";
    }
    try {
        // A handler that borrows the payload reads it where the host put it: no copy to make
        // and, for a large message, none to free.
        MessageObject messageObject = ProcessMessageManager::borrowsText(message->message)
                                          ? MessageObject(*message, MessageObject::BorrowXmlData{})
                                          : MessageObject(*message);
        ProcessMessageOutput output;
        ProcessMessageManager* manager =
            ProcessMessageManager::getInstance(messageObject.targetInstanceID, false);
        if (manager == nullptr) manager = GetMessageManager();
        manager->processMessage(messageObject.message, messageObject.xmlData, output,
                                messageObject);
        if (freeOut == nullptr) {
            thread_local ProcessMessageOutput lastReply;
            lastReply = output;
            return lastReply.GetOutput(nullptr);
        }
        return output.GetOutput(freeOut);
    } catch (...) {
        if (freeOut != nullptr) *freeOut = nullptr;
        return "";
    }
}

// arguments: borrowed for the call. Host thread.
FP_EXPORT int finalize(const char* arguments) noexcept {
    if (arguments == nullptr) return 0;
    try {
        FP_LOG(30, "", "", "Finalize called: %s", arguments);
        return GetMessageManager()->finalize(arguments);
    } catch (...) {
        return 0;
    }
}
