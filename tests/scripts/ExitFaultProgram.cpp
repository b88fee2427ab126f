// A GoogleTest binary for the tests of scripts/wine-run.sh: its one case
// passes, or fails where VECTRIM_TEST_CASE_FAILS is set, or faults where
// VECTRIM_TEST_CASE_FAULTS is set; where VECTRIM_TEST_EXIT_FAULT is set, the
// process faults after its cases, as it exits (in a handler that exit runs).
// A fault is a write through a null pointer.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void Fault() {
    *static_cast<int volatile*>(nullptr) = 1;
}

const bool faultRegistered = std::getenv("VECTRIM_TEST_EXIT_FAULT") != nullptr &&
                             std::atexit(Fault) == 0;

}  // namespace

TEST(ExitFaultProgram, PassesUnlessAsked) {
    EXPECT_EQ(std::getenv("VECTRIM_TEST_CASE_FAILS"), nullptr);
    if (std::getenv("VECTRIM_TEST_CASE_FAULTS") != nullptr) {
        Fault();
    }
    (void)faultRegistered;
}
