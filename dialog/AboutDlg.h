// The About box, opened from the main dialog's system menu.
#pragma once

#include "Framework.h"
#include "resource.h"

// OK, Enter, Esc and the close box end it through CDialog's own handling.
class CAboutDlg : public CDialog {
public:
    CAboutDlg();

    enum { IDD = IDD_ABOUTBOX };

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()
};
