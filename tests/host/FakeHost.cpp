/*
 * Loads a plug-in or takes its three entry points directly, calls them as a host would, and
 * answers the messages it sends back. Static trampolines reach the current host through gCurrent,
 * and onSend picks an answer from a rule table, falling back to a default. Calls, callbacks, log
 * lines and queue changes are appended to events_ under mutex_, and changed_ wakes the threads
 * waiting for them. Messages produced by the built-in command center wait in queue_ until
 * deliverQueued hands them to the plug-in. An entry point must be loaded or attached before it can
 * be called.
 */
#include "FakeHost.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <shared_mutex>

#include "HostXml.h"

namespace fakehost {
namespace {

// The host that serves the callbacks. Held shared while a callback runs, so that a host is
// never destroyed under a callback of the update thread.
std::shared_mutex gCurrentLock;
// The callback signatures carry no host argument, so the trampolines find their host here. The
// host constructed last takes over; while this is null, sends are answered with null and log lines
// are dropped.
FakeHost* gCurrent = nullptr;

// Heap answers handed to the plug-in, until it frees them: text -> (host, sent, event).
struct Outstanding {
    FakeHost* host;
    size_t sentIndex;
    size_t eventIndex;
};
// Process-wide rather than per host, because the free callback receives nothing but an address and
// must find the owning host from it.
std::mutex gOutstandingLock;
std::map<const void*, Outstanding> gOutstanding;

// Entry calls open on this thread, and whether the send callback runs on it.
thread_local int tEntryDepth = 0;
// Set by SendTrampoline around onSend, so an answer function that tries to deliver a message is
// refused instead of re-entering the plug-in.
thread_local bool tInSendCallback = false;

// Brackets a call into the plug-in. Events recorded meanwhile on the same thread carry a depth one
// higher than the begin and end events around them; a callback on a thread with no open entry call
// has depth 0.
struct EntryScope {
    EntryScope() { ++tEntryDepth; }
    ~EntryScope() { --tEntryDepth; }
    EntryScope(const EntryScope&) = delete;
    EntryScope& operator=(const EntryScope&) = delete;
};

// Written into the free-function out-parameter before each call, to see whether the plug-in
// wrote it. Never called.
bool UntouchedFreeOut(const void*) {
    return false;
}

// Formats in two passes: the first measures, the second writes. A negative length yields the raw
// format string, and an exception yields an empty string, so LogTrampoline always reaches its
// va_end.
std::string FormatV(const char* format, va_list args) noexcept {
    try {
        va_list copy;
        // The measuring pass consumes its va_list, so it works on a copy and leaves args for the
        // second pass.
        va_copy(copy, args);
        int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (length < 0) return format;
        // One extra byte holds the terminator that vsnprintf writes; the resize below drops it
        // again. A length of 5 gives a buffer of 6 and a final text of 5.
        std::string text(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(length));
        return text;
    } catch (...) {
        return std::string();
    }
}

std::string OrEmpty(const char* s) {
    return s != nullptr ? s : "";
}

// Numbers stored in Rule::builtin and switched on by runBuiltin. A number without a case there is
// answered with an empty text, not with null.
enum Builtin { kCommandCenter = 1, kLocalize, kLocalConfigPath, kGetValue, kSetValue };

// Counts the fields that are not wildcards, from 0 to 3. The route Core * GetAppletRelation scores
// 2 and so beats Core * *, which scores 1.
int Specificity(const Route& r) {
    return (r.targetType != "*") + (r.targetID != "*") + (r.message != "*");
}

bool Matches(const Route& r, const Message& m) {
    return (r.targetType == "*" || r.targetType == m.targetType) &&
           (r.targetID == "*" || r.targetID == m.targetID) &&
           (r.message == "*" || r.message == m.message);
}

bool SameRoute(const Route& a, const Route& b) {
    return a.targetType == b.targetType && a.targetID == b.targetID && a.message == b.message;
}

std::string RouteName(const Route& r) {
    return r.targetType + " " + r.targetID + " " + r.message;
}

}  // namespace

// An unset argument leaves its element out, while a set but empty one still produces an empty
// element, so a test can tell the two cases apart.
std::string Arguments::toXml() const {
    std::string xml = "<CommandLineArguments>";
    auto field = [&xml](const char* name, const std::optional<std::string>& value) {
        if (!value) return;
        xml += std::string("<") + name + ">" + EscapeXml(*value) + "</" + name + ">";
    };
    field("appletID", appletID);
    field("appletVersion", appletVersion);
    field("appletInstanceID", appletInstanceID);
    field("appletDIR", appletDIR);
    field("isHighDPI", isHighDPI);
    return xml + "</CommandLineArguments>";
}

// ---------------------------------------------------------------- life

FakeHost::FakeHost() {
    // The rule table is filled before gCurrent points here, so no callback can reach it yet and
    // addRule needs no lock.
    installDefaults();
    // The constructing thread becomes number 1; other threads are numbered by threadNumber when
    // they first appear.
    threads_[std::this_thread::get_id()] = 1;
    Arguments defaults;
    // Identity used until initializeRaw reads another from a command line. The defaults must hold
    // all three values, since they are dereferenced unchecked.
    appletID_ = *defaults.appletID;
    appletVersion_ = *defaults.appletVersion;
    appletInstanceID_ = *defaults.appletInstanceID;
    std::unique_lock<std::shared_mutex> lock(gCurrentLock);
    gCurrent = this;
}

FakeHost::~FakeHost() {
    // Must come before the exclusive lock. dlclose can run the plug-in's own destructors, and a
    // callback made from them takes gCurrentLock shared and would block forever.
    if (unloadOnDestruction_ && loaded()) unload();
    std::unique_lock<std::shared_mutex> lock(gCurrentLock);
    // A newer host may have taken over already, in which case it stays current. An older host is
    // not reinstated when the newer one goes.
    if (gCurrent == this) gCurrent = nullptr;
    std::lock_guard<std::mutex> outstanding(gOutstandingLock);
    // Releases the replies the plug-in has not freed. Entries left behind would give
    // FreeTrampoline a pointer to a destroyed host.
    for (auto it = gOutstanding.begin(); it != gOutstanding.end();) {
        if (it->second.host == this) {
            std::free(const_cast<void*>(it->first));
            it = gOutstanding.erase(it);
        } else {
            ++it;
        }
    }
}

// Opens the library and resolves the three entry points before storing any of them, so a failed
// load leaves the previous pointers as they were. Failures are recorded as Load events with result
// -1.
bool FakeHost::load(const std::string& path) {
    if (loaded()) {
        lastError_ = "a plug-in is already loaded";
        return false;
    }
    // Clears an older error, so that the text read after a failed dlopen belongs to this call.
    dlerror();
    // RTLD_NOW makes unresolved symbols fail here rather than at the first call that needs them;
    // RTLD_LOCAL keeps the plug-in's symbols from resolving references in libraries loaded later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        lastError_ = OrEmpty(dlerror());
        Event e;
        e.kind = Event::Kind::Load;
        e.text = path + ": " + lastError_;
        e.result = -1;
        record(std::move(e));
        return false;
    }
    auto resolve = [&](const char* name) -> void* {
        void* symbol = dlsym(handle, name);
        // Keeps the first missing name. With both processMessage and finalize absent, the error
        // names processMessage.
        if (symbol == nullptr && lastError_.empty())
            lastError_ = std::string("no entry point ") + name;
        return symbol;
    };
    lastError_.clear();
    void* init = resolve("initialize");
    void* process = resolve("processMessage");
    void* fini = resolve("finalize");
    Event e;
    e.kind = Event::Kind::Load;
    if (!lastError_.empty()) {
        dlclose(handle);
        e.text = path + ": " + lastError_;
        e.result = -1;
        record(std::move(e));
        return false;
    }
    handle_ = handle;
    initialize_ = reinterpret_cast<InitializeFunction>(init);
    processMessage_ = reinterpret_cast<ProcessMessageFunction>(process);
    finalize_ = reinterpret_cast<FinalizeFunction>(fini);
    e.text = path;
    record(std::move(e));
    return true;
}

