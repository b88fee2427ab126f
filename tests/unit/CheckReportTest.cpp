// The check tool's inspection and report, against a recording bridge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CheckReport.h"
#include "MovePass.h"
#include "RecordingBridge.h"

namespace {

using Item = RecordingBridge::Item;
constexpr int32_t TEXT = RecordingBridge::ITEM_TEXT;

// The sample board's selection, in its order: U1, R1 (fixed), C1, T1, T2,
// V1, V2 (fixed), TITLE (text), J1, V3.
RecordingBridge SampleSelection() {
    return RecordingBridge({{DBX_ITEM_COMPONENT, false, 1}, {DBX_ITEM_COMPONENT, true, 2}, {DBX_ITEM_COMPONENT, false, 3},
                            {DBX_ITEM_LINE, false, 4},      {DBX_ITEM_LINE, false, 5},     {DBX_ITEM_VIA, false, 6},
                            {DBX_ITEM_VIA, true, 7},        {TEXT, true, 8},               {DBX_ITEM_COMPONENT, false, 9},
                            {DBX_ITEM_VIA, false, 10}});
}

// Items and fixed items of each kind, then the others.
std::vector<int> Counts(const SelectionCounts& c) {
    return {c.Of(DBX_ITEM_COMPONENT).items, c.Of(DBX_ITEM_COMPONENT).fixed, c.Of(DBX_ITEM_LINE).items,
            c.Of(DBX_ITEM_LINE).fixed,      c.Of(DBX_ITEM_VIA).items,       c.Of(DBX_ITEM_VIA).fixed,
            c.other};
}

constexpr bool MoveKinds::*COMPONENTS = &MoveKinds::components;
constexpr bool MoveKinds::*LINES = &MoveKinds::linesWires;
constexpr bool MoveKinds::*VIAS = &MoveKinds::vias;

// The calls of any move operation the bridge was given.
int MoveCalls(const RecordingBridge& bridge) {
    int moves = 0;
    for (const RecordingBridge::Call& call : bridge.calls) moves += DbxIsMove(call.operation) ? 1 : 0;
    return moves;
}

LibraryFacts BoundLibrary() {
    LibraryFacts library;
    library.loaded = true;
    library.path = "C:\\PCAD\\Dbx32.dll";
    for (int i = 0; i < DBX_OPERATION_COUNT; ++i) {
        library.exportName[i] = DbxOperationName(static_cast<DbxOperation>(i));
    }
    return library;
}

}  // namespace

TEST(CheckInspection, CountsTheSelectionWithoutMovingAndClosesOnce) {
    RecordingBridge bridge = SampleSelection();
    const DesignFacts facts = InspectDesign(bridge);
    EXPECT_EQ(bridge.Trace(), "open first next next next next next next next next next next close");
    EXPECT_EQ(bridge.calls.front().mode, 0);
    EXPECT_EQ(bridge.calls.front().version, 16000);
    EXPECT_EQ(bridge.calls.front().text, "pcb");
    EXPECT_EQ(bridge.calls.back().text, "");
    EXPECT_EQ(bridge.calls.back().context, bridge.calls.front().context);
    EXPECT_TRUE(facts.Attached());
    EXPECT_TRUE(facts.anySelected);
    const SelectionCounts& c = facts.counts;
    EXPECT_EQ(Counts(c), (std::vector<int>{4, 1, 2, 0, 3, 1, 1}));
    EXPECT_EQ(c.Total(), 10);

    EXPECT_EQ(FormatDesign(facts),
              "TOpenDesign: attached\n"
              "Selected items: 10\n"
              "  components   4 (1 fixed)\n"
              "  lines/wires  2 (0 fixed)\n"
              "  vias         3 (1 fixed)\n"
              "  other        1 (moved with All Items only)\n"
              "A Move would, by the kinds chosen:\n"
              "  Components only   3 would move (TMoveComponent), 1 fixed would be passed over\n"
              "  Lines/Wires only  2 would move (TMoveLine), 0 fixed would be passed over\n"
              "  Vias only         2 would move (TMoveVia), 1 fixed would be passed over\n"
              "  All Items         10 would go to the general move (TMoveItem), fixed or not\n"
              "With several kinds chosen their counts add up. Nothing was moved here; in a real Move the\n"
              "editor can still refuse an item (one that would leave the workspace), which ends the pass.\n"
              "TCloseDesign: called once (status 0)\n");
    EXPECT_EQ(CheckExitCode(BoundLibrary(), &facts), CHECK_ATTACHED);
}

