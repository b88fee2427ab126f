// Cost of the design tool's diff next to its check, on designs of the same
// size read from text in memory: check reads one design, diff reads two and
// compares them. `ratio` is diff time over check time; diff reads twice what
// check reads, so a diff that finds each item by name in constant time stays
// near 2, whatever the size, and one that searched the other design for each
// item would grow with it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "Alternately.h"
#include "SimDesign.h"
#include "SimDiff.h"

namespace {

// `count` components, lines and vias in turn, every one selected; in the
// moved version every second item is 100 mil to the right and 50 mil up.
std::string DesignText(int64_t count, bool moved) {
    std::string text = "workspace 0 0 2000000000 2000000000\n";
    text.reserve(static_cast<std::size_t>(count) * 48);
    for (int64_t i = 0; i < count; ++i) {
        const bool shift = moved && i % 2 == 0;
        const int64_t x = 1000 + (i % 10000) * 2540 + (shift ? 254000 : 0);
        const int64_t y = 1000 + (i / 10000) * 2540 + (shift ? 127000 : 0);
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        const std::string name = "N" + std::to_string(i);
        switch (i % 3) {
        case 0: text += "component " + name + " " + at; break;
        case 1: text += "line " + name + " " + at + " " + at; break;
        default: text += "via " + name + " " + at; break;
        }
        text += " fixed=0 selected=1\n";
    }
    return text;
}

vsim::Design Read(const std::string& text) {
    vsim::Design design;
    vsim::ParseError error;
    if (!vsim::ParseDesign(text, design, error)) std::abort();
    return design;
}

// What `vectrim-design check` does with the file's text: read it and count.
std::size_t Check(const std::string& text) {
    const vsim::Design design = Read(text);
    std::size_t selected = 0;
    for (const vsim::Item& item : design.items) selected += item.selected ? 1 : 0;
    return selected;
}

// What `vectrim-design diff` does with the two files' texts.
std::size_t Diff(const std::string& beforeText, const std::string& afterText) {
    const vsim::Design before = Read(beforeText);
    const vsim::Design after = Read(afterText);
    return vsim::DiffDesigns(before, after).report.size();
}

// Both in the same iteration (TimeAlternately).
void BM_DiffOverCheck(benchmark::State& state) {
    const int64_t items = state.range(0);
    const std::string before = DesignText(items, false);
    const std::string after = DesignText(items, true);
    const AlternateSeconds seconds = TimeAlternately(
        state, [&] { benchmark::DoNotOptimize(Diff(before, after)); },
        [&] { benchmark::DoNotOptimize(Check(after)); });
    const double diffSeconds = seconds.first;
    const double checkSeconds = seconds.second;
    const double iterations = static_cast<double>(state.iterations());
    state.counters["diff_s"] = diffSeconds / iterations;
    state.counters["check_s"] = checkSeconds / iterations;
    state.counters["ratio"] = diffSeconds / checkSeconds;
}

}  // namespace

BENCHMARK(BM_DiffOverCheck)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