// Uses functions already linked in, without a library handle. loaded() therefore stays false,
// unload() returns -1, and the destructor unloads nothing.
void FakeHost::attach(InitializeFunction init, ProcessMessageFunction process,
                      FinalizeFunction fini) {
    initialize_ = init;
    processMessage_ = process;
    finalize_ = fini;
}

bool FakeHost::loaded() const {
    return handle_ != nullptr;
}

int FakeHost::unload() {
    if (!loaded()) return -1;
    Event begin;
    begin.kind = Event::Kind::UnloadBegin;
    record(std::move(begin));
    int result;
    {
        // Callbacks made while the library is being closed are recorded one level deeper, between
        // UnloadBegin and UnloadEnd.
        EntryScope scope;
        result = dlclose(handle_);
    }
    // Cleared whatever dlclose returned, so later entry calls are refused instead of jumping into
    // code that may be unmapped.
    handle_ = nullptr;
    initialize_ = nullptr;
    processMessage_ = nullptr;
    finalize_ = nullptr;
    Event end;
    end.kind = Event::Kind::UnloadEnd;
    end.result = result;
    record(std::move(end));
    return result;
}

// ---------------------------------------------------------------- entry points

InitializationStructure FakeHost::initializationStructure(const InitOptions& options) const {
    InitializationStructure s{};
    s.hostData = options.hostData;
    s.send = options.withSend ? &FakeHost::SendTrampoline : nullptr;
    s.log = options.withLog ? &FakeHost::LogTrampoline : nullptr;
    s.furtherCallback3 = options.furtherCallback3;
    s.furtherCallback4 = options.furtherCallback4;
    return s;
}

int FakeHost::initialize(const Arguments& arguments, const InitOptions& options) {
    return initialize(arguments.toXml(), options);
}

int FakeHost::initialize(const std::string& argumentsXml, const InitOptions& options) {
    // The structure lives on this stack frame, so the plug-in can use its address only until
    // initialize returns and must copy what it wants to keep.
    InitializationStructure s = initializationStructure(options);
    return initializeRaw(argumentsXml.c_str(), &s);
}

