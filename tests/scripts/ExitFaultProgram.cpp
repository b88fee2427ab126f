// A GoogleTest binary for the tests of scripts/wine-run.sh: its one case
// passes, or fails where VECTRIM_TEST_CASE_FAILS is set; where
// VECTRIM_TEST_EXIT_FAULT is set, the process faults after its cases, as it
// exits (a write through a null pointer in a handler that exit runs).
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void FaultAsTheProcessExits() {
    *static_cast<int volatile*>(nullptr) = 1;
}

const bool faultRegistered = std::getenv("VECTRIM_TEST_EXIT_FAULT") != nullptr &&
                             std::atexit(FaultAsTheProcessExits) == 0;

}  // namespace

TEST(ExitFaultProgram, PassesUnlessAsked) {
    EXPECT_EQ(std::getenv("VECTRIM_TEST_CASE_FAILS"), nullptr);
    (void)faultRegistered;
}
