#pragma once
// The boundary with the plug-in as a host sees it. The host defines these structures itself
// (it never includes the plug-in's headers), so a layout that drifts on either side is caught
// by the offsets below and by the tests that load the plug-in.
#include <cstddef>
#include <cstdint>

namespace fakehost {

extern "C" {

// Frees a text handed across the boundary; null means a static text that is never freed.
typedef bool (*FreeFunction)(const void* text);

// One command message, in either direction. The texts are owned by whoever filled the
// structure and are borrowed by the receiver for the duration of the call.
struct MessageStruct {
    int32_t version;
    const char* targetType;
    const char* targetID;
    const char* targetVersion;
    const char* targetInstanceID;
    const char* sourceID;
    const char* sourceVersion;
    const char* sourceInstanceID;
    const char* message;
    const char* xmlData;
    uint8_t isAsync;
    uint8_t enableLog;
    uint8_t mainThread;
    const char* requestID;  // read from version 2 on
    uint8_t isMsgExternal;  // read in every version
};

// The host's send callback: returns the reply (or null) and its free function (or null).
typedef const char* (*SendCallback)(MessageStruct* message, FreeFunction* freeOut);

// The host's log callback; the plug-in does not use its result.
typedef void (*LogCallback)(int level, const char* module, const char* component, const char* text1,
                            const char* text2, const char* format, ...);

// Five pointer-sized words handed to initialize, borrowed for that call.
struct InitializationStructure {
    void* hostData;          // word 0: not read by the plug-in
    SendCallback send;       // word 1
    LogCallback log;         // word 2
    void* furtherCallback3;  // word 3: kept by the plug-in, never called
    void* furtherCallback4;  // word 4: kept by the plug-in, never called
};

// The three exported entry points.
typedef int (*InitializeFunction)(const char* commandLine, InitializationStructure* init);
typedef const char* (*ProcessMessageFunction)(MessageStruct* message, FreeFunction* freeOut);
typedef int (*FinalizeFunction)(const char* arguments);

}  // extern "C"

static_assert(sizeof(void*) == 8, "the host is built for 64-bit plug-ins");
static_assert(offsetof(MessageStruct, version) == 0);
static_assert(offsetof(MessageStruct, targetType) == 8);
static_assert(offsetof(MessageStruct, targetID) == 16);
static_assert(offsetof(MessageStruct, targetVersion) == 24);
static_assert(offsetof(MessageStruct, targetInstanceID) == 32);
static_assert(offsetof(MessageStruct, sourceID) == 40);
static_assert(offsetof(MessageStruct, sourceVersion) == 48);
static_assert(offsetof(MessageStruct, sourceInstanceID) == 56);
static_assert(offsetof(MessageStruct, message) == 64);
static_assert(offsetof(MessageStruct, xmlData) == 72);
static_assert(offsetof(MessageStruct, isAsync) == 80);
static_assert(offsetof(MessageStruct, enableLog) == 81);
static_assert(offsetof(MessageStruct, mainThread) == 82);
static_assert(offsetof(MessageStruct, requestID) == 88);
static_assert(offsetof(MessageStruct, isMsgExternal) == 96);
static_assert(sizeof(MessageStruct) == 104);
static_assert(sizeof(InitializationStructure) == 5 * sizeof(void*));
static_assert(offsetof(InitializationStructure, send) == 1 * sizeof(void*));
static_assert(offsetof(InitializationStructure, log) == 2 * sizeof(void*));
static_assert(offsetof(InitializationStructure, furtherCallback4) == 4 * sizeof(void*));

}  // namespace fakehost