// Accepts null for either pointer, so tests can try malformed calls. Without an entry point it
// returns -1 and records nothing; the same number can also be the plug-in's own result, told apart
// by the InitializeEnd event.
int FakeHost::initializeRaw(const char* commandLine, InitializationStructure* init) {
    if (initialize_ == nullptr) return -1;
    // Done before the call, because messages the command center queues during initialize are
    // already addressed with this identity.
    learnIdentity(commandLine);
    Event begin;
    begin.kind = Event::Kind::InitializeBegin;
    begin.text = commandLine != nullptr ? commandLine : "";
    // The recorded text is empty for both a null and an empty command line; this flag separates
    // them.
    begin.textIsNull = commandLine == nullptr;
    record(std::move(begin));
    if (init == nullptr) note("initialize with a null initialization structure");
    int result;
    {
        EntryScope scope;
        result = initialize_(commandLine, init);
    }
    Event end;
    end.kind = Event::Kind::InitializeEnd;
    end.result = result;
    record(std::move(end));
    return result;
}

PluginReply FakeHost::deliver(const Message& message) {
    // Owns the structure and must outlive the call below. The reply holds its own copy of the
    // answer text, so it can be returned after the buffer is gone.
    MessageBuffer buffer(message);
    return deliverStructure(buffer.get(), true, nullptr);
}

PluginReply FakeHost::deliverRaw(MessageStruct* structure, bool withFreeOut) {
    return deliverStructure(
        structure, withFreeOut,
        withFreeOut ? "raw structure" : "raw structure, null free-function out");
}

// Shared path of deliver and deliverRaw. A refused call leaves reply.called unset, gives the
// reason in reply.refusal and records a note instead of a begin and end pair.
PluginReply FakeHost::deliverStructure(MessageStruct* structure, bool withFreeOut,
                                       const char* oddity) {
    PluginReply reply;
    if (processMessage_ == nullptr) {
        reply.refusal = "no plug-in loaded";
        note("refused to deliver: " + reply.refusal);
        return reply;
    }
    if (tInSendCallback) {
        // A real host would deadlock or recurse here; the test is wrong, not the plug-in.
        reply.refusal = "processMessage from inside the send callback";
        note("refused to deliver: " + reply.refusal);
        return reply;
    }
    Event begin;
    begin.kind = Event::Kind::DeliverBegin;
    if (structure != nullptr) {
        begin.hasMessage = true;
        begin.message = Message::FromStruct(*structure);
    } else {
        begin.text = "null structure";
    }
    // Joins the two remarks when both apply: a null pointer given to deliverRaw with a free
    // out-parameter is recorded as "null structure, raw structure".
    if (oddity != nullptr) begin.text += begin.text.empty() ? oddity : std::string(", ") + oddity;
    record(std::move(begin));

    FreeFunction freeOut = &UntouchedFreeOut;
    const char* result;
    {
        EntryScope scope;
        result = processMessage_(structure, withFreeOut ? &freeOut : nullptr);
    }
    reply.called = true;
    reply.pointer = result;
    reply.isNull = result == nullptr;
    // Copied before the plug-in's free function runs below. After that, reply.pointer is just an
    // address to compare and must not be read.
    reply.text = OrEmpty(result);
    // Comparing with the sentinel separates a plug-in that wrote null from one that wrote nothing:
    // the first gives true here but still no free function.
    reply.freeOutWritten = withFreeOut && freeOut != &UntouchedFreeOut;
    reply.freeFunction = reply.freeOutWritten ? freeOut : nullptr;
    // Frees a non-null answer right away, outside the EntryScope, so a callback made by the free
    // function is recorded at the outer depth.
    if (reply.freeFunction != nullptr && result != nullptr) {
        reply.freeResult = reply.freeFunction(result);
        reply.freed = true;
    }
    Event end;
    end.kind = Event::Kind::DeliverEnd;
    end.reply = reply;
    record(std::move(end));
    return reply;
}

int FakeHost::finalize() {
    // Passes the ID last learned from a command line, or the default one if there was none.
    return finalize(appletID());
}

int FakeHost::finalize(const std::string& arguments) {
    return finalizeRaw(arguments.c_str());
}

int FakeHost::finalizeRaw(const char* arguments) {
    if (finalize_ == nullptr) return -1;
    Event begin;
    begin.kind = Event::Kind::FinalizeBegin;
    begin.text = arguments != nullptr ? arguments : "";
    begin.textIsNull = arguments == nullptr;
    record(std::move(begin));
    int result;
    {
        EntryScope scope;
        result = finalize_(arguments);
    }
    Event end;
    end.kind = Event::Kind::FinalizeEnd;
    end.result = result;
    record(std::move(end));
    return result;
}

