// The kept window position with the real main dialog under Wine: what the
// start-up reads and places, and what each WM_MOVE writes to Posvek.ini.
//
// The first WM_MOVE of the process (the one of the dialog window's creation)
// writes nothing, and the flag that marks it is never cleared. This file is
// therefore built twice:
// - with VECTRIM_FIRST_MOVE_OF_PROCESS, a binary with one test and one dialog,
//   whose creation is the first of the process whatever the test filter or
//   order;
// - without it, the other tests; their suite opens one dialog before the first
//   test, so in every test every WM_MOVE of the main dialog writes, the
//   creation's, the placement's and the centring's included.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DialogHarness.h"
#include "DialogTemplate.h"
#include "KeptPositionHarness.h"
#include "RecordingBridge.h"
#include "VectrimDlg.h"
#include "WindowPositionFile.h"

namespace {

// The centred rectangles below are worked out for the test display: a
// 1280 x 1024 screen without a taskbar, whose work area is the whole screen.
constexpr RECT KNOWN_WORK_AREA = {0, 0, 1280, 1024};

// The dialog's own outer size, from its template: the template's size in
// dialog units mapped to pixels with the dialog's font (MapDialogRect), and
// the frame and caption of its styles around that (AdjustWindowRectEx), as
// the system sizes a dialog when it creates it. So a taller template, another
// font or another caption height changes the expected size with the dialog.
SIZE OwnSizeFromTemplate(Driver& driver, HWND hDlg)
{
    const DialogTemplate main = ParseDialog(DialogTemplateBytes(AfxGetInstanceHandle(), IDD_VECTRIM_DIALOG));
    EXPECT_FALSE(main.failed) << "the main dialog's template is missing or cut short";
    RECT outer = {0, 0, main.cx, main.cy};
    driver.OnDialogThread([&] {
        MapDialogRect(hDlg, &outer);
        AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongA(hDlg, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongA(hDlg, GWL_EXSTYLE)));
    });
    return SizeOf(outer);
}

// Checks that the screen is the one the centred rectangles are for, and that
// the dialog has the size its template gives it.
void ExpectKnownScreenAndOwnSize(Driver& driver, HWND hDlg)
{
    const RECT work = WorkArea();
    EXPECT_TRUE(EqualRect(&work, &KNOWN_WORK_AREA))
        << "the centred rectangles are worked out for the work area " << KNOWN_WORK_AREA << ", not " << work;
    const SIZE own = OwnSizeFromTemplate(driver, hDlg);
    const SIZE shown = SizeOf(WindowRectOf(hDlg));
    EXPECT_EQ(shown.cx, own.cx) << "width: the template's, mapped with the dialog's font and framed";
    EXPECT_EQ(shown.cy, own.cy) << "height: the template's, mapped with the dialog's font and framed";
}

// The dialog of this size centred in the known work area: the middle of the
// work area, (640, 512), less half the size, the half truncated. The dialog
// fits the work area, so it is not pushed back.
RECT CentredDialog(SIZE size)
{
    EXPECT_LE(size.cx, KNOWN_WORK_AREA.right - KNOWN_WORK_AREA.left);
    EXPECT_LE(size.cy, KNOWN_WORK_AREA.bottom - KNOWN_WORK_AREA.top);
    return RectAt((KNOWN_WORK_AREA.left + KNOWN_WORK_AREA.right) / 2 - size.cx / 2,
                  (KNOWN_WORK_AREA.top + KNOWN_WORK_AREA.bottom) / 2 - size.cy / 2, size);
}

#ifdef VECTRIM_FIRST_MOVE_OF_PROCESS

// What the file held after each WM_MOVE that the main dialog handled, with the
// window's rectangle at that moment.
struct MoveRecord {
    std::optional<std::string> file;
    RECT rect;
};
std::vector<MoveRecord> s_moves;
const CWnd* s_watched = nullptr;

