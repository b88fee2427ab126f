// The main dialog: data exchange, initialisation and the button handlers.
#include "VectrimDlg.h"

#include "CoordinateUnits.h"
#include "DbxAbi.h"
#include "HeldKeys.h"
#include "MovePass.h"
#include "PaintingBridge.h"
#include "QueuedInput.h"

BEGIN_MESSAGE_MAP(CVectrimDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_MOVE()
    ON_BN_CLICKED(IDC_MILS, OnMils)
    ON_BN_CLICKED(IDC_MM, OnMm)
    ON_BN_CLICKED(IDC_ALL_ITEMS, OnAllItems)
    ON_BN_CLICKED(IDC_COMPONENTS, OnComponents)
    ON_BN_CLICKED(IDC_LINES_WIRES, OnLinesWires)
    ON_BN_CLICKED(IDC_VIAS, OnVias)
    ON_BN_CLICKED(IDC_MOVE, OnMoveSelection)
    ON_EN_KILLFOCUS(IDC_TO_X, OnKillFocusCoordinate)
    ON_EN_KILLFOCUS(IDC_FROM_X, OnKillFocusCoordinate)
    ON_EN_KILLFOCUS(IDC_TO_Y, OnKillFocusCoordinate)
    ON_EN_KILLFOCUS(IDC_FROM_Y, OnKillFocusCoordinate)
END_MESSAGE_MAP()

CVectrimDlg::CVectrimDlg(DbxBridge& bridge, CWnd* pParent)
    : CDialog(IDD, pParent),
      m_context(),
      m_hIcon(LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME))),
      m_bridge(bridge)
{
}

CVectrimDlg::~CVectrimDlg() = default;

void CVectrimDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FROM_X, m_strFromX);
    DDV_MaxChars(pDX, m_strFromX, 8);
    DDX_Text(pDX, IDC_TO_Y, m_strToY);
    DDV_MaxChars(pDX, m_strToY, 8);
    DDX_Text(pDX, IDC_FROM_Y, m_strFromY);
    DDV_MaxChars(pDX, m_strFromY, 8);
    DDX_Text(pDX, IDC_TO_X, m_strToX);
    DDV_MaxChars(pDX, m_strToX, 8);
    DDX_Radio(pDX, IDC_ALL_ITEMS, m_nAllItems);
    DDX_Radio(pDX, IDC_COMPONENTS, m_nComponents);
    DDX_Radio(pDX, IDC_LINES_WIRES, m_nLinesWires);
    DDX_Radio(pDX, IDC_VIAS, m_nVias);
    DDX_Radio(pDX, IDC_MILS, m_nUnits);
}

BOOL CVectrimDlg::OnInitDialog()
{
    // 1. The framework's initialisation writes the constructor's values.
    CDialog::OnInitDialog();

    // 2. "About Vectrim" at the end of the system menu, after a separator.
    if (HMENU systemMenu = GetSystemMenu(FALSE)) {
        const CString aboutMenu = AfxLoadString(IDS_ABOUTBOX);
        if (!aboutMenu.empty()) {
            AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(systemMenu, MF_STRING, IDM_ABOUTBOX, aboutMenu.c_str());
        }
    }

    // 3. The application icon on the caption and the taskbar button.
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    // 4. The window rectangle kept from the last run.
    RestoreWindowPosition();

    // 5.-7. Defaults: Components only, mils, every coordinate zero, shown
    // in the controls.
    m_nComponents = 0;
    ChooseUnit(CoordinateUnit::Mils);

    // 8. Connection check; the dialog is still hidden, so a failure shows
    // only the message and then ends the dialog.
    if (m_bridge.TOpenDesign(DBX_OPEN_MODE, DBX_OPEN_VERSION, DBX_OPEN_KIND, &m_context) != 0) {
        MessageBox(CONNECTION_TEXT, CONNECTION_CAPTION, MB_OK | MB_ICONERROR);
        OnOK();
    }

    // 9. No design stays attached, whatever the check found.
    m_bridge.TCloseDesign(&m_context, "");

    // 10. The dialog manager puts the focus on the first tab stop.
    return TRUE;
}