// What the report says a Move would do comes from the pass run over a replay
// of the walk: as many move calls as the pass makes over the host's own
// selection, and the fixed-items message exactly when it shows it.
TEST(CheckInspection, ForecastIsThePassOverTheWalkForEachRequest) {
    const struct {
        const char* name;
        bool all;
        bool MoveKinds::*kinds[4];  // the kinds chosen, by their request members
        int moved;
        bool fixedReported;
    } cases[] = {
        {"components", false, {COMPONENTS}, 3, true},
        {"lines/wires", false, {LINES}, 2, false},
        {"vias", false, {VIAS}, 2, true},
        {"components and vias add up", false, {COMPONENTS, VIAS}, 5, true},
        {"three kinds", false, {COMPONENTS, LINES, VIAS}, 7, true},
        {"no kind", false, {}, 0, false},
        {"all items", true, {}, 10, false},
        {"all items with three kinds", true, {COMPONENTS, LINES, VIAS}, 10, false},
    };
    RecordingBridge sample = SampleSelection();
    const std::vector<WalkedItem> walk = InspectDesign(sample).walk;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MoveRequest request;
        request.fromX = request.fromY = request.toX = request.toY = "0";
        request.allItems = c.all;
        for (bool MoveKinds::*kind : c.kinds) {
            if (kind != nullptr) request.kinds.*kind = true;
        }
        const MoveOutlook outlook = Forecast(walk, request);
        EXPECT_EQ(outlook.moved, c.moved);
        EXPECT_EQ(outlook.fixedReported, c.fixedReported);

        RecordingBridge bridge = SampleSelection();
        DbxContext context;
        const MoveMessage message = RunMovePass(request, context, bridge);
        EXPECT_EQ(MoveCalls(bridge),
                  outlook.moved);
        EXPECT_EQ(message.HasMessage() && std::string(message.text) == FIXED_ITEMS_TEXT, outlook.fixedReported);
    }
}

// Fixed items of every kind, each kind with counts of its own, in mixed
// order: each fixed item is counted under its own kind only, by the fixed
// flag of its own part (the recording bridge leaves the other parts' flags
// non-zero), and a text item flagged fixed counts only as other.
TEST(CheckInspection, CountsEachKindsFixedItemsUnderThatKind) {
    RecordingBridge bridge({{DBX_ITEM_LINE, true, 1},   {DBX_ITEM_VIA, false, 2},       {DBX_ITEM_COMPONENT, true, 3},
                            {DBX_ITEM_VIA, true, 4},    {DBX_ITEM_LINE, false, 5},      {TEXT, true, 6},
                            {DBX_ITEM_VIA, true, 7},    {DBX_ITEM_COMPONENT, false, 8}, {DBX_ITEM_LINE, true, 9},
                            {DBX_ITEM_VIA, false, 10},  {DBX_ITEM_LINE, false, 11},     {TEXT, false, 12},
                            {DBX_ITEM_VIA, true, 13},   {DBX_ITEM_COMPONENT, false, 14}});
    const DesignFacts facts = InspectDesign(bridge);
    const SelectionCounts& c = facts.counts;
    EXPECT_EQ(Counts(c), (std::vector<int>{3, 1, 4, 2, 5, 3, 2}));
    const std::string report = FormatDesign(facts);
    for (const char* line : {"Selected items: 14\n", "  components   3 (1 fixed)\n", "  lines/wires  4 (2 fixed)\n",
                             "  vias         5 (3 fixed)\n", "  other        2 (moved with All Items only)\n",
                             "  Components only   2 would move (TMoveComponent), 1 fixed would be passed over\n",
                             "  Lines/Wires only  2 would move (TMoveLine), 2 fixed would be passed over\n",
                             "  Vias only         2 would move (TMoveVia), 3 fixed would be passed over\n",
                             "  All Items         14 would go to the general move (TMoveItem), fixed or not\n"}) {
        EXPECT_NE(report.find(line), std::string::npos) << "no line \"" << line << "\" in\n" << report;
    }
    EXPECT_EQ(MoveCalls(bridge),
              0);
}

