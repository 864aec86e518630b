#pragma once
// Speed of the XML layer's entity expansion: files read as the local configuration is read
// (XMLParser::initWithXMLPath), one internal entity referenced many times, by the CPU time of
// the reading thread, each figure the best of seven samples. The limits:
// - a file of 400,000 references in text / of 200,000: at most 2.2
// - a file of 300,000 references in attribute values / of 150,000: at most 2.2
// - the file of 400,000 references in text / a bare libxml2 read of the same file, which leaves
//   them as references: at most 5
//
// Each sample is a read in a fresh process: the benchmark forks, the child reads once, reports
// and exits, the kinds taking turns. A read that follows another in one process pays for the
// last one's tree (the allocator consolidates and sorts the blocks it freed at the next large
// allocation, the file's own buffer), by an amount that depends on what came before.
#include <string>
#include <vector>

namespace entitybench {

struct Figure {
    std::string name;
    std::vector<double> cpuMs;  // the samples that read
    std::string error;          // why a sample failed; empty when none did
    double best() const;
    double median() const;
};

// Writes the files (their references divided by `scale`) and samples every kind `rounds` times.
// Returns the figures by name: "text/references", "text/twice_the_references",
// "text/bare_read_of_twice_the_references", "attributes/references",
// "attributes/twice_the_references". Must run while the process has no other thread.
std::vector<Figure> Run(int scale, int rounds, std::string& error);

// One ratio of two figures' best times, with its limit.
struct Ratio {
    const char* what;
    const char* numerator;
    const char* denominator;
    double limit;
};
std::vector<Ratio> Ratios();

}  // namespace entitybench
