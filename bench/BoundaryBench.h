#pragma once
// The font-info intake as a host sees it: the built plug-in loaded with dlopen, brought to the
// point where it has asked the sync engine for font info, and then handed the engine's answer
// through processMessage, reply freed, timed by the wall clock of the host's thread.
//
// Each sample is the first delivery in a fresh process: the prepared host forks, the child
// delivers once and reports, and exits. A bare libxml2 parse, walk and free of the same text is
// sampled the same way from the same prepared process (so the same heap state), the two kinds
// taking turns, and each figure is the best of its samples. No sample follows another in one
// process: a warm heap reuses or consolidates what the last run freed, which is not what the host
// sees and moves the intake and the bare parse by different amounts.
#include <string>
#include <vector>

namespace boundary {

struct Sample {
    bool ok = false;
    std::string error;
    double wallMs = 0;
    double cpuMs = 0;
    long minorFaults = 0;
    long peakKb = 0;  // highest resident size during the call, above the size before it
    long treeKb = 0;  // "tree/...": what the parsed tree adds to the resident size (not timed)
};

struct Figure {
    std::string name;
    std::vector<Sample> samples;
    bool failed = false;
    std::string error;
    // Of the samples that ran: the best wall time, its median, the highest peak.
    double bestMs() const;
    double medianMs() const;
    double bestCpuMs() const;
    long peakKb() const;
    long treeKb() const;
};

struct Plan {
    std::string plugin;  // path of FontsPanel.so
    int manyFamilies = 10000;
    int bigFamily = 40000;
    int rounds = 5;
};

// Runs every kind `rounds` times, in turns. Returns the figures by name: "tree/many_families"
// (size only), "bare/many_families", "boundary/many_families", "boundary/twice_the_families",
// "boundary/one_big_family". Must run before the process starts other threads of its own.
std::vector<Figure> Run(const Plan& plan, std::string& error);

}  // namespace boundary
