// Modal dialogs on templates of the program's own resources.
#pragma once

#include <windows.h>

#include "Wnd.h"

class CDialog : public CWnd {
public:
    // The template's resource id; pParentWnd may be null (the dialog is then
    // owned by the main window, unless it is the main window itself).
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // Creates the dialog hidden, runs its initialisation, centres it (see
    // Dialog.cpp), shows it and runs its modal loop until EndDialog. The
    // owner is disabled meanwhile. Returns the value given to EndDialog, or
    // -1 when the dialog could not be created. Afterwards the dialog is not
    // the application's main window (m_pMainWnd) any more.
    virtual INT_PTR DoModal();

    // Ends the modal loop with the result; the window is then hidden and
    // destroyed. Called during initialisation, it ends the dialog before it
    // is ever shown.
    void EndDialog(int nResult);

    // 0x20000 plus the template id.
    DWORD GetHelpContext() const override;

protected:
    // WM_INITDIALOG. The base writes the members into the controls.
    virtual BOOL OnInitDialog();
    // IDOK: reads the controls and ends with IDOK when the read succeeded.
    virtual void OnOK();
    // IDCANCEL: ends with IDCANCEL.
    virtual void OnCancel();
    // Every message the modal loop takes from the queue, before the Help key
    // and the dialog manager see it. TRUE when the dialog has dealt with it:
    // the loop then does nothing more with it. The base deals with none.
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    DECLARE_MESSAGE_MAP()

private:
    INT_PTR CreateAndRun();
    LRESULT HandleInitDialog();
    void CentreAfterInitialisation(POINT createdAt);
    void RunModalLoop();

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    bool m_bTemplateMayBeCentred = false;  // template at (0, 0), no centring or absolute style
    bool m_bEnded = false;
    int m_nModalResult = -1;
};