// A null command line keeps the current identity, but a non-null one replaces all three values,
// and those it lacks become empty. Parsing is done before mutex_ is taken.
void FakeHost::learnIdentity(const char* commandLine) {
    if (commandLine == nullptr) return;
    std::string xml = commandLine;
    std::string id = XmlValue(xml, "//CommandLineArguments/appletID").value_or("");
    std::string version = XmlValue(xml, "//CommandLineArguments/appletVersion").value_or("");
    std::string instance = XmlValue(xml, "//CommandLineArguments/appletInstanceID").value_or("");
    std::lock_guard<std::mutex> lock(mutex_);
    appletID_ = id;
    appletVersion_ = version;
    appletInstanceID_ = instance;
}

// ---------------------------------------------------------------- messages to deliver

std::string FakeHost::appletID() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return appletID_;
}

std::string FakeHost::appletVersion() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return appletVersion_;
}

std::string FakeHost::appletInstanceID() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return appletInstanceID_;
}

// Builds a message addressed to the plug-in under its current identity. It locks mutex_ itself, so
// callers must not hold it; an answer function may call it, since onSend runs those unlocked.
Message FakeHost::message(const std::string& name, const std::string& xmlData) const {
    Message m;
    m.targetType = "Applet";
    {
        std::lock_guard<std::mutex> lock(mutex_);
        m.targetID = appletID_;
        m.targetVersion = appletVersion_;
        m.targetInstanceID = appletInstanceID_;
    }
    m.sourceID = "Z8Container_BL";
    m.sourceVersion = "1.0";
    m.message = name;
    m.xmlData = xmlData;
    return m;
}

Message FakeHost::fromUI(const std::string& name, const std::string& xmlData,
                         const std::string& uiInstanceID) const {
    Message m = message(name, xmlData);
    m.sourceID = "FontsPanel_UI";
    m.sourceVersion = "1.0";
    m.sourceInstanceID = uiInstanceID;
    return m;
}

Message FakeHost::fromCommandCenter(const std::string& name, const std::string& xmlData,
                                    const std::string& sourceID,
                                    const std::string& sourceVersion) const {
    Message m = message(name, xmlData);
    m.sourceID = sourceID;
    m.sourceVersion = sourceVersion;
    // Same flags as on the messages runBuiltin queues for the engine, so both kinds look alike to
    // the plug-in.
    m.isAsync = true;
    m.isMsgExternal = true;
    return m;
}

// ---------------------------------------------------------------- the answer table

void FakeHost::installDefaults() {
    auto text = [this](Route r, const char* t) {
        Rule rule;
        rule.route = std::move(r);
        rule.text = t;
        addRule(std::move(rule));
    };
    auto builtin = [this](Route r, int b) {
        Rule rule;
        rule.route = std::move(r);
        rule.kind = Rule::Kind::Builtin;
        rule.builtin = b;
        addRule(std::move(rule));
    };
    // Sequence does not matter between broad and narrow routes, because findRule ranks by
    // specificity first. There is no rule for Applet with any target, so an applet message to an
    // ID not listed here gets the fallback answer.
    text({"Core", "*", "*"}, "true");
    text({"Core", "*", "GetAppletRelation"},
         "<appletRelation><relative_name>Z8Container_BL</relative_name>"
         "<relative_version>1.0</relative_version></appletRelation>");
    text({"Container", "*", "*"}, "true");
    text({"Applet", "Z8Container_BL", "*"}, "true");
    text({"Applet", "Z8Container_BL", "OpenORVJumpURL"}, "0");
    text({"Applet", "Z8Container_BL", "LaunchORVJumpURL"}, "0");
    text({"Applet", "Z8Container_BL", "GetProxyCredentials"},
         "<proxy-preferences><proxy-user></proxy-user><proxy-password></proxy-password>"
         "</proxy-preferences>");
    text({"Applet", "Z8Container_BL", "GetUserProfileXml"}, "<userProfile></userProfile>");
    builtin({"Applet", "LocManager_CoreExt", "LocalizeData"}, kLocalize);
    text({"Applet", "LocManager_CoreExt", "GetLocaleForApplet"}, "en_US");
    builtin({"Applet", "Z8Prefs_CoreExt", "GetLocalConfigXmlPath"}, kLocalConfigPath);
    builtin({"Applet", "Z8Prefs_CoreExt", "GetValue"}, kGetValue);
    builtin({"Applet", "Z8Prefs_CoreExt", "SetValue"}, kSetValue);
    text({"Applet", "Z8Prefs_CoreExt", "Save"}, "Success");
    text({"Applet", "Z8Prefs_CoreExt", "ClearPrefCache"}, "true");
    // An empty text is still an answer: the plug-in receives a pointer to an empty string, not
    // null.
    text({"Applet", "Analytics_CoreExt", "*"}, "");
    text({"Applet", "FontsPanel_UI", "*"}, "");
    text({"Applet", "HomePanel_BL", "*"}, "");
    // Replacing this exact route also turns off type registration and the engine. A narrower one,
    // such as CmdCtr * launchApp, overrides that message alone.
    builtin({"CmdCtr", "*", "*"}, kCommandCenter);
}

// Keeps at most one rule per route. Once the host is published, callers must hold mutex_.
void FakeHost::addRule(Rule rule) {
    // A replaced rule gets a new number too, so setting a route again makes it the most recent
    // when specificities are equal.
    rule.order = ++ruleOrder_;
    for (Rule& r : rules_) {
        if (SameRoute(r.route, rule.route)) {
            r = std::move(rule);
            return;
        }
    }
    rules_.push_back(std::move(rule));
}

