// The painting interval of a Move pass, on a clock the test sets by hand: the
// painting bridge paints once 50 ms have passed since its last painting (or
// since it was made), not a millisecond earlier, however the time is spread
// over the calls. PaintedPassTest runs passes on the real clock.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PaintingBridge.h"
#include "RecordingBridge.h"

namespace {

uint64_t s_now = 0;

uint64_t TestClock() { return s_now; }

// A shown window with nothing to paint.
struct ShownWindow {
    HWND hWnd = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 10, 10, 120, 60, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ShownWindow() { UpdateWindow(hWnd); }
    ~ShownWindow() { DestroyWindow(hWnd); }
    bool NeedsPaint() const { return GetUpdateRect(hWnd, nullptr, FALSE) != 0; }
    void Invalidate() const { InvalidateRect(hWnd, nullptr, TRUE); }
};

// Each step: the call takes stepMs, and whether the window, marked as needing
// painting from the start, has been painted once that call has returned.
struct Step {
    uint64_t stepMs;
    bool painted;
};

struct IntervalCase {
    const char* name;
    std::vector<Step> steps;
};

const IntervalCase INTERVAL_CASES[] = {
    {"one call of 49 ms, then one of 1 ms", {{49, false}, {1, true}}},
    {"one call of 50 ms", {{50, true}}},
    {"calls of 10 ms: the fifth", {{10, false}, {10, false}, {10, false}, {10, false}, {10, true}}},
    {"calls of 26 ms: every second", {{26, false}, {26, true}}},
    {"calls of 0 ms only", {{0, false}, {0, false}, {0, false}}},
    {"one call of a second", {{1000, true}}},
};

TEST(PaintingIntervalTest, PaintsOnceFiftyMillisecondsHavePassed)
{
    for (const IntervalCase& c : INTERVAL_CASES) {
        SCOPED_TRACE(c.name);
        ShownWindow window;
        ASSERT_NE(window.hWnd, nullptr);
        RecordingBridge host;
        s_now = 5000;
        PaintingBridge bridge(host, window.hWnd, &TestClock);
        window.Invalidate();
        uint64_t elapsed = 0;
        for (const Step& step : c.steps) {
            host.onCall = [&](const RecordingBridge::Call&) { s_now += step.stepMs; };
            DbxContext context;
            DbxItem item;
            bridge.TGetNextSelectedItem(&context, &item);
            elapsed += step.stepMs;
            EXPECT_EQ(!window.NeedsPaint(), step.painted) << "after " << elapsed << " ms";
        }
    }
}

// The interval counts from the last painting, not from the bridge's start or
// on a fixed beat: with calls of 35 ms, painted at 70 ms, then not at 105 ms
// (35 ms later, though a beat of 50 would have struck at 100), then at 140.
TEST(PaintingIntervalTest, IntervalCountsFromTheLastPainting)
{
    ShownWindow window;
    RecordingBridge host;
    s_now = 0;
    PaintingBridge bridge(host, window.hWnd, &TestClock);
    host.onCall = [](const RecordingBridge::Call&) { s_now += 35; };
    DbxContext context;
    DbxItem item;
    std::string seen;  // after each call of 35 ms: P painted, - not yet
    for (int call = 0; call < 6; ++call) {
        window.Invalidate();
        bridge.TGetNextSelectedItem(&context, &item);
        seen += window.NeedsPaint() ? "-" : "P";
    }
    EXPECT_EQ(seen, "-P-P-P");
}

}  // namespace
