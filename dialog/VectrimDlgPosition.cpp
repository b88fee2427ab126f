// The main dialog's kept window position: restored during initialisation,
// saved on every move after the first one of the process while the dialog is
// not minimised.
#include "VectrimDlg.h"

#include "WindowPositionFile.h"

namespace {
// Set by the first WM_MOVE of the process (the one of the window's creation),
// which writes nothing.
bool s_bFirstMoveSeen = false;
}  // namespace

// The kept rectangle gives the position only: the dialog keeps the size it
// was created with, which its fixed frame makes the one that fits its
// controls at this display scale. A file written at another scale (another
// monitor, or the scaling changed since) holds the size the dialog had
// there; applying that would cut controls off or leave empty margins, and the
// next move would keep the wrong size.
//
// On Windows the manifest makes the dialog per-monitor aware (version 2):
// when the kept corner lies on a monitor of another scale than the one the
// dialog was created on, the system sends it WM_DPICHANGED and the dialog
// manager rescales it, frame, fonts and controls, for that monitor. Placing
// the position without a size leaves the size to that. Wine gives every
// monitor the one scale it reads at the start of its wineserver and sends no
// WM_DPICHANGED, so under Wine only a scale change between two runs can be
// seen, not a move between monitors of different scales.
void CVectrimDlg::RestoreWindowPosition()
{
    RECT created;
    GetWindowRect(&created);
    const WindowSize own{created.right - created.left, created.bottom - created.top};
    WindowRect placed;
    if (ReadKeptWindowRect(own, placed)) {
        // Apart from keeping the size, as flags 0: to the top of the z-order,
        // activation not suppressed, visibility left alone (the dialog is
        // still hidden).
        SetWindowPos(nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE);
    }
}

void CVectrimDlg::SaveWindowPosition()
{
    RECT rect;
    GetWindowRect(&rect);
    WriteKeptWindowRect(WindowRect{rect.left, rect.top, rect.right, rect.bottom});
}

// A move while the dialog is minimised writes nothing: its rectangle then is
// the system's place for a minimised window, not where the user left it (on
// Windows -32000, -32000 and the size of a minimised caption, which would make
// the next start open centred; under Wine without a window manager a caption
// at the bottom-left of the screen). The file keeps the last rectangle in
// which the dialog was shown; restoring it moves it back there, and that move
// writes again.
void CVectrimDlg::OnMove(int, int)
{
    Default();
    if (!s_bFirstMoveSeen) {
        s_bFirstMoveSeen = true;
        return;
    }
    if (IsIconic()) {
        return;
    }
    SaveWindowPosition();
}
