// Pixels of a picture drawn into a memory device context, for tests that
// compare what a window shows with a reference drawn the same way.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

// Pixels of a w x h picture that draw(memoryDc, screenDc) paints into a
// 32-bit memory DC, top row first, as 0x00RRGGBB. Empty for an empty size.
template <typename Draw>
std::vector<DWORD> PixelsDrawnBy(int w, int h, Draw draw)
{
    std::vector<DWORD> px;
    if (w <= 0 || h <= 0) return px;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    draw(mem, screen);
    GdiFlush();
    px.assign(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + static_cast<std::size_t>(w) * h);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    for (DWORD& p : px) p &= 0xFFFFFF;
    return px;
}
