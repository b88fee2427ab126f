// The targets' draws (FuzzDraws) are libFuzzer's FuzzedDataProvider's, with
// or without the log of each draw: the log changes nothing a target is given.
#include "FuzzDraws.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One draw of each kind the targets make, and of the other widths.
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
        case 5: out.push_back(std::to_string(data.template ConsumeIntegral<int16_t>())); break;
        default: out.push_back(std::to_string(data.template ConsumeIntegral<uint16_t>())); break;
        }
        out.push_back("/" + std::to_string(data.remaining_bytes()));
    }
    return out;
}

TEST(FuzzDraws, DrawAsLibFuzzersProviderDoesAndLogEachDraw) {
    std::mt19937 random(20261219);
    for (int round = 0; round < 4000; ++round) {
        // Short inputs, so that draws also run past the end; backslashes often.
        std::vector<uint8_t> bytes(random() % 40);
        for (uint8_t& b : bytes) b = random() % 4 == 0 ? '\\' : static_cast<uint8_t>(random());
        std::vector<int> script(random() % 24);
        for (int& step : script) step = static_cast<int>(random() % 1000);
        const std::vector<std::string> provider = Draws<FuzzedDataProvider>(bytes, script);
        ASSERT_EQ(Draws<FuzzDraws>(bytes, script), provider) << "round " << round;
        std::string log;
        FuzzDrawLog = &log;
        const std::vector<std::string> logged = Draws<FuzzDraws>(bytes, script);
        FuzzDrawLog = nullptr;
        ASSERT_EQ(logged, provider) << "round " << round;
        ASSERT_EQ(static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')), script.size()) << log;
    }
}

}  // namespace