// Returns the most specific matching rule, or null. On a tie the later one wins: Applet X * and *
// X Y both score 2 for a message matching both. The pointer is into rules_, so it must not be used
// after mutex_ is released.
const FakeHost::Rule* FakeHost::findRule(const Message& m) const {
    const Rule* best = nullptr;
    for (const Rule& r : rules_) {
        if (!Matches(r.route, m)) continue;
        if (best == nullptr || Specificity(r.route) > Specificity(best->route) ||
            (Specificity(r.route) == Specificity(best->route) && r.order > best->order))
            best = &r;
    }
    return best;
}

void FakeHost::setAnswer(const Route& route, const std::string& text) {
    Rule rule;
    rule.route = route;
    rule.text = text;
    std::lock_guard<std::mutex> lock(mutex_);
    addRule(std::move(rule));
}

void FakeHost::setNullAnswer(const Route& route) {
    Rule rule;
    rule.route = route;
    rule.kind = Rule::Kind::Null;
    std::lock_guard<std::mutex> lock(mutex_);
    addRule(std::move(rule));
}

// The function runs on the thread that sent the message, without mutex_, so it may call the host's
// locking methods. Calls from several threads can overlap, and deliveries from inside it are
// refused.
void FakeHost::setAnswerFunction(const Route& route, AnswerFunction function) {
    Rule rule;
    rule.route = route;
    rule.kind = Rule::Kind::Function;
    rule.function = std::move(function);
    std::lock_guard<std::mutex> lock(mutex_);
    addRule(std::move(rule));
}

// Removes the rule with exactly this route, defaults included. A default that setAnswer replaced
// does not come back; the message then falls to a broader rule or the fallback.
void FakeHost::clearAnswer(const Route& route) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        if (SameRoute(it->route, route)) {
            rules_.erase(it);
            return;
        }
    }
}

void FakeHost::setFallbackAnswer(Answer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    fallback_ = std::move(answer);
}

// Affects later sends. Heap replies already handed out can still be freed after a switch to static
// ones.
void FakeHost::setReplyForm(ReplyForm form) {
    std::lock_guard<std::mutex> lock(mutex_);
    replyForm_ = form;
}

void FakeHost::setLocalizeWithDefaults(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    localizeWithDefaults_ = on;
}

void FakeHost::setLocalConfigPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    localConfigPath_ = path;
}

void FakeHost::setPreference(const std::string& appID, const std::string& key,
                             const std::string& value, bool global) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Same map as the GetValue and SetValue built-ins, so a test can seed what the plug-in reads
    // and inspect what it wrote. Global and non-global values of one key are separate entries.
    preferences_[{appID, key, global}] = value;
}

std::optional<std::string> FakeHost::preference(const std::string& appID, const std::string& key,
                                                bool global) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = preferences_.find({appID, key, global});
    if (it == preferences_.end()) return std::nullopt;
    return it->second;
}

// Runs under mutex_.
Answer FakeHost::runBuiltin(int builtin, const Message& m, std::vector<Message>& toQueue) {
    const std::string& xml = m.xmlData;
    switch (builtin) {
        case kCommandCenter: {
            // Checked before the target ID, so registration works whichever command center target
            // the plug-in addresses.
            if (m.message == "KORV.CmdCntr.registerMsg") {
                for (const std::string& type : XmlValues(xml, "//msgType"))
                    registered_.insert(type);
                return std::string("true");
            }
            if (m.targetID == "DRVK") {
                for (const EngineAnswer& a : engine_.receive(m)) {
                    // Filled by hand because message() would lock mutex_ again, which the caller
                    // already holds.
                    Message q;
                    q.targetType = "Applet";
                    q.targetID = appletID_;
                    q.targetVersion = appletVersion_;
                    q.targetInstanceID = appletInstanceID_;
                    q.sourceID = "DRVK";
                    q.sourceVersion = "1.0";
                    q.message = a.message;
                    q.xmlData = a.xmlData;
                    q.isAsync = true;
                    q.isMsgExternal = true;
                    // Handed back to onSend, which queues these after recording the send.
                    // Delivering here would re-enter the plug-in from its own callback.
                    toQueue.push_back(std::move(q));
                }
                return std::string("true");
            }
            // No other program is installed or running here.
            if (m.message == "getAppPath") return std::string();
            if (m.message == "isAppInstalled" || m.message == "isAppRunning" ||
                m.message == "getProcessId" || m.message == "launchApp")
                return std::string("0");
            return std::string("true");
        }
        case kLocalize: {
            std::optional<std::string> key = XmlValue(xml, "/localize/localizeData/data");
            if (!localizeWithDefaults_ || !key) return std::string("<undefined/>");
            size_t equals = key->find('=');
            // Splits at the first equals sign: "title=A=B" becomes "A=B", and a text without one
            // is returned whole.
            std::string text = equals == std::string::npos ? *key : key->substr(equals + 1);
            return "<localizedData><data>" + EscapeXml(text) + "</data></localizedData>";
        }
        case kLocalConfigPath:
            return "<z8prefs><output>" + EscapeXml(localConfigPath_) + "</output></z8prefs>";
        case kGetValue: {
            std::string app = XmlValue(xml, "/z8prefs/appID").value_or("");
            std::string key = XmlValue(xml, "/z8prefs/key").value_or("");
            // What counts is whether a value is found at this path, not what it says.
            bool global = XmlValue(xml, "/z8prefs/global").has_value();
            auto it = preferences_.find({app, key, global});
            // A stored value wins over the default in the request, and a default that is returned
            // is not stored.
            if (it != preferences_.end()) return it->second;
            return XmlValue(xml, "/z8prefs/default").value_or("");
        }
        case kSetValue: {
            std::optional<std::string> app = XmlValue(xml, "/z8prefs/appID");
            std::optional<std::string> key = XmlValue(xml, "/z8prefs/key");
            std::optional<std::string> value = XmlValue(xml, "/z8prefs/value");
            // All three must be present before anything is written, so a failed request leaves the
            // map unchanged.
            if (!app || !key || !value) return std::string("Failure");
            bool global = XmlValue(xml, "/z8prefs/global").has_value();
            preferences_[{*app, *key, global}] = *value;
            return std::string("Success");
        }
        default:
            return std::string();
    }
}