TEST(CheckInspection, FailedOpenAndEmptySelection) {
    RecordingBridge failing = SampleSelection();
    failing.openResult = 7;
    const DesignFacts notAttached = InspectDesign(failing);
    EXPECT_EQ(failing.Trace(), "open close");
    EXPECT_FALSE(notAttached.Attached());
    EXPECT_EQ(FormatDesign(notAttached),
              "TOpenDesign: failed (status 7): no design attached. Is PCAD PCB running with a board open?\n"
              "Vectrim says \"Communication with PCAD PCB cannot be established!\" and ends.\n"
              "TCloseDesign: called once (status 0)\n");
    EXPECT_EQ(CheckExitCode(BoundLibrary(), &notAttached), CHECK_NOT_ATTACHED);

    RecordingBridge empty;
    const DesignFacts none = InspectDesign(empty);
    EXPECT_EQ(empty.Trace(), "open first close");
    EXPECT_EQ(FormatDesign(none),
              "TOpenDesign: attached\n"
              "Selected items: none (a Move would say \"No Selected Items!\")\n"
              "TCloseDesign: called once (status 0)\n");
    EXPECT_EQ(CheckExitCode(BoundLibrary(), &none), CHECK_ATTACHED);
}

TEST(CheckReportLibrary, FoundMissingAndIncomplete) {
    LibraryFacts library = BoundLibrary();
    library.exportName[DBX_OP_GET_FIRST_SELECTED_ITEM] = "_TGetFirstSelectedItem@8";
    library.convention[DBX_OP_OPEN_DESIGN] = DbxConvention::Cdecl;
    library.convention[DBX_OP_GET_FIRST_SELECTED_ITEM] = DbxConvention::Stdcall;
    EXPECT_EQ(FormatLibrary(library), "Dbx32.dll: C:\\PCAD\\Dbx32.dll\n");
    const std::string operations = FormatOperations(library);
    EXPECT_NE(operations.find("  TOpenDesign            TOpenDesign               cdecl\n"), std::string::npos)
        << operations;
    EXPECT_NE(operations.find("  TGetFirstSelectedItem  _TGetFirstSelectedItem@8  stdcall\n"), std::string::npos)
        << operations;
    EXPECT_NE(operations.find("  TCloseDesign           TCloseDesign              not called\n"), std::string::npos)
        << operations;
    EXPECT_NE(operations.find("  TMoveVia               TMoveVia                  not called (this check never moves)\n"),
              std::string::npos)
        << operations;
    EXPECT_EQ(operations.find("lacks"), std::string::npos);

    library.exportName[DBX_OP_MOVE_LINE].clear();
    EXPECT_FALSE(library.Bound());
    const std::string incomplete = FormatOperations(library);
    EXPECT_NE(incomplete.find("  TMoveLine              NOT FOUND (looked for TMoveLine, _TMoveLine@16, "
                              "TMoveLine@16, _TMoveLine)\n"),
              std::string::npos)
        << incomplete;
    EXPECT_NE(incomplete.find("This Dbx32.dll lacks TMoveLine: Vectrim cannot use it, says \"Communication with "
                              "PCAD PCB cannot be established!\" and ends.\n"),
              std::string::npos)
        << incomplete;
    EXPECT_EQ(CheckExitCode(library, nullptr), CHECK_INCOMPLETE);

    LibraryFacts absent;
    absent.loadError = 126;
    absent.searched = DllSearchFolders("C:\\Tools", "C:\\WINDOWS\\system32", "C:\\WINDOWS\\System", "C:\\WINDOWS",
                                       "D:\\Boards", "C:\\PCAD;;C:\\bin;");
    EXPECT_EQ(absent.searched, (std::vector<std::string>{"C:\\Tools", "C:\\WINDOWS\\system32", "C:\\WINDOWS\\System",
                                                         "C:\\WINDOWS", "D:\\Boards", "C:\\PCAD", "C:\\bin"}));
    const std::string notFound = FormatLibrary(absent);
    EXPECT_EQ(notFound.rfind("Dbx32.dll: not found (Windows error 126)\n"
                             "Looked for it in these folders, in this order:\n"
                             "  C:\\Tools\n  C:\\WINDOWS\\system32\n",
                             0),
              0u)
        << notFound;
    EXPECT_NE(notFound.find("  D:\\Boards\n  C:\\PCAD\n  C:\\bin\n"), std::string::npos) << notFound;
    EXPECT_EQ(CheckExitCode(absent, nullptr), CHECK_NO_LIBRARY);
}
