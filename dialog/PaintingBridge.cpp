// Painting the dialog between the bridge calls.
#include "PaintingBridge.h"

namespace {

// Enough for the dialog and all its controls; a window whose painting left it
// invalid would otherwise be painted again and again.
const int MAX_PAINT_MESSAGES = 64;

}  // namespace

PaintingBridge::PaintingBridge(DbxBridge& host, HWND window)
    : ForwardingBridge(host), m_hWnd(window)
{
    QueryPerformanceFrequency(&m_frequency);
    QueryPerformanceCounter(&m_lastPaint);
}

int32_t PaintingBridge::AfterCall(const DbxCall&, int32_t result)
{
    if (SinceLastPaint() >= PAINT_INTERVAL_MS) Paint();
    return result;
}

DWORD PaintingBridge::SinceLastPaint() const
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<DWORD>((now.QuadPart - m_lastPaint.QuadPart) * 1000 / m_frequency.QuadPart);
}

// The filter takes the paint messages of the dialog and of its child windows.
void PaintingBridge::Paint()
{
    MSG msg;
    for (int i = 0; i < MAX_PAINT_MESSAGES && PeekMessageA(&msg, m_hWnd, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) {
        DispatchMessageA(&msg);
    }
    QueryPerformanceCounter(&m_lastPaint);
}
