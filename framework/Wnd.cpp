// Message dispatch of the framework's windows.
//
// The path of one message: the system calls WindowProcedure (every window of
// ours is subclassed to it when it is created, see Dialog.cpp), which finds the
// CWnd and calls its WindowProc. WindowProc looks the message up in the
// object's message map (most derived class first, MessageMap.h), except that a
// WM_SETCURSOR while a wait cursor is shown gets the wait cursor (WaitCursor.h).
// A handler that is found runs (CCmdTarget::CallHandler) and its result is the
// message's result. Otherwise a command (WM_COMMAND that no control sent) goes
// on to the application object's map, and everything still unhandled, or left
// by a handler that threw, goes to Default(): the window class's own
// procedure, which for a dialog is the system's dialog procedure.
#include "Wnd.h"

#include "DataExchange.h"
#include "WaitCursor.h"
#include "WinApp.h"

namespace {
// Window property that holds the CWnd of a window of ours.
const char WINDOW_OBJECT_PROPERTY[] = "Vectrim.CWnd";
}  // namespace

const MessageMap* CCmdTarget::ThisMessageMap()
{
    static const MessageMapEntry entries[] = {{0, 0, 0, nullptr}};
    static const MessageMap map = {nullptr, entries};
    return &map;
}

const MessageMapEntry* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const
{
    for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* entry = map->entries; entry->message != 0; ++entry) {
            if (entry->message == message && entry->code == code && entry->id == id) return entry;
        }
    }
    return nullptr;
}

bool CCmdTarget::OnCmdMsg(UINT id, LRESULT& result)
{
    const MessageMapEntry* entry = FindMessageEntry(WM_COMMAND, 0, id);
    return entry != nullptr && CallHandler(*entry, id, 0, result);
}

bool CCmdTarget::CallHandler(const MessageMapEntry& entry, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    try {
        result = entry.handler(*this, wParam, lParam);
        return true;
    } catch (...) {
        // The program's own code throws nothing; what can arrive here is a
        // failed allocation inside a handler. Unwinding through the system's
        // frames is undefined, so it stops here.
        return false;
    }
}

CWnd::~CWnd()
{
    if (m_hWnd != nullptr) {
        HWND hWnd = m_hWnd;
        RemovePropA(hWnd, WINDOW_OBJECT_PROPERTY);
        SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        m_hWnd = nullptr;
        DestroyWindow(hWnd);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    return hWnd != nullptr ? static_cast<CWnd*>(GetPropA(hWnd, WINDOW_OBJECT_PROPERTY)) : nullptr;
}

void CWnd::Attach(HWND hWnd)
{
    m_hWnd = hWnd;
    SetPropA(hWnd, WINDOW_OBJECT_PROPERTY, this);
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::WindowProcedure)));
}

LRESULT CALLBACK CWnd::WindowProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = FromHandlePermanent(hWnd);
    if (pWnd == nullptr) return ::DefWindowProcA(hWnd, message, wParam, lParam);
    return pWnd->WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const MSG outer = m_currentMsg;
    m_currentMsg = MSG{m_hWnd, message, wParam, lParam, 0, {0, 0}};
    LRESULT result = 0;
    if (message == WM_SETCURSOR && AfxKeepWaitCursor()) {
        // The wait cursor, for the window and its controls alike: a control
        // asks its parent first.
        result = TRUE;
    } else if (!DispatchMessageMap(message, wParam, lParam, result)) {
        result = Default();
    }
    m_currentMsg = outer;
    if (message == WM_NCDESTROY) OnWindowDestroyed();
    return result;
}

bool CWnd::DispatchMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    const MessageMapEntry* entry = nullptr;
    if (message == WM_COMMAND) {
        const UINT code = HIWORD(wParam);
        const UINT id = LOWORD(wParam);
        const bool fromControl = lParam != 0;
        // While a data exchange sets texts, checks and the focus, the
        // notifications of the controls are dropped: no handler runs for them.
        if (fromControl && m_bInDataExchange) {
            result = 0;
            return true;
        }
        entry = FindMessageEntry(WM_COMMAND, code, id);
        if (entry == nullptr) {
            CWinApp* app = AfxGetApp();
            return !fromControl && code == 0 && app != nullptr && app->OnCmdMsg(id, result);
        }
    } else {
        entry = FindMessageEntry(message, 0, 0);
        if (entry == nullptr) return false;
    }
    return CallHandler(*entry, wParam, lParam, result);
}

void CWnd::OnWindowDestroyed()
{
    RemovePropA(m_hWnd, WINDOW_OBJECT_PROPERTY);
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
    // The end of the main window is the end of the application's run.
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
}

LRESULT CWnd::Default()
{
    return DefWindowProc(m_currentMsg.message, m_currentMsg.wParam, m_currentMsg.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper != nullptr) return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    // The flag is put back however the exchange ends, also by an exception
    // that the handler's caller stops (CCmdTarget::CallHandler).
    struct ExchangeScope {
        bool& flag;
        const bool outer;
        explicit ExchangeScope(bool& f) : flag(f), outer(f) { flag = true; }
        ~ExchangeScope() { flag = outer; }
    } scope(m_bInDataExchange);
    DoDataExchange(&dx);
    return dx.Failed() ? FALSE : TRUE;
}

bool IsKeyRepeat(const MSG& msg)
{
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
        return (msg.lParam & (LPARAM{1} << 30)) != 0;
    default:
        return false;
    }
}

namespace {
// The message filter of a message box's loop, on this thread only while the
// box is open: drops the repeats of held keys. The loop tells its messages as
// a dialog box's (MSGF_DIALOGBOX, as Wine does) or as a message box's
// (MSGF_MESSAGEBOX); a menu's are left alone.
LRESULT CALLBACK DropKeyRepeats(int code, WPARAM wParam, LPARAM lParam)
{
    if ((code == MSGF_DIALOGBOX || code == MSGF_MESSAGEBOX) && IsKeyRepeat(*reinterpret_cast<const MSG*>(lParam))) {
        return TRUE;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
}  // namespace

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    // Without the filter (the hook cannot be set) the box is shown as the
    // system shows it.
    HHOOK filter = SetWindowsHookExA(WH_MSGFILTER, DropKeyRepeats, nullptr, GetCurrentThreadId());
    const int result = ::MessageBoxA(owner, text, caption, type);
    if (filter != nullptr) UnhookWindowsHookEx(filter);
    return result;
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type)
{
    return ShowMessageBox(m_hWnd, text, caption != nullptr ? caption : AfxGetAppName(), type);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT flags)
{
    HWND insertAfter = pWndInsertAfter != nullptr ? pWndInsertAfter->m_hWnd : nullptr;
    return ::SetWindowPos(m_hWnd, insertAfter, x, y, cx, cy, flags);
}

void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }

void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }

BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }

HMENU CWnd::GetSystemMenu(BOOL bRevert) const { return ::GetSystemMenu(m_hWnd, bRevert); }

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) { m_hDC = BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC() { EndPaint(m_hWnd, &m_ps); }
