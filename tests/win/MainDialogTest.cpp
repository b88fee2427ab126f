// The main dialog under Wine, driven through real window messages against a
// recording bridge.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "BuildPath.h"
#include "DialogHarness.h"
#include "DialogTemplate.h"
#include "RecordingBridge.h"
#include "VectrimDlg.h"

namespace {

const int EDITS[] = {IDC_FROM_X, IDC_FROM_Y, IDC_TO_X, IDC_TO_Y};

class MainDialogTest : public ::testing::Test {
protected:
    RecordingBridge bridge;
    CVectrimDlg dlg{bridge};
    HWND hDlg = nullptr;

    HWND Item(int id) const { return GetDlgItem(hDlg, id); }
    std::string Text(int id) const { return Driver::Text(Item(id)); }
    bool Checked(int id) const { return Driver::Checked(Item(id)); }

    // Waits for the dialog and remembers its window.
    void Start(Driver& driver) { hDlg = driver.WaitForDialog(); }

    void ExpectAllEdits(const std::string& text) const
    {
        for (int id : EDITS) EXPECT_EQ(Text(id), text) << "edit " << id;
    }
};

TEST_F(MainDialogTest, StartsWithDefaultsAfterOneConnectionCheck)
{
    const INT_PTR result = RunModal(dlg, [&](Driver& driver) {
        Start(driver);
        EXPECT_TRUE(Checked(IDC_MILS));
        EXPECT_FALSE(Checked(IDC_MM));
        EXPECT_TRUE(Checked(IDC_COMPONENTS));
        EXPECT_FALSE(Checked(IDC_LINES_WIRES));
        EXPECT_FALSE(Checked(IDC_VIAS));
        EXPECT_FALSE(Checked(IDC_ALL_ITEMS));
        ExpectAllEdits("00000.0");
        for (int id : EDITS) {
            EXPECT_NE(GetWindowLongA(Item(id), GWL_STYLE) & ES_RIGHT, 0) << "edit " << id;
            EXPECT_EQ(SendMessageA(Item(id), EM_GETLIMITTEXT, 0, 0), 8) << "edit " << id;
        }
        EXPECT_TRUE(driver.MessageBoxes().empty());
        std::string trace;
        driver.OnDialogThread([&] { trace = bridge.Trace(); });
        EXPECT_EQ(trace, "open close");
    });

    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(bridge.Trace(), "open close");
    EXPECT_EQ(bridge.calls[0].mode, 0);
    EXPECT_EQ(bridge.calls[0].version, 16000);
    EXPECT_EQ(bridge.calls[0].text, "pcb");
    EXPECT_EQ(bridge.calls[0].context, &dlg.m_context);
    EXPECT_EQ(bridge.calls[1].text, "");
    EXPECT_EQ(bridge.calls[1].context, &dlg.m_context);
}

// The main dialog's template as the program promises it, in one table: the
// controls in the order of creation, tabbing and grouping, each with its id,
// kind, text, place and size in dialog units, group and tab stop. The table is
// checked twice:
// - against the template as it lies in the built Vectrim.exe, every field and
//   style bit exactly, before the dialog manager or a data exchange changes a
//   style (a checked automatic radio button gains WS_TABSTOP at run time, so
//   only here do the radio buttons show that they have none);
// - against the windows the dialog manager made from the same template in this
//   binary: classes, ids, texts, groups, tab stops, and each control where its
//   dialog units put it, mapped to pixels with the dialog's font.
TEST_F(MainDialogTest, TemplateHoldsThePromisedControls)
{
    enum Kind { RADIO, EDIT, DEFPUSH, LABEL, GROUPBOX };
    struct KindRow {
        Kind kind;
        const char* windowClass;  // as the template names it, and the window's class
        const char* className;
        DWORD style;  // besides WS_CHILD | WS_VISIBLE, WS_GROUP and WS_TABSTOP
    };
    const KindRow kinds[] = {
        {RADIO, "#128", "Button", BS_AUTORADIOBUTTON},
        {EDIT, "#129", "Edit", ES_RIGHT | WS_BORDER},
        {DEFPUSH, "#128", "Button", BS_DEFPUSHBUTTON},
        {LABEL, "#130", "Static", SS_LEFT},
        {GROUPBOX, "#128", "Button", BS_GROUPBOX},
    };
    struct Row {
        int id;
        Kind kind;
        const char* text;
        short x, y, cx, cy;
        bool group, tab;
    };
    const Row rows[] = {
        {IDC_COMPONENTS, RADIO, "Components", 139, 20, 55, 10, true, false},
        {IDC_FROM_X, EDIT, "", 23, 19, 37, 12, false, true},
        {IDC_FROM_Y, EDIT, "", 79, 19, 37, 12, false, true},
        {IDC_TO_X, EDIT, "", 23, 55, 37, 12, false, true},
        {IDC_TO_Y, EDIT, "", 79, 55, 37, 12, false, true},
        {IDC_MOVE, DEFPUSH, "&Move", 141, 84, 50, 14, false, true},
        {IDC_MILS, RADIO, "MILS", 31, 86, 33, 10, true, false},
        {IDC_MM, RADIO, "MM", 86, 86, 28, 10, false, false},
        {IDC_LINES_WIRES, RADIO, "Lines/Wires", 139, 33, 54, 10, true, false},
        {IDC_VIAS, RADIO, "Vias", 139, 46, 29, 10, true, false},
        {IDC_ALL_ITEMS, RADIO, "All Items", 139, 59, 42, 10, true, false},
        {-1, LABEL, "X:", 13, 21, 8, 8, true, false},
        {-1, LABEL, "Y:", 69, 21, 8, 8, true, false},
        {-1, GROUPBOX, "From (Selection Point Coordinates)", 6, 7, 119, 31, false, false},
        {-1, LABEL, "X:", 13, 57, 8, 8, true, false},
        {-1, LABEL, "Y:", 69, 57, 8, 8, true, false},
        {-1, GROUPBOX, "To (Destination Point Coordinates)", 6, 43, 119, 31, false, false},
        {-1, GROUPBOX, "Items", 133, 7, 65, 67, false, false},
        {-1, GROUPBOX, "Units", 6, 77, 119, 23, false, false},
    };
    constexpr short WIDTH = 205, HEIGHT = 105;
    const auto kindOf = [&](Kind kind) -> const KindRow& {
        return *std::find_if(std::begin(kinds), std::end(kinds), [&](const KindRow& k) { return k.kind == kind; });
    };
    const auto styleOf = [&](const Row& row) {
        return static_cast<DWORD>(WS_CHILD | WS_VISIBLE | kindOf(row.kind).style | (row.group ? WS_GROUP : 0) |
                                  (row.tab ? WS_TABSTOP : 0));
    };

    // The template of the program users run.
    const std::string program = BuildPath(VECTRIM_EXE_PATH);
    HMODULE shipped = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(shipped, nullptr) << "cannot load " << program;
    const std::vector<BYTE> bytes = DialogTemplateBytes(shipped, IDD_VECTRIM_DIALOG);
    FreeLibrary(shipped);
    const DialogTemplate main = ParseDialog(bytes);
    ASSERT_FALSE(main.failed) << "template " << IDD_VECTRIM_DIALOG << " is missing or cut short in " << program;
    EXPECT_TRUE(main.extended);
    EXPECT_EQ(main.style, static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(main.exStyle, static_cast<DWORD>(WS_EX_APPWINDOW));
    EXPECT_EQ(main.x, 0);
    EXPECT_EQ(main.y, 0);
    EXPECT_EQ(main.cx, WIDTH);
    EXPECT_EQ(main.cy, HEIGHT);
    EXPECT_EQ(main.menu, "");
    EXPECT_EQ(main.windowClass, "");
    EXPECT_EQ(main.caption, "Vectrim");
    EXPECT_EQ(main.font, "MS Sans Serif");
    EXPECT_EQ(main.pointSize, 8);
    EXPECT_EQ(main.weight, 0);
    EXPECT_EQ(main.italic, 0);
    EXPECT_EQ(main.charset, 1);
    ASSERT_EQ(main.items.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const DialogItem& item = main.items[i];
        SCOPED_TRACE("template, control " + std::to_string(i + 1) + " \"" + row.text + "\"");
        EXPECT_EQ(item.id, row.id);
        EXPECT_EQ(item.windowClass, kindOf(row.kind).windowClass);
        EXPECT_EQ(item.style & WS_GROUP, row.group ? WS_GROUP : 0u) << "group";
        EXPECT_EQ(item.style & WS_TABSTOP, row.tab ? WS_TABSTOP : 0u) << "tab stop";
        EXPECT_EQ(item.style, styleOf(row));
        EXPECT_EQ(item.exStyle, 0u);
        EXPECT_EQ(item.text, row.text);
        EXPECT_EQ(item.x, row.x);
        EXPECT_EQ(item.y, row.y);
        EXPECT_EQ(item.cx, row.cx);
        EXPECT_EQ(item.cy, row.cy);
    }
    // The dialog below is made from this binary's copy of the template.
    EXPECT_TRUE(bytes == DialogTemplateBytes(AfxGetInstanceHandle(), IDD_VECTRIM_DIALOG))
        << "this binary's template is not the one of " << program;

    RunModal(dlg, [&](Driver& driver) {
        Start(driver);
        EXPECT_EQ(Driver::Text(hDlg), "Vectrim");
        const LONG style = GetWindowLongA(hDlg, GWL_STYLE);
        EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | DS_MODALFRAME), WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
        EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
        EXPECT_NE(GetWindowLongA(hDlg, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);

        driver.OnDialogThread([&] {
            RECT client, size = {0, 0, WIDTH, HEIGHT};
            GetClientRect(hDlg, &client);
            MapDialogRect(hDlg, &size);
            EXPECT_EQ(client.right, size.right);
            EXPECT_EQ(client.bottom, size.bottom);

            HWND control = GetWindow(hDlg, GW_CHILD);
            for (size_t i = 0; i < std::size(rows); ++i) {
                const Row& row = rows[i];
                ASSERT_NE(control, nullptr) << row.text;
                SCOPED_TRACE("window, control " + std::to_string(i + 1) + " \"" + row.text + "\"");
                char className[32] = {};
                GetClassNameA(control, className, sizeof className);
                EXPECT_STREQ(className, kindOf(row.kind).className);
                const LONG controlStyle = GetWindowLongA(control, GWL_STYLE);
                EXPECT_EQ(GetDlgCtrlID(control), row.id);
                // The edits show the unit's zero once the dialog is initialised.
                EXPECT_EQ(Driver::Text(control), row.kind == EDIT ? "00000.0" : row.text);
                EXPECT_EQ(controlStyle & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
                EXPECT_EQ((controlStyle & WS_GROUP) != 0, row.group) << "group";
                // A checked radio button gains a tab stop at run time.
                if (row.kind != RADIO) {
                    EXPECT_EQ((controlStyle & WS_TABSTOP) != 0, row.tab) << "tab stop";
                }
                // The dialog manager turns an edit's WS_BORDER into a sunken
                // client edge; the template itself has no extended styles.
                const LONG exStyle = GetWindowLongA(control, GWL_EXSTYLE);
                const LONG border = (controlStyle & WS_BORDER) | (exStyle & WS_EX_CLIENTEDGE);
                EXPECT_EQ(exStyle & ~(WS_EX_NOPARENTNOTIFY | WS_EX_CLIENTEDGE), 0);
                EXPECT_EQ(border != 0, row.kind == EDIT) << "border";
                switch (row.kind) {
                case RADIO:
                case DEFPUSH:
                case GROUPBOX:
                    EXPECT_EQ(static_cast<DWORD>(controlStyle & BS_TYPEMASK), kindOf(row.kind).style);
                    break;
                case EDIT:
                    EXPECT_EQ(controlStyle & (ES_RIGHT | ES_AUTOHSCROLL | ES_MULTILINE), ES_RIGHT);
                    break;
                case LABEL:
                    EXPECT_EQ(controlStyle & SS_TYPEMASK, SS_LEFT);
                    break;
                }
                // Position and size are mapped each on its own.
                RECT expected = {row.x, row.y, row.cx, row.cy};
                MapDialogRect(hDlg, &expected);
                RECT actual;
                GetWindowRect(control, &actual);
                MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&actual), 2);
                EXPECT_EQ(actual.left, expected.left);
                EXPECT_EQ(actual.top, expected.top);
                EXPECT_EQ(actual.right - actual.left, expected.right);
                EXPECT_EQ(actual.bottom - actual.top, expected.bottom);
                control = GetWindow(control, GW_HWNDNEXT);
            }
            EXPECT_EQ(control, nullptr) << "more controls than the table";
        });
    });
}

// The toggles' state machine: each row is one click and the state after it.
// A checked toggle's member is 0; a clear one's is 1 after a handler wrote it.
TEST_F(MainDialogTest, KindTogglesFollowTheirStateMachine)
{
    // Which button is which member, All Items first: stated here apart from
    // the dialog, one row for each kind of KIND_TOGGLES.
    const struct {
        int id;
        int32_t FormState::*member;
    } buttons[] = {
        {IDC_ALL_ITEMS, &FormState::m_nAllItems},
        {IDC_COMPONENTS, &FormState::m_nComponents},
        {IDC_LINES_WIRES, &FormState::m_nLinesWires},
        {IDC_VIAS, &FormState::m_nVias},
    };
    ASSERT_EQ(std::size(buttons), 1 + std::size(KIND_TOGGLES)) << "a kind's toggle is not listed here";
    struct Step {
        int click;       // 0: the state after start-up
        int checked[8];  // the buttons checked after it; every other toggle is clear
    };
    const Step steps[] = {
        {0, {IDC_COMPONENTS}},
        {IDC_ALL_ITEMS, {IDC_ALL_ITEMS}},
        {IDC_ALL_ITEMS, {IDC_ALL_ITEMS}},
        {IDC_VIAS, {IDC_VIAS}},
        {IDC_COMPONENTS, {IDC_COMPONENTS, IDC_VIAS}},
        {IDC_LINES_WIRES, {IDC_COMPONENTS, IDC_LINES_WIRES, IDC_VIAS}},
        {IDC_VIAS, {IDC_COMPONENTS, IDC_LINES_WIRES}},
        {IDC_COMPONENTS, {IDC_LINES_WIRES}},
        {IDC_LINES_WIRES, {}},
        {IDC_COMPONENTS, {IDC_COMPONENTS}},
        {IDC_COMPONENTS, {}},
        {IDC_ALL_ITEMS, {IDC_ALL_ITEMS}},
        {IDC_COMPONENTS, {IDC_COMPONENTS}},
    };

    RunModal(dlg, [&](Driver& driver) {
        Start(driver);
        int step = 0;
        for (const Step& s : steps) {
            SCOPED_TRACE("step " + std::to_string(step++));
            if (s.click != 0) driver.Click(Item(s.click));
            for (const auto& button : buttons) {
                const bool checked = std::count(std::begin(s.checked), std::end(s.checked), button.id) != 0;
                EXPECT_EQ(Checked(button.id), checked) << "button " << button.id;
                int32_t member = 0;
                driver.OnDialogThread([&] { member = dlg.*button.member; });
                // Every member the click's handler wrote is 0 or 1 (All Items
                // writes them all, a kind handler All Items and its own); the
                // others keep what they had, and 0 still means checked.
                if (s.click == 0) continue;
                const bool written = s.click == IDC_ALL_ITEMS || button.id == IDC_ALL_ITEMS || button.id == s.click;
                if (written) {
                    EXPECT_EQ(member, checked ? 0 : 1) << "member of button " << button.id;
                } else {
                    EXPECT_EQ(member == 0, checked) << "member of button " << button.id;
                }
            }
        }
    });
}

TEST_F(MainDialogTest, UnitButtonsResetEveryCoordinate)
{
    RunModal(dlg, [&](Driver& driver) {
        Start(driver);
        driver.Type(Item(IDC_FROM_X), "12.5");
        driver.Type(Item(IDC_TO_Y), "3");
        driver.Click(Item(IDC_MM));
        ExpectAllEdits("0000.000");
        EXPECT_TRUE(Checked(IDC_MM));
        EXPECT_FALSE(Checked(IDC_MILS));

        driver.Type(Item(IDC_FROM_Y), "1.25");
        driver.Click(Item(IDC_MM));  // already checked: resets all the same
        ExpectAllEdits("0000.000");

        driver.Type(Item(IDC_TO_X), "7");
        driver.Click(Item(IDC_MILS));
        ExpectAllEdits("00000.0");
        EXPECT_TRUE(Checked(IDC_MILS));
        EXPECT_FALSE(Checked(IDC_MM));

        driver.Type(Item(IDC_FROM_X), "42");
        driver.Type(Item(IDC_TO_Y), "-8.5");
        driver.Click(Item(IDC_MILS));  // already checked: resets all the same
        ExpectAllEdits("00000.0");
        EXPECT_TRUE(Checked(IDC_MILS));
        int32_t units = -2;
        driver.OnDialogThread([&] { units = dlg.m_nUnits; });
        EXPECT_EQ(units, 0);
    });
}

// The edit's loss of focus reads the typed text before the toggle's handler
// writes the controls, so the text survives the click and the next Move uses
// it: for each of the four edits, each followed by another kind's click.
TEST_F(MainDialogTest, TypedTextSurvivesAToggleClickAndReachesTheNextMove)
{
    bridge.selection = {{DBX_ITEM_COMPONENT, false, 1}, {DBX_ITEM_LINE, false, 2}, {DBX_ITEM_VIA, false, 3}};
    RunModal(dlg, [&](Driver& driver) {
        Start(driver);

        driver.Type(Item(IDC_FROM_X), "55.5");
        SendMessageA(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_FROM_Y)), TRUE);
        std::string fromX;
        int32_t all = 0;
        std::vector<int32_t> toggles;
        driver.OnDialogThread([&] {
            fromX = dlg.m_strFromX;
            all = dlg.m_nAllItems;
            for (const KindToggle& kind : KIND_TOGGLES) toggles.push_back(dlg.*kind.toggle);
        });
        EXPECT_EQ(fromX, "55.5");
        EXPECT_EQ(all, -1);
        // Components checked as at start-up, every other kind clear.
        for (std::size_t i = 0; i < toggles.size(); ++i) {
            EXPECT_EQ(toggles[i], KIND_TOGGLES[i].toggle == &FormState::m_nComponents ? 0 : -1) << "toggle #" << i;
        }

        // Texts in EDITS order; after each click every kind that is still
        // checked has an item in the selection, so the Move moves something.
        std::string texts[4] = {"55.5", "00000.0", "00000.0", "00000.0"};
        const struct {
            int edit;
            const char* typed;
            int toggle;
            int32_t dx, dy;  // the Move's offset in DBU: To minus From, 2540 per mil
        } steps[] = {
            {IDC_FROM_X, "10", IDC_LINES_WIRES, -25400, 0},
            {IDC_FROM_Y, "20", IDC_VIAS, -25400, -50800},
            {IDC_TO_X, "40", IDC_ALL_ITEMS, 76200, -50800},
            {IDC_TO_Y, "80", IDC_COMPONENTS, 76200, 152400},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE("typed into " + std::to_string(step.edit) + ", clicked " + std::to_string(step.toggle));
            driver.Type(Item(step.edit), step.typed);
            texts[std::find(std::begin(EDITS), std::end(EDITS), step.edit) - std::begin(EDITS)] = step.typed;
            driver.Click(Item(step.toggle));
            for (int i = 0; i < 4; ++i) EXPECT_EQ(Text(EDITS[i]), texts[i]) << "edit " << EDITS[i];

            size_t first = 0;
            driver.OnDialogThread([&] { first = bridge.calls.size(); });
            driver.Click(Item(IDC_MOVE));
            EXPECT_TRUE(driver.MessageBoxes().empty());
            std::vector<RecordingBridge::Call> moves;
            driver.OnDialogThread([&] {
                for (size_t i = first; i < bridge.calls.size(); ++i) {
                    if (bridge.calls[i].name.compare(0, 5, "TMove") == 0) moves.push_back(bridge.calls[i]);
                }
            });
            ASSERT_FALSE(moves.empty());
            for (const RecordingBridge::Call& move : moves) {
                EXPECT_EQ(move.dx, step.dx) << move.name;
                EXPECT_EQ(move.dy, step.dy) << move.name;
            }
        }
    });
}

