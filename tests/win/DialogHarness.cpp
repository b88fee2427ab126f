/*
 * Runs a dialog modally on the test's thread while a second thread plays the user. RunModal
 * installs a message hook, starts the script thread and enters DoModal. The script acts through
 * Driver, which posts input or hands over small tasks that the hook runs on the dialog's thread.
 * Every wait goes through one polling loop with a time limit, and a flag set after DoModal returns
 * releases waits for tasks that can no longer run.
 */
#include "DialogHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

constexpr UINT TASK_MESSAGE = WM_APP + 0x3A5;
constexpr DWORD WAIT_LIMIT_MS = 15000;

// Lives on the stack of the waiting thread and only borrows fn, so nothing may touch it once that
// wait is over.
struct Task {
    const std::function<void()>* fn;
    std::atomic<bool> done{false};
};

// A wait that never ends means the dialog is stuck: the run ends at once with
// a message, rather than hanging until the test runner's timeout.
[[noreturn]] void GiveUp(const char* what)
{
    std::fprintf(stderr, "dialog test harness: gave up waiting for %s\n", what);
    std::fflush(stderr);
    ExitProcess(3);
}

LRESULT CALLBACK TaskHook(int code, WPARAM wParam, LPARAM lParam)
{
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    // The hook also sees messages that are only peeked at; without the PM_REMOVE test a task could
    // run twice.
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->hwnd == nullptr && msg->message == TASK_MESSAGE) {
        Task* task = reinterpret_cast<Task*>(msg->lParam);
        msg->message = WM_NULL;
        (*task->fn)();
        // Must come last, as the waiter may then drop the task. Release pairs with the acquire in
        // OnDialogThread, so what fn wrote is visible there.
        task->done.store(true, std::memory_order_release);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool IsClass(HWND hWnd, const char* name)
{
    char className[64] = {};
    GetClassNameA(hWnd, className, sizeof className);
    return lstrcmpiA(className, name) == 0;
}

// A message box has its text in the static 0xFFFF and its icon in the static
// 1088 (a dialog's unnamed statics may have the id 0xFFFF too).
bool IsMessageBox(HWND hWnd)
{
    return IsClass(hWnd, "#32770") && GetDlgItem(hWnd, 0xFFFF) != nullptr && GetDlgItem(hWnd, 1088) != nullptr;
}

BOOL CALLBACK CollectVisibleDialog(HWND hWnd, LPARAM found)
{
    if (IsClass(hWnd, "#32770") && IsWindowVisible(hWnd)) reinterpret_cast<std::vector<HWND>*>(found)->push_back(hWnd);
    return TRUE;
}

std::vector<HWND> ThreadDialogs(DWORD thread)
{
    std::vector<HWND> found;
    EnumThreadWindows(thread, CollectVisibleDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The test binary's working directory for the run: an empty folder of its own,
// so that the dialog's Posvek.ini is not shared with other test binaries.
class PrivateDirectoryEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(AfxWinInit(GetModuleHandleA(nullptr)));
        char temp[MAX_PATH];
        ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
        const std::string dir = std::string(temp) + "vectrim-dialog-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(dir.c_str(), nullptr);
        ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
    }
};

// The comma expression yields true; its use is the side effect, which registers the environment
// before main runs. GoogleTest owns and deletes the object.
const bool s_environmentAdded = (::testing::AddGlobalTestEnvironment(new PrivateDirectoryEnvironment), true);

TestApp s_app;

}  // namespace

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

BOOL TestApp::WinHelp(HWND hWndOwner, const char* helpFile, UINT command, ULONG_PTR data)
{
    helpRequests.push_back(HelpRequest{hWndOwner, helpFile, command, data});
    return helpResult;
}

TestApp& TheTestApp() { return s_app; }

void Driver::WaitUntil(const std::function<bool()>& condition, const char* what)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFF00 to 0x00000100
        // gives 0x200, or 512 ms.
        if (GetTickCount() - start > WAIT_LIMIT_MS) GiveUp(what);
        Sleep(10);
    }
}

void Driver::OnDialogThread(const std::function<void()>& fn)
{
    Task task;
    task.fn = &fn;
    if (!PostThreadMessageA(m_thread, TASK_MESSAGE, 0, reinterpret_cast<LPARAM>(&task))) GiveUp("a task to post");
    WaitUntil([&] { return task.done.load(std::memory_order_acquire) || m_runEnded.load(); },
              "the dialog thread to run a task");
}

