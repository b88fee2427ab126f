// Painting the dialog between the bridge calls.
#include "PaintingBridge.h"

namespace {

// Enough for the dialog and all its controls; a window whose painting left it
// invalid would otherwise be painted again and again.
const int MAX_PAINT_MESSAGES = 64;

}  // namespace

uint64_t PaintingBridge::PerformanceCounterMs()
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    // In two steps, so that a counter of some GHz (older systems count CPU
    // cycles) does not overflow when multiplied by 1000.
    const uint64_t count = static_cast<uint64_t>(now.QuadPart);
    const uint64_t perSecond = static_cast<uint64_t>(frequency.QuadPart);
    return count / perSecond * 1000 + count % perSecond * 1000 / perSecond;
}

PaintingBridge::PaintingBridge(DbxBridge& host, HWND window, Clock clock)
    : ForwardingBridge(host), m_hWnd(window), m_clock(clock), m_lastPaint(clock())
{
}

int32_t PaintingBridge::AfterCall(const DbxCall&, int32_t result)
{
    if (m_clock() - m_lastPaint >= PAINT_INTERVAL_MS) Paint();
    return result;
}

// The filter takes the paint messages of the dialog and of its child windows.
void PaintingBridge::Paint()
{
    MSG msg;
    for (int i = 0; i < MAX_PAINT_MESSAGES && PeekMessageA(&msg, m_hWnd, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) {
        DispatchMessageA(&msg);
    }
    m_lastPaint = m_clock();
}
