// The main dialog and its kept position at the display scale this binary runs
// at. CTest runs it under Wine at 96, 120, 144 and 192 DPI
// (scripts/wine-run-at-scale.sh), with VECTRIM_TEST_DPI naming the scale.
//
// At every scale the dialog has its own size, which fits its controls; a
// Posvek.ini written at another scale, holding the size the dialog had there,
// places it at the kept corner with that own size; and a minimised dialog
// leaves the file with the rectangle it was last shown in.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "DialogHarness.h"
#include "KeptPositionHarness.h"
#include "RecordingBridge.h"
#include "VectrimDlg.h"

namespace {

// The dialog's outer size at each scale, as Wine 8 draws it: what Posvek.ini
// holds after a run at that scale, the input of a start at another one.
struct WrittenAt {
    int dpi;
    SIZE size;
};
constexpr WrittenAt WRITTEN_AT[] = {
    {96, {365, 196}},
    {120, {416, 227}},
    {144, {519, 283}},
    {192, {672, 358}},
};

int ExpectedDpi()
{
    const char* value = std::getenv("VECTRIM_TEST_DPI");
    return value != nullptr ? std::atoi(value) : 96;
}

// The main dialog's template size in dialog units, from the extended template
// in this binary's resources: cx and cy follow dlgVer, signature, helpID,
// exStyle, style, cDlgItems, x and y.
SIZE TemplateSizeInDialogUnits()
{
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(IDD_VECTRIM_DIALOG), MAKEINTRESOURCEA(5));
    const BYTE* data = resource != nullptr ? static_cast<const BYTE*>(LockResource(LoadResource(module, resource)))
                                           : nullptr;
    if (data == nullptr || SizeofResource(module, resource) < 26) return SIZE{};
    const auto word = [&](int offset) { return static_cast<LONG>(data[offset] | data[offset + 1] << 8); };
    return SIZE{word(22), word(24)};
}

BOOL CALLBACK CollectChild(HWND child, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

class WindowPositionScaleTest : public ::testing::Test {
protected:
    // The dialog's own outer size, as a start without a kept rectangle gives it.
    static SIZE s_own;

    // One dialog before the first test, without a file: it gives the own size,
    // and from here on no WM_MOVE of the main dialog is the process's first,
    // so each one writes.
    static void SetUpTestSuite()
    {
        RemoveFile();
        s_own = SizeOf(StartWithFile(std::nullopt));
        RemoveFile();
    }

    void SetUp() override
    {
        HDC screen = GetDC(nullptr);
        const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        ASSERT_EQ(dpi, ExpectedDpi()) << "the display does not have the scale the test is run for";
        ASSERT_GT(s_own.cx, 0);
        ASSERT_GT(s_own.cy, 0);
        RemoveFile();
    }
    void TearDown() override { RemoveFile(); }
};

SIZE WindowPositionScaleTest::s_own = {0, 0};

// The client area is the template's size in this scale's dialog units, so the
// frame keeps no size from elsewhere; every control lies inside it.
TEST_F(WindowPositionScaleTest, OwnSizeHoldsEveryControl)
{
    const SIZE units = TemplateSizeInDialogUnits();
    ASSERT_GT(units.cx, 0) << "no dialog template " << IDD_VECTRIM_DIALOG;
    RecordingBridge bridge;
    CVectrimDlg dlg(bridge);
    RunModal(dlg, [&](Driver& driver) {
        HWND hDlg = driver.WaitForDialog();
        EXPECT_EQ(SizeOf(WindowRectOf(hDlg)).cx, s_own.cx);
        EXPECT_EQ(SizeOf(WindowRectOf(hDlg)).cy, s_own.cy);
        RECT client = {};
        GetClientRect(hDlg, &client);
        RECT mapped = {0, 0, units.cx, units.cy};
        MapDialogRect(hDlg, &mapped);
        EXPECT_EQ(client, mapped) << units.cx << " x " << units.cy << " dialog units at " << ExpectedDpi() << " DPI";

        std::vector<HWND> children;
        EnumChildWindows(hDlg, CollectChild, reinterpret_cast<LPARAM>(&children));
        EXPECT_GE(children.size(), 11u);
        for (HWND child : children) {
            RECT rect = WindowRectOf(child);
            MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rect), 2);
            RECT inside = {};
            IntersectRect(&inside, &rect, &client);
            EXPECT_EQ(inside, rect) << "control " << GetDlgCtrlID(child) << " \"" << Driver::Text(child)
                                    << "\" is not wholly inside the client area " << client;
        }
    });
}

// A file written at any scale, this one included, places the dialog's top-left
// corner at the kept one with the dialog's own size; the placement's move
// writes that rectangle. A file of this scale's own size places the dialog
// exactly at the kept rectangle.
TEST_F(WindowPositionScaleTest, FileWrittenAtEachScalePlacesTheDialogAtItsCorner)
{
    int step = 0;
    for (const WrittenAt& written : WRITTEN_AT) {
        SCOPED_TRACE("written at " + std::to_string(written.dpi) + " DPI, read at " + std::to_string(ExpectedDpi()));
        const int x = 100 + 30 * step, y = 150 + 20 * step;
        ++step;
        std::optional<std::string> after;
        const RECT shown = StartWithFile(FileFor(RectAt(x, y, written.size)), &after);
        EXPECT_EQ(shown, RectAt(x, y, s_own));
        EXPECT_EQ(after, FileFor(shown));
    }
    const RECT kept = RectAt(40, 30, s_own);
    EXPECT_EQ(StartWithFile(FileFor(kept)), kept) << "written at this scale";
}

// Minimising moves the dialog to the system's place for minimised windows
// (under Wine without a window manager, a caption at the bottom-left of the
// screen); those moves write nothing. Restored, it is back where it was; and
// closed while minimised (as from the taskbar), it leaves the rectangle in
// which it was last shown, where the next start opens it.
TEST_F(WindowPositionScaleTest, MinimisedDialogKeepsTheRectangleItWasShownIn)
{
    const RECT shown = RectAt(200, 150, s_own);
    const std::string kept = FileFor(shown);
    RecordingBridge bridge;
    CVectrimDlg dlg(bridge);
    RunModal(dlg, [&](Driver& driver) {
        HWND hDlg = driver.WaitForDialog();
        PlaceWindow(driver, hDlg, shown);
        ASSERT_EQ(FileBytes(), kept);

        driver.OnDialogThread([&] { ShowWindow(hDlg, SW_MINIMIZE); });
        ASSERT_TRUE(IsIconic(hDlg));
        EXPECT_NE(WindowRectOf(hDlg), shown) << "minimising did not move the window";
        EXPECT_EQ(FileBytes(), kept) << "after minimising to " << WindowRectOf(hDlg);

        driver.OnDialogThread([&] { ShowWindow(hDlg, SW_RESTORE); });
        EXPECT_EQ(WindowRectOf(hDlg), shown);
        EXPECT_EQ(FileBytes(), kept) << "after restoring";

        driver.OnDialogThread([&] { ShowWindow(hDlg, SW_MINIMIZE); });
        ASSERT_TRUE(IsIconic(hDlg));
        PostMessageA(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
        driver.WaitUntil([&] { return !IsWindow(hDlg); }, "the minimised dialog to close");
    });
    EXPECT_EQ(FileBytes(), kept) << "after closing while minimised";
    EXPECT_EQ(bridge.Trace(), "open close");

    EXPECT_EQ(StartWithFile(kept), shown) << "the next start";
}

}  // namespace