// ---------------------------------------------------------------- callbacks

const char* FakeHost::SendTrampoline(MessageStruct* message, FreeFunction* freeOut) {
    // Held for the whole callback, including any answer function, so the host's destructor waits
    // until the reply has been produced.
    std::shared_lock<std::shared_mutex> lock(gCurrentLock);
    // Gives the out-parameter a defined value on every path; onSend overwrites it for heap replies
    // alone.
    if (freeOut != nullptr) *freeOut = nullptr;
    if (gCurrent == nullptr || message == nullptr) return nullptr;
    tInSendCallback = true;
    const char* reply = nullptr;
    try {
        reply = gCurrent->onSend(message, freeOut);
    } catch (...) {
        // Nothing may unwind into the plug-in.
        if (freeOut != nullptr) *freeOut = nullptr;
        reply = nullptr;
    }
    tInSendCallback = false;
    return reply;
}

void FakeHost::LogTrampoline(int level, const char* module, const char* component,
                             const char* text1, const char* text2, const char* format, ...) {
    std::string text;
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        // Formatted before the lock is taken, so the text is built without keeping a host from
        // being destroyed.
        text = FormatV(format, args);
        va_end(args);
    }
    try {
        std::shared_lock<std::shared_mutex> lock(gCurrentLock);
        if (gCurrent != nullptr)
            gCurrent->onLog(level, module, component, text1, text2, std::move(text));
    } catch (...) {
        // Nothing may unwind into the plug-in; the line is lost.
    }
}

// Given to the plug-in with each heap reply. An address not in gOutstanding, such as a static
// reply or one freed before, is left alone, counted against the current host and answered with
// false.
bool FakeHost::FreeTrampoline(const void* text) {
    std::shared_lock<std::shared_mutex> lock(gCurrentLock);
    Outstanding entry{};
    {
        std::lock_guard<std::mutex> outstanding(gOutstandingLock);
        auto it = gOutstanding.find(text);
        if (it == gOutstanding.end()) {
            if (gCurrent != nullptr) {
                std::lock_guard<std::mutex> hostLock(gCurrent->mutex_);
                ++gCurrent->badFrees_;
            }
            return false;
        }
        entry = it->second;
        // Removed before the memory is released. Otherwise another thread's strdup could receive
        // the same address, and this erase would drop its new entry.
        gOutstanding.erase(it);
    }
    std::free(const_cast<void*>(text));
    // The entry names the host that made the reply, which need not be the current one. The shared
    // lock above keeps it from being destroyed before this call.
    entry.host->onFree(entry.sentIndex, entry.eventIndex);
    return true;
}