LRESULT CALLBACK AfterMove(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPRETSTRUCT* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_MOVE && s_watched != nullptr && call->hwnd == s_watched->m_hWnd) {
        s_moves.push_back(MoveRecord{FileBytes(), WindowRectOf(call->hwnd)});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Notes what the file holds at the connection check, the step after the
// placement and before the framework's centring.
class SnapshotBridge : public RecordingBridge {
public:
    std::optional<std::string> fileAtOpen;
    int32_t TOpenDesign(int32_t mode, int32_t version, const char* kind, DbxContext* context) override
    {
        fileAtOpen = FileBytes();
        return RecordingBridge::TOpenDesign(mode, version, kind, context);
    }
};

// Without a file: the window's creation moves it (the first WM_MOVE of the
// process, which writes nothing), the read creates the file empty and places
// nothing, the centring moves it again (the second WM_MOVE, which writes), and
// every later move writes the rectangle of that moment.
TEST(FirstMoveOfProcessTest, WritesNothingThenTheSecondAndLaterMovesWrite)
{
    static bool s_ranBefore = false;
    if (s_ranBefore) GTEST_SKIP() << "only the process's first dialog has the first WM_MOVE (--gtest_repeat)";
    s_ranBefore = true;
    RemoveFile();
    SnapshotBridge bridge;
    CVectrimDlg dlg(bridge);
    s_watched = &dlg;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, AfterMove, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);

    RunModal(dlg, [&](Driver& driver) {
        HWND hDlg = driver.WaitForDialog();
        std::vector<MoveRecord> moves;
        driver.OnDialogThread([&] { moves = s_moves; });

        ASSERT_GE(moves.size(), 2u) << "the creation and the centring each move the window";
        EXPECT_FALSE(moves[0].file.has_value()) << "the first WM_MOVE wrote " << *moves[0].file;
        ASSERT_TRUE(bridge.fileAtOpen.has_value()) << "the start-up's read did not create the file";
        EXPECT_EQ(*bridge.fileAtOpen, "") << "something wrote before the centring";
        for (size_t i = 1; i < moves.size(); ++i) {
            EXPECT_EQ(moves[i].file, FileFor(moves[i].rect)) << "WM_MOVE " << i + 1;
        }

        const RECT shown = WindowRectOf(hDlg);
        ExpectKnownScreenAndOwnSize(driver, hDlg);
        EXPECT_EQ(shown, CentredDialog(SizeOf(shown)));
        EXPECT_EQ(FileBytes(), FileFor(shown));

        const RECT moved = {37, 41, 37 + shown.right - shown.left, 41 + shown.bottom - shown.top};
        PlaceWindow(driver, hDlg, moved, true);
        EXPECT_EQ(WindowRectOf(hDlg), moved);
        EXPECT_EQ(FileBytes(), FileFor(moved));
        EXPECT_TRUE(driver.MessageBoxes().empty());
    });
    UnhookWindowsHookEx(hook);
    s_watched = nullptr;
    EXPECT_EQ(bridge.Trace(), "open close");
}

#else  // !VECTRIM_FIRST_MOVE_OF_PROCESS

std::string Describe(const RECT& r)
{
    std::ostringstream text;
    text << r;
    return text.str();
}

// The Unix path of a file of the current folder, from Wine's own export.
using UnixPathFunction = char*(CDECL*)(const wchar_t*);

std::optional<std::string> UnixPath(const char* windowsPath)
{
    auto toUnix = reinterpret_cast<UnixPathFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (toUnix == nullptr) return std::nullopt;
    wchar_t wide[MAX_PATH], full[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, windowsPath, -1, wide, MAX_PATH);
    if (GetFullPathNameW(wide, MAX_PATH, full, nullptr) == 0) return std::nullopt;
    char* unix = toUnix(full);
    if (unix == nullptr) return std::nullopt;
    std::string path = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return path;
}

// Runs a Unix shell command from inside Wine and returns its exit status, or
// nothing when it could not be run. Wine starts a Unix program but hands back
// no process handle, so the command reports its status through a file, which
// appears whole (written aside, then renamed).
std::optional<int> RunUnixCommand(const std::string& command)
{
    const char* statusName = "unix-status";
    const char* pendingName = "unix-status.tmp";
    DeleteFileA(statusName);
    DeleteFileA(pendingName);
    const std::optional<std::string> folder = UnixPath(".");
    if (!folder) return std::nullopt;
    const std::string status = *folder + "/" + statusName;
    const std::string pending = *folder + "/" + pendingName;
    std::string line = "Z:\\bin\\sh -c \"" + command + "; echo $? > '" + pending + "'; mv '" + pending + "' '" +
                       status + "'\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return std::nullopt;
    }
    if (process.hProcess != nullptr) CloseHandle(process.hProcess);
    if (process.hThread != nullptr) CloseHandle(process.hThread);

    const DWORD start = GetTickCount();
    std::optional<std::string> text;
    while (!(text = FileBytes(statusName))) {
        if (GetTickCount() - start > 15000) return std::nullopt;
        Sleep(20);
    }
    DeleteFileA(statusName);
    return std::atoi(text->c_str());
}

