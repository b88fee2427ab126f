// Dialog data exchange: moving values between a dialog's members and its
// controls. A dialog's DoDataExchange lists the exchanges in order; UpdateData
// runs the list as writes (member to control) or reads (control to member).
#pragma once

#include <windows.h>

#include "Wnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    BOOL m_bSaveAndValidate;  // TRUE: read the controls; FALSE: write them
    CWnd* m_pDlgWnd;

    // The control with the id, remembered for a following DDV_ check.
    HWND PrepareCtrl(int nIDC);
    HWND LastControl() const { return m_hWndLastControl; }

    // A failed check stops the exchange: every later exchange does nothing,
    // and UpdateData returns FALSE.
    void Fail() { m_bFailed = true; }
    bool Failed() const { return m_bFailed; }

private:
    HWND m_hWndLastControl = nullptr;
    bool m_bFailed = false;
};

// Write: the edit shows the text (an edit that already shows exactly that text
// is left alone). Read: the text becomes the edit's whole text.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);

// After a DDX_Text of an edit. On a read of more than nChars characters: the
// framework's message "Please enter no more than %1 characters.", the focus
// and a full selection in the edit, and the exchange fails. Otherwise the
// edit is limited to nChars characters.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);

// A radio-button group from the named button up to the next control with
// WS_GROUP; its radio buttons are numbered from 0. Write: the button whose
// number equals value is checked, the others cleared. Read: -1, or the number
// of the checked button.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
