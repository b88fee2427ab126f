// The application object, the Help command and the framework's messages.
#include "WinApp.h"

namespace {

CWinApp* s_pApp = nullptr;

// The full path of a module of the process, however long; empty when it
// cannot be had.
CString ModuleFileName(HMODULE hModule)
{
    // A path that fills the buffer may have been cut short: later systems
    // then return the buffer's size and report ERROR_INSUFFICIENT_BUFFER,
    // Windows XP returns the size with no error and no terminating null. So a
    // result as long as the buffer always means "try a larger one". Paths
    // have at most 32767 characters (two bytes each at most in the ANSI code
    // page), so the buffer stops growing there.
    const DWORD largest = 2 * 32768;
    CString path(MAX_PATH, '\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = GetModuleFileNameA(hModule, &path[0], size);
        if (length == 0) return CString();
        if (length < size) {
            path.resize(length);
            return path;
        }
        if (size >= largest) return CString();
        path.resize(size * 2 < largest ? size * 2 : largest);
    }
}

}  // namespace

CWinApp::CWinApp(const char* appName)
{
    if (appName != nullptr) m_strAppName = appName;
    s_pApp = this;
}

CWinApp::~CWinApp()
{
    if (s_pApp == this) s_pApp = nullptr;
}

CWinApp* AfxGetApp() { return s_pApp; }

HINSTANCE AfxGetInstanceHandle()
{
    return s_pApp != nullptr && s_pApp->m_hInstance != nullptr ? s_pApp->m_hInstance : GetModuleHandleA(nullptr);
}

const char* AfxGetAppName() { return s_pApp != nullptr ? s_pApp->m_strAppName.c_str() : ""; }

BOOL AfxWinInit(HINSTANCE hInstance)
{
    if (s_pApp == nullptr) return FALSE;
    const CString fullPath = ModuleFileName(hInstance);
    if (fullPath.empty()) return FALSE;
    const size_t nameStart = fullPath.find_last_of("\\/") + 1;  // 0 when there is no separator
    size_t extension = fullPath.find_last_of('.');
    if (extension == CString::npos || extension < nameStart) extension = fullPath.size();

    s_pApp->m_hInstance = hInstance;
    if (s_pApp->m_strAppName.empty()) s_pApp->m_strAppName = fullPath.substr(nameStart, extension - nameStart);
    s_pApp->m_strHelpFilePath = fullPath.substr(0, extension) + ".HLP";
    return TRUE;
}

CString AfxLoadString(UINT id)
{
    char text[512];
    const int length = LoadStringA(AfxGetInstanceHandle(), id, text, sizeof text);
    return length > 0 ? CString(text, static_cast<size_t>(length)) : CString();
}

int AfxMessageBox(const char* text, UINT type)
{
    HWND owner = nullptr;
    if (s_pApp != nullptr && s_pApp->m_pMainWnd != nullptr && s_pApp->m_pMainWnd->m_hWnd != nullptr) {
        owner = GetLastActivePopup(s_pApp->m_pMainWnd->m_hWnd);
    } else {
        owner = GetActiveWindow();
    }
    return MessageBoxA(owner, text, AfxGetAppName(), type);
}

BOOL CWinApp::Enable3dControlsStatic() { return LOBYTE(LOWORD(GetVersion())) >= 4 ? TRUE : FALSE; }

BOOL CWinApp::WinHelp(HWND hWndOwner, const char* helpFile, UINT command, ULONG_PTR data)
{
    return WinHelpA(hWndOwner, helpFile, command, data);
}

void CWinApp::OnHelp()
{
    // The help context is that of the nearest window of ours at or above the
    // focus: the dialog holding it (a dialog's parent chain ends at its owner).
    DWORD context = 0;
    for (HWND hWnd = GetFocus(); hWnd != nullptr && context == 0; hWnd = GetParent(hWnd)) {
        if (CWnd* pWnd = CWnd::FromHandlePermanent(hWnd)) context = pWnd->GetHelpContext();
    }
    if (context == 0 && m_pMainWnd != nullptr) context = m_pMainWnd->GetHelpContext();

    HWND owner = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    if (!WinHelp(owner, m_strHelpFilePath.c_str(), HELP_CONTEXT, context)) {
        AfxMessageBox(AfxLoadString(AFX_IDP_FAILED_TO_LAUNCH_HELP).c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
}
