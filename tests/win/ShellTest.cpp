// The application shell around the main dialog: icon, system menu, About box
// and the Help key, under Wine with a recording bridge.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DialogHarness.h"
#include "DrawnPixels.h"
#include "IconPlacement.h"
#include "RecordingBridge.h"
#include "VectrimDlg.h"

namespace {

TEST(IconOriginTest, CentresWithTruncatingDivision)
{
    const struct {
        int32_t width, height, cx, cy, x, y;
    } cases[] = {
        {160, 30, 32, 32, 64, 0},   // (30 - 32 + 1) / 2 is 0, not -1
        {32, 32, 32, 32, 0, 0},
        {33, 34, 32, 32, 1, 1},
        {16, 0, 32, 32, -7, -15},   // truncation toward zero below zero
        {100, 50, 16, 16, 42, 17},
    };
    for (const auto& c : cases) {
        const IconPoint at = IconOrigin(c.width, c.height, c.cx, c.cy);
        EXPECT_EQ(at.x, c.x) << c.width << " x " << c.height;
        EXPECT_EQ(at.y, c.y) << c.width << " x " << c.height;
    }
}

// What the minimised dialog's painting sends itself: each WM_ICONERASEBKGND
// with its arguments, and whether it came inside a WM_PAINT.
struct IconErase {
    HDC dc;
    LPARAM lParam;
    HWND dcWindow;
    bool inPaint;
};
HWND s_painted = nullptr;
int s_paintDepth = 0;
std::vector<IconErase> s_iconErases;

LRESULT CALLBACK WatchPaint(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->hwnd == s_painted) {
        if (call->message == WM_PAINT) ++s_paintDepth;
        if (call->message == WM_ICONERASEBKGND) {
            HDC dc = reinterpret_cast<HDC>(call->wParam);
            s_iconErases.push_back(IconErase{dc, call->lParam, WindowFromDC(dc), s_paintDepth > 0});
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK WatchPaintEnd(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPRETSTRUCT* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->hwnd == s_painted && call->message == WM_PAINT) --s_paintDepth;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Wine gives a minimised window (160 x 24) an empty client area, so its
// WM_PAINT has nothing to draw on; Windows versions that drew minimised
// windows as icons made the whole icon the client area. This window procedure
// does the same for the test, so that the minimised dialog's painting can be
// seen.
WNDPROC s_dialogProcedure = nullptr;

LRESULT CALLBACK WholeIconIsClient(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCALCSIZE && IsIconic(hWnd)) return 0;
    return CallWindowProcA(s_dialogProcedure, hWnd, message, wParam, lParam);
}

// The pixels of a device context's rectangle (0, 0, width, height).
std::vector<DWORD> Pixels(HDC source, int width, int height)
{
    return PixelsDrawnBy(width, height,
                         [&](HDC memory, HDC) { BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY); });
}

std::string HelpFilePath()
{
    char path[MAX_PATH];
    const std::string exe(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
    return exe.substr(0, exe.size() - 4) + ".HLP";  // "...\shell_tests.exe" -> "...\shell_tests.HLP"
}

class ShellTest : public ::testing::Test {
protected:
    RecordingBridge bridge;
    CVectrimDlg dlg{bridge};
    HWND hDlg = nullptr;

    void SetUp() override
    {
        TheTestApp().helpRequests.clear();
        TheTestApp().helpResult = TRUE;
    }

    // Opens the About box from the system menu with the command id.
    HWND OpenAbout(Driver& driver, WPARAM command)
    {
        PostMessageA(hDlg, WM_SYSCOMMAND, command, 0);
        HWND about = nullptr;
        driver.WaitUntil([&] { return (about = driver.FindDialog("About Vectrim")) != nullptr; }, "the About box");
        return about;
    }

    size_t HelpRequests(Driver& driver)
    {
        size_t count = 0;
        driver.OnDialogThread([&] { count = TheTestApp().helpRequests.size(); });
        return count;
    }
};

TEST_F(ShellTest, DialogShowsTheApplicationIcon)
{
    RunModal(dlg, [&](Driver& driver) {
        hDlg = driver.WaitForDialog();
        HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(dlg.m_hIcon, icon);
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(hDlg, WM_GETICON, ICON_BIG, 0)), icon);
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(hDlg, WM_GETICON, ICON_SMALL, 0)), icon);
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(hDlg, WM_QUERYDRAGICON, 0, 0)), icon);
    });
}

