// The intake through the host boundary; see BoundaryBench.h.
#include "bench/BoundaryBench.h"

#include <dlfcn.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <thread>

#include "bench/ChildProcess.h"
#include "bench/FontInfoDocuments.h"
#include "tests/host/HostABI.h"

namespace boundary {

using fakehost::FreeFunction;
using fakehost::InitializationStructure;
using fakehost::MessageStruct;

namespace {

// ---- The host's copy of a text ---------------------------------------------------------------
// The engine's answer as the host holds it: read into a string on the host's heap, in pieces, as
// a host reading it from the command center does. That growth leaves malloc's heap as such a
// host's is (large blocks come from the heap, not from maps of their own, once large blocks have
// been freed), which is where a large free after the document's can cost a consolidation.
class HostText {
public:
    explicit HostText(std::string text) : text_(std::move(text)) {}
    const char* c_str() const { return text_.c_str(); }
    std::size_t size() const { return text_.size(); }

private:
    std::string text_;
};

// ---- The host ------------------------------------------------------------------------------

struct Entry {
    fakehost::InitializeFunction initialize = nullptr;
    fakehost::ProcessMessageFunction processMessage = nullptr;
    fakehost::FinalizeFunction finalize = nullptr;
};

// One message the host delivers, with the texts it owns.
struct Delivery {
    std::string targetType = "Applet", targetID = "FontsPanel_BL", targetVersion = "1.0",
                targetInstanceID = "FontsPanel_BL-1", sourceID = "Z8Container_BL",
                sourceVersion = "1.0", sourceInstanceID, message, xmlData, requestID;
    bool isAsync = false, isMsgExternal = false;
};

// What the engine was asked and what it answers later (the host never calls the plug-in from
// inside its send callback).
std::deque<Delivery> gQueue;
std::string gFontsInfoRequestId;
bool gFontsInfoAsked = false;

// What the log callback saw: checked after a delivery, counted while it runs.
std::atomic<long> gUpdatedFontLines{0};
std::atomic<int> gParseResult{-1};

std::string Between(const std::string& text, const char* open, const char* close) {
    const std::size_t a = text.find(open);
    if (a == std::string::npos) return std::string();
    const std::size_t from = a + std::strlen(open);
    const std::size_t b = text.find(close, from);
    return b == std::string::npos ? std::string() : text.substr(from, b - from);
}

bool FreeHostReply(const void* text) {
    std::free(const_cast<void*>(text));
    return true;
}

const char* Reply(FreeFunction* freeOut, const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    if (freeOut != nullptr) *freeOut = FreeHostReply;
    return copy;
}

// Answers as a desktop host would, as far as the panel's start-up and sync-on need.
const char* HostSend(MessageStruct* m, FreeFunction* freeOut) {
    if (freeOut != nullptr) *freeOut = nullptr;
    if (m == nullptr || m->targetType == nullptr || m->targetID == nullptr ||
        m->message == nullptr || m->xmlData == nullptr)
        return nullptr;
    const std::string type = m->targetType, target = m->targetID, name = m->message;
    const std::string xml = m->xmlData;
    if (type == "Core") {
        if (name == "GetAppletRelation")
            return "<appletRelation><relative_name>Z8Container_BL</relative_name>"
                   "<relative_version>1.0</relative_version></appletRelation>";
        return "true";
    }
    if (type == "Container") return "true";
    if (type == "CmdCtr") {
        if (target != "DRVK") return name == "getAppPath" ? "" : "true";
        const std::string requestId = Between(xml, "<requestId>", "</requestId>");
        if (name == "drvk.fonts.UpdatePreferencesRequest") {
            Delivery answer;
            answer.sourceID = "DRVK";
            answer.message = "korv.fonts.UpdatePreferencesResponse";
            answer.xmlData = "<response><type>UpdatePreferencesResponse</type><requestId>" +
                             requestId + "</requestId><status>success</status></response>";
            answer.isAsync = answer.isMsgExternal = true;
            gQueue.push_back(answer);
        } else if (name == "drvk.fonts.FontsInfoRequest") {
            gFontsInfoRequestId = requestId;
            gFontsInfoAsked = true;
        }
        return "true";
    }
    if (type == "Applet") {
        if (target == "LocManager_CoreExt")
            return name == "GetLocaleForApplet" ? "fr_FR" : "<undefined/>";
        if (target == "Z8Prefs_CoreExt") {
            if (name == "GetValue") return Reply(freeOut, Between(xml, "<default>", "</default>"));
            if (name == "GetLocalConfigXmlPath") return "<z8prefs><output></output></z8prefs>";
            return name == "ClearPrefCache" ? "true" : "Success";
        }
        if (target == "Z8Container_BL") {
            if (name == "OpenORVJumpURL" || name == "LaunchORVJumpURL") return "0";
            return "true";
        }
        return "";
    }
    return "";
}

// Formats every line, as a host's logger does before it writes it out.
void HostLog(int, const char*, const char*, const char*, const char*, const char* format, ...) {
    if (format == nullptr) return;
    thread_local std::vector<char> line(4096);
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(line.data(), line.size(), format, args);
    if (n >= 0 && static_cast<std::size_t>(n) >= line.size()) {
        line.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(line.data(), line.size(), format, again);
    }
    va_end(again);
    va_end(args);
    if (n <= 0) return;
    if (std::strncmp(line.data(), "Updated Font ", 13) == 0) ++gUpdatedFontLines;
    static const char kParsed[] = "Parsed Quillcast Message with return code: ";
    if (std::strncmp(line.data(), kParsed, sizeof kParsed - 1) == 0)
        gParseResult = std::atoi(line.data() + sizeof kParsed - 1);
}

// A message as the host hands it over: a structure pointing at texts the host owns.
const char* Deliver(const Entry& entry, const Delivery& d, const char* xmlData) {
    MessageStruct s{};
    s.version = 2;
    s.targetType = d.targetType.c_str();
    s.targetID = d.targetID.c_str();
    s.targetVersion = d.targetVersion.c_str();
    s.targetInstanceID = d.targetInstanceID.c_str();
    s.sourceID = d.sourceID.c_str();
    s.sourceVersion = d.sourceVersion.c_str();
    s.sourceInstanceID = d.sourceInstanceID.c_str();
    s.message = d.message.c_str();
    s.xmlData = xmlData != nullptr ? xmlData : d.xmlData.c_str();
    s.isAsync = d.isAsync ? 1 : 0;
    s.enableLog = 1;
    s.requestID = d.requestID.c_str();
    s.isMsgExternal = d.isMsgExternal ? 1 : 0;
    FreeFunction free = nullptr;
    const char* reply = entry.processMessage(&s, &free);
    // The host reads the reply, then frees it.
    const char* seen = reply != nullptr && reply[0] == 'S' ? "Success" : "other";
    if (free != nullptr) free(reply);
    return seen;
}

void DeliverQueued(const Entry& entry) {
    while (!gQueue.empty()) {
        Delivery d = gQueue.front();
        gQueue.pop_front();
        Deliver(entry, d, nullptr);
    }
}

Delivery FromUI(const std::string& name, const std::string& xml) {
    Delivery d;
    d.sourceID = "FontsPanel_UI";
    d.sourceInstanceID = "FontsPanel_UI-1";
    d.message = name;
    d.xmlData = xml;
    return d;
}

Delivery FromHost(const std::string& name, const std::string& xml) {
    Delivery d;
    d.message = name;
    d.xmlData = xml;
    return d;
}

// Loads the plug-in and plays the start of a session up to the panel's request for font info:
// start-up, the user interface's first view, the sync process, sign-in and the user's context
// (sync on), and the engine's answers to the preference requests.
bool Prepare(const std::string& path, Entry& entry, std::string& error) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = dlerror();
        return false;
    }
    entry.initialize = reinterpret_cast<fakehost::InitializeFunction>(dlsym(handle, "initialize"));
    entry.processMessage =
        reinterpret_cast<fakehost::ProcessMessageFunction>(dlsym(handle, "processMessage"));
    entry.finalize = reinterpret_cast<fakehost::FinalizeFunction>(dlsym(handle, "finalize"));
    if (entry.initialize == nullptr || entry.processMessage == nullptr ||
        entry.finalize == nullptr) {
        error = "the plug-in lacks an entry point";
        return false;
    }
    static InitializationStructure init{nullptr, HostSend, HostLog, nullptr, nullptr};
    const char* arguments =
        "<CommandLineArguments><appletID>FontsPanel_BL</appletID><appletVersion>1.0"
        "</appletVersion><appletInstanceID>FontsPanel_BL-1</appletInstanceID><appletDIR>"
        "/opt/Z8Host/Applets/FontsPanel</appletDIR><isHighDPI>0</isHighDPI>"
        "</CommandLineArguments>";
    if (entry.initialize(arguments, &init) != 0) {
        error = "initialize did not return 0";
        return false;
    }
    Deliver(entry,
            FromUI("Init", "<data><sourceInstanceID>FontsPanel_UI-1</sourceInstanceID></data>"),
            nullptr);
    Deliver(entry, FromHost("dravikLaunched", ""), nullptr);
    Deliver(entry,
            FromHost("SignInComplete",
                     "<SignInData><proxy-preferences><proxy-user></proxy-user><proxy-password>"
                     "</proxy-password></proxy-preferences></SignInData>"),
            nullptr);
    Deliver(entry,
            FromHost("UserContextData",
                     "<feature-response><feature-entry id=\"com.vantor.eska.kor.v1."
                     "fontsPanelEnabled\" state=\"true\"/></feature-response>"),
            nullptr);
    DeliverQueued(entry);
    if (!gFontsInfoAsked) {
        error = "the panel did not ask for font info";
        return false;
    }
    return true;
}

