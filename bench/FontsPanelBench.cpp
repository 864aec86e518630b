// Speed of the font-info intake and of the synced screen, as ratios:
//   intake of 10,000 families of 4 fonts / a bare libxml2 parse and walk of the same text  <= 3
//   intake of one family of 40,000 fonts / intake of 10,000 families of 4 fonts            <= 1.5
//   synced screen of 20,000 changed families / of 10,000                                    <= 2.3
// Times are the benchmark thread's CPU time, the best of five repetitions, so that other work on
// the machine moves them little. With --small the sizes are small, each runs once, and only
// running is checked.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "fontspanel/FontModel.h"
#include "fontspanel/FontsAppMessageManager.h"
#include "fontspanel/GlobalMessageHandler.h"
#include "frame/Logging.h"
#include "frame/PluginABI.h"
#include "hostclients/ContainerClient.h"

namespace {

// ---- A host that answers every message and formats every log line ----

std::string gLastLine;
size_t gLoggedBytes = 0;

const char* HostSend(MessageStruct*, FreeFunction* freeOut) {
    *freeOut = nullptr;
    return "true";
}

void HostLog(int, const char*, const char*, const char*, const char*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        gLastLine.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(&gLastLine[0], gLastLine.size(), format, args);
        gLoggedBytes += static_cast<size_t>(n);
    }
    va_end(args);
}

InitializationStructure gCallbacks{nullptr, HostSend, HostLog, nullptr, nullptr};

FontsAppMessageManager* Controller() {
    static FontsAppMessageManager* c = [] {
        xmlInitParser();
        FontsAppMessageManager* controller = FontsAppMessageManager::GetInstance();
        kLogMessageFnPtr.store(HostLog);
        controller->mGateway.registerHost(&gCallbacks);
        controller->mAppletID = "FontsPanel_BL";
        controller->mAppletVersion = "1.0";
        controller->mAppletInstanceID = "bench";
        controller->appletLocale = "fr_FR";
        controller->locOthers = "+@#num@# Others";
        controller->locFontSyncingOneFont = "Syncing @#num@# font...";
        controller->locFontSyncing = "Syncing @#num@# fonts...";
        ContainerClientInfo info{"FontsPanel_BL", "1.0", "bench", "Z8Container_BL", "1.0"};
        controller->containerClient = new ContainerClient(info, &controller->mGateway);
        return controller;
    }();
    return c;
}

// ---- Generated font info ----

const char* const kVariations[] = {"Regular", "Italic", "Bold", "Bold Italic"};

std::string Font(const std::string& family, int id, int order, const char* status) {
    std::string name = family + " " + kVariations[order % 4];
    std::string s = "<font><id>f" + std::to_string(id) + "</id><status>" + status +
                    "</status><properties><familyName>" + family + "</familyName><variationName>" +
                    kVariations[order % 4] + "</variationName><sortOrder>" + std::to_string(order) +
                    "</sortOrder><familyURL>https://fonts.example/family/" + family +
                    "</familyURL><fullName>" + name +
                    "</fullName><i18n><locales><locale><ianaTag>fr</ianaTag><fullName>" + name +
                    " FR</fullName><familyName>" + family +
                    "</familyName></locale></locales></i18n></properties></font>";
    return s;
}

const char* StatusOf(int id) {
    return id % 50 == 0 ? "downloading" : "activated";
}

// `families` families of `fontsPerFamily` fonts each, as a fonts-info response.
std::string Response(int families, int fontsPerFamily) {
    std::string xml = "<response><fontsInfo>";
    int id = 0;
    for (int f = 0; f < families; ++f) {
        const std::string family = families == 1 ? "Big Family" : "Family " + std::to_string(f);
        for (int k = 0; k < fontsPerFamily; ++k, ++id) xml += Font(family, id, k, StatusOf(id));
    }
    xml += "</fontsInfo></response>";
    return xml;
}

// ---- The bare parse and walk ----

size_t Walk(xmlNode* node) {
    size_t seen = 0;
    for (; node != nullptr; node = node->next) {
        ++seen;
        if (node->type == XML_TEXT_NODE && node->content != nullptr)
            seen += std::strlen(reinterpret_cast<const char*>(node->content));
        seen += Walk(node->children);
    }
    return seen;
}

void BareParseAndWalk(benchmark::State& state, const std::string& xml) {
    for (auto _ : state) {
        xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                                    XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOCDATA |
                                        XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (doc == nullptr) {
            state.SkipWithError("the generated document does not parse");
            return;
        }
        benchmark::DoNotOptimize(Walk(xmlDocGetRootElement(doc)));
        xmlFreeDoc(doc);
    }
}