// Minimised, the dialog erases its background through WM_ICONERASEBKGND with
// the paint device context and draws the application icon centred with
// truncating division. The area is first filled red and invalidated without
// erasing; the pixels are compared with the same fill, erase and icon on a
// memory device context. (Under Wine the default erase of an icon leaves the
// pixels as they were; Windows paints the desktop's colour. The reference gets
// the same erase.)
//
// The minimised window's size, and so the icon's place, are worked out for
// each size seen: Wine 8's minimised window is 160 x 24, and there a 32 x 32
// icon goes to (64, -3), since (24 - 32 + 1) / 2 is -3, not -4; Wine 10's is
// 160 x 31, where it goes to (64, 0).
struct MinimisedIcon {
    int width, height;
    int x, y;
};
constexpr MinimisedIcon KNOWN_MINIMISED[] = {
    {160, 24, 64, -3},
    {160, 31, 64, 0},
};

TEST_F(ShellTest, MinimisedDialogErasesAndCentresTheIcon)
{
    RunModal(dlg, [&](Driver& driver) {
        hDlg = driver.WaitForDialog();
        int width = 0, height = 0;
        const MinimisedIcon* known = nullptr;
        RECT client = {};
        std::vector<DWORD> shown, expected;
        driver.OnDialogThread([&] {
            ShowWindow(hDlg, SW_MINIMIZE);
            s_dialogProcedure = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(hDlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WholeIconIsClient)));
            SetWindowPos(hDlg, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
            GetClientRect(hDlg, &client);
            width = client.right;
            height = client.bottom;
            for (const MinimisedIcon& row : KNOWN_MINIMISED) {
                if (row.width == width && row.height == height) known = &row;
            }

            HDC dc = GetDC(hDlg);
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            FillRect(dc, &client, red);
            ValidateRect(hDlg, nullptr);

            s_painted = hDlg;
            s_paintDepth = 0;
            s_iconErases.clear();
            HHOOK before = SetWindowsHookExA(WH_CALLWNDPROC, WatchPaint, nullptr, GetCurrentThreadId());
            HHOOK after = SetWindowsHookExA(WH_CALLWNDPROCRET, WatchPaintEnd, nullptr, GetCurrentThreadId());
            InvalidateRect(hDlg, nullptr, FALSE);
            UpdateWindow(hDlg);
            UnhookWindowsHookEx(after);
            UnhookWindowsHookEx(before);
            s_painted = nullptr;

            if (known != nullptr) {
                shown = Pixels(dc, width, height);
                // The same fill, erase and icon at the worked-out point on a
                // memory device context of the same size.
                HDC memory = CreateCompatibleDC(dc);
                HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
                HGDIOBJ old = SelectObject(memory, bitmap);
                FillRect(memory, &client, red);
                DefWindowProcA(hDlg, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(memory), 0);
                DrawIcon(memory, known->x, known->y, dlg.m_hIcon);
                expected = Pixels(memory, width, height);
                SelectObject(memory, old);
                DeleteObject(bitmap);
                DeleteDC(memory);
            }
            DeleteObject(red);
            ReleaseDC(hDlg, dc);

            SetWindowLongPtrA(hDlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_dialogProcedure));
            ShowWindow(hDlg, SW_RESTORE);
        });

        ASSERT_NE(known, nullptr) << "no icon place is worked out for a minimised window of " << width << " x "
                                  << height << " pixels; add a row to KNOWN_MINIMISED";
        ASSERT_EQ(s_iconErases.size(), 1u);
        EXPECT_TRUE(s_iconErases[0].inPaint);
        EXPECT_NE(s_iconErases[0].dc, nullptr);
        EXPECT_EQ(s_iconErases[0].dcWindow, hDlg);
        EXPECT_EQ(s_iconErases[0].lParam, 0);

        ASSERT_EQ(shown.size(), expected.size());
        size_t differing = 0;
        int firstX = -1, firstY = -1;
        for (size_t i = 0; i < shown.size(); ++i) {
            if ((shown[i] & 0xFFFFFF) == (expected[i] & 0xFFFFFF)) continue;
            if (differing++ == 0) {
                firstX = static_cast<int>(i % width);
                firstY = static_cast<int>(i / width);
            }
        }
        EXPECT_EQ(differing, 0u) << "first differing pixel at (" << firstX << ", " << firstY << ")";
        EXPECT_TRUE(IsWindowVisible(hDlg));
    });
}

