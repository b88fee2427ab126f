// Two pieces of work timed in the same benchmark iteration, alternating which
// goes first, so that drift of the machine affects them alike.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

struct AlternateSeconds {
    double first = 0.0;   // all the time `first` took, over every iteration
    double second = 0.0;
};

template <class First, class Second>
AlternateSeconds TimeAlternately(benchmark::State& state, First first, Second second) {
    using Clock = std::chrono::steady_clock;
    AlternateSeconds total;
    bool firstGoesFirst = true;
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            const bool runFirst = firstGoesFirst == (round == 0);
            const auto start = Clock::now();
            if (runFirst) {
                first();
            } else {
                second();
            }
            (runFirst ? total.first : total.second) += std::chrono::duration<double>(Clock::now() - start).count();
        }
        firstGoesFirst = !firstGoesFirst;
    }
    return total;
}
