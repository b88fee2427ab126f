// The framework's dialog machinery under Wine: how a dialog object is tied to
// its window, what DoModal leaves behind, and a handler that throws.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "DialogHarness.h"
#include "FrameworkTestDialogs.h"
#include "RecordingBridge.h"
#include "VectrimDlg.h"

namespace {

bool HasClass(HWND hWnd, const char* name)
{
    char className[64] = {};
    GetClassNameA(hWnd, className, sizeof className);
    return lstrcmpA(className, name) == 0;
}

// A window that the system or an input method may create on the dialog's
// thread while the dialog is being created, ahead of it.
struct AheadWindow {
    const char* className;
    UINT classStyle;
};

// The test's own creation hook. Installed after the framework's, it comes
// first in the thread's chain: on the creation of a dialog-class window it
// first creates the ahead window, whose creation thus reaches the framework's
// hook before the dialog's does (as the default IME window's can on Windows).
struct AheadState {
    const AheadWindow* pending = nullptr;  // the window still to create
    const CWnd* dialog = nullptr;
    HWND created = nullptr;
    bool dialogAttachedFirst = false;      // the dialog object had a window when the hook ran
};
AheadState s_ahead;

LRESULT CALLBACK CreateAheadHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && s_ahead.pending != nullptr && HasClass(reinterpret_cast<HWND>(wParam), "#32770")) {
        const AheadWindow* ahead = s_ahead.pending;
        s_ahead.pending = nullptr;
        s_ahead.dialogAttachedFirst = s_ahead.dialog->m_hWnd != nullptr;
        s_ahead.created = CreateWindowExA(0, ahead->className, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                          GetModuleHandleA(nullptr), nullptr);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void RegisterAheadClass(const AheadWindow& ahead)
{
    WNDCLASSA wc = {};
    wc.style = ahead.classStyle;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = ahead.className;
    RegisterClassA(&wc);  // a second registration fails harmlessly
}

// Waits until the dialog object's window is visible, or until DoModal has
// returned without showing one; true in the first case.
bool DialogShows(Driver& driver, const CWnd& dlg)
{
    bool shown = false;
    driver.WaitUntil(
        [&] {
            bool ran = false;
            driver.OnDialogThread([&] {
                ran = true;
                shown = dlg.m_hWnd != nullptr && IsWindowVisible(dlg.m_hWnd);
            });
            return shown || !ran;
        },
        "the dialog to show or its run to end");
    return shown;
}

// Windows of the input-method class by name or by class style, and a helper
// window of another class, each created on the thread while the dialog is
// being created and reaching the framework's hook first: none is taken for the
// dialog, and the dialog initialises as usual.
TEST(CreationHookTest, WindowsCreatedAheadOfTheDialogAreNotTakenForIt)
{
    const AheadWindow aheadWindows[] = {
        {"IME", 0},                        // the default IME window's class, named only
        {"VectrimTestImeUi", CS_IME},      // an input method's class, by its style only
        {"UserAdapterWindowClass", 0},     // a hidden helper window of the system
    };

    // The framework installs its creation hook with the thread's first dialog;
    // one run puts it there, so that the test's hook comes ahead of it.
    {
        RecordingBridge bridge;
        CVectrimDlg first(bridge);
        RunModal(first, [&](Driver& driver) { driver.WaitForDialog(); });
    }
    HHOOK hook = SetWindowsHookExA(WH_CBT, CreateAheadHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);

    for (const AheadWindow& ahead : aheadWindows) {
        SCOPED_TRACE(ahead.className);
        RegisterAheadClass(ahead);
        RecordingBridge bridge;
        CVectrimDlg dlg(bridge);
        s_ahead = AheadState{&ahead, &dlg, nullptr, false};

        const INT_PTR result = RunModal(dlg, [&](Driver& driver) {
            ASSERT_TRUE(DialogShows(driver, dlg)) << "the dialog never showed";
            HWND hDlg = dlg.m_hWnd;
            EXPECT_TRUE(HasClass(hDlg, "#32770"));
            EXPECT_EQ(Driver::Text(hDlg), "Vectrim");
            EXPECT_NE(hDlg, s_ahead.created);
            // The defaults are in the controls and the connection check ran.
            EXPECT_TRUE(Driver::Checked(GetDlgItem(hDlg, IDC_MILS)));
            EXPECT_TRUE(Driver::Checked(GetDlgItem(hDlg, IDC_COMPONENTS)));
            EXPECT_EQ(Driver::Text(GetDlgItem(hDlg, IDC_FROM_X)), "00000.0");
            EXPECT_EQ(Driver::Text(GetDlgItem(hDlg, IDC_TO_Y)), "00000.0");
            EXPECT_EQ(SendMessageA(GetDlgItem(hDlg, IDC_TO_X), EM_GETLIMITTEXT, 0, 0), 8);
            // Its handlers run: a click on MM resets the coordinates.
            driver.Click(GetDlgItem(hDlg, IDC_MM));
            EXPECT_EQ(Driver::Text(GetDlgItem(hDlg, IDC_FROM_X)), "0000.000");
        });

        ASSERT_NE(s_ahead.created, nullptr) << "the ahead window was not created";
        EXPECT_FALSE(s_ahead.dialogAttachedFirst) << "the ahead window came after the dialog had been attached";
        EXPECT_EQ(CWnd::FromHandlePermanent(s_ahead.created), nullptr);
        EXPECT_TRUE(IsWindow(s_ahead.created));
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(bridge.Trace(), "open close");
        DestroyWindow(s_ahead.created);
    }
    UnhookWindowsHookEx(hook);
    s_ahead = AheadState{};
}

// A dialog whose template cannot be found never gets a window, so the end of
// a window cannot clear the main window for it; DoModal does.
TEST(DoModalTest, DialogIsNotTheMainWindowAfterDoModal)
{
    CDialog missing(4711);
    TheTestApp().m_pMainWnd = &missing;
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_EQ(TheTestApp().m_pMainWnd, nullptr);
}

// A template that names a window class of its own gives a window that is not
// the dialog's: it is passed over, so nothing of the framework would handle
// it or end its modal loop. DoModal destroys it and fails instead of running.
TEST(DoModalTest, DialogOfAnotherWindowClassDoesNotRun)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefDlgProcA;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = OWN_CLASS_TEST_NAME;
    ASSERT_NE(RegisterClassA(&wc), 0);

    CDialog own(IDD_OWN_CLASS_TEST);
    // (Were its modal loop to run, nothing would end it: the harness gives up.)
    EXPECT_EQ(RunModal(own, [](Driver&) {}), -1);
    EXPECT_EQ(own.m_hWnd, nullptr);
    EXPECT_EQ(FindWindowA(OWN_CLASS_TEST_NAME, nullptr), nullptr);
}

