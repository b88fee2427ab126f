// The dialog painted during a Move pass, under Wine: the recording bridge
// takes its time in every call, and inside the calls the test marks the dialog
// or all of its windows as needing painting (as a window dragged across it
// would) and looks, in the calls that follow, whether they were painted and
// what else the pass took from the thread's queue.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogHarness.h"
#include "RecordingBridge.h"
#include "VectrimDlg.h"

namespace {

// A message the test posts to the dialog during the pass; it belongs to the
// dialog's modal loop, not to the painting.
constexpr UINT POSTED_DURING_PASS = WM_APP + 0x51;

// The messages taken from the thread's queue while the hook is recording.
bool s_recording = false;
std::vector<UINT> s_taken;

LRESULT CALLBACK NoteTakenMessages(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && s_recording && msg->hwnd != nullptr) s_taken.push_back(msg->message);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The dialog and every control of it.
std::vector<HWND> DialogWindows(HWND dialog)
{
    std::vector<HWND> windows{dialog};
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        windows.push_back(child);
    }
    return windows;
}

int CountNeedingPaint(const std::vector<HWND>& windows)
{
    int count = 0;
    for (HWND hWnd : windows) count += GetUpdateRect(hWnd, nullptr, FALSE) ? 1 : 0;
    return count;
}

std::vector<RecordingBridge::Item> Selection(int32_t kind, int count)
{
    std::vector<RecordingBridge::Item> items;
    for (int i = 1; i <= count; ++i) items.push_back({kind, false, static_cast<uint32_t>(i)});
    return items;
}

// A pass at a pace: each call takes paceMs; the dialog defaults to
// Components only, so components are moved and lines only walked over.
struct PaceCase {
    const char* name;
    DWORD paceMs;
    int32_t kind;
    int items;
    // The painting comes after at most this many further calls: one when
    // every call outlasts the painting interval of 50 ms, else as many as
    // take 100 ms at least.
    int withinCalls;
};

const PaceCase PACE_CASES[] = {
    {"calls of 80 ms that move items", 80, DBX_ITEM_COMPONENT, 8, 1},
    {"calls of 80 ms, a pass that moves nothing and only walks the selection", 80, DBX_ITEM_LINE, 8, 1},
    {"calls of 5 ms, a pass that moves nothing", 5, DBX_ITEM_LINE, 40, 20},
};

// The call of the pass in which the test marks windows as needing painting
// (0 is the pass's TOpenDesign).
constexpr int MARK_AT_CALL = 3;

// What one pass saw, call by call, from the marking on.
struct PaintedPass {
    std::vector<int> needingPaint;  // windows still to be painted at each call after the marking
    bool postedStillQueued = false; // the posted message, at the pass's last call
    std::vector<UINT> taken;        // what the pass took from the queue
    std::string trace;
};

// Runs one pass at the case's pace; at MARK_AT_CALL marks the dialog (all its
// windows when allWindows) as needing painting and posts a message and a
// keystroke to the dialog.
PaintedPass RunPaintedPass(const PaceCase& c, bool allWindows)
{
    RecordingBridge bridge(Selection(c.kind, c.items));
    CVectrimDlg dlg(bridge);
    PaintedPass seen;
    HHOOK hook = nullptr;
    RunModal(dlg, [&](Driver& driver) {
        HWND hDlg = driver.WaitForDialog();
        const std::vector<HWND> watched = allWindows ? DialogWindows(hDlg) : std::vector<HWND>{hDlg};
        int call = 0;
        driver.OnDialogThread([&] {
            hook = SetWindowsHookExA(WH_GETMESSAGE, NoteTakenMessages, nullptr, GetCurrentThreadId());
            bridge.onCall = [&](const RecordingBridge::Call& made) {
                const int n = call++;
                if (n == 0) {
                    s_taken.clear();
                    s_recording = true;
                }
                if (n > MARK_AT_CALL) seen.needingPaint.push_back(CountNeedingPaint(watched));
                if (n == MARK_AT_CALL) {
                    RedrawWindow(hDlg, nullptr, nullptr,
                                 RDW_INVALIDATE | RDW_ERASE | (allWindows ? RDW_ALLCHILDREN : RDW_NOCHILDREN));
                    PostMessageA(hDlg, POSTED_DURING_PASS, 0, 0);
                    PostMessageA(GetDlgItem(hDlg, IDC_FROM_X), WM_CHAR, '7', 1);
                }
                if (made.name == "TCloseDesign") {
                    s_recording = false;
                    MSG msg;
                    seen.postedStillQueued = PeekMessageA(&msg, hDlg, POSTED_DURING_PASS, POSTED_DURING_PASS, PM_NOREMOVE);
                    return;
                }
                Sleep(c.paceMs);
            };
        });
        driver.Click(GetDlgItem(hDlg, IDC_MOVE));
        driver.OnDialogThread([&] { bridge.onCall = nullptr; });
    });
    UnhookWindowsHookEx(hook);
    s_recording = false;
    seen.taken = s_taken;
    seen.trace = bridge.Trace();
    return seen;
}

