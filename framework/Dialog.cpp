// Modal dialogs: creation from the template, centring, the modal loop.
#include "Dialog.h"

#include <cstring>
#include <vector>

#include "WinApp.h"

namespace {

// The window that the creation hook attaches to the next window created on
// this thread: the dialog that DoModal is creating.
CWnd* s_pWndBeingCreated = nullptr;
HHOOK s_hCreationHook = nullptr;

// The dialog procedure the system's dialog manager calls from its default
// processing. Every message has been through the message map by then
// (WM_INITDIALOG never gets here), so nothing is left to do.
INT_PTR CALLBACK DialogProcedure(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Where the style and the position lie in a dialog template: after the
// version, signature, help id and extended style of an extended template,
// at the start of a classic one.
struct TemplateLayout {
    size_t style, x, y;
};

TemplateLayout LayoutOf(const std::vector<BYTE>& bytes)
{
    WORD version = 0, signature = 0;
    std::memcpy(&version, &bytes[0], sizeof version);
    std::memcpy(&signature, &bytes[2], sizeof signature);
    if (version == 1 && signature == 0xFFFF) return {12, 18, 20};
    return {0, 10, 12};
}

bool IsInputMessage(const MSG& msg)
{
    return (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
           (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST);
}

bool IsKeyDown(int key) { return GetKeyState(key) < 0; }

}  // namespace

// Attaches the window being created to its object before the window gets its
// first message, then removes itself: the dialog's controls and any window
// its initialisation opens are created without it.
LRESULT CALLBACK FrameworkCreationHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && s_pWndBeingCreated != nullptr) {
        CWnd* pWnd = s_pWndBeingCreated;
        s_pWndBeingCreated = nullptr;
        UnhookWindowsHookEx(s_hCreationHook);
        s_hCreationHook = nullptr;
        pWnd->Attach(reinterpret_cast<HWND>(wParam));
        return 0;
    }
    return CallNextHookEx(s_hCreationHook, code, wParam, lParam);
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    MESSAGE_MAP_ENTRY(WM_INITDIALOG, 0, 0, self.HandleInitDialog())
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

INT_PTR CDialog::DoModal()
{
    HINSTANCE instance = AfxGetInstanceHandle();
    HRSRC resource = FindResourceA(instance, MAKEINTRESOURCEA(m_nIDTemplate), RT_DIALOG);
    HGLOBAL loaded = resource != nullptr ? LoadResource(instance, resource) : nullptr;
    const BYTE* data = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    const DWORD size = resource != nullptr ? SizeofResource(instance, resource) : 0;
    if (data == nullptr || size < 22) return -1;

    // A copy of the template without WS_VISIBLE, so the dialog is created hidden.
    std::vector<BYTE> dialogTemplate(data, data + size);
    const TemplateLayout layout = LayoutOf(dialogTemplate);
    DWORD style = 0;
    short x = 0, y = 0;
    std::memcpy(&style, &dialogTemplate[layout.style], sizeof style);
    std::memcpy(&x, &dialogTemplate[layout.x], sizeof x);
    std::memcpy(&y, &dialogTemplate[layout.y], sizeof y);
    style &= ~static_cast<DWORD>(WS_VISIBLE);
    std::memcpy(&dialogTemplate[layout.style], &style, sizeof style);
    m_bTemplateMayBeCentred = x == 0 && y == 0 && (style & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) == 0;

    // The owner: the parent, or else the main window (unless that is this
    // dialog). It takes no input while the dialog runs.
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    CWinApp* app = AfxGetApp();
    if (owner == nullptr && app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd != this) {
        owner = app->m_pMainWnd->m_hWnd;
    }
    const bool enableOwnerAfter = owner != nullptr && IsWindowEnabled(owner);
    if (enableOwnerAfter) EnableWindow(owner, FALSE);

    m_bEnded = false;
    m_nModalResult = -1;
    s_pWndBeingCreated = this;
    s_hCreationHook = SetWindowsHookExA(WH_CBT, FrameworkCreationHook, nullptr, GetCurrentThreadId());
    HWND created = CreateDialogIndirectParamA(instance, reinterpret_cast<LPCDLGTEMPLATEA>(dialogTemplate.data()),
                                              owner, DialogProcedure, 0);
    if (s_hCreationHook != nullptr) UnhookWindowsHookEx(s_hCreationHook);  // no window was created
    s_hCreationHook = nullptr;
    s_pWndBeingCreated = nullptr;

    // A dialog ended during its initialisation is never shown.
    if (created != nullptr && !m_bEnded) {
        ShowWindow(created, SW_SHOWNORMAL);
        RunModalLoop();
    }

    if (enableOwnerAfter) EnableWindow(owner, TRUE);
    if (m_hWnd != nullptr) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (owner != nullptr && GetActiveWindow() == m_hWnd) SetActiveWindow(owner);
        DestroyWindow(m_hWnd);
    }
    return created != nullptr ? m_nModalResult : -1;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    m_bEnded = true;
    // Wakes the modal loop, which may be waiting for a posted message.
    if (m_hWnd != nullptr) PostMessageA(m_hWnd, WM_NULL, 0, 0);
}