// ---- The intake: handler to model, into an empty model ----

void Intake(benchmark::State& state, const std::string& xml, size_t families) {
    FontsAppMessageManager* c = Controller();
    for (auto _ : state) {
        state.PauseTiming();
        FontsFamilyList::Finalize();
        c->globalMessageHandler->isUpdateRequired = false;
        state.ResumeTiming();
        benchmark::DoNotOptimize(c->FontsInfoResponseHandler(xml));
    }
    if (FontsFamilyList::GetInstance()->fontFamilyMap.size() != families)
        state.SkipWithError("the intake did not read every family");
    FontsFamilyList::Finalize();
}

// ---- The synced screen for every family changed ----

void SyncedScreen(benchmark::State& state, int families) {
    FontsAppMessageManager* c = Controller();
    FontsFamilyList::Finalize();
    kLogMessageFnPtr.store(nullptr);  // building the model is not measured
    c->FontsInfoResponse(Response(families, 4));
    kLogMessageFnPtr.store(HostLog);
    c->panelState = Synced;
    c->uiInitialized = true;
    auto& map = FontsFamilyList::GetInstance()->fontFamilyMap;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& entry : map) entry.second.isUpdated = true;
        state.ResumeTiming();
        c->updateFontsMainview(map);
    }
    c->uiInitialized = false;
    c->panelState = Waiting;
    FontsFamilyList::Finalize();
}

// ---- Ratios ----

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : benchmark::ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) failed = true;
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            const double t = run.GetAdjustedCPUTime();
            auto it = best.find(run.run_name.function_name);
            if (it == best.end() || t < it->second) best[run.run_name.function_name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> best;
    bool failed = false;
};

struct Ratio {
    const char* what;
    const char* numerator;
    const char* denominator;
    double limit;
};

}  // namespace

int main(int argc, char** argv) {
    bool small = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0)
            small = true;
        else
            args.push_back(argv[i]);
    }
    // Repetitions of the benchmarks take turns, so that a change in the machine's load or in the
    // heap's state between them does not fall on one side of a ratio.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!small) args.insert(args.begin() + 1, interleave);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());

    const int scale = small ? 100 : 1;
    const int manyFamilies = 10000 / scale;
    const int bigFamily = 40000 / scale;
    const std::string many = Response(manyFamilies, 4);
    const std::string big = Response(1, bigFamily);

    auto configure = [small](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond);
        if (small)
            b->Iterations(1)->Repetitions(1);
        else
            b->Iterations(8)->Repetitions(5)->ReportAggregatesOnly(false);
    };
    configure(benchmark::RegisterBenchmark(
        "parse_and_walk/many_families", [&](benchmark::State& s) { BareParseAndWalk(s, many); }));
    configure(benchmark::RegisterBenchmark("intake/many_families", [&](benchmark::State& s) {
        Intake(s, many, static_cast<size_t>(manyFamilies));
    }));
    configure(benchmark::RegisterBenchmark("intake/one_big_family",
                                           [&](benchmark::State& s) { Intake(s, big, 1); }));
    configure(benchmark::RegisterBenchmark(
        "synced_screen/families", [&](benchmark::State& s) { SyncedScreen(s, manyFamilies); }));
    configure(benchmark::RegisterBenchmark(
        "synced_screen/twice_the_families",
        [&](benchmark::State& s) { SyncedScreen(s, 2 * manyFamilies); }));

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const Ratio ratios[] = {
        {"intake of many families / bare parse and walk", "intake/many_families",
         "parse_and_walk/many_families", 3.0},
        {"intake of one big family / intake of many families", "intake/one_big_family",
         "intake/many_families", 1.5},
        {"synced screen, twice the families / the families", "synced_screen/twice_the_families",
         "synced_screen/families", 2.3},
    };
    std::printf("\n%-52s %8s %8s  %s\n", "ratio", "value", "limit",
                small ? "(small: not judged)" : "");
    bool pass = !reporter.failed;
    for (const Ratio& r : ratios) {
        auto a = reporter.best.find(r.numerator);
        auto b = reporter.best.find(r.denominator);
        if (a == reporter.best.end() || b == reporter.best.end() || b->second <= 0) {
            std::printf("%-52s %8s %8.2f  FAIL (not measured)\n", r.what, "-", r.limit);
            pass = false;
            continue;
        }
        const double value = a->second / b->second;
        const bool ok = value <= r.limit;
        if (!small && !ok) pass = false;
        std::printf("%-52s %8.2f %8.2f  %s\n", r.what, value, r.limit,
                    small ? "ran" : (ok ? "PASS" : "FAIL"));
    }
    return pass ? 0 : 1;
}
