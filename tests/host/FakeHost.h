#pragma once
// A host for the plug-in, for tests and for tools/fontspanel-host. It loads the built plug-in
// with dlopen as a real host does, hands it its own send and log callbacks, records every
// message in and out and every log line, answers from a table that a test can change, and
// prints the conversation.
//
// Threads: the plug-in enters the callbacks from the host's thread and from its update thread;
// every record is taken under one lock, and the waiting helpers let a test wait for what the
// update thread sends. The host never calls processMessage from inside its send callback: the
// command center queues the sync engine's answers and deliverQueued() hands them over later.
//
// The callbacks carry no context, so one FakeHost at a time serves the process (the plug-in's
// controller is a process singleton anyway).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "FakeSyncEngine.h"
#include "HostABI.h"
#include "Message.h"

namespace fakehost {

// How long the waiting helpers wait by default: a guard against a hang only, far longer than the
// update thread's cycle even in a sanitizer build on a loaded machine. A wait whose record comes
// returns as soon as it is there.
constexpr std::chrono::milliseconds kHangGuard{std::chrono::minutes(1)};

// The command-line arguments of initialize. A field left unset is not written at all.
struct Arguments {
    std::optional<std::string> appletID = "FontsPanel_BL";
    std::optional<std::string> appletVersion = "1.0";
    std::optional<std::string> appletInstanceID = "FontsPanel_BL-1";
    std::optional<std::string> appletDIR = "/opt/Z8Host/Applets/FontsPanel";
    std::optional<std::string> isHighDPI = "0";

    // A `CommandLineArguments` document with the fields that are set, texts escaped.
    std::string toXml() const;
};

// Which words of the InitializationStructure the host fills.
struct InitOptions {
    bool withSend = true;
    bool withLog = true;
    void* hostData = nullptr;
    void* furtherCallback3 = nullptr;
    void* furtherCallback4 = nullptr;
};

// What the plug-in's processMessage returned, and what the host did with it.
struct PluginReply {
    bool called = false;  // false: the host refused the call (see `refusal`)
    std::string refusal;
    bool isNull = false;  // the plug-in returned a null pointer
    std::string text;     // a copy of the reply ("" when null)
    const void* pointer = nullptr;
    bool freeOutWritten = false;  // the plug-in wrote into the free-function out-parameter
    FreeFunction freeFunction = nullptr;
    bool freed = false;  // the host called freeFunction on the reply
    bool freeResult = false;
};

// What the host answered to one outgoing message.
struct HostAnswer {
    bool isNull = false;
    std::string text;
    bool heap = false;           // handed over with the host's free function
    bool freedByPlugin = false;  // the plug-in called that free function
    std::string rule;            // which entry of the table answered
};

// The thread a record came from: 1 is the thread that created the host, others count up.
struct SentMessage {
    size_t index = 0;
    int thread = 1;
    Message message;
    HostAnswer answer;
};

struct LogLine {
    size_t index = 0;
    int thread = 1;
    int level = 0;
    std::string module, component, text1, text2, text;
    // Taken while the plug-in's log call is under way: what the plug-in does after the line
    // starts no earlier than this.
    std::chrono::steady_clock::time_point time{};
};

struct Event {
    enum class Kind {
        Note,
        Load,
        InitializeBegin,
        InitializeEnd,
        DeliverBegin,
        DeliverEnd,
        FinalizeBegin,
        FinalizeEnd,
        UnloadBegin,
        UnloadEnd,
        Sent,
        Log,
        Queued,
        Dropped,
    };
    Kind kind = Kind::Note;
    int thread = 1;
    int depth = 0;            // entry calls open on that thread when it was recorded
    std::string text;         // note, path, arguments, or why a raw delivery is odd
    bool textIsNull = false;  // initialize or finalize with a null argument
    int result = 0;           // initialize, finalize, dlclose
    bool hasMessage = false;
    Message message;    // delivered, sent or queued
    PluginReply reply;  // DeliverEnd
    HostAnswer answer;  // Sent
    LogLine log;        // Log
};

// Where a table entry applies; "*" matches anything.
struct Route {
    std::string targetType = "*";
    std::string targetID = "*";
    std::string message = "*";
};

// A computed answer; nullopt answers a null pointer. It runs on the calling thread, outside
// the host's lock, and must not call the plug-in.
using Answer = std::optional<std::string>;
using AnswerFunction = std::function<Answer(const Message&)>;

enum class ReplyForm { Heap, Static };

struct PrintOptions {
    bool prettyXml = true;
    bool logs = true;
};

// The readable form of `events`, one block per message, with nested calls indented.
std::string FormatEvents(const std::vector<Event>& events, const PrintOptions& options = {});

class FakeHost {
public:
    FakeHost();
    // Unloads the plug-in when still loaded (unless told not to) and stops serving callbacks.
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // --- the plug-in
    bool load(const std::string& path);  // dlopen(RTLD_NOW | RTLD_LOCAL) and the entry points
    bool loaded() const;
    // Serves entry points linked into this process instead of a loaded file (the fuzz targets
    // link the plug-in's libraries in). Nothing is unloaded afterwards.
    void attach(InitializeFunction init, ProcessMessageFunction process, FinalizeFunction fini);
    const std::string& lastError() const { return lastError_; }
    int unload();  // dlclose's result; -1 when nothing is loaded
    void setUnloadOnDestruction(bool unload) { unloadOnDestruction_ = unload; }