class WindowPositionDialogTest : public ::testing::Test {
protected:
    // The dialog's own outer size, as a start without a kept rectangle gives it.
    static SIZE s_natural;

    // One dialog before the first test: from here on no WM_MOVE of the main
    // dialog is the process's first, so each one writes.
    static void SetUpTestSuite()
    {
        RemoveFile();
        RecordingBridge bridge;
        CVectrimDlg dlg(bridge);
        RunModal(dlg, [&](Driver& driver) {
            HWND hDlg = driver.WaitForDialog();
            s_natural = SizeOf(WindowRectOf(hDlg));
            ExpectKnownScreenAndOwnSize(driver, hDlg);
        });
        RemoveFile();
    }

    void SetUp() override
    {
        ASSERT_GT(s_natural.cx, 0);
        ASSERT_GT(s_natural.cy, 0);
        RemoveFile();
    }
    void TearDown() override { RemoveFile(); }

    static RECT NaturalAt(int x, int y) { return RECT{x, y, x + s_natural.cx, y + s_natural.cy}; }
};

SIZE WindowPositionDialogTest::s_natural = {0, 0};

// Each move rewrites the whole file with the rectangle of that moment: a
// shorter text leaves nothing of a longer one behind, and a deleted file comes
// back with the next move.
TEST_F(WindowPositionDialogTest, EveryMoveRewritesTheFileWithTheWindowRect)
{
    RecordingBridge bridge;
    CVectrimDlg dlg(bridge);
    RunModal(dlg, [&](Driver& driver) {
        HWND hDlg = driver.WaitForDialog();
        EXPECT_EQ(FileBytes(), FileFor(WindowRectOf(hDlg))) << "the centring's move";

        // Each step's rectangle, and where the bytes are not simply those of
        // the rectangle, the file as it must read afterwards.
        const struct {
            RECT rect;
            const char* bytes;
        } moves[] = {
            {{-1280, -4, -980, 196}, "[position]\r\n-1280\r\n-4\r\n-980\r\n196\r\n"},
            {{100, 200, 500, 450}, "[position]\r\n100\r\n200\r\n500\r\n450\r\n"},
            {{0, 1, 400, 251}, nullptr},
            {{100, 200, 500, 450}, "[position]\r\n100\r\n200\r\n500\r\n450\r\n"},
            {{3, 7, 3 + s_natural.cx, 7 + s_natural.cy}, nullptr},
        };
        for (const auto& move : moves) {
            SCOPED_TRACE(Describe(move.rect));
            PlaceWindow(driver, hDlg, move.rect);
            const RECT actual = WindowRectOf(hDlg);
            EXPECT_EQ(actual, move.rect);
            EXPECT_EQ(FileBytes(), FileFor(actual));
            if (move.bytes != nullptr) {
                EXPECT_EQ(FileBytes(), std::string(move.bytes));
            }
        }

        RemoveFile();
        const RECT back = NaturalAt(250, 260);
        PlaceWindow(driver, hDlg, back, true);
        EXPECT_EQ(FileBytes(), FileFor(back)) << "the next move recreates a deleted file";
        EXPECT_TRUE(driver.MessageBoxes().empty());
    });
}