// A held key is one press: the keyboard's repeats of Enter and of Move's
// mnemonic, also those still queued after the key was released, start no
// further Move. A press after the release starts one, and a double click on
// Move is two clicks, as for every button.
BOOL CVectrimDlg::PreTranslateMessage(MSG* pMsg)
{
    const bool keyboard = pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST;
    if (!keyboard || (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))) return FALSE;
    char moveText[64] = {};
    ::GetWindowTextA(::GetDlgItem(m_hWnd, IDC_MOVE), moveText, sizeof moveText);
    // Whether the control the keystroke is for (the focus) takes the
    // character itself, as an edit does: the dialog manager asks it so
    // before it reads a character as a mnemonic.
    const LRESULT code = ::SendMessageA(pMsg->hwnd, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(pMsg));
    const bool focusTakesCharacters = (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) != 0;
    return IsRepeatOfAMovePress(*pMsg, MnemonicOf(moveText), focusTakesCharacters) ? TRUE : FALSE;
}

// Choosing a unit, even the one already chosen, replaces all four
// coordinates with the unit's zero text; typed values are not converted.
void CVectrimDlg::ChooseUnit(CoordinateUnit unit)
{
    const char* zeroText = UnitRow(unit).zeroText;
    m_nUnits = UnitIndex(unit);
    m_strFromX = zeroText;
    m_strToY = zeroText;
    m_strFromY = zeroText;
    m_strToX = zeroText;
    UpdateData(FALSE);
}

void CVectrimDlg::OnMils() { ChooseUnit(CoordinateUnit::Mils); }

void CVectrimDlg::OnMm() { ChooseUnit(CoordinateUnit::Millimetres); }

// The click has already checked All Items: the three kinds are cleared.
void CVectrimDlg::OnAllItems()
{
    UpdateData(TRUE);  // result not looked at: the handler works on whatever the members now hold
    if (m_nAllItems == 0) {
        m_nComponents = 1;
        m_nLinesWires = 1;
        m_nVias = 1;
    }
    UpdateData(FALSE);
}

// The kind handlers flip their member: the click has already checked the
// button, so the member, not the control, tells the state before the click.
// All Items is cleared; the other two kinds keep their state.
void CVectrimDlg::ToggleKind(int32_t& kind)
{
    m_nAllItems = 1;
    kind = kind == 0 ? 1 : 0;
    UpdateData(FALSE);
}

void CVectrimDlg::OnComponents() { ToggleKind(m_nComponents); }

void CVectrimDlg::OnLinesWires() { ToggleKind(m_nLinesWires); }

void CVectrimDlg::OnVias() { ToggleKind(m_nVias); }

// Keeps the members up to date with what was typed, so that a handler's write
// after a button click shows the typed texts again.
void CVectrimDlg::OnKillFocusCoordinate() { UpdateData(TRUE); }

void CVectrimDlg::OnMoveSelection()
{
    // One pass at a time. A host whose calls dispatch the thread's messages
    // can bring a Move clicked meanwhile here, inside the running pass, on the
    // same context: it starts nothing.
    if (m_bPassRunning) return;

    // The result is not looked at: a failed read has already shown its
    // message and left the members it did not reach as they were, and the
    // pass runs on what the members hold, taken once, here.
    UpdateData(TRUE);
    const MoveRequest request = ReadMoveRequest(*this);

    // The pass runs on this thread, which reads no input meanwhile: the wait
    // cursor shows it, from the start of the pass until the design is
    // released, and is gone before the pass's message appears. The dialog is
    // painted between the bridge calls. What was typed or clicked in the
    // dialog during the pass is dropped before the message, so that no Move
    // runs twice; a close asked for meanwhile is carried out after it.
    MoveMessage message;
    bool closeAsked = false;
    {
        PassRunning running(m_bPassRunning);
        CWaitCursor wait;
        PaintingBridge bridge(m_bridge, m_hWnd);
        message = RunMovePass(request, m_context, bridge);
        closeAsked = DropQueuedInput(m_hWnd);
    }
    if (message.HasMessage()) MessageBox(message.text, message.caption, message.style);
    if (closeAsked) OnCancel();
}
