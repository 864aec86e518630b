#pragma once
// An in-process stand-in for the host's callbacks: records what is sent and logged, answers from
// a table. The callbacks are plain functions, so the state is process-wide.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "frame/PluginABI.h"

namespace testhost {

struct SentMessage {
    int version = 0;
    std::string targetType, targetID, targetVersion, targetInstanceID;
    std::string sourceID, sourceVersion, sourceInstanceID, message, xmlData, requestID;
    bool isAsync = false, enableLog = false, mainThread = false, isMsgExternal = false;
};

struct LogLine {
    int level = 0;
    std::string module, component, text1, text2, text;
};

struct State {
    std::mutex mutex;
    std::vector<SentMessage> sent;
    std::vector<LogLine> logs;
    std::map<std::string, std::string> replies;  // by message name
    bool replyOnHeap = true;
    int freed = 0;
};

inline State& state() {
    static State s;
    return s;
}

inline void Reset() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().sent.clear();
    state().logs.clear();
    state().replies.clear();
    state().replyOnHeap = true;
    state().freed = 0;
}

inline bool FreeReply(const void* text) {
    std::free(const_cast<void*>(text));
    std::lock_guard<std::mutex> lock(state().mutex);
    ++state().freed;
    return true;
}

inline const char* Send(MessageStruct* m, FreeFunction* freeOut) {
    SentMessage copy;
    copy.version = m->version;
    copy.targetType = m->targetType;
    copy.targetID = m->targetID;
    copy.targetVersion = m->targetVersion;
    copy.targetInstanceID = m->targetInstanceID;
    copy.sourceID = m->sourceID;
    copy.sourceVersion = m->sourceVersion;
    copy.sourceInstanceID = m->sourceInstanceID;
    copy.message = m->message;
    copy.xmlData = m->xmlData;
    copy.requestID = m->requestID != nullptr ? m->requestID : "";
    copy.isAsync = m->isAsync != 0;
    copy.enableLog = m->enableLog != 0;
    copy.mainThread = m->mainThread != 0;
    copy.isMsgExternal = m->isMsgExternal != 0;
    std::lock_guard<std::mutex> lock(state().mutex);
    state().sent.push_back(copy);
    auto it = state().replies.find(copy.message);
    if (it == state().replies.end()) {
        *freeOut = nullptr;
        return nullptr;
    }
    if (!state().replyOnHeap) {
        *freeOut = nullptr;
        return it->second.c_str();
    }
    *freeOut = FreeReply;
    return strdup(it->second.c_str());
}

inline void Log(int level, const char* module, const char* component, const char* text1,
                const char* text2, const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(state().mutex);
    state().logs.push_back({level, module, component, text1, text2, buffer});
}

inline InitializationStructure Callbacks() {
    InitializationStructure s{};
    s.sendCallback = Send;
    s.logCallback = Log;
    return s;
}

inline std::vector<SentMessage> Sent() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().sent;
}

inline std::vector<LogLine> Logs() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().logs;
}

}  // namespace testhost
