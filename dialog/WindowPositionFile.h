// The window position file Posvek.ini on disk, and the monitors' work areas.
// Windows only. Every failure is silent: nothing is reported, nothing thrown.
#pragma once

#include "WindowPositionText.h"

#include <vector>

// A bare relative name: each open resolves it against the current directory of
// that moment.
constexpr const char* POSITION_FILE_NAME = "Posvek.ini";

// Opens the file for reading (other processes may read and write it meanwhile;
// a missing file is created, empty), reads it and closes it again. Returns true
// when its first line is "[position]", with the four values in rect (missing
// ones 0); false when the open fails or the section line does not match.
bool ReadWindowPositionFile(WindowRect& rect);

// ReadWindowPositionFile, then PlaceAtKeptCorner over the monitors' work
// areas: true only when the file gave a rectangle with positive width and
// height and a window of the size own at its top-left corner overlaps the
// work area of some monitor. placed, that window's rectangle, is written only
// when the result is true.
bool ReadKeptWindowRect(const WindowSize& own, WindowRect& placed);

// Rewrites the file (created or emptied at the open, other processes may read
// and write it meanwhile) with the section line and the four values: five
// writes, in that order, each handed to the file at once. Stops at the first
// failure. Returns true when all five lines were written; callers need not
// look, since a failed save is not reported.
bool WriteKeptWindowRect(const WindowRect& rect);

// One monitor as the system describes it, in screen coordinates: the whole
// monitor, and its work area (the monitor less task bars and docked bars).
struct MonitorArea {
    WindowRect monitor;
    WindowRect work;
};

// Lists the monitors attached to the desktop.
using MonitorList = std::vector<MonitorArea> (*)();

// The system's list: every monitor that EnumDisplayMonitors finds, as
// GetMonitorInfo describes it.
std::vector<MonitorArea> SystemMonitors();

// Where the monitors come from: SystemMonitors, unless a test sets a list of
// its own (a null list restores the system's). Wine under Xvfb shows one
// monitor, whose work area is the whole screen unless the X root window's
// _NET_WORKAREA says otherwise (as the end-to-end test of the work area sets
// it); a set list shows what a second monitor does to the kept position.
void SetMonitorList(MonitorList list);

// The work area of every monitor of the list, in its order.
std::vector<WindowRect> MonitorWorkAreas();