TEST_F(ShellTest, SystemMenuEndsWithTheAboutEntry)
{
    RunModal(dlg, [&](Driver& driver) {
        hDlg = driver.WaitForDialog();
        driver.OnDialogThread([&] {
            HMENU menu = GetSystemMenu(hDlg, FALSE);
            ASSERT_NE(menu, nullptr);
            const int count = GetMenuItemCount(menu);
            ASSERT_GE(count, 2);
            char text[64] = {};
            GetMenuStringA(menu, count - 1, text, sizeof text, MF_BYPOSITION);
            EXPECT_STREQ(text, "&About Vectrim");
            EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
            EXPECT_NE(GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR, 0u);
        });
    });
}

// Every id that differs from IDM_ABOUTBOX only in its low four bits opens the
// About box, centred over the disabled main dialog; each way of closing it
// gives the main dialog back. Neighbouring ids open nothing.
TEST_F(ShellTest, AboutCommandsOpenTheAboutBoxOverTheMainDialog)
{
    RunModal(dlg, [&](Driver& driver) {
        hDlg = driver.WaitForDialog();
        RECT main;
        GetWindowRect(hDlg, &main);
        for (WPARAM command = 0x0010; command <= 0x001F; ++command) {
            SCOPED_TRACE("command " + std::to_string(command));
            HWND about = OpenAbout(driver, command);
            EXPECT_EQ(GetWindow(about, GW_OWNER), hDlg);
            EXPECT_FALSE(IsWindowEnabled(hDlg));
            RECT box;
            GetWindowRect(about, &box);
            EXPECT_LE(std::abs((box.left + box.right) - (main.left + main.right)), 2);
            EXPECT_LE(std::abs((box.top + box.bottom) - (main.top + main.bottom)), 2);

            switch (command % 4) {
            case 0: driver.Click(GetDlgItem(about, IDOK)); break;
            case 1: driver.Key(GetDlgItem(about, IDOK), VK_RETURN); break;
            case 2: driver.Key(GetDlgItem(about, IDOK), VK_ESCAPE); break;
            case 3: PostMessageA(about, WM_SYSCOMMAND, SC_CLOSE, 0); break;
            }
            driver.WaitUntil([&] { return !IsWindow(about); }, "the About box to close");
            driver.Sync();
            EXPECT_TRUE(IsWindowEnabled(hDlg));
            EXPECT_TRUE(IsWindowVisible(hDlg));
        }
        for (WPARAM command : {0x000F, 0x0020}) {
            PostMessageA(hDlg, WM_SYSCOMMAND, command, 0);
            driver.Sync();
            EXPECT_EQ(driver.FindDialog("About Vectrim"), nullptr) << "command " << command;
        }
    });
    EXPECT_EQ(bridge.Trace(), "open close");
}

