// The binding's call thunk on its own: both conventions, the bytes each
// function popped, and the caller's stack pointer unchanged after many calls.
#include <gtest/gtest.h>

#include <cstdint>

// Drives the thunk from a table of four functions, one stdcall and one cdecl for each argument
// count, checking result and popped bytes on each call and the stack pointer once around the whole
// loop.
extern "C" int32_t Dbx32CallThunk(const void* function, const uint32_t* arguments, uint32_t count,
                                  int32_t* poppedBytes);

namespace {

// Argument order matters: 100, 7, 3, 5 gives 108, while the reverse gives 5 - 3 + 7 * 100 = 702.
extern "C" int32_t __stdcall Stdcall4(int32_t a, int32_t b, int32_t c, int32_t d) { return a - b + c * d; }
extern "C" int32_t __cdecl Cdecl4(int32_t a, int32_t b, int32_t c, int32_t d) { return a - b + c * d; }
extern "C" int32_t __stdcall Stdcall2(int32_t a, int32_t b) { return a * 10 + b; }
extern "C" int32_t __cdecl Cdecl2(int32_t a, int32_t b) { return a * 10 + b; }

uint32_t StackPointer() {
    uint32_t esp;
    // Useful only for comparing readings taken from the same caller.
    asm volatile("mov %%esp, %0" : "=r"(esp));
    return esp;
}

}  // namespace

TEST(Dbx32CallThunk, CallsStdcallAndCdeclAndTellsThemApart) {
    struct Case {
        const void* function;
        uint32_t count;
        int32_t result;
        int32_t popped;
    };
    // A stdcall function removes its own arguments, 4 bytes each, so four give 16; a cdecl
    // function leaves them to its caller, hence 0.
    const Case cases[] = {
        {reinterpret_cast<const void*>(&Stdcall4), 4, 100 - 7 + 3 * 5, 16},
        {reinterpret_cast<const void*>(&Cdecl4), 4, 100 - 7 + 3 * 5, 0},
        {reinterpret_cast<const void*>(&Stdcall2), 2, 1007, 8},
        {reinterpret_cast<const void*>(&Cdecl2), 2, 1007, 0},
    };
    const uint32_t four[] = {100, 7, 3, 5};
    const uint32_t two[] = {100, 7};
    const uint32_t before = StackPointer();
    for (int round = 0; round < 10000; ++round) {
        for (const Case& c : cases) {
            // No case expects -1, so a count left unwritten fails.
            int32_t popped = -1;
            const int32_t result = Dbx32CallThunk(c.function, c.count == 4 ? four : two, c.count, &popped);
            if (result != c.result || popped != c.popped) {
                // Ends the test at the first mismatch, skipping the stack check.
                FAIL() << "round " << round << ": result " << result << ", popped " << popped;
            }
        }
    }
    EXPECT_EQ(StackPointer(), before);
}
