// Forwarding the bridge calls, painting the dialog between them.
#include "PaintingBridge.h"

namespace {

// Enough for the dialog and all its controls; a window whose painting left it
// invalid would otherwise be painted again and again.
const int MAX_PAINT_MESSAGES = 64;

}  // namespace

PaintingBridge::PaintingBridge(DbxBridge& host, HWND window)
    : m_host(host), m_hWnd(window), m_lastPaint(GetTickCount())
{
}

int32_t PaintingBridge::AfterCall(int32_t result)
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

int32_t PaintingBridge::TOpenDesign(int32_t mode, int32_t version, const char* kind, DbxContext* context)
{
    return AfterCall(m_host.TOpenDesign(mode, version, kind, context));
}

int32_t PaintingBridge::TCloseDesign(DbxContext* context, const char* text)
{
    return AfterCall(m_host.TCloseDesign(context, text));
}

int32_t PaintingBridge::TGetFirstSelectedItem(DbxContext* context, DbxItem* item)
{
    return AfterCall(m_host.TGetFirstSelectedItem(context, item));
}

int32_t PaintingBridge::TGetNextSelectedItem(DbxContext* context, DbxItem* item)
{
    return AfterCall(m_host.TGetNextSelectedItem(context, item));
}

int32_t PaintingBridge::TMoveItem(DbxContext* context, int32_t dx, int32_t dy, DbxItem* item)
{
    return AfterCall(m_host.TMoveItem(context, dx, dy, item));
}

int32_t PaintingBridge::TMoveComponent(DbxContext* context, int32_t dx, int32_t dy, DbxComponent* component)
{
    return AfterCall(m_host.TMoveComponent(context, dx, dy, component));
}

int32_t PaintingBridge::TMoveLine(DbxContext* context, int32_t dx, int32_t dy, DbxLine* line)
{
    return AfterCall(m_host.TMoveLine(context, dx, dy, line));
}

int32_t PaintingBridge::TMoveVia(DbxContext* context, int32_t dx, int32_t dy, DbxVia* via)
{
    return AfterCall(m_host.TMoveVia(context, dx, dy, via));
}