    // --- entry points; each returns what the plug-in returned (-1 when not loaded)
    int initialize(const Arguments& arguments = {}, const InitOptions& options = {});
    int initialize(const std::string& argumentsXml, const InitOptions& options = {});
    int initializeRaw(const char* commandLine, InitializationStructure* init);
    // The structure initialize hands over.
    InitializationStructure initializationStructure(const InitOptions& options = {}) const;
    PluginReply deliver(const Message& message);
    // A structure as given, also null or with null texts; withFreeOut false passes a null
    // free-function out-parameter.
    PluginReply deliverRaw(MessageStruct* structure, bool withFreeOut = true);
    int finalize();  // with the applet id as argument
    int finalize(const std::string& arguments);
    int finalizeRaw(const char* arguments);

    // --- messages as the host would deliver them, addressed to the panel's identity (from the
    // last initialize): from the host itself, from the panel's user interface, and forwarded
    // by the command center.
    Message message(const std::string& name, const std::string& xmlData = "") const;
    Message fromUI(const std::string& name, const std::string& xmlData = "",
                   const std::string& uiInstanceID = "FontsPanel_UI-1") const;
    Message fromCommandCenter(const std::string& name, const std::string& xmlData = "",
                              const std::string& sourceID = "DRVK",
                              const std::string& sourceVersion = "1.0") const;
    // The identity initialize gave the panel.
    std::string appletID() const;
    std::string appletVersion() const;
    std::string appletInstanceID() const;

    // --- answers. The most specific entry wins (fewest "*"); among equals, the latest.
    void setAnswer(const Route& route, const std::string& text);
    void setNullAnswer(const Route& route);
    void setAnswerFunction(const Route& route, AnswerFunction function);
    void clearAnswer(const Route& route);
    // The answer when no entry applies ("" by default).
    void setFallbackAnswer(Answer answer);
    // Heap replies come with the host's free function; static ones with none.
    void setReplyForm(ReplyForm form);
    // "LocalizeData" answers the default text after "=" in the key instead of "<undefined/>".
    void setLocalizeWithDefaults(bool on);
    // "GetLocalConfigXmlPath" answers a document whose `output` names this file.
    void setLocalConfigPath(const std::string& path);
    // The preference store behind "GetValue" and "SetValue".
    void setPreference(const std::string& appID, const std::string& key, const std::string& value,
                       bool global = true);
    std::optional<std::string> preference(const std::string& appID, const std::string& key,
                                          bool global = true) const;

