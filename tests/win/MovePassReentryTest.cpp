// A Move pass and the messages that reach the dialog while it runs, under
// Wine: those a host that dispatches the thread's messages inside its calls
// delivers there (sent here from inside a bridge call), and the input that
// waits in the queue until the pass ends (posted from inside a bridge call).
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DialogHarness.h"
#include "RecordingBridge.h"
#include "VectrimDlg.h"

namespace {

// Runs `inside` on the dialog's thread inside the first move call that the
// bridge takes (once the call is recorded, before it returns).
void RunInsideFirstMove(RecordingBridge& bridge, std::function<void()> inside)
{
    bridge.onCall = [inside = std::move(inside)](const RecordingBridge::Call& call) mutable {
        if (inside && call.name == "TMoveComponent") {
            auto run = std::move(inside);
            inside = nullptr;
            run();
        }
    };
}

const RecordingBridge::Item MOVABLE_1 = {DBX_ITEM_COMPONENT, false, 1};
const RecordingBridge::Item MOVABLE_2 = {DBX_ITEM_COMPONENT, false, 2};
const RecordingBridge::Item FIXED_3 = {DBX_ITEM_COMPONENT, true, 3};

// Dialogs created on the thread (an About box would be one).
int s_dialogsCreated = 0;

LRESULT CALLBACK CountDialogsHook(int code, WPARAM wParam, LPARAM lParam)
{
    char className[16] = {};
    if (code == HCBT_CREATEWND && GetClassNameA(reinterpret_cast<HWND>(wParam), className, sizeof className) != 0 &&
        lstrcmpA(className, "#32770") == 0) {
        ++s_dialogsCreated;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void PostClick(HWND button)
{
    PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

TEST(MovePassReentryTest, NothingAskedForDuringAPassRunsInIt)
{
    RecordingBridge bridge({MOVABLE_1, MOVABLE_2});
    CVectrimDlg dlg(bridge);
    HCURSOR cursorOverEdit = nullptr;
    int dialogsDuringCall = -1;
    std::string traceDuringCall;

    const INT_PTR result = RunModal(dlg, [&](Driver& driver) {
        HWND hDlg = driver.WaitForDialog();
        HWND move = GetDlgItem(hDlg, IDC_MOVE);
        HWND edit = GetDlgItem(hDlg, IDC_FROM_X);
        RunInsideFirstMove(bridge, [&] {
            // Delivered inside the call: a Move, the About entry, and the
            // system asking for the cursor over an edit (the edit asks its
            // parent first, else it shows its I-beam).
            SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDC_MOVE, BN_CLICKED), reinterpret_cast<LPARAM>(move));
            s_dialogsCreated = 0;
            HHOOK hook = SetWindowsHookExA(WH_CBT, CountDialogsHook, nullptr, GetCurrentThreadId());
            SendMessageA(hDlg, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
            UnhookWindowsHookEx(hook);
            dialogsDuringCall = s_dialogsCreated;
            SendMessageA(edit, WM_SETCURSOR, reinterpret_cast<WPARAM>(edit), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            cursorOverEdit = GetCursor();
            traceDuringCall = bridge.Trace();
            // Waiting in the queue until the pass ends: a click on Move and
            // an Enter.
            PostClick(move);
            PostMessageA(move, WM_KEYDOWN, VK_RETURN, 1);
            PostMessageA(move, WM_KEYUP, VK_RETURN, 0xC0000001);
        });
        driver.Click(move);
        driver.Sync();
        EXPECT_EQ(bridge.Trace(), "open close open first comp#1 next comp#2 next close") << "one pass";
        // Once the pass is over, the dialog takes a Move again.
        driver.Click(move);
        driver.Sync();
    });

    EXPECT_EQ(result, IDCANCEL);  // closed at the end of the run, not before
    EXPECT_EQ(traceDuringCall, "open close open first comp#1");
    EXPECT_EQ(dialogsDuringCall, 0) << "no About box inside the pass";
    EXPECT_EQ(cursorOverEdit, LoadCursorA(nullptr, IDC_WAIT)) << "the wait cursor";
    EXPECT_EQ(bridge.Trace(),
              "open close open first comp#1 next comp#2 next close open first comp#1 next comp#2 next close");
}

// A close asked for during a pass, waiting in the queue or delivered inside a
// call: the pass ends, releases the design and shows its message, then the
// dialog ends.
TEST(MovePassReentryTest, CloseAskedForDuringAPassEndsTheDialogAfterIt)
{
    struct CloseCase {
        const char* name;
        std::function<void(HWND dialog, HWND focus)> ask;
    };
    const CloseCase cases[] = {
        {"Esc", [](HWND, HWND focus) { PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 1); }},
        {"Alt+F4", [](HWND, HWND focus) { PostMessageA(focus, WM_SYSKEYDOWN, VK_F4, 0x20000001); }},
        {"the close box",
         [](HWND dialog, HWND) {
             PostMessageA(dialog, WM_NCLBUTTONDOWN, HTCLOSE, 0);
             PostMessageA(dialog, WM_NCLBUTTONUP, HTCLOSE, 0);
         }},
        {"Close from the system menu, delivered inside the call",
         [](HWND dialog, HWND) { SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBridge bridge({MOVABLE_1, FIXED_3, MOVABLE_2});
        CVectrimDlg dlg(bridge);
        std::string traceAtBox;
        const INT_PTR result = RunModal(dlg, [&](Driver& driver) {
            HWND hDlg = driver.WaitForDialog();
            HWND move = GetDlgItem(hDlg, IDC_MOVE);
            RunInsideFirstMove(bridge, [&] { c.ask(hDlg, move); });
            driver.Click(move);
            HWND box = driver.WaitForMessageBox(hDlg);
            EXPECT_EQ(Driver::BoxText(box), "Fixed Items cannot be moved!");
            traceAtBox = bridge.Trace();
            EXPECT_TRUE(IsWindow(hDlg)) << "the dialog is still there while the pass's message is";
            driver.CloseMessageBox(box);
            driver.WaitUntil([&] { return !IsWindow(hDlg); }, "the dialog to end");
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(traceAtBox, "open close open first comp#1 next next comp#2 next close");
        EXPECT_EQ(bridge.Trace(), traceAtBox) << "no call after the pass";
    }
}

}  // namespace
