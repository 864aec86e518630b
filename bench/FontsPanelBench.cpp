// Speed of the font-info intake and of the synced screen, as ratios with their limits.
//
// Through the host boundary, the first delivery in a fresh process, by the wall clock
// (BoundaryBench.h):
// - intake of 10,000 families of 4 fonts / a bare parse, walk and free of the text: at most 1.6
// - intake of 20,000 families / of 10,000 families: at most 2.2
// - intake of one family of 40,000 fonts / of 10,000 families: at most 1.5
// - the intake's resident peak / the resident size of the bare parse's tree: at most 2
//
// In this process, by the CPU time of the benchmark's thread, the best of five repetitions:
// - intake of 10,000 families of 4 fonts / a bare parse and walk of the same text: at most 3
// - intake of one family of 40,000 fonts / of 10,000 families of 4 fonts: at most 1.5
// - synced screen of 10,000 changed families / the bare parse and walk: at most 0.12
// - synced screen of 160,000 changed families / of 10,000: at most 20 (16 times the families)
//
// The synced screen renders a model that the intake built once, from responses of 10,000 families,
// and kept between repetitions; its benchmarks run after the others, whose heap the kept models
// would cut up. Each repetition begins with one render that is not timed: the first large
// allocation after the intake's pays for the parse trees it freed (the allocator consolidates them
// then), which is the intake's cost, not the render's. Each timed render finds the caches cold, as
// a host's does (it comes a second after the last, behind other work): the model of 10,000
// families fits this machine's last-level cache, that of 160,000 does not, and a warm cache would
// measure that rather than the render's growth.
//
// The XML layer's entity expansion, each sample a file read in a fresh process, by the CPU time
// of the reading thread, the best of seven samples (XMLEntityBench.h):
// - a file of 400,000 references in text / of 200,000: at most 2.2
// - a file of 300,000 references in attribute values / of 150,000: at most 2.2
// - the file of 400,000 references in text / a bare libxml2 read of it: at most 5
//
// With --small the sizes are a hundredth, each runs once, and only running is checked.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "bench/BoundaryBench.h"
#include "bench/FontInfoDocuments.h"
#include "bench/XMLEntityBench.h"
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

std::string Response(int families, int fontsPerFamily) {
    return benchdocs::Response(families, fontsPerFamily);
}

// ---- The bare parse and walk ----

void BareParseAndWalk(benchmark::State& state, const std::string& xml) {
    for (auto _ : state) {
        xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                                    XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOCDATA |
                                        XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
        if (doc == nullptr) {
            state.SkipWithError("the generated document does not parse");
            return;
        }
        benchmark::DoNotOptimize(benchdocs::Walk(xmlDocGetRootElement(doc)));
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

// The model of `families` families of 4 fonts, as the intake builds it from responses of
// `chunk` families; built on first use and kept.
FontsFamilyList::FamilyMap& Model(int families, int chunk) {
    static std::map<int, FontsFamilyList::FamilyMap> models;
    auto found = models.find(families);
    if (found != models.end()) return found->second;
    FontsAppMessageManager* c = Controller();
    FontsFamilyList::Finalize();
    kLogMessageFnPtr.store(nullptr);  // building the model is not measured
    for (int first = 0; first < families; first += chunk)
        c->FontsInfoResponse(benchdocs::Response(std::min(chunk, families - first), 4, "", first));
    kLogMessageFnPtr.store(HostLog);
    FontsFamilyList::FamilyMap& model = models[families];
    model.swap(FontsFamilyList::GetInstance()->fontFamilyMap);
    FontsFamilyList::Finalize();
    return model;
}

// Writes over a buffer twice the size of the last-level cache, so that what the last render read
// is no longer there.
void EvictCaches() {
    static std::vector<char> sweep = [] {
        const long reported = sysconf(_SC_LEVEL3_CACHE_SIZE);
        return std::vector<char>(
            std::max<size_t>(64 << 20, reported > 0 ? 2 * static_cast<size_t>(reported) : 0));
    }();
    for (size_t i = 0; i < sweep.size(); i += 64) sweep[i] = static_cast<char>(sweep[i] + 1);
    benchmark::ClobberMemory();
}

void SyncedScreen(benchmark::State& state, int families, int chunk) {
    FontsAppMessageManager* c = Controller();
    FontsFamilyList::FamilyMap& model = Model(families, chunk);
    if (model.size() != static_cast<size_t>(families)) {
        state.SkipWithError("the intake did not read every family");
        return;
    }
    auto& map = FontsFamilyList::GetInstance()->fontFamilyMap;
    map.swap(model);
    c->panelState = Synced;
    c->uiInitialized = true;
    // Not timed (see the header).
    for (auto& entry : map) entry.second.isUpdated = true;
    c->updateFontsMainview(map);
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& entry : map) entry.second.isUpdated = true;
        EvictCaches();
        state.ResumeTiming();
        c->updateFontsMainview(map);
    }
    c->uiInitialized = false;
    c->panelState = Waiting;
    map.swap(model);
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

// Prints one ratio line; false when the ratio fails its limit (or was not measured).
bool PrintRatio(const char* what, double numerator, double denominator, double limit, bool small) {
    if (numerator <= 0 || denominator <= 0) {
        std::printf("%-58s %8s %8.2f  FAIL (not measured)\n", what, "-", limit);
        return false;
    }
    const double value = numerator / denominator;
    const bool ok = value <= limit;
    // A limit below 1 with three places, so that the figure says more than its first digit.
    std::printf(limit < 1 ? "%-58s %8.3f %8.2f  %s\n" : "%-58s %8.2f %8.2f  %s\n", what, value,
                limit, small ? "ran" : (ok ? "PASS" : "FAIL"));
    return small || ok;
}

}  // namespace

