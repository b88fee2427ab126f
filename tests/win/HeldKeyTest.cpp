// Keys held down in the main dialog, under Wine: the keyboard's repeats of
// Enter and of Move's mnemonic start no further Move, while every press and
// every click does; a held F1 asks for help once.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "DialogHarness.h"
#include "HeldKeys.h"
#include "RecordingBridge.h"
#include "VectrimDlg.h"

namespace {

// lParam of a keystroke message: repeat count 1, the previous key state (the
// repeat bit), the context code (Alt held), and the transition state of a
// key-up.
constexpr LPARAM PRESS = 1;
constexpr LPARAM REPEAT = 1 | (LPARAM{1} << 30);
constexpr LPARAM ALT = LPARAM{1} << 29;
constexpr LPARAM RELEASE = 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31);

MSG Message(UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg = {};
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    return msg;
}

TEST(HeldKeys, MnemonicOfAControlText)
{
    EXPECT_EQ(MnemonicOf("&Move"), 'M');
    EXPECT_EQ(MnemonicOf("Mo&ve"), 'v');
    EXPECT_EQ(MnemonicOf("A&&B &Copy"), 'C');
    EXPECT_EQ(MnemonicOf("A&&B"), 0);
    EXPECT_EQ(MnemonicOf("Move"), 0);
    EXPECT_EQ(MnemonicOf("Move&"), 0);
    EXPECT_EQ(MnemonicOf(""), 0);
}

// Which keystroke messages are the repeats of a press of Move: only those
// with the repeat bit, of Enter, of the mnemonic with Alt, and of the
// mnemonic alone where the focus takes no characters.
TEST(HeldKeys, RepeatsOfThePressesOfMove)
{
    struct Case {
        const char* name;
        MSG msg;
        bool focusTakesCharacters;
        bool repeatOfAPress;
    };
    const Case cases[] = {
        {"Enter held", Message(WM_KEYDOWN, VK_RETURN, REPEAT), true, true},
        {"Enter pressed", Message(WM_KEYDOWN, VK_RETURN, PRESS), true, false},
        {"Enter released", Message(WM_KEYUP, VK_RETURN, RELEASE), true, false},
        {"Enter held with Alt", Message(WM_SYSKEYDOWN, VK_RETURN, REPEAT | ALT), true, false},
        {"Tab held", Message(WM_KEYDOWN, VK_TAB, REPEAT), true, false},
        {"Alt+M held", Message(WM_SYSCHAR, 'm', REPEAT | ALT), true, true},
        {"Alt+Shift+M held", Message(WM_SYSCHAR, 'M', REPEAT | ALT), true, true},
        {"Alt+M pressed", Message(WM_SYSCHAR, 'm', PRESS | ALT), true, false},
        {"Alt+N held", Message(WM_SYSCHAR, 'n', REPEAT | ALT), true, false},
        {"the key M held with Alt", Message(WM_SYSKEYDOWN, 'M', REPEAT | ALT), true, false},
        {"M held on a button", Message(WM_CHAR, 'm', REPEAT), false, true},
        {"M pressed on a button", Message(WM_CHAR, 'm', PRESS), false, false},
        {"M held in an edit", Message(WM_CHAR, 'm', REPEAT), true, false},
        {"a character beyond one byte", Message(WM_CHAR, 0x14D, REPEAT), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsRepeatOfAMovePress(c.msg, 'M', c.focusTakesCharacters), c.repeatOfAPress);
    }
    EXPECT_FALSE(IsRepeatOfAMovePress(Message(WM_SYSCHAR, 0, REPEAT | ALT), 0, false)) << "no mnemonic";
}

class HeldKeyDialogTest : public ::testing::Test {
protected:
    RecordingBridge bridge;
    CVectrimDlg dlg{bridge};
    HWND hDlg = nullptr;

    HWND Item(int id) const { return GetDlgItem(hDlg, id); }

    // The Move passes run so far: each opens the design once (the connection
    // check at start is the first open).
    size_t Passes(Driver& driver)
    {
        std::string trace;
        driver.OnDialogThread([&] { trace = bridge.Trace(); });
        size_t opens = 0;
        for (size_t at = trace.find("open"); at != std::string::npos; at = trace.find("open", at + 1)) ++opens;
        return opens - 1;
    }

    void Post(HWND target, UINT message, WPARAM wParam, LPARAM lParam, Driver& driver)
    {
        PostMessageA(target, message, wParam, lParam);
        driver.Sync();
    }

    void SetUp() override { bridge.selection = {{DBX_ITEM_COMPONENT, false, 7}}; }
};