// A text longer than 8 characters can only come from outside (WM_SETTEXT is
// not limited). The read fails with the framework's message, and while the
// exchange runs a click's notification is dropped: OnMm does not run.
TEST_F(MainDialogTest, OverlongTextFailsTheReadAndDropsNotifications)
{
    RunModal(dlg, [&](Driver& driver) {
        Start(driver);
        SendMessageA(Item(IDC_FROM_Y), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("123456789"));
        driver.Click(Item(IDC_ALL_ITEMS));  // OnAllItems reads the controls

        HWND box = driver.WaitForMessageBox(hDlg);
        EXPECT_EQ(Driver::BoxText(box), "Please enter no more than 8 characters.");
        EXPECT_EQ(Driver::Text(box), "dialog_tests");
        driver.Click(Item(IDC_MM));  // handled inside the message box's loop
        driver.CloseMessageBox(box);

        EXPECT_EQ(driver.Focus(), Item(IDC_FROM_Y));
        DWORD start = 0, end = 0;
        SendMessageA(Item(IDC_FROM_Y), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, 9u);
        EXPECT_EQ(Text(IDC_FROM_X), "00000.0") << "OnMm ran during the exchange";
        EXPECT_TRUE(Checked(IDC_MILS));

        std::string fromY;
        int32_t allItems = 0;
        driver.OnDialogThread([&] {
            fromY = dlg.m_strFromY;
            allItems = dlg.m_nAllItems;
        });
        EXPECT_EQ(fromY, "123456789");
        EXPECT_EQ(allItems, -1) << "the exchanges after the failed check ran";
        EXPECT_TRUE(driver.MessageBoxes().empty());

        SendMessageA(Item(IDC_FROM_Y), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1"));
    });
}

// The edits are exchanged in the order From X, To Y, From Y, To X: a read that
// stops at a long text has taken the texts exchanged before it and none after
// it, and the handler's write then shows the old texts again in the edits
// exchanged after it.
TEST_F(MainDialogTest, FailedReadStopsInTheExchangeOrder)
{
    const int order[] = {IDC_FROM_X, IDC_TO_Y, IDC_FROM_Y, IDC_TO_X};
    const char* const typed[] = {"1", "2", "3", "4"};
    const char* const longText = "123456789";
    for (int stop = 0; stop < 4; ++stop) {
        SCOPED_TRACE("long text in edit " + std::to_string(order[stop]));
        RecordingBridge runBridge;
        CVectrimDlg runDlg(runBridge);
        std::string members[4], shown[4];
        RunModal(runDlg, [&](Driver& driver) {
            HWND hWnd = driver.WaitForDialog();
            for (int i = 0; i < 4; ++i) {
                SendMessageA(GetDlgItem(hWnd, order[i]), WM_SETTEXT, 0,
                             reinterpret_cast<LPARAM>(i == stop ? longText : typed[i]));
            }
            driver.Click(GetDlgItem(hWnd, IDC_ALL_ITEMS));  // OnAllItems reads, then writes
            driver.CloseMessageBox(driver.WaitForMessageBox(hWnd));
            driver.OnDialogThread([&] {
                const std::string* const read[] = {&runDlg.m_strFromX, &runDlg.m_strToY, &runDlg.m_strFromY,
                                                   &runDlg.m_strToX};
                for (int i = 0; i < 4; ++i) {
                    members[i] = *read[i];
                    shown[i] = Driver::Text(GetDlgItem(hWnd, order[i]));
                }
            });
            // A text that fits again, so that closing reads nothing that fails.
            SendMessageA(GetDlgItem(hWnd, order[stop]), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("0"));
        });
        for (int i = 0; i < 4; ++i) {
            const std::string expected = i < stop ? typed[i] : i == stop ? longText : "00000.0";
            EXPECT_EQ(members[i], expected) << "member of edit " << order[i];
            EXPECT_EQ(shown[i], expected) << "edit " << order[i];
        }
    }
}

// A read of a radio group gives the number of its checked button, or -1 when
// none is checked, whatever the member held before. The checks are set
// without a click, so no handler runs.
TEST_F(MainDialogTest, RadioReadGivesTheCheckedNumberOrMinusOne)
{
    using Member = int32_t CVectrimDlg::*;
    struct Row {
        const char* name;
        Member member;
        int32_t before;
        std::vector<std::pair<int, bool>> checks;  // every button of the group
        int32_t after;
    };
    const Row rows[] = {
        {"All Items clear, held 0", &CVectrimDlg::m_nAllItems, 0, {{IDC_ALL_ITEMS, false}}, -1},
        {"Components clear, held 0", &CVectrimDlg::m_nComponents, 0, {{IDC_COMPONENTS, false}}, -1},
        {"Lines/Wires clear, held 1", &CVectrimDlg::m_nLinesWires, 1, {{IDC_LINES_WIRES, false}}, -1},
        {"Vias clear, held 5", &CVectrimDlg::m_nVias, 5, {{IDC_VIAS, false}}, -1},
        {"Vias checked, held 1", &CVectrimDlg::m_nVias, 1, {{IDC_VIAS, true}}, 0},
        {"no unit checked, held MILS", &CVectrimDlg::m_nUnits, 0, {{IDC_MILS, false}, {IDC_MM, false}}, -1},
        {"no unit checked, held MM", &CVectrimDlg::m_nUnits, 1, {{IDC_MILS, false}, {IDC_MM, false}}, -1},
        {"MM checked, held MILS", &CVectrimDlg::m_nUnits, 0, {{IDC_MILS, false}, {IDC_MM, true}}, 1},
        {"MILS checked, held -1", &CVectrimDlg::m_nUnits, -1, {{IDC_MILS, true}, {IDC_MM, false}}, 0},
    };

    RunModal(dlg, [&](Driver& driver) {
        Start(driver);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            BOOL read = FALSE;
            int32_t after = -2;
            driver.OnDialogThread([&] {
                dlg.*row.member = row.before;
                for (const auto& check : row.checks) {
                    SendMessageA(Item(check.first), BM_SETCHECK, check.second ? BST_CHECKED : BST_UNCHECKED, 0);
                }
                read = dlg.UpdateData(TRUE);
                after = dlg.*row.member;
            });
            EXPECT_TRUE(read);
            EXPECT_EQ(after, row.after);
        }
    });
}