const char* FakeHost::onSend(MessageStruct* structure, FreeFunction* freeOut) {
    // Every field is copied before anything else, while the plug-in's texts are alive.
    SentMessage sent;
    sent.message = Message::FromStruct(*structure);
    const int depth = tEntryDepth;

    // A copy, because mutex_ is released before the answer function runs and that function may
    // change rules_, which would invalidate a pointer into it.
    Rule rule;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (const Rule* r = findRule(sent.message)) {
            rule = *r;
            found = true;
        }
    }
    Answer answer;
    if (found && rule.kind == Rule::Kind::Function) {
        try {
            answer = rule.function(sent.message);
        } catch (...) {
            // A throwing answer function counts as a null answer, and the send is still recorded
            // below.
            answer = std::nullopt;
        }
    }

    // Held from here to the end, so the send, its queued messages and their indexes are stored as
    // one step.
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Message> toQueue;
    if (!found) {
        answer = fallback_;
        sent.answer.rule = "fallback";
    } else {
        sent.answer.rule = RouteName(rule.route);
        switch (rule.kind) {
            case Rule::Kind::Text:
                answer = rule.text;
                break;
            case Rule::Kind::Null:
                answer = std::nullopt;
                break;
            case Rule::Kind::Function:
                break;
            case Rule::Kind::Builtin:
                answer = runBuiltin(rule.builtin, sent.message, toQueue);
                break;
        }
    }
    sent.answer.isNull = !answer.has_value();
    sent.answer.text = answer.value_or("");
    sent.answer.heap = answer.has_value() && replyForm_ == ReplyForm::Heap;

    sent.thread = threadNumber();
    sent.index = sent_.size();

    Event e;
    e.kind = Event::Kind::Sent;
    e.thread = sent.thread;
    e.depth = depth;
    e.hasMessage = true;
    e.message = sent.message;
    e.answer = sent.answer;
    // Appended directly, since record() would lock mutex_ again.
    events_.push_back(std::move(e));
    // Taken before the Queued events are added, so it points at the Sent event, which onFree marks
    // later.
    const size_t eventIndex = events_.size() - 1;
    sent_.push_back(sent);
    for (Message& q : toQueue) {
        Event qe;
        qe.kind = Event::Kind::Queued;
        qe.thread = sent.thread;
        qe.depth = depth;
        qe.hasMessage = true;
        qe.message = q;
        events_.push_back(std::move(qe));
        queue_.push_back(std::move(q));
    }
    changed_.notify_all();

    // A null answer leaves the free out-parameter null as well.
    if (!answer) return nullptr;
    if (replyForm_ == ReplyForm::Static) {
        // Kept for the plug-in, which gets a pointer into the stored string. The container must
        // therefore not move its elements when it grows.
        staticReplies_.push_back(*answer);
        return staticReplies_.back().c_str();
    }
    char* copy = strdup(answer->c_str());
    if (copy == nullptr) return nullptr;
    {
        std::lock_guard<std::mutex> outstanding(gOutstandingLock);
        gOutstanding[copy] = {this, sent.index, eventIndex};
    }
    // Counted even when freeOut is null and the plug-in cannot learn how to free the copy; such a
    // reply stays outstanding until the host's destructor releases it.
    ++outstanding_;
    if (freeOut != nullptr) *freeOut = &FakeHost::FreeTrampoline;
    return copy;
}

void FakeHost::onLog(int level, const char* module, const char* component, const char* text1,
                     const char* text2, std::string text) {
    LogLine line;
    // Taken before the lock, so with several threads logging, times need not rise in the order of
    // the indexes.
    line.time = std::chrono::steady_clock::now();
    line.level = level;
    line.module = OrEmpty(module);
    line.component = OrEmpty(component);
    line.text1 = OrEmpty(text1);
    line.text2 = OrEmpty(text2);
    line.text = std::move(text);
    Event e;
    e.kind = Event::Kind::Log;
    e.depth = tEntryDepth;
    std::lock_guard<std::mutex> lock(mutex_);
    // threadNumber and the index both read shared state, so they wait until mutex_ is held.
    line.thread = threadNumber();
    line.index = logs_.size();
    e.thread = line.thread;
    e.log = line;
    logs_.push_back(std::move(line));
    events_.push_back(std::move(e));
    changed_.notify_all();
}

void FakeHost::onFree(size_t sentIndex, size_t eventIndex) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (outstanding_ > 0) --outstanding_;
    // The send is stored twice, in sent_ and inside its event, so both copies are marked. The
    // indexes stay valid because entries are appended and not removed.
    if (sentIndex < sent_.size()) sent_[sentIndex].answer.freedByPlugin = true;
    if (eventIndex < events_.size()) events_[eventIndex].answer.freedByPlugin = true;
}

// Caller must hold mutex_. Numbers follow first appearance: with only the constructing thread
// known, the next one gets 1 + 1 = 2. A system that reuses the ID of a finished thread gives the
// new thread the old number.
int FakeHost::threadNumber() {
    auto it = threads_.find(std::this_thread::get_id());
    if (it != threads_.end()) return it->second;
    int number = static_cast<int>(threads_.size()) + 1;
    threads_.emplace(std::this_thread::get_id(), number);
    return number;
}

// Stamps depth and thread itself, then returns the event's index. It locks mutex_, so it must not
// be called with that lock held.
size_t FakeHost::record(Event event) {
    event.depth = tEntryDepth;
    std::lock_guard<std::mutex> lock(mutex_);
    event.thread = threadNumber();
    events_.push_back(std::move(event));
    changed_.notify_all();
    return events_.size() - 1;
}

// ---------------------------------------------------------------- command center queue

void FakeHost::queue(const Message& message) {
    Event e;
    e.kind = Event::Kind::Queued;
    e.hasMessage = true;
    e.message = message;
    {
        // This scope ends before record(), which takes the same lock.
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(message);
    }
    record(std::move(e));
}

std::vector<Message> FakeHost::queued() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {queue_.begin(), queue_.end()};
}

