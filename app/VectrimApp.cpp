// The application object of Vectrim.exe.
#include "VectrimApp.h"

#include "Dbx32Binding.h"
#include "VectrimDlg.h"

BEGIN_MESSAGE_MAP(CVectrimApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

// The one application object.
CVectrimApp theApp;

// Runs the main dialog modally, then returns FALSE: the process ends without
// a message loop of its own, and nothing is saved.
BOOL CVectrimApp::InitInstance()
{
    Enable3dControlsStatic();

    Dbx32Binding bridge;
    CVectrimDlg dlg(bridge);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    return FALSE;
}
