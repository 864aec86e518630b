// The XML layer's entity expansion against its own size and against a bare libxml2 read
// (XMLEntityBench.h). The files are the ones that stalled a reader for minutes when expansion
// took quadratic time: one internal entity, referenced many times in text or in attribute values.
#include "bench/XMLEntityBench.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "bench/ChildProcess.h"
#include "utils/XMLParser.h"

namespace entitybench {
namespace {

const char* const kDeclaration = "<!DOCTYPE r [<!ENTITY e \"0123456789\">]>";
const std::size_t kText = 14;  // "abcd" and the entity's ten characters, per reference

std::string InText(int references) {
    std::string xml = std::string(kDeclaration) + "<r>";
    for (int i = 0; i < references; ++i) xml += "abcd&e;";
    return xml + "</r>";
}

std::string InAttributes(int references) {
    std::string xml = std::string(kDeclaration) + "<r>";
    for (int i = 0; i < references; ++i) xml += "<x a=\"&e;\"/>";
    return xml + "</r>";
}

bool WriteFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// One sample: CPU time in ms, or a negative number with `error` set.
using Sample = std::function<double(std::string& error)>;

// The layer's read of the file, with the expansion, and the parser's end; the check of what it
// read is not timed.
Sample LayerRead(const std::string& path, const char* query, std::size_t expected) {
    return [path, query, expected](std::string& error) {
        const double start = CpuMs();
        auto parser = std::make_unique<ESKAUtils::XMLParser>();
        const bool ok = parser->initWithXMLPath(path);
        const double reading = CpuMs() - start;
        std::string value;
        if (!ok || !parser->stringValueForXQuery(query, value) || value.size() != expected) {
            error = "the file reads otherwise";
            return -1.0;
        }
        const double end = CpuMs();
        parser.reset();
        return reading + (CpuMs() - end);
    };
}

// libxml2 alone, with the layer's options: the references stay reference nodes.
Sample BareRead(const std::string& path) {
    return [path](std::string& error) {
        const double start = CpuMs();
        xmlDoc* doc = xmlReadFile(path.c_str(), nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOCDATA |
                                      XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
        if (doc == nullptr) {
            error = "the file does not parse";
            return -1.0;
        }
        xmlFreeDoc(doc);
        return CpuMs() - start;
    };
}

// Runs `sample` in a forked child and reads its result.
double InChild(const Sample& sample, std::string& error) {
    std::string text;
    const bool read = bench::LineFromChild(
        [&sample] {
            std::string why;
            const double ms = sample(why);
            return std::to_string(ms) + " " + why;
        },
        text, error);
    if (!read) return -1;
    char* rest = nullptr;
    const double ms = std::strtod(text.c_str(), &rest);
    if (ms < 0) error = rest != nullptr && *rest == ' ' ? rest + 1 : "the sample failed";
    return ms;
}

}  // namespace

double Figure::best() const {
    return cpuMs.empty() ? 0 : *std::min_element(cpuMs.begin(), cpuMs.end());
}

double Figure::median() const {
    if (cpuMs.empty()) return 0;
    std::vector<double> sorted = cpuMs;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
}

std::vector<Figure> Run(int scale, int rounds, std::string& error) {
    char folder[] = "/tmp/fontspanel_bench.XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        error = "cannot make a folder for the files";
        return {};
    }
    const std::string base = folder;
    const int text = 200000 / scale;
    const int attributes = 150000 / scale;
    const std::string files[] = {base + "/text.xml", base + "/text-twice.xml",
                                 base + "/attributes.xml", base + "/attributes-twice.xml"};
    // Written by a child, so that this process's heap stays as small as the samples find it.
    const double wrote = InChild(
        [&](std::string& why) {
            if (WriteFile(files[0], InText(text)) && WriteFile(files[1], InText(2 * text)) &&
                WriteFile(files[2], InAttributes(attributes)) &&
                WriteFile(files[3], InAttributes(2 * attributes)))
                return 0.0;
            why = "cannot write the files";
            return -1.0;
        },
        error);
    std::vector<std::pair<Figure, Sample>> kinds;
    if (wrote >= 0) {
        kinds = {
            {{"text/references", {}, {}},
             LayerRead(files[0], "/r", kText * static_cast<std::size_t>(text))},
            {{"text/twice_the_references", {}, {}},
             LayerRead(files[1], "/r", kText * 2 * static_cast<std::size_t>(text))},
            {{"text/bare_read_of_twice_the_references", {}, {}}, BareRead(files[1])},
            {{"attributes/references", {}, {}}, LayerRead(files[2], "/r/x[last()]/@a", 10)},
            {{"attributes/twice_the_references", {}, {}},
             LayerRead(files[3], "/r/x[last()]/@a", 10)},
        };
    }
    for (int round = 0; round < rounds; ++round) {
        for (auto& kind : kinds) {
            std::string why;
            const double ms = InChild(kind.second, why);
            if (ms >= 0) {
                kind.first.cpuMs.push_back(ms);
            } else if (kind.first.error.empty()) {
                kind.first.error = why;
            }
        }
    }
    for (const std::string& file : files) unlink(file.c_str());
    rmdir(base.c_str());
    std::vector<Figure> figures;
    for (auto& kind : kinds) figures.push_back(std::move(kind.first));
    return figures;
}

std::vector<Ratio> Ratios() {
    return {
        {"entity references in text, twice as many / as many", "text/twice_the_references",
         "text/references", 2.2},
        {"entity references in attributes, twice as many / as many",
         "attributes/twice_the_references", "attributes/references", 2.2},
        {"twice as many references in text / bare libxml2 read", "text/twice_the_references",
         "text/bare_read_of_twice_the_references", 5.0},
    };
}

}  // namespace entitybench