TEST_F(HeldKeyDialogTest, HeldEnterOrAltMMovesOnceAndEachNewPressMovesAgain)
{
    RunModal(dlg, [&](Driver& driver) {
        hDlg = driver.WaitForDialog();
        HWND edit = Item(IDC_FROM_X);
        driver.Type(edit, "100");

        // Enter held: the press and three repeats, then the key-up.
        Post(edit, WM_KEYDOWN, VK_RETURN, PRESS, driver);
        for (int i = 0; i < 3; ++i) Post(edit, WM_KEYDOWN, VK_RETURN, REPEAT, driver);
        EXPECT_EQ(Passes(driver), 1u);
        Post(edit, WM_KEYUP, VK_RETURN, RELEASE, driver);
        // A repeat still queued after the release.
        Post(edit, WM_KEYDOWN, VK_RETURN, REPEAT, driver);
        EXPECT_EQ(Passes(driver), 1u);
        // Pressed again.
        Post(edit, WM_KEYDOWN, VK_RETURN, PRESS, driver);
        EXPECT_EQ(Passes(driver), 2u);

        // Alt+M held, as the keyboard sends it: key-downs of M with Alt,
        // which the modal loop translates into the mnemonic's characters.
        Post(edit, WM_SYSKEYDOWN, 'M', PRESS | ALT, driver);
        for (int i = 0; i < 3; ++i) Post(edit, WM_SYSKEYDOWN, 'M', REPEAT | ALT, driver);
        EXPECT_EQ(Passes(driver), 3u);
        Post(edit, WM_SYSCHAR, 'm', PRESS | ALT, driver);
        EXPECT_EQ(Passes(driver), 4u);

        // M held on a radio button (which takes no characters) is the
        // mnemonic too; held in an edit it types.
        SendMessageA(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_VIAS)), TRUE);
        Post(Item(IDC_VIAS), WM_CHAR, 'm', PRESS, driver);
        for (int i = 0; i < 3; ++i) Post(Item(IDC_VIAS), WM_CHAR, 'm', REPEAT, driver);
        EXPECT_EQ(Passes(driver), 5u);
        HWND toX = Item(IDC_TO_X);
        SendMessageA(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(toX), TRUE);
        Post(toX, WM_CHAR, 'm', PRESS, driver);
        Post(toX, WM_CHAR, 'm', REPEAT, driver);
        EXPECT_EQ(Driver::Text(toX), "mm");
        EXPECT_EQ(Passes(driver), 5u);
        EXPECT_TRUE(driver.MessageBoxes().empty());
        EXPECT_TRUE(IsWindowVisible(hDlg));
    });
}

// Two clicks in a row on Move, the second one a double click, are two
// clicks, as on every button.
TEST_F(HeldKeyDialogTest, DoubleClickOnMoveMovesTwice)
{
    RunModal(dlg, [&](Driver& driver) {
        hDlg = driver.WaitForDialog();
        HWND move = Item(IDC_MOVE);
        const LPARAM inside = MAKELPARAM(5, 5);
        Post(move, WM_LBUTTONDOWN, MK_LBUTTON, inside, driver);
        Post(move, WM_LBUTTONUP, 0, inside, driver);
        Post(move, WM_LBUTTONDBLCLK, MK_LBUTTON, inside, driver);
        Post(move, WM_LBUTTONUP, 0, inside, driver);
        EXPECT_EQ(Passes(driver), 2u);
    });
}

// F1 held asks for help once: the Help engine's call may wait until its
// window is closed, and the repeats queued meanwhile ask for nothing.
TEST_F(HeldKeyDialogTest, HeldF1AsksForHelpOnce)
{
    TheTestApp().helpRequests.clear();
    TheTestApp().helpResult = TRUE;
    RunModal(dlg, [&](Driver& driver) {
        hDlg = driver.WaitForDialog();
        HWND focus = driver.Focus();
        Post(focus, WM_KEYDOWN, VK_F1, PRESS, driver);
        for (int i = 0; i < 3; ++i) Post(focus, WM_KEYDOWN, VK_F1, REPEAT, driver);
        Post(focus, WM_KEYUP, VK_F1, RELEASE, driver);
        size_t requests = 0;
        driver.OnDialogThread([&] { requests = TheTestApp().helpRequests.size(); });
        EXPECT_EQ(requests, 1u);
        Post(focus, WM_KEYDOWN, VK_F1, PRESS, driver);
        driver.OnDialogThread([&] { requests = TheTestApp().helpRequests.size(); });
        EXPECT_EQ(requests, 2u);
    });
}

}  // namespace