    // --- the command center and the sync engine
    FakeSyncEngine& engine() { return engine_; }
    void queue(const Message& message);
    std::vector<Message> queued() const;
    // Delivers the queue in order, also what is queued meanwhile (at most 1000 messages).
    std::vector<PluginReply> deliverQueued();
    // The types the plug-in registered with "KORV.CmdCntr.registerMsg".
    std::set<std::string> registeredTypes() const;
    // When set (the default), the command center drops queued types nobody registered.
    void setRequireRegistration(bool require);
    // Types the plug-in registered with an earlier host in the same process (a plug-in that
    // stays loaded registers once).
    void addRegisteredTypes(const std::set<std::string>& types);

    // --- records
    std::vector<SentMessage> sent() const;
    std::vector<SentMessage> sentNamed(const std::string& name) const;
    size_t sentCount() const;
    std::optional<SentMessage> lastSent(const std::string& name) const;
    std::vector<LogLine> logs() const;
    size_t logCount() const;
    // Whether a log line with exactly this text was recorded.
    bool logged(const std::string& text) const;
    std::vector<Event> events(size_t from = 0) const;
    size_t eventCount() const;
    void note(const std::string& text);
    size_t hostRepliesOutstanding() const;  // heap answers the plug-in has not freed
    size_t badFrees() const;                // frees of texts the host did not hand out

    // --- waiting for the update thread. The predicate runs under the host's lock and must not
    // call the host. `from` skips earlier records. A wait for something that must come takes
    // kHangGuard; a shorter timeout only suits a check that something does not come.
    std::optional<SentMessage> waitForSent(const std::function<bool(const SentMessage&)>& match,
                                           std::chrono::milliseconds timeout = kHangGuard,
                                           size_t from = 0);
    std::optional<SentMessage> waitForSent(const std::string& name,
                                           std::chrono::milliseconds timeout = kHangGuard,
                                           size_t from = 0);
    std::optional<LogLine> waitForLog(const std::function<bool(const LogLine&)>& match,
                                      std::chrono::milliseconds timeout = kHangGuard,
                                      size_t from = 0);

    // --- printing
    std::string transcript(size_t from = 0, const PrintOptions& options = {}) const;

private:
    struct Rule {
        Route route;
        enum class Kind { Text, Null, Function, Builtin } kind = Kind::Text;
        std::string text;
        AnswerFunction function;
        int builtin = 0;
        uint64_t order = 0;
    };

    static const char* SendTrampoline(MessageStruct* message, FreeFunction* freeOut);
    static void LogTrampoline(int level, const char* module, const char* component,
                              const char* text1, const char* text2, const char* format, ...);
    static bool FreeTrampoline(const void* text);

    const char* onSend(MessageStruct* message, FreeFunction* freeOut);
    void onLog(int level, const char* module, const char* component, const char* text1,
               const char* text2, std::string text);
    void onFree(size_t sentIndex, size_t eventIndex);

    void installDefaults();
    void addRule(Rule rule);
    const Rule* findRule(const Message& m) const;
    Answer runBuiltin(int builtin, const Message& m, std::vector<Message>& toQueue);
    PluginReply deliverStructure(MessageStruct* structure, bool withFreeOut, const char* oddity);
    void learnIdentity(const char* commandLine);
    int threadNumber();
    size_t record(Event event);

    void* handle_ = nullptr;
    InitializeFunction initialize_ = nullptr;
    ProcessMessageFunction processMessage_ = nullptr;
    FinalizeFunction finalize_ = nullptr;
    std::string lastError_;
    bool unloadOnDestruction_ = true;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::thread::id, int> threads_;
    std::vector<Event> events_;
    std::vector<SentMessage> sent_;
    std::vector<LogLine> logs_;
    std::vector<Rule> rules_;
    uint64_t ruleOrder_ = 0;
    Answer fallback_ = std::string();
    ReplyForm replyForm_ = ReplyForm::Heap;
    std::deque<std::string> staticReplies_;
    bool localizeWithDefaults_ = false;
    std::string localConfigPath_;
    std::map<std::tuple<std::string, std::string, bool>, std::string> preferences_;
    std::deque<Message> queue_;
    std::set<std::string> registered_;
    bool requireRegistration_ = true;
    size_t outstanding_ = 0;
    size_t badFrees_ = 0;
    std::string appletID_, appletVersion_, appletInstanceID_;

    FakeSyncEngine engine_;
};

}  // namespace fakehost