// Over a main dialog that hangs past an edge of the work area, the About box
// is pulled back onto that edge and stays centred over the dialog along it.
TEST_F(ShellTest, AboutBoxOverADialogPastAnEdgeStaysInsideTheWorkArea)
{
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RunModal(dlg, [&](Driver& driver) {
        hDlg = driver.WaitForDialog();
        RECT natural;
        GetWindowRect(hDlg, &natural);
        const LONG width = natural.right - natural.left, height = natural.bottom - natural.top;
        // Each main dialog leaves 40 pixels inside the work area, so that an
        // About box centred over it would lie outside.
        const struct {
            const char* edge;
            POINT at;  // the main dialog's top-left corner
            LONG RECT::*side;
            LONG limit;
        } cases[] = {
            {"left", {work.left + 40 - width, work.top + 300}, &RECT::left, work.left},
            {"top", {work.left + 300, work.top + 40 - height}, &RECT::top, work.top},
            {"right", {work.right - 40, work.top + 300}, &RECT::right, work.right},
            {"bottom", {work.left + 300, work.bottom - 40}, &RECT::bottom, work.bottom},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string("past the ") + c.edge + " edge");
            driver.OnDialogThread([&] {
                SetWindowPos(hDlg, nullptr, c.at.x, c.at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            });
            RECT main;
            GetWindowRect(hDlg, &main);
            ASSERT_EQ(main.left, c.at.x);
            ASSERT_EQ(main.top, c.at.y);

            HWND about = OpenAbout(driver, IDM_ABOUTBOX);
            RECT box;
            GetWindowRect(about, &box);
            EXPECT_EQ(box.*c.side, c.limit);
            if (c.side == &RECT::left || c.side == &RECT::right) {
                EXPECT_LE(std::abs((box.top + box.bottom) - (main.top + main.bottom)), 2);
            } else {
                EXPECT_LE(std::abs((box.left + box.right) - (main.left + main.right)), 2);
            }
            EXPECT_GE(box.left, work.left);
            EXPECT_GE(box.top, work.top);
            EXPECT_LE(box.right, work.right);
            EXPECT_LE(box.bottom, work.bottom);

            driver.Click(GetDlgItem(about, IDOK));
            driver.WaitUntil([&] { return !IsWindow(about); }, "the About box to close");
        }
    });
    // The moves kept the last place in Posvek.ini; the next dialog opens centred again.
    DeleteFileA("Posvek.ini");
}

// F1 asks the recorded Help engine for the focused dialog's context in the
// help file named like the executable; with Shift, Ctrl or Alt it does nothing.
TEST_F(ShellTest, F1AsksForTheFocusedDialogsHelpContext)
{
    RunModal(dlg, [&](Driver& driver) {
        hDlg = driver.WaitForDialog();
        driver.Key(driver.Focus(), VK_F1);
        ASSERT_EQ(HelpRequests(driver), 1u);
        const TestApp::HelpRequest request = TheTestApp().helpRequests[0];
        EXPECT_EQ(request.owner, hDlg);
        EXPECT_EQ(request.file, HelpFilePath());
        EXPECT_EQ(request.command, static_cast<UINT>(HELP_CONTEXT));
        EXPECT_EQ(request.data, 131174u);

        for (int modifier : {VK_SHIFT, VK_CONTROL}) {
            driver.SetKeyState(modifier, true);
            driver.Key(driver.Focus(), VK_F1);
            driver.SetKeyState(modifier, false);
            EXPECT_EQ(HelpRequests(driver), 1u) << "modifier " << modifier;
        }
        driver.Key(driver.Focus(), VK_F1, true);  // Alt+F1
        EXPECT_EQ(HelpRequests(driver), 1u) << "Alt";

        HWND about = OpenAbout(driver, IDM_ABOUTBOX);
        driver.Key(driver.Focus(), VK_F1);
        ASSERT_EQ(HelpRequests(driver), 2u);
        EXPECT_EQ(TheTestApp().helpRequests[1].data, 131172u);
        EXPECT_EQ(TheTestApp().helpRequests[1].owner, hDlg);
        driver.Click(GetDlgItem(about, IDOK));
    });
}

TEST_F(ShellTest, FailedHelpShowsTheFrameworkMessage)
{
    TheTestApp().helpResult = FALSE;
    RunModal(dlg, [&](Driver& driver) {
        hDlg = driver.WaitForDialog();
        driver.Key(driver.Focus(), VK_F1);
        HWND box = driver.WaitForMessageBox(hDlg);
        EXPECT_EQ(Driver::BoxText(box), "Failed to launch help.");
        EXPECT_EQ(Driver::Text(box), "shell_tests");
        EXPECT_EQ(reinterpret_cast<HICON>(SendDlgItemMessageA(box, 1088, STM_GETICON, 0, 0)),
                  LoadIconA(nullptr, IDI_EXCLAMATION));
        driver.CloseMessageBox(box);
        EXPECT_TRUE(IsWindowVisible(hDlg));
    });
}

}  // namespace