DWORD CDialog::GetHelpContext() const { return HID_BASE_RESOURCE + m_nIDTemplate; }

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::HandleInitDialog()
{
    RECT created = {};
    ::GetWindowRect(m_hWnd, &created);
    const BOOL result = OnInitDialog();
    if (m_hWnd != nullptr) CentreAfterInitialisation(POINT{created.left, created.top});
    return result;
}

// Centres a dialog that is still hidden, has no enabled owner, comes from a
// template at (0, 0) without a centring or absolute-position style, and whose
// initialisation left its top-left corner where the window was created.
// Without an owner it goes to the middle of the work area of its monitor;
// with one, over the owner, inside the work area of the owner's monitor. The
// middle is the middle of the area less half the window's size; a window that
// would stick out of the work area is pushed back inside it.
void CDialog::CentreAfterInitialisation(POINT createdAt)
{
    if (!m_bTemplateMayBeCentred || IsWindowVisible(m_hWnd)) return;
    HWND owner = GetWindow(m_hWnd, GW_OWNER);
    if (owner != nullptr && IsWindowEnabled(owner)) return;
    RECT rect = {};
    ::GetWindowRect(m_hWnd, &rect);
    if (rect.left != createdAt.x || rect.top != createdAt.y) return;

    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(owner != nullptr ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    RECT around = work;
    if (owner != nullptr && IsWindowVisible(owner) && !::IsIconic(owner)) ::GetWindowRect(owner, &around);

    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    int x = (around.left + around.right) / 2 - width / 2;
    int y = (around.top + around.bottom) / 2 - height / 2;
    if (x + width > work.right) x = work.right - width;
    if (x < work.left) x = work.left;
    if (y + height > work.bottom) y = work.bottom - height;
    if (y < work.top) y = work.top;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Runs until EndDialog. Keyboard and mouse messages go to the dialog manager
// first (Tab, Enter, Esc, mnemonics); F1 without Shift, Ctrl or Alt in the
// dialog becomes the Help command of the main window.
void CDialog::RunModalLoop()
{
    MSG msg;
    while (!m_bEnded) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == -1) break;
        if (got == 0) {
            // WM_QUIT belongs to the loop outside this one.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        const bool inDialog = msg.hwnd == m_hWnd || IsChild(m_hWnd, msg.hwnd);
        if (inDialog && msg.message == WM_KEYDOWN && msg.wParam == VK_F1 && !IsKeyDown(VK_SHIFT) &&
            !IsKeyDown(VK_CONTROL) && !IsKeyDown(VK_MENU)) {
            CWinApp* app = AfxGetApp();
            HWND target = app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd->m_hWnd != nullptr
                              ? app->m_pMainWnd->m_hWnd
                              : m_hWnd;
            ::SendMessageA(target, WM_COMMAND, ID_HELP, 0);
            continue;
        }
        if (IsInputMessage(msg) && IsDialogMessageA(m_hWnd, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
