// The framework's way in and out, and the defaults at the roots of its
// classes, which the program's own classes replace: WinMain hands the process
// to the application object; a WM_QUIT that reaches a modal dialog's loop ends
// the dialog and stays for the loop outside it; a command target without a
// table of its own handles no command; a window object that is no dialog has
// no help context, so that the Help command's search goes on to its parent.
#include <windows.h>

#include <gtest/gtest.h>

#include "DialogHarness.h"
#include "Framework.h"
#include "resource.h"

namespace {

// An application object whose InitInstance is the framework's: nothing runs,
// and the process ends with ExitInstance's value.
TEST(FrameworkEntryTest, WinMainInitialisesTheApplicationThenHandsOver)
{
    TestApp& app = TheTestApp();
    const CString title = app.m_strAppName;
    const CString helpFile = app.m_strHelpFilePath;
    ASSERT_FALSE(helpFile.empty());
    app.m_strHelpFilePath.clear();
    app.m_hInstance = nullptr;

    char commandLine[] = "";
    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL), 0);
    EXPECT_EQ(app.m_hInstance, GetModuleHandleA(nullptr));
    EXPECT_EQ(app.m_strHelpFilePath, helpFile);
    EXPECT_EQ(app.m_strAppName, title);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

// Asks the thread to quit while it initialises.
class CQuitDuringInitDlg : public CDialog {
public:
    CQuitDuringInitDlg() : CDialog(IDD_ABOUTBOX) {}

protected:
    BOOL OnInitDialog() override
    {
        const BOOL result = CDialog::OnInitDialog();
        PostQuitMessage(5);
        return result;
    }
};

TEST(FrameworkModalLoopTest, QuitEndsTheDialogAndStaysForTheLoopOutside)
{
    CQuitDuringInitDlg dlg;
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit message was taken";
    EXPECT_EQ(msg.wParam, 5u);
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST(FrameworkDefaultsTest, RootsOfTheClassesHandleNothing)
{
    struct PlainTarget : CCmdTarget {
    };
    PlainTarget target;
    LRESULT result = 7;
    EXPECT_EQ(target.FindMessageEntry(WM_COMMAND, 0, ID_HELP), nullptr);
    EXPECT_FALSE(target.OnCmdMsg(ID_HELP, result));
    EXPECT_EQ(result, 7);

    CWnd window;
    EXPECT_EQ(window.GetHelpContext(), 0u);
}

}  // namespace
