#pragma once
// The structures that cross the boundary with the host. Their layout is shared with the host and
// must not change: on 64-bit every field keeps its order with natural alignment.
#include <cstddef>
#include <cstdint>

extern "C" {

// Frees a text handed over across the boundary. Whoever hands a text over hands its free function
// beside it; the receiver calls it once when done. A null FreeFunction means a static text.
typedef bool (*FreeFunction)(const void* text);

// One command message, in either direction. Every text is NUL-terminated UTF-8 and is owned by
// whoever filled the structure; the receiver borrows it for the duration of the call only.
struct MessageStruct {
    int32_t version;               // 2 whenever the plug-in fills it
    const char* targetType;
    const char* targetID;
    const char* targetVersion;
    const char* targetInstanceID;
    const char* sourceID;
    const char* sourceVersion;
    const char* sourceInstanceID;
    const char* message;           // the message name
    const char* xmlData;           // the payload
    uint8_t isAsync;               // 0 or 1
    uint8_t enableLog;             // 0 or 1
    uint8_t mainThread;            // 0 or 1
    const char* requestID;         // read from version 2 on
    uint8_t isMsgExternal;         // read in every version
};

// The host's send callback: called on the host's thread or the panel's update thread. Returns the
// host's reply (or null) and writes the reply's free function (or null) into freeOut.
typedef const char* (*SendCallback)(MessageStruct* message, FreeFunction* freeOut);

// The host's log callback: level, module, component, text1, text2, printf format and arguments.
// Called from the host's thread and the update thread.
typedef void (*LogCallback)(int level, const char* module, const char* component,
                            const char* text1, const char* text2, const char* format, ...);

// What the host passes to initialize: five pointer-sized words, borrowed for that call only.
struct InitializationStructure {
    void* hostData;              // word 0: not read
    SendCallback sendCallback;   // word 1
    LogCallback logCallback;     // word 2
    void* hostCallback3;         // word 3: kept, never called
    void* hostCallback4;         // word 4: kept, never called
};

}  // extern "C"

static_assert(sizeof(void*) != 8 || (offsetof(MessageStruct, targetType) == 8 &&
                                     offsetof(MessageStruct, xmlData) == 72 &&
                                     offsetof(MessageStruct, isAsync) == 80 &&
                                     offsetof(MessageStruct, mainThread) == 82 &&
                                     offsetof(MessageStruct, requestID) == 88 &&
                                     offsetof(MessageStruct, isMsgExternal) == 96 &&
                                     sizeof(MessageStruct) == 104),
              "MessageStruct layout is shared with the host");
static_assert(sizeof(InitializationStructure) == 5 * sizeof(void*),
              "InitializationStructure is five words");
