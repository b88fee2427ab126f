// The wait cursor during a Move pass, under Wine: the cursor that each bridge
// call meets, and the cursor when the pass's message box is created.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogHarness.h"
#include "RecordingBridge.h"
#include "VectrimDlg.h"

namespace {

// The cursor at the creation of each message box on the thread.
std::vector<HCURSOR> s_boxCursors;

LRESULT CALLBACK NoteBoxCursorHook(int code, WPARAM wParam, LPARAM lParam)
{
    char className[16] = {};
    if (code == HCBT_CREATEWND && GetClassNameA(reinterpret_cast<HWND>(wParam), className, sizeof className) != 0 &&
        lstrcmpA(className, "#32770") == 0) {
        s_boxCursors.push_back(GetCursor());
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Sets a cursor of its own just as the Move button's notification reaches the
// dialog, so that the cursor from before the pass is known whatever the
// pointer did before.
HCURSOR s_cursorBeforePass = nullptr;

LRESULT CALLBACK SetCursorBeforePassHook(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == WM_COMMAND && LOWORD(sent->wParam) == IDC_MOVE &&
        HIWORD(sent->wParam) == BN_CLICKED) {
        SetCursor(s_cursorBeforePass);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Each pass: the selection, what the recording bridge refuses, the message it
// ends with ("" for none) and its calls. The connection check at start makes
// the first two calls, open and close, and the pass follows them.
struct PassCase {
    const char* name;
    std::vector<RecordingBridge::Item> selection;
    int refuseMoveCall;
    const char* message;
    const char* passTrace;
};

TEST(MoveWaitCursorTest, PassRunsUnderTheWaitCursorAndTheBoxComesAfterIt)
{
    const PassCase cases[] = {
        {"fixed item", {{DBX_ITEM_COMPONENT, false, 1}, {DBX_ITEM_COMPONENT, true, 2}}, 0,
         "Fixed Items cannot be moved!", "open first component#1 next next close"},
        {"refusal", {{DBX_ITEM_COMPONENT, false, 1}, {DBX_ITEM_COMPONENT, false, 2}}, 2,
         "Component Outside the Workspace!", "open first component#1 next component#2 close"},
        {"no selection", {}, 0, "No Selected Items!", "open first close"},
        {"no message", {{DBX_ITEM_COMPONENT, false, 1}}, 0, "", "open first component#1 next close"},
    };
    const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    const HCURSOR before = LoadCursorA(nullptr, IDC_CROSS);
    s_cursorBeforePass = before;

    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBridge bridge(c.selection);
        bridge.refuseMoveCall = c.refuseMoveCall;
        std::vector<HCURSOR> cursors;  // the cursor each call meets, in the order of calls
        bridge.onCall = [&](const RecordingBridge::Call&) { cursors.push_back(GetCursor()); };
        CVectrimDlg dlg(bridge);
        HCURSOR after = nullptr;
        s_boxCursors.clear();

        HHOOK hook = nullptr, beforeHook = nullptr;
        RunModal(dlg, [&](Driver& driver) {
            HWND hDlg = driver.WaitForDialog();
            driver.OnDialogThread([&] {
                hook = SetWindowsHookExA(WH_CBT, NoteBoxCursorHook, nullptr, GetCurrentThreadId());
                beforeHook = SetWindowsHookExA(WH_CALLWNDPROC, SetCursorBeforePassHook, nullptr, GetCurrentThreadId());
            });
            driver.Click(GetDlgItem(hDlg, IDC_MOVE));
            if (*c.message != '\0') {
                HWND box = driver.WaitForMessageBox(hDlg);
                EXPECT_EQ(Driver::BoxText(box), c.message);
                driver.CloseMessageBox(box);
            }
            driver.OnDialogThread([&] { after = GetCursor(); });
        });
        UnhookWindowsHookEx(hook);
        UnhookWindowsHookEx(beforeHook);

        ASSERT_GE(bridge.calls.size(), 2u);
        std::string trace = bridge.Trace();
        ASSERT_EQ(trace.compare(0, 11, "open close "), 0) << trace;
        EXPECT_EQ(trace.substr(11), c.passTrace);
        ASSERT_EQ(cursors.size(), bridge.calls.size());
        for (size_t i = 2; i < cursors.size(); ++i) {
            EXPECT_EQ(cursors[i], wait) << "call " << i << ": " << bridge.calls[i].name;
        }
        if (*c.message != '\0') {
            ASSERT_EQ(s_boxCursors.size(), 1u);
            EXPECT_EQ(s_boxCursors[0], before) << "the cursor from before the pass is back when the box is created";
        } else {
            EXPECT_TRUE(s_boxCursors.empty());
        }
        // Afterwards the dialog may have set its own cursor for the pointer,
        // but never the wait cursor.
        EXPECT_NE(after, wait);
    }
}

// While the wait cursor is on, the system's question for the cursor over the
// dialog or any of its controls is answered with the wait cursor, also when
// something else has set another cursor meanwhile (a host that shows a window
// of its own during a call). Asked inside a bridge call, after a cross was set.
TEST(MoveWaitCursorTest, SetCursorDuringThePassSetsTheWaitCursorAgain)
{
    RecordingBridge bridge({{DBX_ITEM_COMPONENT, false, 1}});
    CVectrimDlg dlg(bridge);
    const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    const HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    struct Answer {
        std::string over;
        LRESULT result;
        HCURSOR cursor;
    };
    std::vector<Answer> answers;
    RunModal(dlg, [&](Driver& driver) {
        HWND hDlg = driver.WaitForDialog();
        const struct {
            const char* over;
            HWND window;
        } targets[] = {
            {"the dialog", hDlg},
            {"the From X edit", GetDlgItem(hDlg, IDC_FROM_X)},
            {"the Move button", GetDlgItem(hDlg, IDC_MOVE)},
            {"the MM button", GetDlgItem(hDlg, IDC_MM)},
        };
        bridge.onCall = [&](const RecordingBridge::Call& call) {
            if (call.name != "TMoveComponent") return;
            for (const auto& target : targets) {
                SetCursor(cross);
                const LRESULT result = SendMessageA(target.window, WM_SETCURSOR, reinterpret_cast<WPARAM>(target.window),
                                                    MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
                answers.push_back({target.over, result, GetCursor()});
            }
        };
        driver.Click(GetDlgItem(hDlg, IDC_MOVE));
        driver.OnDialogThread([&] { bridge.onCall = nullptr; });
    });
    ASSERT_EQ(answers.size(), 4u) << bridge.Trace();
    for (const Answer& answer : answers) {
        EXPECT_EQ(answer.cursor, wait) << "over " << answer.over;
        EXPECT_TRUE(answer.result) << "over " << answer.over << ": the question is answered";
    }
}

// A read that fails at the start of a Move command shows its message before
// the pass begins, so without the wait cursor.
TEST(MoveWaitCursorTest, FailedReadBeforeThePassShowsNoWaitCursor)
{
    RecordingBridge bridge;
    CVectrimDlg dlg(bridge);
    const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    s_boxCursors.clear();

    HHOOK hook = nullptr;
    RunModal(dlg, [&](Driver& driver) {
        HWND hDlg = driver.WaitForDialog();
        driver.OnDialogThread([&] {
            hook = SetWindowsHookExA(WH_CBT, NoteBoxCursorHook, nullptr, GetCurrentThreadId());
            SetCursor(LoadCursorA(nullptr, IDC_CROSS));
        });
        // Another process can put a ninth character into an edit.
        SendMessageA(GetDlgItem(hDlg, IDC_FROM_X), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("123456789"));
        driver.Click(GetDlgItem(hDlg, IDC_MOVE));
        HWND box = driver.WaitForMessageBox(hDlg);
        EXPECT_EQ(Driver::BoxText(box), "Please enter no more than 8 characters.");
        driver.CloseMessageBox(box);
        // The pass then refuses the range ("Coordinates out of range!"), and
        // the edit's own failing read may repeat the first message: the end
        // of the run closes them.
        driver.Sync();
    });
    UnhookWindowsHookEx(hook);

    ASSERT_FALSE(s_boxCursors.empty());
    for (HCURSOR cursor : s_boxCursors) EXPECT_NE(cursor, wait);
    EXPECT_EQ(bridge.Trace(), "open close");  // the pass refused the range before any call
}

}  // namespace
