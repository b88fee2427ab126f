// The wait cursor: counted in the application object, so that nested waits
// show it once and the cursor from before the outermost wait comes back.
#include "WaitCursor.h"

#include "WinApp.h"

void CCmdTarget::BeginWaitCursor()
{
    if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(1);
}

void CCmdTarget::EndWaitCursor()
{
    if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(-1);
}

void CWinApp::DoWaitCursor(int nCode)
{
    if (nCode > 0) {
        HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        if (m_nWaitCursorCount++ == 0) m_hcurWaitCursorRestore = previous;
    } else if (nCode < 0 && m_nWaitCursorCount > 0) {
        if (--m_nWaitCursorCount == 0) SetCursor(m_hcurWaitCursorRestore);
    } else if (nCode == 0 && m_nWaitCursorCount > 0) {
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    }
}

bool AfxKeepWaitCursor()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr || app->m_nWaitCursorCount == 0) return false;
    app->DoWaitCursor(0);
    return true;
}

CWaitCursor::CWaitCursor()
{
    if (CWinApp* app = AfxGetApp()) app->BeginWaitCursor();
}

CWaitCursor::~CWaitCursor()
{
    if (CWinApp* app = AfxGetApp()) app->EndWaitCursor();
}
