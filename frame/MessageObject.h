#pragma once
// The command message inside the plug-in, and a handler's result.
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frame/PluginABI.h"

// A text read where it lies, for the length of one call: a message's payload where the host put
// it, or a string's characters. Always followed by a NUL, so it can be logged with "%s".
class BorrowedText {
public:
    BorrowedText(const std::string& text)  // NOLINT: strings convert
        : data_(text.c_str()), size_(text.size()) {}
    BorrowedText(const char* text)  // NOLINT: literals convert; null reads as ""
        : data_(text != nullptr ? text : ""), size_(std::strlen(data_)) {}

    const char* c_str() const { return data_; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return std::string_view(data_, size_); }

private:
    const char* data_;
    std::size_t size_;
};

class MessageObject {
public:
    MessageObject();
    // From the `command` XML form; fields the document does not give keep their defaults.
    explicit MessageObject(const std::string& xml);
    // From the boundary structure; a null text counts as "".
    explicit MessageObject(const MessageStruct& s);
    // The same for one delivery whose handler reads the payload in place: xmlData stays empty
    // and xmlDataText() is the host's text, so `s` must outlive the object. A copy of the
    // object owns the payload again.
    struct BorrowXmlData {};
    MessageObject(const MessageStruct& s, BorrowXmlData);
    MessageObject(const MessageObject& other);
    MessageObject& operator=(const MessageObject& other);
    ~MessageObject();

    // Fills this object's own structure and returns it; valid while the object lives unchanged.
    MessageStruct* convertToMessageStruct() const;
    // The `command` XML form, or "<undefined/>" when it cannot be built.
    std::string ConvertToXMLString() const;

    // True when `s` is not null and none of its nine texts targetType..xmlData is null.
    static bool IsValidMessageStruct(const MessageStruct* s);

    // The payload: the host's text when this object borrows it, else xmlData.
    BorrowedText xmlDataText() const;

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
    void readStruct(const MessageStruct& s, bool copyXmlData);
    void copyFields(const MessageObject& other);
    std::unique_ptr<MessageStruct> structBuffer;
    std::optional<BorrowedText> borrowed;  // the host's payload, for one call
};

// Releases a text the plug-in handed to the host; null is accepted. Always true.
extern "C" bool FreeOutputBuffer(const void* text);

// One handler's result: a borrowed static text, or an owned copy.
class ProcessMessageOutput {
public:
    ProcessMessageOutput() = default;
    ProcessMessageOutput(const char* text) : staticOutput(text) {}   // NOLINT: literals convert
    ProcessMessageOutput(const std::string& text) : output(text) {}  // NOLINT

    // The reply for the host: the static text with a null free function, the static "" for an
    // empty owned text, or a heap copy with FreeOutputBuffer written into freeOut.
    const char* GetOutput(FreeFunction* freeOut) const;
    bool HasOutputData() const;
    std::string GetOutputStr() const;

    std::string output;
    const char* staticOutput = nullptr;
};