// ---- One sample in a child process -----------------------------------------------------------

long StatusField(const char* name) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long value = -1;
    const std::size_t n = std::strlen(name);
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, name, n) == 0 && line[n] == ':') value = std::atol(line + n + 1);
    std::fclose(f);
    return value;
}

// Starts a fresh peak: the kernel's high-water mark of resident memory drops to the current.
void ResetPeak() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

double Ms(const timespec& a, const timespec& b) {
    return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Times `work` on this thread: wall clock, CPU time, page faults and the resident peak.
template <typename Work>
Sample Measure(Work work) {
    Sample s;
    ResetPeak();
    const long before = StatusField("VmRSS");
    const long faults = MinorFaults();
    timespec wall0{}, cpu0{}, wall1{}, cpu1{};
    clock_gettime(CLOCK_MONOTONIC, &wall0);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    s.ok = work(s);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    clock_gettime(CLOCK_MONOTONIC, &wall1);
    s.wallMs = Ms(wall0, wall1);
    s.cpuMs = Ms(cpu0, cpu1);
    s.minorFaults = MinorFaults() - faults;
    s.peakKb = StatusField("VmHWM") - before;
    return s;
}

xmlDoc* BareRead(const HostText& text) {
    return xmlReadMemory(text.c_str(), static_cast<int>(text.size()), nullptr, "UTF-8",
                         XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOCDATA |
                             XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
}

// The bare parse, walk and free, with the options the plug-in's XML layer parses with.
Sample BareParse(const HostText& text) {
    return Measure([&text](Sample& s) {
        xmlDoc* doc = BareRead(text);
        if (doc == nullptr) {
            s.error = "the generated document does not parse";
            return false;
        }
        volatile std::size_t seen = benchdocs::Walk(xmlDocGetRootElement(doc));
        (void)seen;
        xmlFreeDoc(doc);
        return true;
    });
}

// What the parsed tree adds to the resident size (not timed).
Sample TreeSize(const HostText& text) {
    Sample s;
    const long before = StatusField("VmRSS");
    xmlDoc* doc = BareRead(text);
    s.ok = doc != nullptr;
    if (!s.ok) s.error = "the generated document does not parse";
    s.treeKb = StatusField("VmRSS") - before;
    xmlFreeDoc(doc);
    return s;
}

Sample Intake(const Entry& entry, const HostText& text, long fonts) {
    Delivery d;
    d.sourceID = "DRVK";
    d.message = "korv.fonts.FontsInfoResponse";
    d.isAsync = d.isMsgExternal = true;
    gUpdatedFontLines = 0;
    gParseResult = -1;
    Sample s = Measure([&](Sample& sample) {
        if (std::strcmp(Deliver(entry, d, text.c_str()), "Success") != 0) {
            sample.error = "the reply was not Success";
            return false;
        }
        return true;
    });
    if (s.ok && (gUpdatedFontLines.load() != fonts || gParseResult.load() != 3)) {
        s.ok = false;
        s.error = "the intake did not read every font (" + std::to_string(gUpdatedFontLines) +
                  " of " + std::to_string(fonts) + ", result " + std::to_string(gParseResult) + ")";
    }
    return s;
}

// Runs `sample` in a forked child and reads its result.
Sample InChild(const std::function<Sample()>& sample) {
    Sample result;
    std::string text;
    const bool read = bench::LineFromChild(
        [&sample] {
            Sample s = sample();
            return std::to_string(s.ok) + " " + std::to_string(s.wallMs) + " " +
                   std::to_string(s.cpuMs) + " " + std::to_string(s.minorFaults) + " " +
                   std::to_string(s.peakKb) + " " + std::to_string(s.treeKb) + " " + s.error;
        },
        text, result.error);
    if (!read) return result;
    int ok = 0;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%d %lf %lf %ld %ld %ld %n", &ok, &result.wallMs, &result.cpuMs,
                    &result.minorFaults, &result.peakKb, &result.treeKb, &consumed) < 6) {
        result.error = "unreadable sample: " + text;
        return result;
    }
    result.ok = ok != 0;
    result.error = text.substr(static_cast<std::size_t>(consumed));
    return result;
}

}  // namespace