HWND Driver::WaitForDialog()
{
    HWND found = nullptr;
    WaitUntil(
        [&] {
            // The handle is read on the thread that changes it. If DoModal has already returned,
            // the task does not run, found stays null and the wait ends in GiveUp.
            OnDialogThread([&] { found = m_dialog.m_hWnd != nullptr && IsWindowVisible(m_dialog.m_hWnd) ? m_dialog.m_hWnd : nullptr; });
            return found != nullptr;
        },
        "the dialog to show");
    return found;
}

std::vector<HWND> Driver::MessageBoxes(HWND owner)
{
    std::vector<HWND> boxes;
    for (HWND hWnd : ThreadDialogs(m_thread)) {
        if (IsMessageBox(hWnd) && (owner == nullptr || GetWindow(hWnd, GW_OWNER) == owner)) boxes.push_back(hWnd);
    }
    return boxes;
}

HWND Driver::WaitForMessageBox(HWND owner)
{
    HWND box = nullptr;
    WaitUntil(
        [&] {
            const std::vector<HWND> boxes = MessageBoxes(owner);
            box = boxes.empty() ? nullptr : boxes.front();
            return box != nullptr;
        },
        "a message box");
    return box;
}

HWND Driver::FindDialog(const char* caption)
{
    for (HWND hWnd : ThreadDialogs(m_thread)) {
        if (!IsMessageBox(hWnd) && Text(hWnd) == caption) return hWnd;
    }
    return nullptr;
}

void Driver::CloseMessageBox(HWND box)
{
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    WaitUntil([&] { return !IsWindow(box); }, "a message box to close");
    // The box is gone, but its caller may still be working; this waits until the thread is back in
    // a message loop.
    Sync();
}

void Driver::Click(HWND button)
{
    // Posted, because a sent click that opens a message box would not return until that box
    // closed.
    PostMessageA(button, BM_CLICK, 0, 0);
    Sync();
}

void Driver::Type(HWND edit, const char* text)
{
    SendMessageA(GetParent(edit), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
    // The cast stops sign extension: a char of 0xE9 would otherwise arrive as 0xFFFFFFE9.
    for (const char* c = text; *c != '\0'; ++c) PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(*c), 1);
    Sync();
}

void Driver::Key(HWND target, UINT vk, bool sys)
{
    // Bit 29 is the context code for Alt; with the repeat count of 1, lParam becomes 0x20000001.
    const LPARAM altHeld = sys ? (1 << 29) : 0;
    PostMessageA(target, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1 | altHeld);
    Sync();
}

void Driver::SetKeyState(int vk, bool down)
{
    // Keyboard state belongs to each thread, so it must be changed on the dialog's own. The high
    // bit, 0x80, means down.
    OnDialogThread([&] {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[vk] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    });
}

HWND Driver::Focus()
{
    HWND focus = nullptr;
    OnDialogThread([&] { focus = GetFocus(); });
    return focus;
}

std::string Driver::Text(HWND hWnd)
{
    char text[256] = {};
    GetWindowTextA(hWnd, text, sizeof text);
    return text;
}

INT_PTR RunModal(CDialog& dialog, const std::function<void(Driver&)>& script)
{
    TestApp& app = TheTestApp();
    app.m_pMainWnd = &dialog;
    HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, TaskHook, nullptr, GetCurrentThreadId());
    std::atomic<bool> finished{false};
    Driver driver(GetCurrentThreadId(), dialog, finished);

    std::thread thread([&] {
        script(driver);
        const DWORD start = GetTickCount();
        // Looks again every 20 ms, since closing one window can bring up another.
        while (!finished.load()) {
            for (HWND hWnd : ThreadDialogs(driver.m_thread)) {
                PostMessageA(hWnd, WM_COMMAND, IsMessageBox(hWnd) ? IDOK : IDCANCEL, 0);
            }
            if (GetTickCount() - start > WAIT_LIMIT_MS) GiveUp("the dialog to end");
            Sleep(20);
        }
    });
    const INT_PTR result = dialog.DoModal();
    // Must precede the join: it ends the closing loop and any task wait still pending in the
    // script.
    finished.store(true);
    thread.join();
    // Removed before the queue is emptied: a late task's message points to a Task that no longer
    // exists, and the hook would run it.
    UnhookWindowsHookEx(hook);

    // Nothing of this run is left for the next: the quit message posted when
    // the main window was destroyed, tasks that came too late, anything else
    // still queued.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    app.m_pMainWnd = nullptr;
    return result;
}
