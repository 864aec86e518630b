#pragma once
// A command message as the host keeps it: owned copies of every field. Any text may stand for a
// null pointer, so that malformed structures can be built and odd outgoing ones recorded.
#include <cstdint>
#include <string>

#include "HostABI.h"

namespace fakehost {

enum class Text : unsigned {
    TargetType,
    TargetID,
    TargetVersion,
    TargetInstanceID,
    SourceID,
    SourceVersion,
    SourceInstanceID,
    MessageName,
    XmlData,
    RequestID,
};
constexpr unsigned kTextCount = 10;

// The field's name as the structure spells it.
const char* TextName(Text t);

struct Message {
    int32_t version = 2;
    std::string targetType = "Applet";
    std::string targetID;
    std::string targetVersion;
    std::string targetInstanceID;
    std::string sourceID;
    std::string sourceVersion;
    std::string sourceInstanceID;
    std::string message;
    std::string xmlData;
    std::string requestID;
    bool isAsync = false;
    bool enableLog = true;
    bool mainThread = false;
    bool isMsgExternal = false;

    // Texts that were null pointers, or are to be sent as null pointers (one bit per Text).
    unsigned nullTexts = 0;

    std::string& text(Text t);
    const std::string& text(Text t) const;
    bool isNull(Text t) const { return (nullTexts >> static_cast<unsigned>(t)) & 1u; }
    Message& setNull(Text t, bool null = true);

    // A copy of every field of `s`; requestID is copied whatever the version says.
    static Message FromStruct(const MessageStruct& s);
};

// A MessageStruct whose texts point into a copy of a Message; valid while the buffer lives.
class MessageBuffer {
public:
    explicit MessageBuffer(const Message& m);
    MessageBuffer(const MessageBuffer&) = delete;
    MessageBuffer& operator=(const MessageBuffer&) = delete;

    MessageStruct* get() { return &structure_; }

private:
    Message message_;
    MessageStruct structure_{};
};

}  // namespace fakehost