// The text limit holds against the user's own input: a ninth character can be
// neither typed nor pasted. Nine periods fit the edit's width, so only the
// limit can refuse the ninth.
TEST_F(MainDialogTest, NinthCharacterCanBeNeitherTypedNorPasted)
{
    RunModal(dlg, [&](Driver& driver) {
        Start(driver);
        // An overlong text is taken out again, or the next focus change would
        // open the framework's message inside the driver's synchronous call.
        auto expectText = [&](int id, const char* text, const char* what) {
            EXPECT_EQ(Text(id), text) << what;
            if (Text(id).size() > 8) SendMessageA(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("0"));
        };
        driver.Type(Item(IDC_FROM_X), ".........");
        expectText(IDC_FROM_X, "........", "typed");
        driver.Type(Item(IDC_FROM_Y), "1.2.3.4.");
        EXPECT_EQ(Text(IDC_FROM_Y), "1.2.3.4.");
        PostMessageA(Item(IDC_FROM_Y), WM_CHAR, '5', 1);
        driver.Sync();
        expectText(IDC_FROM_Y, "1.2.3.4.", "typed at the end of a full edit");

        // Ctrl+V, as the edit receives it from the keyboard, over the whole
        // text and at the end of a text of seven characters.
        bool onClipboard = false;
        driver.OnDialogThread([&] {
            const char paste[] = "9.8.7.6.5";
            HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof paste);
            if (memory == nullptr) return;
            std::memcpy(GlobalLock(memory), paste, sizeof paste);
            GlobalUnlock(memory);
            if (!OpenClipboard(hDlg)) {
                GlobalFree(memory);
                return;
            }
            EmptyClipboard();
            onClipboard = SetClipboardData(CF_TEXT, memory) != nullptr;
            if (!onClipboard) GlobalFree(memory);
            CloseClipboard();
        });
        ASSERT_TRUE(onClipboard) << "the clipboard could not be set";
        driver.Type(Item(IDC_TO_X), "");
        PostMessageA(Item(IDC_TO_X), WM_CHAR, 0x16, 1);
        driver.Sync();
        expectText(IDC_TO_X, "9.8.7.6.", "pasted over the whole text");
        driver.Type(Item(IDC_TO_Y), ".......");
        SendMessageA(Item(IDC_TO_Y), EM_SETSEL, 7, 7);
        PostMessageA(Item(IDC_TO_Y), WM_CHAR, 0x16, 1);
        driver.Sync();
        expectText(IDC_TO_Y, ".......9", "pasted at the end of seven characters");
    });
}

