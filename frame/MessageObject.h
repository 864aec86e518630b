#pragma once
// The command message inside the plug-in, and a handler's result.
#include <memory>
#include <string>

#include "frame/PluginABI.h"

class MessageObject {
public:
    MessageObject();
    // From the `command` XML form; fields the document does not give keep their defaults.
    explicit MessageObject(const std::string& xml);
    // From the boundary structure; a null text counts as "".
    explicit MessageObject(const MessageStruct& s);
    MessageObject(const MessageObject& other);
    MessageObject& operator=(const MessageObject& other);
    ~MessageObject();

    // Fills this object's own structure and returns it; valid while the object lives unchanged.
    MessageStruct* convertToMessageStruct() const;
    // The `command` XML form, or "<undefined/>" when it cannot be built.
    std::string ConvertToXMLString() const;

    // True when `s` is not null and none of its nine texts targetType..xmlData is null.
    static bool IsValidMessageStruct(const MessageStruct* s);

    std::string targetType = "Invalid";
    std::string targetID;
    std::string targetVersion;
    std::string targetInstanceID;
    std::string sourceID;
    std::string sourceVersion;
    std::string sourceInstanceID;
    std::string requestID;
    std::string message;
    std::string xmlData;
    bool isAsync = false;
    bool enableLog = true;
    bool mainThread = false;
    bool isMsgExternal = false;

private:
    void copyFields(const MessageObject& other);
    std::unique_ptr<MessageStruct> structBuffer;
};

// Releases a text the plug-in handed to the host; null is accepted. Always true.
extern "C" bool FreeOutputBuffer(const void* text);

// One handler's result: a borrowed static text, or an owned copy.
class ProcessMessageOutput {
public:
    ProcessMessageOutput() = default;
    ProcessMessageOutput(const char* text) : staticOutput(text) {}  // NOLINT: literals convert
    ProcessMessageOutput(const std::string& text) : output(text) {}  // NOLINT

    // The reply for the host: the static text with a null free function, the static "" for an
    // empty owned text, or a heap copy with FreeOutputBuffer written into freeOut.
    const char* GetOutput(FreeFunction* freeOut) const;
    bool HasOutputData() const;
    std::string GetOutputStr() const;

    std::string output;
    const char* staticOutput = nullptr;
};
