// Dialog data exchange.
#include "DataExchange.h"

#include <string>

#include "WinApp.h"

namespace {

CString WindowText(HWND hWnd)
{
    const int length = GetWindowTextLengthA(hWnd);
    // One byte more than the length, for the null that GetWindowTextA writes: "abc" needs 4 bytes,
    // and the resize below cuts the string back to 3.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int got = GetWindowTextA(hWnd, &text[0], length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

}  // namespace

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    m_hWndLastControl = GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    return m_hWndLastControl;
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    if (pDX->Failed()) return;
    HWND edit = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = WindowText(edit);
    } else if (WindowText(edit) != value) {
        SetWindowTextA(edit, value.c_str());
    }
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (pDX->Failed()) return;
    HWND edit = pDX->LastControl();
    // The size counts bytes, so a double-byte character uses up two of nChars.
    if (pDX->m_bSaveAndValidate && value.size() > static_cast<size_t>(nChars)) {
        CString prompt = AfxLoadString(AFX_IDP_PARSE_STRING_SIZE);
        const std::string limit = std::to_string(nChars);
        // The search resumes behind the inserted digits: with a limit of 20, two characters past
        // the replaced marker.
        for (size_t at = prompt.find("%1"); at != CString::npos; at = prompt.find("%1", at + limit.size())) {
            prompt.replace(at, 2, limit);
        }
        AfxMessageBox(prompt.c_str(), MB_ICONEXCLAMATION);
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        pDX->Fail();
        return;
    }
    // This limits only what the user enters; longer text already in the edit stays, so the check
    // on reading is still needed.
    SendMessageA(edit, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    if (pDX->Failed()) return;
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) value = -1;
    int number = 0;
    for (HWND walk = control; walk != nullptr; walk = GetWindow(walk, GW_HWNDNEXT)) {
        // The first button normally carries WS_GROUP itself, so it must not end the walk.
        if (walk != control && (GetWindowLongA(walk, GWL_STYLE) & WS_GROUP) != 0) break;
        // Other controls take no number: radio, label, radio gives 0 and 1.
        if ((SendMessageA(walk, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) == 0) continue;
        if (pDX->m_bSaveAndValidate) {
            if (SendMessageA(walk, BM_GETCHECK, 0, 0) != BST_UNCHECKED) value = number;
        } else {
            // A value of -1 matches no number and clears the whole group.
            SendMessageA(walk, BM_SETCHECK, number == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++number;
    }
}
