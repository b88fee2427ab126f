// The application object and the framework's process-wide services.
#pragma once

#include <windows.h>

#include "FrameworkIds.h"
#include "Wnd.h"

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

    // Shows the wait cursor (nCode 1) or ends one wait (nCode -1); when the
    // last wait ends, the cursor from before the first one comes back.
    // nCode 0 shows the wait cursor again while a wait lasts (the system
    // asked a window of ours for its cursor meanwhile).
    virtual void DoWaitCursor(int nCode);

    CWnd* m_pMainWnd = nullptr;     // owner of framework messages and the target of ID_HELP
    HINSTANCE m_hInstance = nullptr;
    CString m_strAppName;           // the application's title
    CString m_strHelpFilePath;      // the executable's full path with ".HLP" for its extension
    int m_nWaitCursorCount = 0;     // waits begun and not yet ended
    HCURSOR m_hcurWaitCursorRestore = nullptr;  // the cursor from before the first wait
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
const char* AfxGetAppName();

// Fills in the application object's instance, title and help file path from
// the running executable's full path, however long. FALSE when there is no
// application object or its path cannot be had.
BOOL AfxWinInit(HINSTANCE hInstance);

// A string of the program's string table; empty when it is missing.
CString AfxLoadString(UINT id);

// A framework message: captioned with the application's title, owned by the
// main window's active popup (the main window itself, or a dialog it runs).
int AfxMessageBox(const char* text, UINT type);