// A kept rectangle that the placement rule accepts puts the dialog's top-left
// corner at the kept one, with the dialog's own size whatever the kept size,
// and the framework does not centre it: also where it sticks out of the work
// area. The placement's move writes the dialog's rectangle. A kept corner
// where the dialog was created, (0, 0), moves nothing, so the dialog is
// centred all the same.
TEST_F(WindowPositionDialogTest, KeptRectanglePlacesTheDialog)
{
    const RECT work = WorkArea();
    const struct {
        const char* name;
        RECT kept;
        RECT expected;
    } cases[] = {
        {"the dialog's size", NaturalAt(300, 150), NaturalAt(300, 150)},
        {"smaller", {100, 200, 300, 300}, NaturalAt(100, 200)},
        {"larger", {100, 200, 772, 558}, NaturalAt(100, 200)},
        {"partly off the work area on the right", {work.right - 40, 100, work.right + 360, 350},
         NaturalAt(work.right - 40, 100)},
        {"partly left of the screen", {-200, 100, 200, 350}, NaturalAt(-200, 100)},
        {"off the screen, the dialog at its corner 24 columns on it",
         {work.left - s_natural.cx + 24, 100, work.left - 20, 300}, NaturalAt(work.left - s_natural.cx + 24, 100)},
        {"the dialog's bottom on the work area's last row", NaturalAt(300, work.bottom - s_natural.cy),
         NaturalAt(300, work.bottom - s_natural.cy)},
        {"its caption on the work area's first row", NaturalAt(300, work.top), NaturalAt(300, work.top)},
        {"at the creation point, the dialog's size", NaturalAt(0, 0), CentredDialog(s_natural)},
        {"at the creation point, another size", {0, 0, 300, 200}, CentredDialog(s_natural)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> after;
        const RECT shown = StartWithFile(FileFor(c.kept), &after);
        EXPECT_EQ(shown, c.expected) << "kept " << c.kept << ", work area " << work;
        EXPECT_EQ(after, FileFor(shown));
    }
}

// The framework centres the dialog for the size it has once initialised: the
// middle less half the size, the half truncated, pushed back inside the work
// area where it would stick out. The window gets another size while it is
// initialised.
TEST_F(WindowPositionDialogTest, CentringTakesTheSizeAfterInitialisation)
{
    const struct {
        SIZE size;
        RECT expected;
    } cases[] = {
        // 640 - 150, 512 - 100.
        {{300, 200}, {490, 412, 790, 612}},
        // Half of 301 and of 201 truncated: 640 - 150, 512 - 100.
        {{301, 201}, {490, 412, 791, 613}},
        // 640 - 700 is -60; pushed back: to 1280 - 1400, then to the left edge 0.
        {{1400, 300}, {0, 362, 1400, 662}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(RectAt(0, 0, c.size)));
        std::optional<std::string> after;
        const RECT shown = StartWithFile(std::nullopt, &after, [&](HWND hDlg) {
            SetWindowPos(hDlg, nullptr, 0, 0, c.size.cx, c.size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        });
        EXPECT_EQ(shown, c.expected);
        EXPECT_EQ(after, FileFor(shown));
    }
}

// A kept rectangle without area, or one at whose corner the dialog could not
// be grabbed (its whole height and 24 of its columns inside the work area of
// a monitor), would leave the dialog invisible or out of reach: it is not
// applied, the dialog opens centred with its own size, and the centring's
// move replaces the file.
TEST_F(WindowPositionDialogTest, UnusableKeptRectangleOpensCentred)
{
    const RECT work = WorkArea();
    ASSERT_LT(work.right, 5000) << "the off-screen case needs a smaller screen";
    const struct {
        const char* name;
        std::optional<std::string> file;
    } cases[] = {
        {"no file", std::nullopt},
        {"only the section line", std::string("[position]\r\n")},
        {"zero width", FileFor(RECT{100, 100, 100, 300})},
        {"negative width", FileFor(RECT{500, 100, 100, 300})},
        {"negative height", FileFor(RECT{100, 300, 500, 200})},
        {"off every monitor", FileFor(RECT{5000, 100, 5400, 350})},
        {"touching the right edge", FileFor(RECT{work.right, 100, work.right + 400, 350})},
        {"touching the bottom edge", FileFor(RECT{100, work.bottom, 500, work.bottom + 250})},
        // The kept rectangles overlap the work area; the dialog's own size at
        // their corners only touches it.
        {"touching the top edge from above", FileFor(RECT{100, work.top - s_natural.cy, 500, work.top + 50})},
        {"touching the left edge from the left", FileFor(RECT{work.left - s_natural.cx, 100, work.left + 50, 350})},
        // One pixel short of a dialog that can be grabbed.
        {"23 columns on the screen at the left", FileFor(NaturalAt(work.left - s_natural.cx + 23, 100))},
        {"23 columns on the screen at the right", FileFor(NaturalAt(work.right - 23, 100))},
        {"its caption one row above the work area", FileFor(NaturalAt(300, work.top - 1))},
        {"its bottom one row below the work area", FileFor(NaturalAt(300, work.bottom - s_natural.cy + 1))},
    };
    const RECT centred = CentredDialog(s_natural);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> after;
        EXPECT_EQ(StartWithFile(c.file, &after), centred) << "work area " << work;
        EXPECT_EQ(after, FileFor(centred));
    }
}

// Two monitors, each with a task bar: the primary one with a bar of 40 pixels
// along its bottom, and to its right a second one with a bar of 60 pixels
// along its top.
std::vector<MonitorArea> TwoMonitorsWithTaskBars()
{
    return {
        MonitorArea{{0, 0, 1280, 1024}, {0, 0, 1280, 984}},
        MonitorArea{{1280, 0, 2560, 1024}, {1280, 60, 2560, 1024}},
    };
}

// The kept position is judged against the work area of every monitor the
// system lists, not the first one's alone nor the monitors' whole rectangles:
// a dialog kept on the second monitor reopens there, one whose place lies
// only under a task bar opens centred. (The centring itself is done on the
// screen Wine has.)
TEST_F(WindowPositionDialogTest, KeptPositionIsJudgedAgainstEveryMonitorsWorkArea)
{
    struct ListedMonitors {
        ListedMonitors() { SetMonitorList(&TwoMonitorsWithTaskBars); }
        ~ListedMonitors() { SetMonitorList(nullptr); }
    } listed;
    const LONG h = s_natural.cy;
    const RECT centred = CentredDialog(s_natural);
    const struct {
        const char* name;
        RECT kept;
        RECT expected;
    } cases[] = {
        {"on the second monitor", NaturalAt(1800, 300), NaturalAt(1800, 300)},
        {"on the second monitor, its caption right below its task bar", NaturalAt(1800, 60), NaturalAt(1800, 60)},
        {"its caption one row into the second monitor's task bar", NaturalAt(1800, 59), centred},
        {"on the primary monitor, right above its task bar", NaturalAt(300, 984 - h), NaturalAt(300, 984 - h)},
        {"one row into the primary monitor's task bar", NaturalAt(300, 985 - h), centred},
        {"under the primary monitor's task bar only", NaturalAt(300, 984), centred},
        {"under the second monitor's task bar only", NaturalAt(1800, 60 - h), centred},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> after;
        const RECT shown = StartWithFile(FileFor(c.kept), &after);
        EXPECT_EQ(shown, c.expected) << "kept " << c.kept;
        EXPECT_EQ(after, FileFor(shown));
    }
}

// Both opens let others read and write the file meanwhile: with another handle
// open for reading and writing, the start-up still reads the kept rectangle
// and a move still rewrites the file.
TEST_F(WindowPositionDialogTest, FileOpenElsewhereIsStillReadAndWritten)
{
    const RECT kept = NaturalAt(100, 200);
    HANDLE other = INVALID_HANDLE_VALUE;
    const RECT shown = StartWithFile(
        FileFor(kept), nullptr,
        [&](HWND) {
            other = CreateFileA(POSITION_FILE, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        },
        [&](Driver& driver, HWND hDlg) {
            const RECT moved = NaturalAt(320, 240);
            PlaceWindow(driver, hDlg, moved);
            EXPECT_EQ(FileBytes(), FileFor(moved));
        });
    EXPECT_NE(other, INVALID_HANDLE_VALUE) << "the other handle could not be opened";
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    EXPECT_EQ(shown, kept);
}

// A file that cannot be opened for writing keeps its old contents through
// every move, and no message is shown; once it can be written again, the next
// move writes it.
class UnwritableFileTest : public WindowPositionDialogTest {
protected:
    const RECT kept = NaturalAt(100, 200);

    // The file holds FileFor(kept) and cannot be written; release makes it
    // writable again and may be called more than once.
    void ExpectOldContentsKept(const std::function<void()>& release)
    {
        const std::string old = FileFor(kept);
        ASSERT_EQ(FileBytes(), old);
        RecordingBridge bridge;
        CVectrimDlg dlg(bridge);
        RunModal(dlg, [&](Driver& driver) {
            HWND hDlg = driver.WaitForDialog();
            EXPECT_EQ(WindowRectOf(hDlg), kept) << "the read is not hindered";
            for (const RECT& target : {NaturalAt(300, 300), RECT{50, 60, 450, 310}, NaturalAt(-10, 400)}) {
                PlaceWindow(driver, hDlg, target);
                EXPECT_EQ(WindowRectOf(hDlg), target);
                EXPECT_EQ(FileBytes(), old) << "after the move to " << target;
            }
            EXPECT_TRUE(driver.MessageBoxes().empty());

            release();
            const RECT last = NaturalAt(120, 130);
            PlaceWindow(driver, hDlg, last);
            EXPECT_EQ(FileBytes(), FileFor(last)) << "the next move after the release";
        });
        release();
        EXPECT_EQ(bridge.Trace(), "open close");
    }
};

// The read-only attribute alone does not stop a write under Wine as root;
// another handle that does not share writing stops it everywhere.
TEST_F(UnwritableFileTest, ReadOnlyFileHeldWithoutWriteSharing)
{
    PutFile(FileFor(kept));
    ASSERT_TRUE(SetFileAttributesA(POSITION_FILE, FILE_ATTRIBUTE_READONLY));
    HANDLE holder =
        CreateFileA(POSITION_FILE, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    auto release = [&] {
        if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
        holder = INVALID_HANDLE_VALUE;
        SetFileAttributesA(POSITION_FILE, FILE_ATTRIBUTE_NORMAL);
    };
    ExpectOldContentsKept(release);
    release();
}

// An immutable file (chattr +i) refuses every write open, also root's.
TEST_F(UnwritableFileTest, ImmutableFile)
{
    PutFile(FileFor(kept));
    const std::optional<std::string> path = UnixPath(POSITION_FILE);
    ASSERT_TRUE(path.has_value()) << "no Unix path for " << POSITION_FILE;
    const std::optional<int> status = RunUnixCommand("chattr +i '" + *path + "'");
    if (!status || *status != 0) {
        RunUnixCommand("chattr -i '" + *path + "'");
        GTEST_SKIP() << "chattr +i is not available here (status "
                     << (status ? std::to_string(*status) : std::string("unknown"))
                     << "); ReadOnlyFileHeldWithoutWriteSharing covers the failing write open";
    }
    bool immutable = true;
    auto release = [&] {
        if (immutable) immutable = RunUnixCommand("chattr -i '" + *path + "'") != 0;
    };
    HANDLE probe = CreateFileA(POSITION_FILE, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        ExpectOldContentsKept(release);
    } else {
        CloseHandle(probe);
        ADD_FAILURE() << "an immutable file could still be opened for writing";
    }
    release();
    EXPECT_FALSE(immutable) << "chattr -i failed: " << *path << " is left immutable";
}

// The About box has no WM_MOVE handler: moving it writes nothing, not even a
// deleted file back; the main dialog's next move writes again.
TEST_F(WindowPositionDialogTest, MovingTheAboutBoxWritesNothing)
{
    RecordingBridge bridge;
    CVectrimDlg dlg(bridge);
    RunModal(dlg, [&](Driver& driver) {
        HWND hDlg = driver.WaitForDialog();
        const RECT main = NaturalAt(200, 100);
        PlaceWindow(driver, hDlg, main);
        ASSERT_EQ(FileBytes(), FileFor(main));
        RemoveFile();

        PostMessageA(hDlg, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        HWND about = nullptr;
        driver.WaitUntil([&] { return (about = driver.FindDialog("About Vectrim")) != nullptr; }, "the About box");
        const RECT opened = WindowRectOf(about);
        const int width = opened.right - opened.left, height = opened.bottom - opened.top;
        for (POINT at : {POINT{10, 20}, POINT{600, 500}, POINT{-50, 300}}) {
            const RECT target = {at.x, at.y, at.x + width, at.y + height};
            PlaceWindow(driver, about, target, true);
            EXPECT_EQ(WindowRectOf(about), target);
            EXPECT_FALSE(FileBytes().has_value()) << "after moving the About box to " << target;
        }
        EXPECT_EQ(WindowRectOf(hDlg), main);

        driver.Click(GetDlgItem(about, IDOK));
        driver.WaitUntil([&] { return !IsWindow(about); }, "the About box to close");
        driver.Sync();
        EXPECT_FALSE(FileBytes().has_value()) << "after closing the About box";

        const RECT again = NaturalAt(210, 110);
        PlaceWindow(driver, hDlg, again, true);
        EXPECT_EQ(FileBytes(), FileFor(again));
    });
}

#endif  // VECTRIM_FIRST_MOVE_OF_PROCESS

}  // namespace
