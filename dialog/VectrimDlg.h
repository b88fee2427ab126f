// The main dialog: From and To points, the unit, the item kinds to move, and
// the Move command.
#pragma once

#include <windows.h>

#include "CoordinateUnits.h"
#include "DbxBridge.h"
#include "DbxRecords.h"
#include "FormState.h"
#include "Framework.h"
#include "resource.h"

// The exchanged members (m_strFromX ... m_nUnits) come from FormState, in the
// order of the data exchange; a Move hands the pass the request they stand
// for (ReadMoveRequest).
class CVectrimDlg : public CDialog, public FormState {
public:
    // The bridge carries every call to the host editor; the dialog keeps a
    // reference to it for its lifetime.
    explicit CVectrimDlg(DbxBridge& bridge, CWnd* pParent = nullptr);
    ~CVectrimDlg() override;

    enum { IDD = IDD_VECTRIM_DIALOG };

    DbxContext m_context;  // written only by the bridge
    HICON m_hIcon;         // the application icon, shared from the resources

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Drops the keyboard's repeats of a held Enter or Alt+M (HeldKeys.h).
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The system menu, icon and paint handlers (VectrimDlgShell.cpp).
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();

    // The kept window position (VectrimDlgPosition.cpp).
    void RestoreWindowPosition();
    void SaveWindowPosition();
    void OnMove(int x, int y);

    void OnMils();
    void OnMm();
    void OnAllItems();
    void OnComponents();
    void OnLinesWires();
    void OnVias();
    void OnKillFocusCoordinate();
    void OnMoveSelection();

    DECLARE_MESSAGE_MAP()

private:
    void ChooseUnit(CoordinateUnit unit);
    void ToggleKind(int32_t& kind);

    // Sets the flag for its lifetime.
    struct PassRunning {
        bool& flag;
        explicit PassRunning(bool& f) : flag(f) { flag = true; }
        ~PassRunning() { flag = false; }
    };

    DbxBridge& m_bridge;
    bool m_bPassRunning = false;  // from the start of a Move pass until its queued input is dropped
};
