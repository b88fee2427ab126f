// The application object and the framework's process-wide services.
#pragma once

#include <windows.h>

#include "Wnd.h"

// The framework's Help command and the base of dialog help contexts
// (context = HID_BASE_RESOURCE + the dialog's template id).
#define ID_HELP 0xE146
#define HID_BASE_RESOURCE 0x20000

// The framework's own strings, in the program's string table.
#ifndef AFX_IDP_FAILED_TO_LAUNCH_HELP
#define AFX_IDP_FAILED_TO_LAUNCH_HELP 61703  // "Failed to launch help."
#endif
#ifndef AFX_IDP_PARSE_STRING_SIZE
#define AFX_IDP_PARSE_STRING_SIZE 61716      // "Please enter no more than %1 characters."
#endif

// The one application object of the process. Its constructor registers it;
// the entry point (WinMain.cpp) initialises the framework and calls
// InitInstance. A program whose InitInstance returns FALSE ends there: the
// framework runs no message loop of its own.
class CWinApp : public CCmdTarget {
public:
    // Without a name the title is the executable's file name without its
    // extension.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return FALSE; }
    virtual int ExitInstance() { return 0; }

    // The Help command: asks the Help engine for the help context of the
    // dialog that holds the focus, in the help file named like the
    // executable; reports "Failed to launch help." when the engine fails.
    void OnHelp();

    // The call of the Windows Help engine (WinHelpA); FALSE when it failed.
    virtual BOOL WinHelp(HWND hWndOwner, const char* helpFile, UINT command, ULONG_PTR data);

    // Asks for three-dimensional controls. Windows 4.0 and later draw
    // dialogs that way already, so this does nothing; TRUE when the system
    // draws them so.
    BOOL Enable3dControlsStatic();

    CWnd* m_pMainWnd = nullptr;     // owner of framework messages and the target of ID_HELP
    HINSTANCE m_hInstance = nullptr;
    CString m_strAppName;           // the application's title
    CString m_strHelpFilePath;      // the executable's full path with ".HLP" for its extension
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
const char* AfxGetAppName();

// Fills in the application object's instance, title and help file path from
// the running executable. FALSE when there is no application object or its
// path cannot be had.
BOOL AfxWinInit(HINSTANCE hInstance);

// A string of the program's string table; empty when it is missing.
CString AfxLoadString(UINT id);

// A framework message: captioned with the application's title, owned by the
// main window's active popup (the main window itself, or a dialog it runs).
int AfxMessageBox(const char* text, UINT type);
