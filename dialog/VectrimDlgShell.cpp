// The main dialog's shell handlers: the About entry of the system menu, and
// the icon while the dialog is minimised.
#include "AboutDlg.h"
#include "IconPlacement.h"
#include "VectrimDlg.h"

void CVectrimDlg::OnSysCommand(UINT nID, LPARAM)
{
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        // Not inside a Move pass (a host that dispatches messages in its
        // calls can bring the command there): the box's modal loop would hold
        // the pass up for as long as it is open.
        if (m_bPassRunning) return;
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        Default();
    }
}

void CVectrimDlg::OnPaint()
{
    if (!IsIconic()) {
        Default();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    const IconPoint at = IconOrigin(rect.right - rect.left, rect.bottom - rect.top, cxIcon, cyIcon);
    dc.DrawIcon(at.x, at.y, m_hIcon);
}

// The cursor shown while the minimised dialog is dragged.
HCURSOR CVectrimDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }
