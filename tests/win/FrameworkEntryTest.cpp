// The framework's entry point and the defaults at the roots of its classes,
// which the program's own classes replace: WinMain hands the process to the
// application object; a command target without a table of its own handles no
// command; a window object that is no dialog has no help context, so that
// the Help command's search goes on to its parent.
#include <windows.h>

#include <gtest/gtest.h>

#include "DialogHarness.h"
#include "Framework.h"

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