int main(int argc, char** argv) {
    bool small = false;
    bool boundaryOnly = false;
    std::string plugin = FONTSPANEL_PLUGIN;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0)
            small = true;
        else if (std::strcmp(argv[i], "--boundary-only") == 0)
            boundaryOnly = true;
        else if (std::strncmp(argv[i], "--plugin=", 9) == 0)
            plugin = argv[i] + 9;  // another build of the plug-in, to compare
        else
            args.push_back(argv[i]);
    }
    const int scale = small ? 100 : 1;
    const int manyFamilies = 10000 / scale;
    const int bigFamily = 40000 / scale;

    // First the entity expansion, in fresh processes forked while this one has no other thread
    // and a small heap (a child writes the files, so the heap stays as it was).
    bool pass = true;
    std::string entityError;
    std::vector<entitybench::Figure> entityFigures;
    if (!boundaryOnly) {
        entityFigures = entitybench::Run(scale, small ? 1 : 7, entityError);
        std::printf("\n%-40s %10s %10s\n", "entity expansion, fresh process", "best ms",
                    "median ms");
        for (const entitybench::Figure& f : entityFigures) {
            std::printf("%-40s %10.1f %10.1f%s%s\n", f.name.c_str(), f.best(), f.median(),
                        f.error.empty() ? "" : "  FAILED: ", f.error.c_str());
            if (!f.error.empty()) pass = false;
        }
        if (!entityError.empty()) {
            std::printf("entity benchmark: %s\n", entityError.c_str());
            pass = false;
        }
    }

    // Then, while this process still has no other thread and a small heap: the children it
    // forks start from the heap a host has when the panel has just asked for font info.
    boundary::Plan plan;
    plan.plugin = plugin;
    plan.manyFamilies = manyFamilies;
    plan.bigFamily = bigFamily;
    plan.rounds = small ? 1 : 7;
    std::string boundaryError;
    const std::vector<boundary::Figure> figures = boundary::Run(plan, boundaryError);
    auto figure = [&figures](const char* name) -> const boundary::Figure* {
        for (const boundary::Figure& f : figures)
            if (f.name == name) return &f;
        return nullptr;
    };
    if (!boundaryError.empty()) pass = false;
    std::printf("%-30s %10s %10s %10s %10s %10s\n", "first delivery, fresh process", "best ms",
                "median ms", "cpu ms", "faults", "peak MB");
    for (const boundary::Figure& f : figures) {
        if (f.name.rfind("tree/", 0) == 0) {
            std::printf("%-30s %10s %10s %10s %10s %10.1f  (resident size of the tree)%s%s\n",
                        f.name.c_str(), "-", "-", "-", "-", f.treeKb() / 1024.0,
                        f.failed ? "  FAILED: " : "", f.error.c_str());
        } else {
            long faults = 0;
            for (const boundary::Sample& s : f.samples)
                if (s.ok && s.wallMs == f.bestMs()) faults = s.minorFaults;
            std::printf("%-30s %10.1f %10.1f %10.1f %10ld %10.1f%s%s\n", f.name.c_str(), f.bestMs(),
                        f.medianMs(), f.bestCpuMs(), faults, f.peakKb() / 1024.0,
                        f.failed ? "  FAILED: " : "", f.error.c_str());
        }
        if (f.failed) pass = false;
    }
    if (!boundaryError.empty()) std::printf("boundary benchmark: %s\n", boundaryError.c_str());

    std::map<std::string, double> best;
    if (!boundaryOnly) {
        // Repetitions of the benchmarks take turns, so that a change in the machine's load or in
        // the heap's state between them does not fall on one side of a ratio.
        static char interleave[] = "--benchmark_enable_random_interleaving=true";
        if (!small) args.insert(args.begin() + 1, interleave);
        int n = static_cast<int>(args.size());
        benchmark::Initialize(&n, args.data());

        const std::string many = Response(manyFamilies, 4);
        const std::string big = Response(1, bigFamily);

        auto configure = [small](benchmark::internal::Benchmark* b) {
            b->Unit(benchmark::kMillisecond);
            if (small)
                b->Iterations(1)->Repetitions(1);
            else
                b->Iterations(8)->Repetitions(5)->ReportAggregatesOnly(false);
        };
        configure(
            benchmark::RegisterBenchmark("parse_and_walk/many_families",
                                         [&](benchmark::State& s) { BareParseAndWalk(s, many); }));
        configure(benchmark::RegisterBenchmark("intake/many_families", [&](benchmark::State& s) {
            Intake(s, many, static_cast<size_t>(manyFamilies));
        }));
        configure(benchmark::RegisterBenchmark("intake/one_big_family",
                                               [&](benchmark::State& s) { Intake(s, big, 1); }));

        // The intake's figures first, in a heap that no kept model has cut up yet: the synced
        // screen's models stay once built, and the holes the intake that built them left between
        // them slow every later parse and intake by up to twice, whichever repetition they meet.
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::ClearRegisteredBenchmarks();

        configure(benchmark::RegisterBenchmark("synced_screen/families", [&](benchmark::State& s) {
            SyncedScreen(s, manyFamilies, manyFamilies);
        }));
        configure(benchmark::RegisterBenchmark(
            "synced_screen/sixteen_times_the_families",
            [&](benchmark::State& s) { SyncedScreen(s, 16 * manyFamilies, manyFamilies); }));
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        best = reporter.best;
        if (reporter.failed) pass = false;
    }

    auto wall = [&figure](const char* name) {
        const boundary::Figure* f = figure(name);
        return f != nullptr ? f->bestMs() : 0.0;
    };
    auto cpu = [&best](const char* name) {
        auto it = best.find(name);
        return it != best.end() ? it->second : 0.0;
    };
    const boundary::Figure* tree = figure("tree/many_families");
    const boundary::Figure* intake = figure("boundary/many_families");

    std::printf("\n%-58s %8s %8s  %s\n", "ratio", "value", "limit",
                small ? "(small: not judged)" : "");
    pass &= PrintRatio("boundary intake of many families / bare parse, walk, free",
                       wall("boundary/many_families"), wall("bare/many_families"), 1.6, small);
    pass &=
        PrintRatio("boundary intake, twice the families / many families",
                   wall("boundary/twice_the_families"), wall("boundary/many_families"), 2.2, small);
    pass &= PrintRatio("boundary intake, one big family / many families",
                       wall("boundary/one_big_family"), wall("boundary/many_families"), 1.5, small);
    pass &= PrintRatio("boundary intake's resident peak / the bare parse's tree",
                       intake != nullptr ? static_cast<double>(intake->peakKb()) : 0.0,
                       tree != nullptr ? static_cast<double>(tree->treeKb()) : 0.0, 2.0, small);
    if (!boundaryOnly) {
        pass &=
            PrintRatio("intake of many families / bare parse and walk", cpu("intake/many_families"),
                       cpu("parse_and_walk/many_families"), 3.0, small);
        pass &= PrintRatio("intake of one big family / intake of many families",
                           cpu("intake/one_big_family"), cpu("intake/many_families"), 1.5, small);
        pass &= PrintRatio("synced screen of many families / bare parse and walk",
                           cpu("synced_screen/families"), cpu("parse_and_walk/many_families"), 0.12,
                           small);
        pass &= PrintRatio("synced screen, sixteen times the families / the families",
                           cpu("synced_screen/sixteen_times_the_families"),
                           cpu("synced_screen/families"), 20.0, small);
        auto entities = [&entityFigures](const char* name) {
            for (const entitybench::Figure& f : entityFigures)
                if (f.name == name) return f.best();
            return 0.0;
        };
        for (const entitybench::Ratio& r : entitybench::Ratios())
            pass &=
                PrintRatio(r.what, entities(r.numerator), entities(r.denominator), r.limit, small);
    }
    return pass ? 0 : 1;
}
