// Cost of reading a coordinate text and converting it to DBU, next to the C
// library's strtod with plain casts to float and to an integer (which has
// none of the grammar's rules, locale independence or range handling).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Alternately.h"
#include "CoordinateUnits.h"

namespace {

// Texts as they come from the dialog's edits: zero texts, typical values,
// exponents, trailing characters, leading blanks, and no number.
const std::vector<std::string>& Texts() {
    static const std::vector<std::string> texts = {
        "00000.0", "0000.000", "1234.567", "20000.55", "-0.125", "845466",
        "12345.67", "100", "-50", "200.5", "1e2", "1D2", "  12", "12abc",
        "1,5", ".5", "-.5", "", "abc", "0.1",
    };
    return texts;
}

int32_t ParseAndConvert(const std::string& text) {
    return MilsToDbu(ParseCoordinate(text));
}

int32_t StrtodAndCast(const std::string& text) {
    const float value = static_cast<float>(std::strtod(text.c_str(), nullptr));
    return static_cast<int32_t>(static_cast<double>(value) * DBU_PER_MIL);
}

void ReportPerText(benchmark::State& state) {
    const double texts = static_cast<double>(Texts().size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Texts().size()));
    state.counters["time_per_text"] = benchmark::Counter(
        texts, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParseAndConvert(benchmark::State& state) {
    const std::vector<std::string>& texts = Texts();
    for (auto _ : state) {
        for (const std::string& text : texts) {
            benchmark::DoNotOptimize(ParseAndConvert(text));
        }
    }
    ReportPerText(state);
}

void BM_StrtodAndCast(benchmark::State& state) {
    const std::vector<std::string>& texts = Texts();
    for (auto _ : state) {
        for (const std::string& text : texts) {
            benchmark::DoNotOptimize(StrtodAndCast(text));
        }
    }
    ReportPerText(state);
}

// Both in the same iteration (TimeAlternately); `ratio` is parse time over
// strtod time.
void BM_ParseOverStrtod(benchmark::State& state) {
    const std::vector<std::string>& texts = Texts();
    const AlternateSeconds seconds = TimeAlternately(
        state,
        [&] {
            for (const std::string& text : texts) benchmark::DoNotOptimize(ParseAndConvert(text));
        },
        [&] {
            for (const std::string& text : texts) benchmark::DoNotOptimize(StrtodAndCast(text));
        });
    const double parseSeconds = seconds.first;
    const double strtodSeconds = seconds.second;
    const double perText = static_cast<double>(state.iterations()) * static_cast<double>(texts.size());
    state.counters["parse_ns_per_text"] = parseSeconds * 1e9 / perText;
    state.counters["strtod_ns_per_text"] = strtodSeconds * 1e9 / perText;
    state.counters["ratio"] = strtodSeconds > 0.0 ? parseSeconds / strtodSeconds : 0.0;
}

}  // namespace

BENCHMARK(BM_ParseAndConvert);
BENCHMARK(BM_StrtodAndCast);
BENCHMARK(BM_ParseOverStrtod);