// The edits do not scroll: typing stops where the text fills the edit's
// width, also before the limit of 8. Eight W are wider than an edit, so each
// edit keeps as many of them as fit, and one more would not.
TEST_F(MainDialogTest, EditsTakeTypedCharactersOnlyAsFarAsTheirWidthShowsThem)
{
    RunModal(dlg, [&](Driver& driver) {
        Start(driver);
        for (int id : EDITS) {
            SCOPED_TRACE("edit " + std::to_string(id));
            driver.Type(Item(id), "WWWWWWWW");
            const std::string kept = Text(id);
            EXPECT_LT(kept.size(), 8u) << "the text scrolled: " << kept;
            EXPECT_EQ(kept, std::string(kept.size(), 'W'));
            EXPECT_GE(kept.size(), 1u);
            LONG width = 0, widthWithOneMore = 0, room = 0;
            driver.OnDialogThread([&] {
                HWND edit = Item(id);
                RECT format = {};
                SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
                room = format.right - format.left;
                HDC dc = GetDC(edit);
                HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(edit, WM_GETFONT, 0, 0)));
                const std::string more = kept + "W";
                SIZE size = {};
                GetTextExtentPoint32A(dc, kept.c_str(), static_cast<int>(kept.size()), &size);
                width = size.cx;
                GetTextExtentPoint32A(dc, more.c_str(), static_cast<int>(more.size()), &size);
                widthWithOneMore = size.cx;
                SelectObject(dc, old);
                ReleaseDC(edit, dc);
            });
            EXPECT_LE(width, room) << "the kept text is wider than the edit";
            EXPECT_GT(widthWithOneMore, room) << "one more W would still have fitted";
        }
    });
}

