/*
 * Carries the kept rectangle between Posvek.ini and the dialog. Reading hands the file's bytes to
 * ParseWindowPosition, and PlaceAtKeptCorner then tests the result against the work areas; saving
 * writes the lines of WindowPositionLines one by one. The monitors come through s_monitorList, the
 * state shared here, which SetMonitorList replaces. A read or a write opens and closes the file
 * itself, so no handle outlives a call.
 */
#include "WindowPositionFile.h"

#include <windows.h>

#include <string>

namespace {

// Only the first five lines matter; reading more of an oversized file is
// pointless, and the cap keeps a stray huge file from costing memory.
constexpr DWORD MAX_READ_BYTES = 64 * 1024;

WindowRect FromRect(const RECT& r)
{
    WindowRect rect;
    rect.left = r.left;
    rect.top = r.top;
    rect.right = r.right;
    rect.bottom = r.bottom;
    return rect;
}

// data is the address of the vector in SystemMonitors, still alive because EnumDisplayMonitors
// makes its callbacks before it returns.
BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    MONITORINFO info = {};
    // GetMonitorInfoA fails unless cbSize is set beforehand.
    info.cbSize = sizeof(info);
    if (GetMonitorInfoA(monitor, &info)) {
        reinterpret_cast<std::vector<MonitorArea>*>(data)->push_back(
            MonitorArea{FromRect(info.rcMonitor), FromRect(info.rcWork)});
    }
    // TRUE keeps the enumeration going, so a monitor whose query failed is left out without losing
    // those after it.
    return TRUE;
}

MonitorList s_monitorList = &SystemMonitors;

}  // namespace

bool ReadWindowPositionFile(WindowRect& rect)
{
    HANDLE file = CreateFileA(POSITION_FILE_NAME, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::string bytes(MAX_READ_BYTES, '\0');
    DWORD total = 0;
    // ReadFile may deliver less than asked, so reading resumes at offset total: a 32-byte file
    // takes one read of 32 bytes, then one of 0 that ends the loop.
    while (total < MAX_READ_BYTES) {
        DWORD got = 0;
        // A read error counts as the end of the file: what was read stays.
        if (!ReadFile(file, &bytes[total], MAX_READ_BYTES - total, &got, nullptr) || got == 0) {
            break;
        }
        total += got;
    }
    CloseHandle(file);
    // Cuts off the unread zero bytes, which the parser would otherwise take as text.
    bytes.resize(total);
    return ParseWindowPosition(bytes, rect);
}

bool ReadKeptWindowRect(const WindowSize& own, WindowRect& placed)
{
    WindowRect kept;
    // The monitors are listed only after the file gave a rectangle.
    return ReadWindowPositionFile(kept) && PlaceAtKeptCorner(kept, own, MonitorWorkAreas(), placed);
}

bool WriteKeptWindowRect(const WindowRect& rect)
{
    // CREATE_ALWAYS empties the file, so a shorter text leaves no tail of the old one.
    HANDLE file = CreateFileA(POSITION_FILE_NAME, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    // WriteFile on an unbuffered handle hands each line to the file at once.
    bool written = true;
    for (const std::string& line : WindowPositionLines(rect)) {
        DWORD put = 0;
        if (!WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &put, nullptr) ||
            put != line.size()) {
            written = false;
            break;
        }
    }
    CloseHandle(file);
    return written;
}

std::vector<MonitorArea> SystemMonitors()
{
    std::vector<MonitorArea> monitors;
    EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

void SetMonitorList(MonitorList list) { s_monitorList = list != nullptr ? list : &SystemMonitors; }

std::vector<WindowRect> MonitorWorkAreas()
{
    std::vector<WindowRect> areas;
    for (const MonitorArea& monitor : s_monitorList()) areas.push_back(monitor.work);
    return areas;
}
