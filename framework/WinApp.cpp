// The application object, the Help command and the framework's messages.
#include "WinApp.h"

#include "ModuleFileName.h"

namespace {

// Keeps the pointer through which the free functions reach the application object; while it is
// null, they fall back to the executable's module handle and an empty title. AfxWinInit must run
// after the object's construction and before OnHelp, which needs the help file path set there.
// OnHelp joins that path with a context found from the focus.
CWinApp* s_pApp = nullptr;

}  // namespace

CWinApp::CWinApp(const char* appName)
{
    if (appName != nullptr) m_strAppName = appName;
    s_pApp = this;
}

CWinApp::~CWinApp()
{
    // An object constructed later has taken over the registration, which must then survive this
    // destructor.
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
    // A dot in a directory name is no extension: in "C:\v1.2\tool" the last dot is at 5, before
    // nameStart 8, so the whole path is kept.
    if (extension == CString::npos || extension < nameStart) extension = fullPath.size();

    s_pApp->m_hInstance = hInstance;
    // A title given to the constructor wins over the file name.
    if (s_pApp->m_strAppName.empty()) s_pApp->m_strAppName = fullPath.substr(nameStart, extension - nameStart);
    s_pApp->m_strHelpFilePath = fullPath.substr(0, extension) + ".HLP";
    return TRUE;
}

CString AfxLoadString(UINT id)
{
    char text[512];
    // LoadStringA cuts a longer string to 511 characters plus the terminator.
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
    return ShowMessageBox(owner, text, AfxGetAppName(), type);
}

BOOL CWinApp::Enable3dControlsStatic() { return LOBYTE(LOWORD(GetVersion())) >= 4 ? TRUE : FALSE; }

// <windows.h> makes WinHelp a macro of WinHelpA, so this member is
// CWinApp::WinHelpA and an unqualified WinHelpA(...) here would be the member
// calling itself for ever. The system's engine is named with ::.
BOOL CWinApp::WinHelp(HWND hWndOwner, const char* helpFile, UINT command, ULONG_PTR data)
{
    return ::WinHelpA(hWndOwner, helpFile, command, data);
}

void CWinApp::OnHelp()
{
    // The help context is that of the nearest window of ours at or above the
    // focus: the dialog holding it (a dialog's parent chain ends at its owner).
    DWORD context = 0;
    // Windows without a CWnd, such as plain controls, and those whose context is 0 are passed
    // over, so the climb goes on to their parents.
    for (HWND hWnd = GetFocus(); hWnd != nullptr && context == 0; hWnd = GetParent(hWnd)) {
        if (CWnd* pWnd = CWnd::FromHandlePermanent(hWnd)) context = pWnd->GetHelpContext();
    }
    if (context == 0 && m_pMainWnd != nullptr) context = m_pMainWnd->GetHelpContext();

    HWND owner = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    if (!WinHelp(owner, m_strHelpFilePath.c_str(), HELP_CONTEXT, context)) {
        AfxMessageBox(AfxLoadString(AFX_IDP_FAILED_TO_LAUNCH_HELP).c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
}