TEST_F(MainDialogTest, EnterAndAltMRunAMovePassAndKeepTheDialogOpen)
{
    bridge.selection = {{DBX_ITEM_COMPONENT, false, 7}};
    RunModal(dlg, [&](Driver& driver) {
        Start(driver);
        driver.Type(Item(IDC_FROM_X), "100");
        driver.Key(Item(IDC_FROM_X), VK_RETURN);
        EXPECT_TRUE(IsWindowVisible(hDlg));
        EXPECT_TRUE(driver.MessageBoxes().empty());

        driver.Type(Item(IDC_TO_Y), "2");
        PostMessageA(Item(IDC_TO_Y), WM_SYSCHAR, 'm', 1 << 29);
        driver.Sync();
        EXPECT_TRUE(IsWindowVisible(hDlg));
    });

    ASSERT_EQ(bridge.Trace(), "open close open first component#7 next close open first component#7 next close");
    EXPECT_EQ(bridge.calls[4].dx, -254000);
    EXPECT_EQ(bridge.calls[4].dy, 0);
    EXPECT_EQ(bridge.calls[9].dx, -254000);
    EXPECT_EQ(bridge.calls[9].dy, 5080);
}

TEST_F(MainDialogTest, MoveMessageComesAfterTheDesignIsReleased)
{
    RunModal(dlg, [&](Driver& driver) {
        Start(driver);
        driver.Click(Item(IDC_MOVE));
        HWND box = driver.WaitForMessageBox(hDlg);
        EXPECT_EQ(Driver::BoxText(box), "No Selected Items!");
        EXPECT_EQ(Driver::Text(box), "Vectrim");
        std::string trace;
        driver.OnDialogThread([&] { trace = bridge.Trace(); });
        EXPECT_EQ(trace, "open close open first close");
        driver.CloseMessageBox(box);
        EXPECT_TRUE(IsWindowVisible(hDlg));
    });
}

