// A Move pass and the messages that reach the dialog while it runs, under
// Wine: those a host that dispatches the thread's messages inside its calls
// delivers there (sent here from inside a bridge call), and the input that
// waits in the queue until the pass ends (posted from inside a bridge call).
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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
        EXPECT_EQ(bridge.Trace(), "open close open first component#1 next component#2 next close") << "one pass";
        // Once the pass is over, the dialog takes a Move again.
        driver.Click(move);
        driver.Sync();
    });

    EXPECT_EQ(result, IDCANCEL);  // closed at the end of the run, not before
    EXPECT_EQ(traceDuringCall, "open close open first component#1");
    EXPECT_EQ(dialogsDuringCall, 0) << "no About box inside the pass";
    EXPECT_EQ(cursorOverEdit, LoadCursorA(nullptr, IDC_WAIT)) << "the wait cursor";
    EXPECT_EQ(bridge.Trace(),
              "open close open first component#1 next component#2 next close open first component#1 next component#2 next close");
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
        EXPECT_EQ(traceAtBox, "open close open first component#1 next next component#2 next close");
        EXPECT_EQ(bridge.Trace(), traceAtBox) << "no call after the pass";
    }
}

// Input queued during a pass counts as a close only as the user makes one:
// Esc, Alt+F4, a press and a release both on the close box, a double click on
// the system menu's icon. Each case's messages wait in the queue (posted from
// inside a call) until the pass ends; a pass that moves two components and
// shows no message then ends the dialog or leaves it open.
TEST(MovePassReentryTest, OnlyACloseAsTheUserMakesItEndsTheDialogAfterThePass)
{
    struct Message {
        bool toFocus;  // to the focused control (the Move button), else to the dialog
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    constexpr LPARAM ALT_HELD = 0x20000001;  // repeat count 1, context code (Alt down)
    const Message escape = {true, WM_KEYDOWN, VK_ESCAPE, 1};
    auto nc = [](UINT message, WPARAM hit) { return Message{false, message, hit, 0}; };
    struct Case {
        const char* name;
        std::vector<Message> messages;
        bool closes;
    };
    const Case cases[] = {
        {"Esc", {escape}, true},
        {"Alt+F4", {{true, WM_SYSKEYDOWN, VK_F4, ALT_HELD}}, true},
        {"pressed and released on the close box", {nc(WM_NCLBUTTONDOWN, HTCLOSE), nc(WM_NCLBUTTONUP, HTCLOSE)}, true},
        {"double click on the system menu's icon",
         {nc(WM_NCLBUTTONDOWN, HTSYSMENU), nc(WM_NCLBUTTONUP, HTSYSMENU), nc(WM_NCLBUTTONDBLCLK, HTSYSMENU),
          nc(WM_NCLBUTTONUP, HTSYSMENU)},
         true},
        {"pressed on the caption, released over the close box",
         {nc(WM_NCLBUTTONDOWN, HTCAPTION), nc(WM_NCLBUTTONUP, HTCLOSE)}, false},
        {"pressed on the close box, released over the caption",
         {nc(WM_NCLBUTTONDOWN, HTCLOSE), nc(WM_NCLBUTTONUP, HTCAPTION)}, false},
        {"pressed on the close box, released elsewhere, then a release on it",
         {nc(WM_NCLBUTTONDOWN, HTCLOSE), nc(WM_NCLBUTTONUP, HTCAPTION), nc(WM_NCLBUTTONUP, HTCLOSE)}, false},
        {"pressed on the close box only", {nc(WM_NCLBUTTONDOWN, HTCLOSE)}, false},
        {"double click on the caption",
         {nc(WM_NCLBUTTONDOWN, HTCAPTION), nc(WM_NCLBUTTONUP, HTCAPTION), nc(WM_NCLBUTTONDBLCLK, HTCAPTION),
          nc(WM_NCLBUTTONUP, HTCAPTION)},
         false},
        {"one click on the system menu's icon", {nc(WM_NCLBUTTONDOWN, HTSYSMENU), nc(WM_NCLBUTTONUP, HTSYSMENU)}, false},
        {"F4 without Alt", {{true, WM_KEYDOWN, VK_F4, 1}}, false},
        // What the system sends when a key is pressed while no window has the
        // focus: a system key without Alt.
        {"F4 as a system key without Alt", {{true, WM_SYSKEYDOWN, VK_F4, 1}}, false},
        {"Alt+Esc", {{true, WM_SYSKEYDOWN, VK_ESCAPE, ALT_HELD}}, false},
        {"Esc released only", {{true, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001u)}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBridge bridge({MOVABLE_1, MOVABLE_2});
        CVectrimDlg dlg(bridge);
        bool endedAfterPass = false;
        RunModal(dlg, [&](Driver& driver) {
            HWND hDlg = driver.WaitForDialog();
            HWND move = GetDlgItem(hDlg, IDC_MOVE);
            RunInsideFirstMove(bridge, [&] {
                for (const Message& m : c.messages) PostMessageA(m.toFocus ? move : hDlg, m.message, m.wParam, m.lParam);
            });
            driver.Click(move);
            driver.Sync();
            endedAfterPass = !IsWindow(hDlg);
        });
        EXPECT_EQ(bridge.Trace(), "open close open first component#1 next component#2 next close") << "one whole pass";
        EXPECT_EQ(endedAfterPass, c.closes) << (c.closes ? "the close was not carried out" : "taken for a close");
    }
}

}  // namespace