// Delivers in queue order, including messages that get queued along the way. Dropped messages add
// no reply, so positions in the result can differ from positions in the queue.
std::vector<PluginReply> FakeHost::deliverQueued() {
    std::vector<PluginReply> replies;
    if (tInSendCallback) {
        note("refused to deliver the queue from inside the send callback");
        return replies;
    }
    for (int delivered = 0;; ++delivered) {
        Message next;
        bool drop = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty()) break;
            // Stops a plug-in whose handling of each message causes another one to be queued.
            // Dropped messages count towards the 1000 too, and what remains is discarded without
            // an event.
            if (delivered == 1000) {
                queue_.clear();
                break;
            }
            next = std::move(queue_.front());
            queue_.pop_front();
            // Checked at delivery, not when queued, so a type registered while an earlier message
            // was handled is let through.
            drop = requireRegistration_ && registered_.count(next.message) == 0;
        }
        if (drop) {
            Event e;
            e.kind = Event::Kind::Dropped;
            e.hasMessage = true;
            e.message = next;
            e.text = "type not registered with the command center";
            record(std::move(e));
            continue;
        }
        // Called without mutex_, because the plug-in's callbacks take it. With no plug-in loaded
        // the message is still used up, and its reply carries the refusal.
        replies.push_back(deliver(next));
    }
    return replies;
}

std::set<std::string> FakeHost::registeredTypes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return registered_;
}

void FakeHost::addRegisteredTypes(const std::set<std::string>& types) {
    std::lock_guard<std::mutex> lock(mutex_);
    registered_.insert(types.begin(), types.end());
}

void FakeHost::setRequireRegistration(bool require) {
    std::lock_guard<std::mutex> lock(mutex_);
    requireRegistration_ = require;
}

// ---------------------------------------------------------------- records

std::vector<SentMessage> FakeHost::sent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
}

std::vector<SentMessage> FakeHost::sentNamed(const std::string& name) const {
    std::vector<SentMessage> found;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const SentMessage& s : sent_)
        if (s.message.message == name) found.push_back(s);
    return found;
}

size_t FakeHost::sentCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_.size();
}

std::optional<SentMessage> FakeHost::lastSent(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = sent_.rbegin(); it != sent_.rend(); ++it)
        if (it->message.message == name) return *it;
    return std::nullopt;
}

// Compares the whole formatted line; a part of it does not match.
bool FakeHost::logged(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const LogLine& l : logs_)
        if (l.text == text) return true;
    return false;
}

std::vector<LogLine> FakeHost::logs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return logs_;
}

size_t FakeHost::logCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return logs_.size();
}

std::vector<Event> FakeHost::events(size_t from) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Also keeps the iterator below within range when a caller passes an index past the end.
    if (from >= events_.size()) return {};
    return {events_.begin() + static_cast<std::ptrdiff_t>(from), events_.end()};
}

size_t FakeHost::eventCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_.size();
}

void FakeHost::note(const std::string& text) {
    Event e;
    e.kind = Event::Kind::Note;
    e.text = text;
    record(std::move(e));
}

// Heap replies the plug-in has not yet freed; static ones are not counted.
size_t FakeHost::hostRepliesOutstanding() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outstanding_;
}

size_t FakeHost::badFrees() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return badFrees_;
}

// Looks at sends already recorded from index from, then waits for new ones. To catch only what an
// action causes, take sentCount() before the action. match runs under mutex_, so it must not call
// host methods that lock it.
std::optional<SentMessage> FakeHost::waitForSent(
    const std::function<bool(const SentMessage&)>& match, std::chrono::milliseconds timeout,
    size_t from) {
    // A fixed deadline, so wake-ups for unrelated events do not extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> lock(mutex_);
    size_t next = from;
    for (;;) {
        // next is kept between rounds, so each entry is tested once however often the thread
        // wakes.
        for (; next < sent_.size(); ++next)
            if (match(sent_[next])) return sent_[next];
        // Releases mutex_ while waiting, which is what lets callbacks on other threads record
        // their sends.
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
            // A send may have been recorded between the deadline and getting the lock back, so the
            // new entries are checked once more before giving up.
            for (; next < sent_.size(); ++next)
                if (match(sent_[next])) return sent_[next];
            return std::nullopt;
        }
    }
}

std::optional<SentMessage> FakeHost::waitForSent(const std::string& name,
                                                 std::chrono::milliseconds timeout, size_t from) {
    return waitForSent([&name](const SentMessage& s) { return s.message.message == name; }, timeout,
                       from);
}

// Works like waitForSent but over logs_, so from is an index as returned by logCount().
std::optional<LogLine> FakeHost::waitForLog(const std::function<bool(const LogLine&)>& match,
                                            std::chrono::milliseconds timeout, size_t from) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> lock(mutex_);
    size_t next = from;
    for (;;) {
        for (; next < logs_.size(); ++next)
            if (match(logs_[next])) return logs_[next];
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
            for (; next < logs_.size(); ++next)
                if (match(logs_[next])) return logs_[next];
            return std::nullopt;
        }
    }
}

std::string FakeHost::transcript(size_t from, const PrintOptions& options) const {
    // events() returns a copy, so formatting runs without mutex_ and callbacks are not held up.
    return FormatEvents(events(from), options);
}

}  // namespace fakehost