std::string Describe(const std::vector<int>& counts)
{
    std::string text;
    for (int n : counts) text += (text.empty() ? "" : " ") + std::to_string(n);
    return text;
}

// However long the calls take, and whether the pass moves items or only walks
// the selection, the dialog marked as needing painting is painted between two
// calls: after the next call when each call outlasts the painting interval,
// within 100 ms of calls otherwise. The painting takes the paint messages and
// nothing else from the queue: a message posted to the dialog and a keystroke
// stay there.
TEST(PaintedPassTest, DialogIsPaintedBetweenCallsWhateverTheirPace)
{
    for (const PaceCase& c : PACE_CASES) {
        SCOPED_TRACE(c.name);
        const PaintedPass seen = RunPaintedPass(c, false);
        ASSERT_EQ(seen.trace.compare(0, 11, "open close "), 0) << seen.trace;
        ASSERT_GT(seen.needingPaint.size(), static_cast<size_t>(c.withinCalls)) << seen.trace;
        bool painted = false;
        for (int i = 0; i < c.withinCalls && !painted; ++i) painted = seen.needingPaint[i] == 0;
        EXPECT_TRUE(painted) << "the dialog was not painted within " << c.withinCalls
                             << " calls; still to be painted at each call: " << Describe(seen.needingPaint);
        std::vector<int> others;  // messages other than WM_PAINT taken from the queue during the pass
        for (UINT message : seen.taken) {
            if (message != WM_PAINT) others.push_back(static_cast<int>(message));
        }
        EXPECT_TRUE(others.empty()) << "taken during the pass, besides WM_PAINT: " << Describe(others);
        EXPECT_TRUE(seen.postedStillQueued) << "the message posted to the dialog was taken during the pass";
    }
}

// One painting draws every window of the dialog that needs it, not one window
// per painting: marked all at once, they are all painted at the same time.
TEST(PaintedPassTest, EachPaintingDrawsEveryWindowThatNeedsIt)
{
    for (const PaceCase& c : PACE_CASES) {
        SCOPED_TRACE(c.name);
        const PaintedPass seen = RunPaintedPass(c, true);
        ASSERT_GT(seen.needingPaint.size(), static_cast<size_t>(c.withinCalls)) << seen.trace;
        const int all = seen.needingPaint.front() > 0 ? seen.needingPaint.front() : 0;
        const std::string counts = Describe(seen.needingPaint);
        if (c.withinCalls == 1) {
            EXPECT_EQ(seen.needingPaint.front(), 0) << "windows still to be painted at each call: " << counts;
        }
        EXPECT_EQ(seen.needingPaint[static_cast<size_t>(c.withinCalls) - 1], 0)
            << "windows still to be painted at each call: " << counts;
        bool partly = false;
        for (int n : seen.needingPaint) partly = partly || (n != 0 && n != all);
        EXPECT_FALSE(partly) << "a painting drew only part of the windows; still to be painted at each call: "
                             << counts;
    }
}

}  // namespace
