// The main dialog's kept window position: restored during initialisation,
// saved on every move after the first one of the process.
#include "VectrimDlg.h"

#include "WindowPositionFile.h"

namespace {
// Set by the first WM_MOVE of the process (the one of the window's creation),
// which writes nothing.
bool s_bFirstMoveSeen = false;
}  // namespace

void CVectrimDlg::RestoreWindowPosition()
{
    WindowRect rect;
    if (ReadKeptWindowRect(rect)) {
        SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0);
    }
}

void CVectrimDlg::SaveWindowPosition()
{
    RECT rect;
    GetWindowRect(&rect);
    WriteKeptWindowRect(WindowRect{rect.left, rect.top, rect.right, rect.bottom});
}

void CVectrimDlg::OnMove(int, int)
{
    Default();
    if (!s_bFirstMoveSeen) {
        s_bFirstMoveSeen = true;
        return;
    }
    SaveWindowPosition();
}
