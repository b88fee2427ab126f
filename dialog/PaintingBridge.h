// The bridge as the dialog hands it to a Move pass: every call goes on to the
// host's bridge unchanged (ForwardingBridge), and between calls the dialog is
// painted.
//
// A pass over a large selection through a slow host takes seconds, all of it
// on the dialog's thread. Without this, the dialog would take no message
// meanwhile: a window dragged across it would leave it blank, and Windows
// would call it "Not Responding" after 5 s. So, after a call returns, once
// PAINT_INTERVAL_MS have passed since the last time, the paint messages of the
// dialog and its controls are dispatched, and nothing else of the thread's
// queue: input and posted messages stay where they are. (Reading the queue
// also lets the system deliver messages that other threads send, and tells
// Windows the program is responding.) The clock is read once per call, which
// costs nothing beside a call into the host's library.
//
// Wine has no hung-window detection, so under Wine only the painting shows:
// an uncovered dialog is drawn again during the pass.
#pragma once

#include <windows.h>

#include <cstdint>

#include "ForwardingBridge.h"

class PaintingBridge : public ForwardingBridge {
public:
    // The dialog is painted at least this often during a pass, after the
    // first call that ends once this much time has passed since the last
    // painting (after every call when each takes longer). The interval is
    // measured with the performance counter: GetTickCount moves in steps of
    // up to about 16 ms, and under Wine it lags further behind (after a
    // Sleep(80) it had moved by as little as 65 ms), all the more on a busy
    // machine.
    static constexpr DWORD PAINT_INTERVAL_MS = 50;

    // Milliseconds on a clock that never goes back.
    using Clock = uint64_t (*)();

    // The performance counter in milliseconds: the clock of the dialog's passes.
    static uint64_t PerformanceCounterMs();

    // host carries the calls; window is the dialog to keep painted; clock
    // tells the time (a test may hand one it sets itself).
    PaintingBridge(DbxBridge& host, HWND window, Clock clock = &PerformanceCounterMs);

protected:
    // After every call: paints when the interval has passed, and hands the
    // result back.
    int32_t AfterCall(const DbxCall& call, int32_t result) override;

private:
    void Paint();

    HWND m_hWnd;
    Clock m_clock;
    uint64_t m_lastPaint;
};
