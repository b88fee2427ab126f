// What the tests of the kept window position share: Posvek.ini in the current
// folder, window rectangles, and starts of the real main dialog with a given
// file in place.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "DialogHarness.h"

// RECT lives in the global namespace: its operators must too, for the
// assertions to find them.
inline bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }
inline bool operator!=(const RECT& a, const RECT& b) { return !(a == b); }
inline std::ostream& operator<<(std::ostream& out, const RECT& r)
{
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

constexpr const char* POSITION_FILE = "Posvek.ini";

// The file's bytes, or nothing when it does not exist.
std::optional<std::string> FileBytes(const char* name = POSITION_FILE);
// Writes Posvek.ini with exactly these bytes.
void PutFile(const std::string& bytes);
// Removes Posvek.ini, also a read-only one.
void RemoveFile();
// The file as the dialog writes it for this rectangle, spelled out byte by byte.
std::string FileFor(const RECT& r);

RECT WindowRectOf(HWND hWnd);
RECT WorkArea();
inline SIZE SizeOf(const RECT& r) { return SIZE{r.right - r.left, r.bottom - r.top}; }
inline RECT RectAt(int x, int y, SIZE size) { return RECT{x, y, x + size.cx, y + size.cy}; }

// Moves (and, unless keepSize, sizes) a window from the dialog's thread and
// returns once the resulting WM_MOVE has been handled.
void PlaceWindow(Driver& driver, HWND hWnd, const RECT& r, bool keepSize = false);

// Starts a main dialog whose start-up reads the file with these bytes (none:
// no file) and returns its window rectangle once it is shown; the dialog is
// then closed. The file's contents after the start-up go to fileAfterStart;
// atInit runs with the dialog's window once the file is in place, and then,
// once the dialog is shown, more.
//
// The file is put in place when the main dialog's WM_INITDIALOG arrives: after
// the move of the window's creation, which writes the file unless it is the
// first of the process, and before the start-up reads it, as a start in a
// process of its own finds it.
RECT StartWithFile(const std::optional<std::string>& file, std::optional<std::string>* fileAfterStart = nullptr,
                   const std::function<void(HWND)>& atInit = {}, const std::function<void(Driver&, HWND)>& more = {});