// A command sent from another thread (as automation tools and other programs
// press OK or close a dialog) is handled inside the modal loop's wait for the
// next message; EndDialog ends the loop there and then, with no further
// message. The dialog (the About box's template: no edit, so no caret timer
// sends anything) is left idle first, and nothing is posted to its thread
// while the test waits for it to end.
TEST(DoModalTest, EndDialogFromACommandSentByAnotherThreadEndsTheLoopAtOnce)
{
    for (const int command : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(command == IDOK ? "IDOK" : "IDCANCEL");
        CDialog dlg(IDD_ABOUTBOX);
        bool endedWithoutAnotherMessage = false;
        const INT_PTR result = RunModal(dlg, [&](Driver& driver) {
            HWND hDlg = driver.WaitForDialog();
            Sleep(300);  // whatever the showing left queued is handled
            SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
            const DWORD start = GetTickCount();
            while (IsWindow(hDlg) && GetTickCount() - start < 5000) Sleep(10);
            endedWithoutAnotherMessage = !IsWindow(hDlg);
        });
        EXPECT_TRUE(endedWithoutAnotherMessage) << "the modal loop waited for another message";
        EXPECT_EQ(result, command);
    }
}

// A handler that throws: the exception ends where the framework called the
// handler, the message gets its default processing and the dialog goes on.
class CThrowingDlg : public CDialog {
public:
    CThrowingDlg() : CDialog(IDD_ABOUTBOX) {}
    int m_nThrown = 0;

protected:
    void OnThrow()
    {
        ++m_nThrown;
        throw std::runtime_error("handler failed");
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThrowingDlg, CDialog)
    ON_BN_CLICKED(IDOK, OnThrow)
END_MESSAGE_MAP()

TEST(HandlerExceptionTest, AnExceptionFromAHandlerStaysInTheFramework)
{
    CThrowingDlg dlg;
    const INT_PTR result = RunModal(dlg, [&](Driver& driver) {
        HWND hDlg = driver.WaitForDialog();
        driver.Click(GetDlgItem(hDlg, IDOK));
        driver.Click(GetDlgItem(hDlg, IDOK));
        int thrown = 0;
        driver.OnDialogThread([&] { thrown = dlg.m_nThrown; });
        EXPECT_EQ(thrown, 2);
        EXPECT_TRUE(IsWindowVisible(hDlg));
        driver.Key(GetDlgItem(hDlg, IDOK), VK_ESCAPE);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.m_nThrown, 2);
}

}  // namespace
