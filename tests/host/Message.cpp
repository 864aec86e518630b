/*
 * Converts command messages between the pointer-based MessageStruct and the host's own Message,
 * which holds its texts as strings. On the way in, FromStruct copies each text and turns a null
 * pointer into an empty string plus a bit in nullTexts; on the way out, MessageBuffer reads that
 * bit to decide between a null pointer and the stored text. The Text enumerators index the name
 * table, the pointer array and the bit mask alike, so their order is shared by all three.
 */
#include "Message.h"

namespace fakehost {

const char* TextName(Text t) {
    // Indexed by the enumerator's value with no range check, so the entries must stay in the order
    // of Text.
    static const char* const kNames[kTextCount] = {
        "targetType",    "targetID",         "targetVersion", "targetInstanceID", "sourceID",
        "sourceVersion", "sourceInstanceID", "message",       "xmlData",          "requestID"};
    return kNames[static_cast<unsigned>(t)];
}

std::string& Message::text(Text t) {
    // Casting const away is allowed here because this overload runs on a non-const Message.
    return const_cast<std::string&>(static_cast<const Message*>(this)->text(t));
}

const std::string& Message::text(Text t) const {
    switch (t) {
        case Text::TargetType:
            return targetType;
        case Text::TargetID:
            return targetID;
        case Text::TargetVersion:
            return targetVersion;
        case Text::TargetInstanceID:
            return targetInstanceID;
        case Text::SourceID:
            return sourceID;
        case Text::SourceVersion:
            return sourceVersion;
        case Text::SourceInstanceID:
            return sourceInstanceID;
        case Text::MessageName:
            return message;
        case Text::XmlData:
            return xmlData;
        case Text::RequestID:
            break;
    }
    return requestID;
}

Message& Message::setNull(Text t, bool null) {
    // SourceID has the value 4, so its bit is 1 << 4 = 16.
    unsigned bit = 1u << static_cast<unsigned>(t);
    nullTexts = null ? (nullTexts | bit) : (nullTexts & ~bit);
    return *this;
}

Message Message::FromStruct(const MessageStruct& s) {
    Message m;
    m.version = s.version;
    const char* const texts[kTextCount] = {
        s.targetType,    s.targetID,         s.targetVersion, s.targetInstanceID, s.sourceID,
        s.sourceVersion, s.sourceInstanceID, s.message,       s.xmlData,          s.requestID};
    for (unsigned i = 0; i < kTextCount; ++i) {
        Text t = static_cast<Text>(i);
        if (texts[i] == nullptr) {
            // Clearing matters for targetType, which a new Message starts as "Applet".
            m.text(t).clear();
            m.setNull(t);
        } else {
            m.text(t) = texts[i];
        }
    }
    m.isAsync = s.isAsync != 0;
    m.enableLog = s.enableLog != 0;
    m.mainThread = s.mainThread != 0;
    m.isMsgExternal = s.isMsgExternal != 0;
    return m;
}

MessageBuffer::MessageBuffer(const Message& m) : message_(m) {
    auto pointer = [this](Text t) {
        // The null bit wins over any stored text. The pointers lead into message_, the buffer's
        // own copy, so the caller's Message may change or go away afterwards.
        return message_.isNull(t) ? nullptr : message_.text(t).c_str();
    };
    structure_.version = message_.version;
    structure_.targetType = pointer(Text::TargetType);
    structure_.targetID = pointer(Text::TargetID);
    structure_.targetVersion = pointer(Text::TargetVersion);
    structure_.targetInstanceID = pointer(Text::TargetInstanceID);
    structure_.sourceID = pointer(Text::SourceID);
    structure_.sourceVersion = pointer(Text::SourceVersion);
    structure_.sourceInstanceID = pointer(Text::SourceInstanceID);
    structure_.message = pointer(Text::MessageName);
    structure_.xmlData = pointer(Text::XmlData);
    structure_.isAsync = message_.isAsync ? 1 : 0;
    structure_.enableLog = message_.enableLog ? 1 : 0;
    structure_.mainThread = message_.mainThread ? 1 : 0;
    structure_.requestID = pointer(Text::RequestID);
    structure_.isMsgExternal = message_.isMsgExternal ? 1 : 0;
}

}  // namespace fakehost
