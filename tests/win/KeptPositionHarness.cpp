/*
 * Gives tests control over what the position file holds when a dialog starts, and lets them see
 * what the start leaves behind. StartWithFile parks its arguments in file-level statics, because a
 * hook procedure takes no user data, and hooks the calling thread. PutFileAtInit picks them up
 * during the modal run, while the driver's callback measures the window and reads the file back.
 */
#include "KeptPositionHarness.h"

#include <gtest/gtest.h>

#include "RecordingBridge.h"
#include "VectrimDlg.h"

std::optional<std::string> FileBytes(const char* name)
{
    // Full sharing lets the read succeed beside another open handle that allows reading. An empty
    // file gives an empty string, not nullopt.
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

void PutFile(const std::string& bytes)
{
    HANDLE file =
        CreateFileA(POSITION_FILE, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed ASSERT leaves only this function; the caller carries on.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot write " << POSITION_FILE;
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
    CloseHandle(file);
}

void RemoveFile()
{
    // DeleteFileA refuses a read-only file, so the attribute is cleared first.
    SetFileAttributesA(POSITION_FILE, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(POSITION_FILE);
}

std::string FileFor(const RECT& r)
{
    // For {10, 20, 110, 220} the lines after the header are 10, 20, 110 and 220: edges, not a
    // size.
    return "[position]\r\n" + std::to_string(r.left) + "\r\n" + std::to_string(r.top) + "\r\n" +
           std::to_string(r.right) + "\r\n" + std::to_string(r.bottom) + "\r\n";
}

RECT WindowRectOf(HWND hWnd)
{
    RECT rect = {};
    GetWindowRect(hWnd, &rect);
    return rect;
}

RECT WorkArea()
{
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

void PlaceWindow(Driver& driver, HWND hWnd, const RECT& r, bool keepSize)
{
    driver.OnDialogThread([&] {
        SetWindowPos(hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | (keepSize ? SWP_NOSIZE : 0));
    });
}

namespace {

std::optional<std::string> s_fileAtInit;
std::function<void(HWND)> s_atInit;
bool s_putAtInit = false;

LRESULT CALLBACK PutFileAtInit(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // This hook type runs before the window procedure sees the message. The IDC_MOVE child tells
    // the main dialog from other windows, such as message boxes.
    if (code == HC_ACTION && s_putAtInit && call->message == WM_INITDIALOG &&
        GetDlgItem(call->hwnd, IDC_MOVE) != nullptr) {
        // Cleared first, so messages sent by s_atInit cannot re-enter this block.
        s_putAtInit = false;
        RemoveFile();
        if (s_fileAtInit) PutFile(*s_fileAtInit);
        if (s_atInit) s_atInit(call->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

RECT StartWithFile(const std::optional<std::string>& file, std::optional<std::string>* fileAfterStart,
                   const std::function<void(HWND)>& atInit, const std::function<void(Driver&, HWND)>& more)
{
    s_fileAtInit = file;
    s_atInit = atInit;
    s_putAtInit = true;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, PutFileAtInit, nullptr, GetCurrentThreadId());
    EXPECT_NE(hook, nullptr);
    RecordingBridge bridge;
    CVectrimDlg dlg(bridge);
    RECT shown = {};
    RunModal(dlg, [&](Driver& driver) {
        // Measured before more runs, since more may move the window.
        shown = WindowRectOf(driver.WaitForDialog());
        if (fileAfterStart != nullptr) *fileAfterStart = FileBytes();
        EXPECT_TRUE(driver.MessageBoxes().empty());
        if (more) more(driver, driver.WaitForDialog());
    });
    UnhookWindowsHookEx(hook);
    EXPECT_FALSE(s_putAtInit) << "the main dialog's WM_INITDIALOG never came";
    s_putAtInit = false;
    // Holds only if more makes no bridge calls, so it must not click Move.
    EXPECT_EQ(bridge.Trace(), "open close");
    return shown;
}
