// Modal dialogs: creation from the template, centring, the modal loop.
#include "Dialog.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "WinApp.h"

// The creation hook (below); a friend of CWnd, so that it can attach.
LRESULT CALLBACK FrameworkCreationHook(int code, WPARAM wParam, LPARAM lParam);

namespace {

// The creation hook of this thread, installed by the first dialog the thread
// runs and kept for the thread's life, and the window object it attaches to
// the dialog window that DoModal is creating (null while no creation waits).
thread_local HHOOK t_hCreationHook = nullptr;
thread_local CWnd* t_pWndBeingCreated = nullptr;

// The system's dialog window class, as GetClassName names it.
const char DIALOG_CLASS_NAME[] = "#32770";

// The dialog procedure the system's dialog manager calls from its default
// processing. Every message has been through the message map by then
// (WM_INITDIALOG never gets here), so nothing is left to do.
INT_PTR CALLBACK DialogProcedure(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The fixed parts at the start of a dialog template, as the resource compiler
// writes them: WORD-aligned, without padding. Only the style and the position
// are read (and the style changed); the variable parts that follow (menu,
// class, caption, font, controls) are left as they are.
#pragma pack(push, 2)
struct DialogTemplateHeader {  // a classic template (DLGTEMPLATE)
    DWORD style;
    DWORD exStyle;
    WORD itemCount;
    short x, y, cx, cy;
};
struct DialogTemplateExHeader {  // an extended template (DIALOGEX)
    WORD version;                // 1
    WORD signature;              // 0xFFFF
    DWORD helpId;
    DWORD exStyle;
    DWORD style;
    WORD itemCount;
    short x, y, cx, cy;
};
#pragma pack(pop)

static_assert(sizeof(DialogTemplateHeader) == 18, "classic template header is 18 bytes");
static_assert(offsetof(DialogTemplateHeader, style) == 0, "classic style at byte 0");
static_assert(offsetof(DialogTemplateHeader, x) == 10, "classic x at byte 10");
static_assert(offsetof(DialogTemplateHeader, y) == 12, "classic y at byte 12");
static_assert(sizeof(DialogTemplateExHeader) == 26, "extended template header is 26 bytes");
static_assert(offsetof(DialogTemplateExHeader, style) == 12, "extended style at byte 12");
static_assert(offsetof(DialogTemplateExHeader, x) == 18, "extended x at byte 18");
static_assert(offsetof(DialogTemplateExHeader, y) == 20, "extended y at byte 20");

// A copy of a template whose style can be read and changed.
class DialogTemplateCopy {
public:
    DialogTemplateCopy(const BYTE* data, DWORD size) : m_bytes(data, data + size)
    {
        WORD start[2] = {};
        if (size >= sizeof start) std::memcpy(start, data, sizeof start);
        m_bExtended = start[0] == 1 && start[1] == 0xFFFF;
    }

    // FALSE when the bytes are too short to hold the header.
    bool Valid() const
    {
        return m_bytes.size() >= (m_bExtended ? sizeof(DialogTemplateExHeader) : sizeof(DialogTemplateHeader));
    }

    DWORD Style() const { return m_bExtended ? Read<DialogTemplateExHeader>().style : Read<DialogTemplateHeader>().style; }
    short X() const { return m_bExtended ? Read<DialogTemplateExHeader>().x : Read<DialogTemplateHeader>().x; }
    short Y() const { return m_bExtended ? Read<DialogTemplateExHeader>().y : Read<DialogTemplateHeader>().y; }

    void SetStyle(DWORD style)
    {
        if (m_bExtended) {
            DialogTemplateExHeader header = Read<DialogTemplateExHeader>();
            header.style = style;
            std::memcpy(m_bytes.data(), &header, sizeof header);
        } else {
            DialogTemplateHeader header = Read<DialogTemplateHeader>();
            header.style = style;
            std::memcpy(m_bytes.data(), &header, sizeof header);
        }
    }

    LPCDLGTEMPLATEA Get() const { return reinterpret_cast<LPCDLGTEMPLATEA>(m_bytes.data()); }

private:
    template <class Header>
    Header Read() const
    {
        Header header;
        std::memcpy(&header, m_bytes.data(), sizeof header);
        return header;
    }

    std::vector<BYTE> m_bytes;  // the vector's storage is aligned well beyond the template's WORDs
    bool m_bExtended = false;
};

// Whether a window whose creation the hook sees is the dialog that DoModal is
// creating: a window of the system's dialog class. Every other window is
// passed over, in particular the thread's default input-method window (class
// "IME", class style CS_IME), which the system can create as part of creating
// the thread's first top-level window, so that it reaches the hook before the
// dialog does, and the hidden helper windows that input methods and the
// system create on a thread. The class is asked of the window itself: the
// class name in CBT_CREATEWND's CREATESTRUCT is not always valid for windows
// the system creates.
bool IsDialogWindow(HWND hWnd)
{
    char className[sizeof DIALOG_CLASS_NAME + 1] = {};
    return GetClassNameA(hWnd, className, sizeof className) != 0 && lstrcmpA(className, DIALOG_CLASS_NAME) == 0;
}

// Installs the thread's creation hook if it is not there yet. FALSE when it
// cannot be installed.
bool InstallCreationHook()
{
    if (t_hCreationHook == nullptr) {
        t_hCreationHook = SetWindowsHookExA(WH_CBT, FrameworkCreationHook, nullptr, GetCurrentThreadId());
    }
    return t_hCreationHook != nullptr;
}

bool IsInputMessage(const MSG& msg)
{
    return (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
           (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST);
}

bool IsKeyDown(int key) { return GetKeyState(key) < 0; }

}  // namespace

// Attaches the dialog window that DoModal is creating to its object before
// the window gets its first message. Every other window created meanwhile
// (an input-method window, a helper window, any window whose class is not the
// dialog class) is passed over, and the hook goes on waiting for the dialog.
// Once the dialog is attached, the dialog's controls and any window its
// initialisation opens are passed over too. Every event goes on to the next
// hook of the thread.
LRESULT CALLBACK FrameworkCreationHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && t_pWndBeingCreated != nullptr) {
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        if (IsDialogWindow(hWnd)) {
            CWnd* pWnd = t_pWndBeingCreated;
            t_pWndBeingCreated = nullptr;
            pWnd->Attach(hWnd);
        }
    }
    return CallNextHookEx(t_hCreationHook, code, wParam, lParam);
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    MESSAGE_MAP_ENTRY(WM_INITDIALOG, 0, 0, self.HandleInitDialog())
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

INT_PTR CDialog::DoModal()
{
    const INT_PTR result = CreateAndRun();
    // However the run went, also when the dialog could not even be created,
    // the object is no longer the application's main window once DoModal
    // returns (the end of its window clears that only for a window that
    // existed).
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    return result;
}

INT_PTR CDialog::CreateAndRun()
{
    HINSTANCE instance = AfxGetInstanceHandle();
    HRSRC resource = FindResourceA(instance, MAKEINTRESOURCEA(m_nIDTemplate), RT_DIALOG);
    HGLOBAL loaded = resource != nullptr ? LoadResource(instance, resource) : nullptr;
    const BYTE* data = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    const DWORD size = resource != nullptr ? SizeofResource(instance, resource) : 0;
    if (data == nullptr) return -1;

    // A copy of the template without WS_VISIBLE, so the dialog is created hidden.
    DialogTemplateCopy dialogTemplate(data, size);
    if (!dialogTemplate.Valid()) return -1;
    const DWORD style = dialogTemplate.Style() & ~static_cast<DWORD>(WS_VISIBLE);
    dialogTemplate.SetStyle(style);
    m_bTemplateMayBeCentred = dialogTemplate.X() == 0 && dialogTemplate.Y() == 0 &&
                              (style & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) == 0;
    if (!InstallCreationHook()) return -1;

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
    t_pWndBeingCreated = this;
    HWND created = CreateDialogIndirectParamA(instance, dialogTemplate.Get(), owner, DialogProcedure, 0);
    t_pWndBeingCreated = nullptr;  // still set when no dialog window was created
    if (created != nullptr && created != m_hWnd) {
        // A window that is not ours (its template names a class other than
        // the dialog class): nothing would handle it or end its loop.
        DestroyWindow(created);
        created = nullptr;
    }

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

BOOL CDialog::PreTranslateMessage(MSG*) { return FALSE; }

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

// Runs until EndDialog. Each message goes to PreTranslateMessage first; F1
// without Shift, Ctrl or Alt in the dialog becomes the Help command of the
// main window, once for a held key (the Help engine's call can wait until
// its window is closed, and the key's repeats queued meanwhile would ask
// again); keyboard and mouse messages go to the dialog manager (Tab, Enter,
// Esc, mnemonics).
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
        if (PreTranslateMessage(&msg)) continue;
        const bool inDialog = msg.hwnd == m_hWnd || IsChild(m_hWnd, msg.hwnd);
        if (inDialog && msg.message == WM_KEYDOWN && msg.wParam == VK_F1 && !IsKeyDown(VK_SHIFT) &&
            !IsKeyDown(VK_CONTROL) && !IsKeyDown(VK_MENU)) {
            if (IsKeyRepeat(msg)) continue;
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