// A host that has gone away since the start is met by the Move command: the
// connection message with the stop sign, shown after the pass has released
// the design; the dialog stays open, and the next Move reaches the host again.
TEST_F(MainDialogTest, LostHostAtMoveShowsTheConnectionMessageAndStaysOpen)
{
    bridge.selection = {{DBX_ITEM_COMPONENT, false, 7}};
    const INT_PTR result = RunModal(dlg, [&](Driver& driver) {
        Start(driver);
        driver.OnDialogThread([&] { bridge.openResult = 1; });
        driver.Click(Item(IDC_MOVE));
        HWND box = driver.WaitForMessageBox(hDlg);
        EXPECT_EQ(Driver::BoxText(box), "Communication with PCAD PCB\ncannot be established!");
        EXPECT_EQ(Driver::Text(box), "Connection error");
        EXPECT_EQ(reinterpret_cast<HICON>(SendDlgItemMessageA(box, 1088, STM_GETICON, 0, 0)),
                  LoadIconA(nullptr, IDI_HAND));
        EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
        EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr);
        std::string trace;
        driver.OnDialogThread([&] { trace = bridge.Trace(); });
        EXPECT_EQ(trace, "open close open close");
        driver.CloseMessageBox(box);
        EXPECT_TRUE(IsWindowVisible(hDlg));
        EXPECT_TRUE(driver.MessageBoxes().empty());

        driver.OnDialogThread([&] { bridge.openResult = 0; });
        driver.Click(Item(IDC_MOVE));
        EXPECT_TRUE(driver.MessageBoxes().empty());
        EXPECT_TRUE(IsWindowVisible(hDlg));
    });

    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(bridge.Trace(), "open close open close open first component#7 next close");
}

