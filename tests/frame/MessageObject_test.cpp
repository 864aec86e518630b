/*
 * Checks the message object against the C structure it is read from and turned into, and the
 * output object that carries a reply back. The theme throughout is who owns a text: a message
 * copies its strings or borrows the payload, lends out a structure that it keeps itself, and an
 * output either passes on static text or allocates a copy together with the function that frees
 * it.
 */
#include "frame/MessageObject.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Gives each field a value that differs from the default, so a field that is not copied shows up.
// The pointers refer to string literals and stay valid after the structure is returned.
MessageStruct FilledStruct(int version) {
    MessageStruct s{};
    s.version = version;
    s.targetType = "Applet";
    s.targetID = "tid";
    s.targetVersion = "tv";
    s.targetInstanceID = "tiid";
    s.sourceID = "sid";
    s.sourceVersion = "sv";
    s.sourceInstanceID = "siid";
    s.message = "Init";
    s.xmlData = "<data/>";
    s.isAsync = 1;
    s.enableLog = 0;
    s.mainThread = 1;
    s.requestID = "req-1";
    s.isMsgExternal = 1;
    return s;
}

TEST(MessageObject, DefaultsAndTheirStructure) {
    MessageObject m;
    const MessageStruct* s = m.convertToMessageStruct();
    EXPECT_EQ(s->version, 2);
    EXPECT_STREQ(s->targetType, "Invalid");
    // Unset texts come out as empty strings, not as null, so the structure of a new message passes
    // IsValidMessageStruct.
    for (const char* text : {s->targetID, s->targetVersion, s->targetInstanceID, s->sourceID,
                             s->sourceVersion, s->sourceInstanceID, s->message, s->xmlData,
                             s->requestID})
        EXPECT_STREQ(text, "");
    EXPECT_EQ(s->enableLog, 1);
    EXPECT_EQ(s->isAsync, 0);
    EXPECT_EQ(s->mainThread, 0);
    EXPECT_EQ(s->isMsgExternal, 0);
}