double Figure::bestMs() const {
    double best = 0;
    for (const Sample& s : samples)
        if (s.ok && (best == 0 || s.wallMs < best)) best = s.wallMs;
    return best;
}

double Figure::bestCpuMs() const {
    double best = 0;
    for (const Sample& s : samples)
        if (s.ok && (best == 0 || s.cpuMs < best)) best = s.cpuMs;
    return best;
}

double Figure::medianMs() const {
    std::vector<double> t;
    for (const Sample& s : samples)
        if (s.ok) t.push_back(s.wallMs);
    if (t.empty()) return 0;
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

long Figure::peakKb() const {
    long peak = 0;
    for (const Sample& s : samples)
        if (s.ok) peak = std::max(peak, s.peakKb);
    return peak;
}

long Figure::treeKb() const {
    long tree = 0;
    for (const Sample& s : samples)
        if (s.ok) tree = std::max(tree, s.treeKb);
    return tree;
}

std::vector<Figure> Run(const Plan& plan, std::string& error) {
    xmlInitParser();
    Entry entry;
    if (!Prepare(plan.plugin, entry, error)) return {};
    // Let the update thread go back to sleep after the start-up's messages.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const HostText many(benchdocs::Response(plan.manyFamilies, 4, gFontsInfoRequestId));
    const HostText twice(benchdocs::Response(2 * plan.manyFamilies, 4, gFontsInfoRequestId));
    const HostText big(benchdocs::Response(1, plan.bigFamily, gFontsInfoRequestId));
    const long manyFonts = 4L * plan.manyFamilies;
    struct Kind {
        const char* name;
        std::function<Sample()> run;
    };
    const Kind kinds[] = {
        {"tree/many_families", [&] { return TreeSize(many); }},
        {"bare/many_families", [&] { return BareParse(many); }},
        {"boundary/many_families", [&] { return Intake(entry, many, manyFonts); }},
        {"boundary/twice_the_families", [&] { return Intake(entry, twice, 2 * manyFonts); }},
        {"boundary/one_big_family", [&] { return Intake(entry, big, plan.bigFamily); }},
    };
    const int count = static_cast<int>(sizeof kinds / sizeof kinds[0]);
    std::vector<Figure> figures(count);
    for (int k = 0; k < count; ++k) figures[k].name = kinds[k].name;
    // Each round starts at another kind, so no kind always follows the same one.
    for (int round = 0; round < plan.rounds; ++round) {
        for (int i = 0; i < count; ++i) {
            const int k = (round + i) % count;
            Sample s = InChild(kinds[k].run);
            if (!s.ok) {
                figures[k].failed = true;
                if (figures[k].error.empty()) figures[k].error = s.error;
            }
            figures[k].samples.push_back(s);
        }
    }

    Deliver(entry, FromHost("ShuttingDown", ""), nullptr);
    entry.finalize("FontsPanel_BL");
    return figures;
}

}  // namespace boundary
