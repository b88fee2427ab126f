// Painting the dialog between the bridge calls.
#include "PaintingBridge.h"

namespace {

// Enough for the dialog and all its controls; a window whose painting left it
// invalid would otherwise be painted again and again.
const int MAX_PAINT_MESSAGES = 64;

}  // namespace

PaintingBridge::PaintingBridge(DbxBridge& host, HWND window)
    : ForwardingBridge(host), m_hWnd(window), m_lastPaint(GetTickCount())
{
}

int32_t PaintingBridge::AfterCall(const DbxCall&, int32_t result)
{
    if (GetTickCount() - m_lastPaint >= PAINT_INTERVAL_MS) Paint();
    return result;
}

// The filter takes the paint messages of the dialog and of its child windows.
void PaintingBridge::Paint()
{
    MSG msg;
    for (int i = 0; i < MAX_PAINT_MESSAGES && PeekMessageA(&msg, m_hWnd, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) {
        DispatchMessageA(&msg);
    }
    m_lastPaint = GetTickCount();
}
