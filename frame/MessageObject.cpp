/*
 * Carries messages and replies across the C boundary. An incoming structure is read into owned
 * strings, with its payload either copied or borrowed in place; an outgoing message is laid out as
 * a structure whose pointers lead into the object's own strings. A reply leaves as static text, as
 * text its output still owns, or as a heap copy the host releases through FreeOutputBuffer.
 */
#include "frame/MessageObject.h"

#include <cstdlib>
#include <cstring>

namespace {
std::string TextOrEmpty(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}
}  // namespace

// The other constructors delegate here, so structBuffer is never null when convertToMessageStruct
// writes through it.
MessageObject::MessageObject() : structBuffer(new MessageStruct{}) {}

MessageObject::MessageObject(const MessageStruct& s) : MessageObject() {
    readStruct(s, true);
}

MessageObject::MessageObject(const MessageStruct& s, BorrowXmlData) : MessageObject() {
    readStruct(s, false);
}

void MessageObject::readStruct(const MessageStruct& s, bool copyXmlData) {
    targetType = TextOrEmpty(s.targetType);
    targetID = TextOrEmpty(s.targetID);
    targetVersion = TextOrEmpty(s.targetVersion);
    targetInstanceID = TextOrEmpty(s.targetInstanceID);
    sourceID = TextOrEmpty(s.sourceID);
    sourceVersion = TextOrEmpty(s.sourceVersion);
    sourceInstanceID = TextOrEmpty(s.sourceInstanceID);
    message = TextOrEmpty(s.message);
    if (copyXmlData) {
        xmlData = TextOrEmpty(s.xmlData);
    } else {
        borrowed.emplace(s.xmlData);
    }
    isAsync = s.isAsync != 0;
    enableLog = s.enableLog != 0;
    mainThread = s.mainThread != 0;
    isMsgExternal = s.isMsgExternal != 0;
    // Read only from version 2 on; for a lower version the field is not touched and requestID
    // stays empty.
    if (s.version >= 2) requestID = TextOrEmpty(s.requestID);
}

MessageObject::MessageObject(const MessageObject& other) : MessageObject() {
    copyFields(other);
}

MessageObject& MessageObject::operator=(const MessageObject& other) {
    if (this != &other) copyFields(other);
    return *this;
}

MessageObject::~MessageObject() = default;

// structBuffer is left out on purpose: its pointers may lead into the other object's strings, and
// each object fills its own.
void MessageObject::copyFields(const MessageObject& other) {
    targetType = other.targetType;
    targetID = other.targetID;
    targetVersion = other.targetVersion;
    targetInstanceID = other.targetInstanceID;
    sourceID = other.sourceID;
    sourceVersion = other.sourceVersion;
    sourceInstanceID = other.sourceInstanceID;
    requestID = other.requestID;
    message = other.message;
    // A borrowed payload is copied: the copy may outlive the call.
    if (other.borrowed)
        xmlData.assign(other.borrowed->data(), other.borrowed->size());
    else
        xmlData = other.xmlData;
    borrowed.reset();
    isAsync = other.isAsync;
    enableLog = other.enableLog;
    mainThread = other.mainThread;
    isMsgExternal = other.isMsgExternal;
}

MessageStruct* MessageObject::convertToMessageStruct() const {
    // The buffer is reused, so a second call overwrites the structure an earlier one returned.
    MessageStruct& s = *structBuffer;
    s = MessageStruct{};
    s.version = 2;
    s.targetType = targetType.c_str();
    s.targetID = targetID.c_str();
    s.targetVersion = targetVersion.c_str();
    s.targetInstanceID = targetInstanceID.c_str();
    s.sourceID = sourceID.c_str();
    s.sourceVersion = sourceVersion.c_str();
    s.sourceInstanceID = sourceInstanceID.c_str();
    s.message = message.c_str();
    // The BorrowedText is a temporary, but the pointer outlives it: it leads to the host's text or
    // to xmlData.
    s.xmlData = xmlDataText().c_str();
    s.isAsync = isAsync ? 1 : 0;
    s.enableLog = enableLog ? 1 : 0;
    s.mainThread = mainThread ? 1 : 0;
    s.requestID = requestID.c_str();
    s.isMsgExternal = isMsgExternal ? 1 : 0;
    return &s;
}

bool MessageObject::IsValidMessageStruct(const MessageStruct* s) {
    return s != nullptr && s->targetType != nullptr && s->targetID != nullptr &&
           s->targetVersion != nullptr && s->targetInstanceID != nullptr &&
           s->sourceID != nullptr && s->sourceVersion != nullptr &&
           s->sourceInstanceID != nullptr && s->message != nullptr && s->xmlData != nullptr;
}

BorrowedText MessageObject::xmlDataText() const {
    return borrowed ? *borrowed : BorrowedText(xmlData);
}

extern "C" bool FreeOutputBuffer(const void* text) {
    // Pairs with the malloc in GetOutput; the two must change together.
    std::free(const_cast<void*>(text));
    return true;
}

const char* ProcessMessageOutput::GetOutput(FreeFunction* freeOut) const {
    // Cleared first, so the returns that hand out static text, also after a failed allocation,
    // tell the host there is nothing to free.
    if (freeOut != nullptr) *freeOut = nullptr;
    if (staticOutput != nullptr) return staticOutput;
    if (output.empty()) return "";
    // With nowhere to hand a free function, the text stays owned by this output.
    if (freeOut == nullptr) return output.c_str();
    char* copy = static_cast<char*>(std::malloc(output.size() + 1));
    if (copy == nullptr) return "";
    std::memcpy(copy, output.c_str(), output.size() + 1);
    *freeOut = FreeOutputBuffer;
    return copy;
}

bool ProcessMessageOutput::HasOutputData() const {
    return (staticOutput != nullptr && staticOutput[0] != '\0') || !output.empty();
}

std::string ProcessMessageOutput::GetOutputStr() const {
    // An empty static text falls through to the owned one here, whereas GetOutput returns any
    // static text that is set.
    if (staticOutput != nullptr && staticOutput[0] != '\0') return staticOutput;
    return output;
}
