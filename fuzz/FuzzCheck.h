// A property the fuzz target checks: when it does not hold, the target says
// which and aborts, so that libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_REQUIRE(condition, ...)                                                  \
    do {                                                                              \
        if (!(condition)) {                                                           \
            std::fprintf(stderr, "property failed at %s:%d: %s\n  ", __FILE__, __LINE__, \
                         #condition);                                                 \
            std::fprintf(stderr, __VA_ARGS__);                                        \
            std::fprintf(stderr, "\n");                                               \
            std::abort();                                                             \
        }                                                                             \
    } while (0)