TEST_F(MainDialogTest, EscCloseAndAltF4EndWithCancelAndNoBridgeCall)
{
    enum Way { ESC, SYSTEM_CLOSE, ALT_F4 };
    for (Way way : {ESC, SYSTEM_CLOSE, ALT_F4}) {
        SCOPED_TRACE("way " + std::to_string(way));
        RecordingBridge runBridge;
        CVectrimDlg runDlg(runBridge);
        const INT_PTR result = RunModal(runDlg, [&](Driver& driver) {
            HWND hWnd = driver.WaitForDialog();
            HWND focus = driver.Focus();
            switch (way) {
            case ESC: PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 1); break;
            case SYSTEM_CLOSE: PostMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0); break;
            case ALT_F4: PostMessageA(focus, WM_SYSKEYDOWN, VK_F4, 1 | (1 << 29)); break;
            }
            // A message box would hold the dialog open; the wait would fail.
            driver.WaitUntil([&] { return !IsWindow(hWnd); }, "the dialog to close");
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(runBridge.Trace(), "open close");
    }
}

// Records whether the main dialog's window was ever shown.
bool s_watchedShown = false;

LRESULT CALLBACK ShowWatch(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && GetDlgItem(call->hwnd, IDC_MOVE) != nullptr) {
        if ((call->message == WM_SHOWWINDOW && call->wParam) ||
            (call->message == WM_WINDOWPOSCHANGING &&
             (reinterpret_cast<const WINDOWPOS*>(call->lParam)->flags & SWP_SHOWWINDOW) != 0)) {
            s_watchedShown = true;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(MainDialogTest, UnreachableHostEndsTheHiddenDialogWithOk)
{
    bridge.openResult = 1;
    s_watchedShown = false;
    HHOOK watch = SetWindowsHookExA(WH_CALLWNDPROC, ShowWatch, nullptr, GetCurrentThreadId());
    const INT_PTR result = RunModal(dlg, [&](Driver& driver) {
        HWND box = driver.WaitForMessageBox(nullptr);
        HWND owner = GetWindow(box, GW_OWNER);
        EXPECT_NE(GetDlgItem(owner, IDC_MOVE), nullptr) << "not owned by the main dialog";
        EXPECT_FALSE(IsWindowVisible(owner));
        EXPECT_EQ(Driver::BoxText(box), "Communication with PCAD PCB\ncannot be established!");
        EXPECT_EQ(Driver::Text(box), "Connection error");
        EXPECT_EQ(reinterpret_cast<HICON>(SendDlgItemMessageA(box, 1088, STM_GETICON, 0, 0)),
                  LoadIconA(nullptr, IDI_HAND));
        std::string trace;
        driver.OnDialogThread([&] { trace = bridge.Trace(); });
        EXPECT_EQ(trace, "open");
        driver.CloseMessageBox(box);
        driver.WaitUntil([&] { return !IsWindow(owner); }, "the dialog to end");
    });
    UnhookWindowsHookEx(watch);

    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(bridge.Trace(), "open close");
    EXPECT_FALSE(s_watchedShown);
}

}  // namespace