// requestID is taken from version 2 on: a version 1 structure gives an empty id even though the
// field holds "req-1". From version 2 on a null id is accepted and read as empty.
TEST(MessageObject, FromStructByVersion) {
    struct Case {
        int version;
        const char* requestID;
        const char* expected;
    } cases[] = {{1, "req-1", ""}, {2, "req-1", "req-1"}, {2, nullptr, ""}, {3, "r3", "r3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        MessageStruct s = FilledStruct(c.version);
        s.requestID = c.requestID;
        MessageObject m(s);
        EXPECT_EQ(m.requestID, c.expected);
        EXPECT_TRUE(m.isMsgExternal);  // read in every version
        EXPECT_EQ(m.targetType, "Applet");
        EXPECT_EQ(m.targetInstanceID, "tiid");
        EXPECT_EQ(m.sourceInstanceID, "siid");
        EXPECT_EQ(m.message, "Init");
        EXPECT_EQ(m.xmlData, "<data/>");
        EXPECT_TRUE(m.isAsync);
        EXPECT_FALSE(m.enableLog);
        EXPECT_TRUE(m.mainThread);
    }
}

TEST(MessageObject, RoundTripThroughStruct) {
    MessageStruct s = FilledStruct(2);
    MessageObject m(s);
    MessageObject back(*m.convertToMessageStruct());
    EXPECT_EQ(back.requestID, "req-1");
    EXPECT_EQ(back.sourceVersion, "sv");
    EXPECT_TRUE(back.isMsgExternal);
    EXPECT_FALSE(back.enableLog);
}

TEST(MessageObject, AssignmentKeepsOwnBuffer) {
    MessageObject a;
    a.message = "first";
    // The returned structure belongs to the object and is filled again by the next call, so its
    // former contents should not be relied on after that.
    MessageStruct* before = a.convertToMessageStruct();
    MessageObject b;
    b.message = "second";
    b.requestID = "r";
    a = b;
    MessageStruct* after = a.convertToMessageStruct();
    // Assignment copies the values but leaves each object its own structure. If the pointer were
    // shared, filling one object's structure would change the other's.
    EXPECT_EQ(before, after);
    EXPECT_STREQ(after->message, "second");
    EXPECT_NE(after, b.convertToMessageStruct());
    MessageObject c(a);
    EXPECT_NE(c.convertToMessageStruct(), a.convertToMessageStruct());
    EXPECT_EQ(c.requestID, "r");
}

// A borrowed text is followed by a NUL whatever it was made from, so "%s" logs it.
TEST(BorrowedText, EndsWithANul) {
    // The length is passed explicitly because the constructor without it would stop at the inner
    // NUL after two characters.
    const std::string withNul("ab\0cd", 5);
    const BorrowedText fromString(withNul);
    EXPECT_EQ(fromString.size(), 5u);
    EXPECT_EQ(fromString.c_str()[5], '\0');
    EXPECT_EQ(fromString.view(), withNul);
    const BorrowedText fromLiteral("xyz");
    EXPECT_EQ(fromLiteral.size(), 3u);
    EXPECT_EQ(fromLiteral.c_str()[3], '\0');
    // The cast selects the constructor for C strings. Null becomes an empty text that can still be
    // printed.
    const BorrowedText fromNull(static_cast<const char*>(nullptr));
    EXPECT_TRUE(fromNull.empty());
    EXPECT_STREQ(fromNull.c_str(), "");
}

// Built to borrow, the object reads the payload where the host put it; a copy owns it again.
TEST(MessageObject, BorrowsThePayloadForOneCall) {
    const MessageStruct s = FilledStruct(2);
    // The payload is not copied, so the structure has to outlive this object.
    const MessageObject borrowed(s, MessageObject::BorrowXmlData{});
    const MessageObject owning(s);
    // The string member stays empty while borrowing, so code that may get such an object has to
    // read the payload through xmlDataText().
    EXPECT_EQ(borrowed.xmlData, "");
    // On char pointers EXPECT_EQ compares addresses, so this shows that it is the same memory and
    // not an equal copy.
    EXPECT_EQ(borrowed.xmlDataText().c_str(), s.xmlData);
    EXPECT_EQ(borrowed.xmlDataText().size(), std::strlen(s.xmlData));
    EXPECT_EQ(borrowed.convertToMessageStruct()->xmlData, s.xmlData);
    EXPECT_EQ(borrowed.ConvertToXMLString(), owning.ConvertToXMLString());
    // The other fields as from any structure.
    EXPECT_EQ(borrowed.targetType, owning.targetType);
    EXPECT_EQ(borrowed.sourceInstanceID, owning.sourceInstanceID);
    EXPECT_EQ(borrowed.message, owning.message);
    EXPECT_EQ(borrowed.requestID, "req-1");
    EXPECT_TRUE(borrowed.isAsync);
    EXPECT_FALSE(borrowed.enableLog);
    EXPECT_TRUE(borrowed.isMsgExternal);

    // Copying and assigning both turn the borrowed payload into an owned string, so a copy may be
    // kept after the host's structure is gone.
    const MessageObject copy(borrowed);
    EXPECT_EQ(copy.xmlData, "<data/>");
    EXPECT_EQ(copy.xmlDataText().c_str(), copy.xmlData.c_str());
    MessageObject assigned;
    assigned = borrowed;
    EXPECT_EQ(assigned.xmlData, "<data/>");
    EXPECT_EQ(assigned.xmlDataText().c_str(), assigned.xmlData.c_str());

    // The owning object's payload is its own string.
    EXPECT_EQ(owning.xmlDataText().c_str(), owning.xmlData.c_str());
    MessageStruct null = s;
    null.xmlData = nullptr;
    // The temporary object lives until the end of the full expression, so the pointer is still
    // good during the comparison.
    EXPECT_STREQ(MessageObject(null, MessageObject::BorrowXmlData{}).xmlDataText().c_str(), "");
}

TEST(MessageObject, IsValidMessageStruct) {
    EXPECT_FALSE(MessageObject::IsValidMessageStruct(nullptr));
    MessageStruct good = FilledStruct(2);
    EXPECT_TRUE(MessageObject::IsValidMessageStruct(&good));
    // Takes the nine required texts one at a time through pointers to members, with the rest left
    // intact, so a check that skipped a field would be found.
    const char* MessageStruct::*fields[] = {
        &MessageStruct::targetType,       &MessageStruct::targetID, &MessageStruct::targetVersion,
        &MessageStruct::targetInstanceID, &MessageStruct::sourceID, &MessageStruct::sourceVersion,
        &MessageStruct::sourceInstanceID, &MessageStruct::message,  &MessageStruct::xmlData};
    for (auto field : fields) {
        MessageStruct bad = good;
        bad.*field = nullptr;
        EXPECT_FALSE(MessageObject::IsValidMessageStruct(&bad));
    }
    MessageStruct noRequest = good;
    noRequest.requestID = nullptr;
    // Neither the id nor the version takes part in the check: a null id and version -7 still pass.
    noRequest.version = -7;
    EXPECT_TRUE(MessageObject::IsValidMessageStruct(&noRequest));
}

TEST(ProcessMessageOutput, GetOutputKinds) {
    static const char kLiteral[] = "Success";
    // A marker that is not null, so that GetOutput setting it to null can be seen. It is not
    // called.
    FreeFunction freeOut = reinterpret_cast<FreeFunction>(1);

    ProcessMessageOutput literal(kLiteral);
    // Static text is handed out as it is, with no function to free it.
    EXPECT_EQ(literal.GetOutput(&freeOut), kLiteral);
    EXPECT_EQ(freeOut, nullptr);

    static const char kEmptyLiteral[] = "";
    ProcessMessageOutput emptyLiteral(kEmptyLiteral);
    EXPECT_EQ(emptyLiteral.GetOutput(&freeOut), kEmptyLiteral);
    EXPECT_FALSE(emptyLiteral.HasOutputData());

    // Set again, as the calls above cleared it. An empty owned text needs no allocation and so
    // comes with no free function either.
    freeOut = reinterpret_cast<FreeFunction>(1);
    ProcessMessageOutput emptyOwned(std::string(""));
    EXPECT_STREQ(emptyOwned.GetOutput(&freeOut), "");
    EXPECT_EQ(freeOut, nullptr);
    EXPECT_FALSE(emptyOwned.HasOutputData());

    ProcessMessageOutput owned(std::string("Success"));
    // The caller gets its own copy and must release it through the function returned with it, as
    // the check below does once.
    const char* copy = owned.GetOutput(&freeOut);
    EXPECT_EQ(freeOut, &FreeOutputBuffer);
    EXPECT_NE(copy, owned.output.c_str());
    // Eight bytes: the seven letters and the NUL at the end.
    EXPECT_EQ(std::memcmp(copy, "Success", 8), 0);
    EXPECT_TRUE(freeOut(copy));
    EXPECT_TRUE(owned.HasOutputData());
    EXPECT_EQ(owned.GetOutputStr(), "Success");

    // No out-parameter: the text stays owned by the output, nothing is allocated.
    EXPECT_EQ(owned.GetOutput(nullptr), owned.output.c_str());
}

// Static text goes first if it is not empty; otherwise the owned text is used, even when a static
// pointer is set.
TEST(ProcessMessageOutput, GetOutputStrPrefersNonEmptyStatic) {
    ProcessMessageOutput o("static");
    o.output = "owned";
    EXPECT_EQ(o.GetOutputStr(), "static");
    o.staticOutput = "";
    EXPECT_EQ(o.GetOutputStr(), "owned");
    EXPECT_TRUE(o.HasOutputData());
}

TEST(FreeOutputBuffer, AcceptsNull) {
    // A caller can pass on a null output without testing it first.
    EXPECT_TRUE(FreeOutputBuffer(nullptr));
}

}  // namespace
