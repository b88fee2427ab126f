// The replay builds' stand-in for libFuzzer's FuzzedDataProvider draws what
// libFuzzer's own does from the same bytes, so a seed means the same input in
// a fuzzing run and in every replay. Built only where the compiler has
// libFuzzer's header (clang).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

namespace standin {
#include "../../fuzz/replay/fuzzer/FuzzedDataProvider.h"
}

namespace {

// One draw of each kind the targets make, and of the range forms beside them.
template <typename Provider>
std::vector<std::string> Draws(const std::vector<uint8_t>& bytes, const std::vector<int>& script) {
    Provider data(bytes.data(), bytes.size());
    std::vector<std::string> out;
    for (int step : script) {
        switch (step % 7) {
        case 0: out.push_back(std::to_string(data.template ConsumeIntegral<uint8_t>())); break;
        case 1: out.push_back(std::to_string(data.template ConsumeIntegral<int32_t>())); break;
        case 2: out.push_back(data.ConsumeRandomLengthString(16)); break;
        case 3: out.push_back(data.ConsumeRandomLengthString(static_cast<std::size_t>(step % 5))); break;
        case 4: out.push_back(std::to_string(data.template ConsumeIntegral<int64_t>())); break;
        case 5: out.push_back(std::to_string(data.template ConsumeIntegralInRange<int>(-3, 1000))); break;
        default: out.push_back(std::to_string(data.template ConsumeIntegral<uint16_t>())); break;
        }
        out.push_back("/" + std::to_string(data.remaining_bytes()));
    }
    return out;
}

TEST(ReplayProvider, DrawsAsLibFuzzersProviderDoes) {
    std::mt19937 random(20261219);
    for (int round = 0; round < 4000; ++round) {
        // Short inputs, so that draws also run past the end; backslashes often.
        std::vector<uint8_t> bytes(random() % 40);
        for (uint8_t& b : bytes) b = random() % 4 == 0 ? '\\' : static_cast<uint8_t>(random());
        std::vector<int> script(random() % 24);
        for (int& step : script) step = static_cast<int>(random() % 1000);
        ASSERT_EQ(Draws<standin::FuzzedDataProvider>(bytes, script), Draws<::FuzzedDataProvider>(bytes, script))
            << "round " << round;
    }
}

}  // namespace
