// The check tool's inspection and report, against a recording bridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CheckReport.h"
#include "MovePass.h"
#include "RecordingBridge.h"

namespace {

using Item = RecordingBridge::Item;
// A kind that owns none of the record's parts. The bridge therefore writes the item's fixed flag
// into every part, so code that reads any part's flag for such an item gets the listed value
// instead of the fill byte.
constexpr int32_t TEXT = RecordingBridge::ITEM_TEXT;

// The sample board's selection, in its order: U1, R1 (fixed), C1, T1, T2,
// V1, V2 (fixed), TITLE (text), J1, V3.
RecordingBridge SampleSelection() {
    // The bridge cannot be copied, because its script and player refer to the object itself.
    // Returning the freshly built value constructs it directly in the caller's variable, so those
    // references stay valid. The list holds 4 components (1 fixed), 2 lines (none fixed), 3 vias
    // (1 fixed) and 1 text item, and the expected numbers below rest on that.
    return RecordingBridge({{DBX_ITEM_COMPONENT, false, 1}, {DBX_ITEM_COMPONENT, true, 2}, {DBX_ITEM_COMPONENT, false, 3},
                            {DBX_ITEM_LINE, false, 4},      {DBX_ITEM_LINE, false, 5},     {DBX_ITEM_VIA, false, 6},
                            {DBX_ITEM_VIA, true, 7},        {TEXT, true, 8},               {DBX_ITEM_COMPONENT, false, 9},
                            {DBX_ITEM_VIA, false, 10}});
}

// Items and fixed items of each kind, then the others.
std::vector<int> Counts(const SelectionCounts& c) {
    // The order is components, fixed components, lines, fixed lines, vias, fixed vias, others.
    // With a single vector, one comparison covers all the counts and a failure prints them
    // together.
    return {c.Of(DBX_ITEM_COMPONENT).items, c.Of(DBX_ITEM_COMPONENT).fixed, c.Of(DBX_ITEM_LINE).items,
            c.Of(DBX_ITEM_LINE).fixed,      c.Of(DBX_ITEM_VIA).items,       c.Of(DBX_ITEM_VIA).fixed,
            c.other};
}

// Pointers to the request's members, so that a row of a test table can name the kinds to switch
// on.
constexpr bool MoveKinds::*COMPONENTS = &MoveKinds::components;
constexpr bool MoveKinds::*LINES = &MoveKinds::linesWires;
constexpr bool MoveKinds::*VIAS = &MoveKinds::vias;

// The calls of any move operation the bridge was given.
int MoveCalls(const RecordingBridge& bridge) {
    // Counts from the journal, so it needs keepJournal left on. A refused move call would count
    // too, as the journal takes every call whatever its result.
    int moves = 0;
    for (const RecordingBridge::Call& call : bridge.calls) moves += DbxIsMove(call.operation) ? 1 : 0;
    return moves;
}

// A library that exports every operation under its plain name. The calling conventions stay at
// their default, which the operations report shows as "not called"; tests then change single
// entries.
LibraryFacts BoundLibrary() {
    LibraryFacts library;
    library.loaded = true;
    library.path = "C:\\PCAD\\Dbx32.dll";
    // The cast relies on the operations being numbered from 0 without gaps up to
    // DBX_OPERATION_COUNT.
    for (int i = 0; i < DBX_OPERATION_COUNT; ++i) {
        library.exportName[i] = DbxOperationName(static_cast<DbxOperation>(i));
    }
    return library;
}

}  // namespace

// Follows one inspection from the calls it makes through its counts to the finished report and the
// exit code.
TEST(CheckInspection, CountsTheSelectionWithoutMovingAndClosesOnce) {
    RecordingBridge bridge = SampleSelection();
    const DesignFacts facts = InspectDesign(bridge);
    // Ten items take eleven fetches: "first" gives item 1, nine "next" calls give items 2 to 10,
    // and the tenth "next" finds nothing and ends the walk.
    EXPECT_EQ(bridge.Trace(), "open first next next next next next next next next next next close");
    EXPECT_EQ(bridge.calls.front().mode, 0);
    EXPECT_EQ(bridge.calls.front().version, 16000);
    EXPECT_EQ(bridge.calls.front().text, "pcb");
    EXPECT_EQ(bridge.calls.back().text, "");
    // Compares addresses: the close must be handed the very context that the open was given.
    EXPECT_EQ(bridge.calls.back().context, bridge.calls.front().context);
    EXPECT_TRUE(facts.Attached());
    EXPECT_TRUE(facts.anySelected);
    const SelectionCounts& c = facts.counts;
    EXPECT_EQ(Counts(c), (std::vector<int>{4, 1, 2, 0, 3, 1, 1}));
    // The fixed items are already part of their kind's count, so the total is 4 + 2 + 3 + 1 = 10
    // and not 12.
    EXPECT_EQ(c.Total(), 10);

    // The whole text is compared, so any change of wording, padding or line breaks has to be made
    // here as well. For a single kind the number that would move is its items less its fixed ones,
    // such as 4 - 1 = 3 components, while All Items takes all 10, the fixed ones and the text item
    // included.
    EXPECT_EQ(FormatDesign(facts),
              "TOpenDesign: attached\n"
              "Selected items: 10\n"
              "  components   4 (1 fixed)\n"
              "  lines/wires  2 (0 fixed)\n"
              "  vias         3 (1 fixed)\n"
              "  other        1 (moved with All Items only)\n"
              "A Move would, by the kinds chosen:\n"
              "  Components only   3 would move (TMoveComponent); 1 fixed would stay\n"
              "  Lines/Wires only  2 would move (TMoveLine); 0 fixed would stay\n"
              "  Vias only         2 would move (TMoveVia); 1 fixed would stay\n"
              "  All Items         10 would move (TMoveItem, the general move), fixed or not\n"
              "With several kinds chosen their counts add up. Nothing was moved here; in a\n"
              "real Move the editor can still refuse an item (one that would leave the\n"
              "workspace), which ends the pass.\n"
              "TCloseDesign: called once (status 0)\n");
    // The design facts go in as a pointer because there may be none: the library tests below pass
    // null.
    EXPECT_EQ(CheckExitCode(BoundLibrary(), &facts), CHECK_ATTACHED);
}

// What the report says a Move would do comes from the pass run over a replay
// of the walk: as many move calls as the pass makes over the host's own
// selection, and the fixed-items message exactly when it shows it.
TEST(CheckInspection, ForecastIsThePassOverTheWalkForEachRequest) {
    const struct {
        const char* name;
        bool all;
        // Entries a row leaves out become null member pointers, and the loop skips them.
        bool MoveKinds::*kinds[4];  // the kinds chosen, by their request members
        // Chosen kinds add up: components and vias give 3 + 2 = 5, and lines bring it to 7. With
        // all items set the kinds make no difference and the number stays 10.
        int moved;
        // True when a chosen kind has a fixed item that stays behind. Lines have none in the
        // sample, and All Items moves fixed items too, so both expect false.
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
    // One walk serves all the rows; it is const, so no forecast can change what the next one sees.
    const std::vector<WalkedItem> walk = InspectDesign(sample).walk;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MoveRequest request;
        // Start and end are the same point, since only the number of move calls matters here and
        // not the distance.
        request.fromX = request.fromY = request.toX = request.toY = "0";
        request.allItems = c.all;
        for (bool MoveKinds::*kind : c.kinds) {
            // Using a null member pointer is undefined behaviour, so the unused entries must be
            // passed over.
            if (kind != nullptr) request.kinds.*kind = true;
        }
        const MoveOutlook outlook = Forecast(walk, request);
        EXPECT_EQ(outlook.moved, c.moved);
        EXPECT_EQ(outlook.fixedReported, c.fixedReported);

        // Each row gets a new bridge. The journal only grows, so a shared one would add the move
        // calls of earlier rows to this count.
        RecordingBridge bridge = SampleSelection();
        DbxContext context;
        const MoveMessage message = RunMovePass(request, context, bridge);
        // The real pass is held against the forecast, which was itself held against the table
        // above, so all three have to agree.
        EXPECT_EQ(MoveCalls(bridge),
                  outlook.moved);
        // HasMessage comes first so that the text is read only when there is one. Any message
        // other than the fixed-items one counts as not reported.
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
    // Looks for single lines instead of comparing the whole report. Each kind leaves 2 items to
    // move (3 - 1, 4 - 2, 5 - 3), and All Items takes 3 + 4 + 5 + 2 = 14.
    for (const char* line : {"Selected items: 14\n", "  components   3 (1 fixed)\n", "  lines/wires  4 (2 fixed)\n",
                             "  vias         5 (3 fixed)\n", "  other        2 (moved with All Items only)\n",
                             "  Components only   2 would move (TMoveComponent); 1 fixed would stay\n",
                             "  Lines/Wires only  2 would move (TMoveLine); 2 fixed would stay\n",
                             "  Vias only         2 would move (TMoveVia); 3 fixed would stay\n",
                             "  All Items         14 would move (TMoveItem, the general move), fixed or not\n"}) {
        EXPECT_NE(report.find(line), std::string::npos) << "no line \"" << line << "\" in\n" << report;
    }
    EXPECT_EQ(MoveCalls(bridge),
              0);
}

// The two ways an inspection ends early. Only the failed open changes the exit code; an empty
// selection still counts as attached.
TEST(CheckInspection, FailedOpenAndEmptySelection) {
    RecordingBridge failing = SampleSelection();
    // Takes effect although the bridge is already built, because the listed script reads this
    // member at the time of the open call.
    failing.openResult = 7;
    const DesignFacts notAttached = InspectDesign(failing);
    // No fetch may follow a failed open, even though the script has ten items ready, but the close
    // is still called once.
    EXPECT_EQ(failing.Trace(), "open close");
    EXPECT_FALSE(notAttached.Attached());
    EXPECT_EQ(FormatDesign(notAttached),
              "TOpenDesign: failed (status 7): no design attached. Is PCAD PCB running with a\n"
              "board open?\n"
              "Vectrim says \"Communication with PCAD PCB cannot be established!\" and ends.\n"
              "TCloseDesign: called once (status 0)\n");
    EXPECT_EQ(CheckExitCode(BoundLibrary(), &notAttached), CHECK_NOT_ATTACHED);

    RecordingBridge empty;
    const DesignFacts none = InspectDesign(empty);
    // The first fetch already returns the exhausted result, so no "next" may follow it.
    EXPECT_EQ(empty.Trace(), "open first close");
    EXPECT_EQ(FormatDesign(none),
              "TOpenDesign: attached\n"
              "Selected items: none (a Move would say \"No Selected Items!\")\n"
              "TCloseDesign: called once (status 0)\n");
    EXPECT_EQ(CheckExitCode(BoundLibrary(), &none), CHECK_ATTACHED);
}

TEST(CheckReportLibrary, FoundMissingAndIncomplete) {
    LibraryFacts library = BoundLibrary();
    // One decorated export name among plain ones: the report must show the name found beside the
    // operation's own name.
    library.exportName[DBX_OP_GET_FIRST_SELECTED_ITEM] = "_TGetFirstSelectedItem@8";
    library.convention[DBX_OP_OPEN_DESIGN] = DbxConvention::Cdecl;
    library.convention[DBX_OP_GET_FIRST_SELECTED_ITEM] = DbxConvention::Stdcall;
    EXPECT_EQ(FormatLibrary(library), "Dbx32.dll: C:\\PCAD\\Dbx32.dll\n");
    const std::string operations = FormatOperations(library);
    EXPECT_NE(operations.find("  TOpenDesign            TOpenDesign               cdecl\n"), std::string::npos)
        << operations;
    EXPECT_NE(operations.find("  TGetFirstSelectedItem  _TGetFirstSelectedItem@8  stdcall\n"), std::string::npos)
        << operations;
    // An operation whose convention was never set reads as "not called". Move operations get a
    // wording of their own, checked next, because the inspection does not make them.
    EXPECT_NE(operations.find("  TCloseDesign           TCloseDesign              not called\n"), std::string::npos)
        << operations;
    EXPECT_NE(operations.find("  TMoveVia               TMoveVia                  not called (no moves here)\n"),
              std::string::npos)
        << operations;
    EXPECT_EQ(operations.find("lacks"), std::string::npos);

    // A single missing export is enough to make the library unusable.
    library.exportName[DBX_OP_MOVE_LINE].clear();
    EXPECT_FALSE(library.Bound());
    const std::string incomplete = FormatOperations(library);
    // The report lists the names tried, the plain one first. The number after the @ is the stdcall
    // decoration's count of argument bytes, so it differs between operations: @16 here, @8 for
    // TGetFirstSelectedItem above.
    EXPECT_NE(incomplete.find("  TMoveLine              NOT FOUND (looked for TMoveLine, _TMoveLine@16,\n"
                              "                         TMoveLine@16, _TMoveLine)\n"),
              std::string::npos)
        << incomplete;
    EXPECT_NE(incomplete.find("This Dbx32.dll lacks TMoveLine: Vectrim cannot use it, says \"Communication with\n"
                              "PCAD PCB cannot be established!\" and ends.\n"),
              std::string::npos)
        << incomplete;
    EXPECT_EQ(CheckExitCode(library, nullptr), CHECK_INCOMPLETE);

    LibraryFacts absent;
    absent.loadError = 126;
    // The arguments are given in search order, with PATH last as one string. Its doubled and its
    // trailing semicolon each yield an empty entry, which is dropped, so five folders and two from
    // PATH make seven.
    absent.searched = DllSearchFolders("C:\\Tools", "C:\\WINDOWS\\system32", "C:\\WINDOWS\\System", "C:\\WINDOWS",
                                       "D:\\Boards", "C:\\PCAD;;C:\\bin;");
    EXPECT_EQ(absent.searched, (std::vector<std::string>{"C:\\Tools", "C:\\WINDOWS\\system32", "C:\\WINDOWS\\System",
                                                         "C:\\WINDOWS", "D:\\Boards", "C:\\PCAD", "C:\\bin"}));
    EXPECT_EQ(FormatLibrary(absent),
              "Dbx32.dll: not found (Windows error 126)\n"
              "Looked for it in these folders, in this order:\n"
              "  C:\\Tools\n  C:\\WINDOWS\\system32\n  C:\\WINDOWS\\System\n  C:\\WINDOWS\n  D:\\Boards\n"
              "  C:\\PCAD\n  C:\\bin\n"
              "Without it Vectrim says \"Communication with PCAD PCB cannot be established!\"\n"
              "and ends. Put Vectrim.exe (and this tool) into the folder that holds the\n"
              "editor's Dbx32.dll, or start them in that folder.\n");
    EXPECT_EQ(CheckExitCode(absent, nullptr), CHECK_NO_LIBRARY);
}

// A folder the search comes to again is listed once, where it comes first:
// the program's folder as the current folder, the system folder in PATH, in
// another case, with a trailing backslash or with slashes.
TEST(CheckReportLibrary, FolderSearchedTwiceIsListedOnce) {
    // Of the five PATH entries only two are new. "C:\\PCAD\\Lib" stays although "C:\\PCAD" is
    // listed, because whole names are compared and not beginnings.
    EXPECT_EQ(DllSearchFolders("D:\\Boards", "C:\\WINDOWS\\system32", "C:\\WINDOWS\\System", "C:\\WINDOWS",
                               "d:\\boards\\", "C:\\windows\\SYSTEM32;C:/Windows/;C:\\PCAD;c:\\pcad\\;C:\\PCAD\\Lib"),
              (std::vector<std::string>{"D:\\Boards", "C:\\WINDOWS\\system32", "C:\\WINDOWS\\System", "C:\\WINDOWS",
                                        "C:\\PCAD", "C:\\PCAD\\Lib"}));
    // Names that differ in a letter beyond ASCII are two folders: the system
    // compares them by rules this list does not know.
    EXPECT_EQ(DllSearchFolders("C:\\\xD0\x9F", "C:\\\xD0\xBF", "C:\\S", "C:\\W", "C:\\\xD0\x9F", ""),
              (std::vector<std::string>{"C:\\\xD0\x9F", "C:\\\xD0\xBF", "C:\\S", "C:\\W"}));
}

// A root keeps its backslash ("C:" alone is the current folder of drive C);
// other folders lose a trailing one.
TEST(CheckReportLibrary, FolderNamesKeepARootsBackslash) {
    // A root written with a slash keeps that slash unchanged, a doubled trailing backslash goes
    // entirely, and the two leading backslashes of a server path stay.
    const struct {
        const char* given;
        const char* listed;
    } cases[] = {
        {"C:\\", "C:\\"},         {"Z:/", "Z:/"},
        {"\\", "\\"},             {"C:\\WINDOWS\\", "C:\\WINDOWS"},
        {"C:\\WINDOWS", "C:\\WINDOWS"}, {"C:\\PCAD\\\\", "C:\\PCAD"},
        {"\\\\server\\share\\", "\\\\server\\share"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderName(c.given), c.listed) << c.given;
    // The separator is added only where the folder does not already end in one, so a root does not
    // get a doubled backslash.
    EXPECT_EQ(PathInFolder("C:\\", "Dbx32.dll"), "C:\\Dbx32.dll");
    EXPECT_EQ(PathInFolder("C:\\PCAD", "Dbx32.dll"), "C:\\PCAD\\Dbx32.dll");
    // The root must keep its backslash in the search list as well, not just when FolderName is
    // called directly.
    EXPECT_EQ(DllSearchFolders("C:\\", "C:\\W\\system32", "C:\\W\\System", "C:\\W", "Z:\\", "").back(), "Z:\\");
}

// Each load error the system gives: what the report says of the library
// (this table restates the meaning of each code), with the file found in a
// searched folder and without.
TEST(CheckReportLibrary, LoadErrorsSayWhatWasFound) {
    const char* notA32Bit = "found, but it is not a 32-bit Windows library";
    const char* needsLibrary = "found, but a library it needs is missing";
    const struct {
        uint32_t code;
        // The text expected after "Dbx32.dll: " when a file of that name was found in a searched
        // folder.
        const char* withFile;
    } cases[] = {
        {193, notA32Bit},  {191, notA32Bit},  {192, notA32Bit},  {11, notA32Bit},   {216, notA32Bit},
        {1006, notA32Bit}, {1154, notA32Bit}, {1392, notA32Bit}, {188, notA32Bit},  {202, notA32Bit},
        {126, needsLibrary}, {2, needsLibrary}, {3, needsLibrary}, {14001, needsLibrary},
        {127, "found, but a library it needs lacks a function"},
        {182, "found, but a library it needs lacks a function"},
        {1114, "found, but it failed to start"},
        {5, "found, but it cannot be read"},  {32, "found, but it cannot be read"},
        {225, "found, but Windows refused to load it"}, {577, "found, but Windows refused to load it"},
        {1260, "found, but Windows refused to load it"}, {4551, "found, but Windows refused to load it"},
        {8, "could not be loaded"},  {999, "could not be loaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        LibraryFacts library;
        library.loadError = c.code;
        library.searched = {"C:\\Tools", "C:\\PCAD"};
        // Naming a file here is what makes the report speak of that file instead of listing the
        // folders.
        library.foundAt = "C:\\PCAD\\Dbx32.dll";
        const std::string found = FormatLibrary(library);
        // With 0 as its start position rfind can match only at the very beginning, so this is a
        // test for a prefix. The end of the report is left open.
        EXPECT_EQ(found.rfind("Dbx32.dll: " + std::string(c.withFile) + " (Windows error " + std::to_string(c.code) +
                                  "):\n  C:\\PCAD\\Dbx32.dll\nVectrim cannot load it either: it says",
                              0),
                  0u)
            << found;
        EXPECT_EQ(found.find("Looked for it"), std::string::npos) << found;
        // The exit code is the same for every load error, even when a file was found.
        EXPECT_EQ(CheckExitCode(library, nullptr), CHECK_NO_LIBRARY);

        // No file of that name where the search looked: the folders follow.
        library.foundAt.clear();
        const bool notFound = c.code == 2 || c.code == 3 || c.code == 126;
        // Without a file only 2, 3 and 126 change to "not found". The other codes keep their text
        // and are followed by the folders: 5 still reads "found, but it cannot be read", and 14001
        // still speaks of a needed library.
        const std::string headline = notFound ? "not found" : c.code == 14001 ? needsLibrary : c.withFile;
        EXPECT_EQ(FormatLibrary(library).rfind("Dbx32.dll: " + headline + " (Windows error " +
                                                   std::to_string(c.code) +
                                                   ")\nLooked for it in these folders, in this order:\n"
                                                   "  C:\\Tools\n  C:\\PCAD\n",
                                               0),
                  0u)
            << FormatLibrary(library);
    }
    std::vector<uint32_t> codes;
    for (std::size_t i = 0; i < LOAD_ERROR_CODE_COUNT; ++i) codes.push_back(LOAD_ERROR_CODES[i].code);
    // adjacent_find compares neighbours only, so equal codes have to be brought together by
    // sorting first.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end()) << "a code listed twice";
}

// Every line of the tool's own text fits an 80-column console window (79
// characters: an 80th would wrap an empty line in); a path stands alone on
// a line and is never broken. Tried with every failure, every operation
// missing under its longest names, and counts of four digits.
TEST(CheckReportLibrary, LinesFitAnEightyColumnWindow) {
    std::vector<std::string> texts = {CheckUsage()};
    for (std::size_t i = 0; i < LOAD_ERROR_CODE_COUNT; ++i) {
        // Both layouts are needed for each code: the one that names the file and the one that
        // lists the folders.
        for (bool found : {false, true}) {
            LibraryFacts library;
            library.loadError = LOAD_ERROR_CODES[i].code;
            library.searched = {"C:\\Tools"};
            if (found) library.foundAt = "C:\\Tools\\Dbx32.dll";
            texts.push_back(FormatLibrary(library));
        }
    }
    LibraryFacts other;
    // The largest unsigned 32-bit value, whose ten digits make the longest error number a headline
    // can carry.
    other.loadError = 4294967295u;
    texts.push_back(FormatLibrary(other));
    LibraryFacts none = BoundLibrary();
    // With every name empty, the report has to wrap both the names it looked for and the full list
    // of lacking operations.
    for (std::string& name : none.exportName) name.clear();
    texts.push_back(FormatOperations(none));
    LibraryFacts decorated = BoundLibrary();
    for (int i = 0; i < DBX_OPERATION_COUNT; ++i) {
        // The second candidate is the form with the leading underscore and the @ suffix, as in
        // _TMoveLine@16, which is the longest of the four.
        decorated.exportName[i] = DbxExportCandidates(static_cast<DbxOperation>(i))[1];
        decorated.convention[i] = DbxConvention::Stdcall;
    }
    texts.push_back(FormatOperations(decorated));

    std::vector<Item> items;
    for (int i = 0; i < 1111; ++i) {
        // 1111 rounds of four kinds give 4444 items. In each kind the even rounds, 556 of them,
        // are fixed and 555 are not. All items share the id 1, since nothing here tells them
        // apart.
        for (int32_t kind : {DBX_ITEM_COMPONENT, DBX_ITEM_LINE, DBX_ITEM_VIA, TEXT}) items.push_back({kind, i % 2 == 0, 1});
    }
    RecordingBridge big(items);
    texts.push_back(FormatDesign(InspectDesign(big)));
    RecordingBridge failing;
    // The smallest 32-bit value, eleven characters with its sign. It is written as a subtraction
    // because 2147483648 by itself does not fit an int.
    failing.openResult = -2147483647 - 1;
    texts.push_back(FormatDesign(InspectDesign(failing)));

    for (const std::string& text : texts) {
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            // This has to be a fatal check. If no line break were found, end + 1 would wrap round
            // to 0 and the loop would start over without end.
            ASSERT_NE(end, std::string::npos) << "a text ends with a line break:\n" << text;
            const std::string line = text.substr(start, end - start);
            // Path lines are recognised by their two-space indent and drive C, so every path put
            // into the texts above must lie on that drive to be exempt.
            const bool path = line.rfind("  C:\\", 0) == 0;
            EXPECT_TRUE(path || line.size() <= 79) << line.size() << ": " << line;
            start = end + 1;
        }
    }
}

TEST(CheckArguments, UsageForHelpUnknownArgumentsFail) {
    const struct {
        std::vector<std::string> arguments;
        CheckCommand command;
    } cases[] = {
        {{}, CheckCommand::Check},          {{"/?"}, CheckCommand::Usage},     {{"-?"}, CheckCommand::Usage},
        {{"--help"}, CheckCommand::Usage},  {{"--HELP"}, CheckCommand::Usage}, {{"-h"}, CheckCommand::Usage},
        {{"/help"}, CheckCommand::Usage},   {{"foo"}, CheckCommand::Unknown},  {{""}, CheckCommand::Unknown},
        {{"/?", "foo"}, CheckCommand::Unknown}, {{"/??"}, CheckCommand::Unknown},
        {{"/?", "-h"}, CheckCommand::Usage},
    };
    for (const auto& c : cases) {
        // The label guards against the row without arguments, where reading element 0 would be out
        // of range.
        EXPECT_EQ(ReadCheckArguments(c.arguments), c.command) << (c.arguments.empty() ? "" : c.arguments[0]);
    }
    // Only the first unknown argument is named: "foo" is reported and "bar" is not.
    EXPECT_EQ(UnknownArgument({"/?", "foo", "bar"}), "vectrim-check: unknown argument \"foo\"\n");
    EXPECT_EQ(UnknownArgument({"--help"}), "");
    // The usage ends with every exit code, in order, each with its meaning.
    const std::string usage = CheckUsage();
    EXPECT_EQ(usage.rfind("Usage: vectrim-check [/?]\n", 0), 0u) << usage;
    std::string codes = "\nExit codes:\n";
    // The expected list is built from the same table the program exposes, so it checks layout and
    // order but would follow a changed code unnoticed.
    for (const CheckExitCodeText& exit : CHECK_EXIT_CODES) {
        codes += "  " + std::to_string(exit.code) + "  " + exit.meaning + "\n";
    }
    // Compares the last part of the usage, so nothing may follow the list. The usage must be at
    // least as long as the list, or the subtraction wraps and substr throws.
    EXPECT_EQ(usage.substr(usage.size() - codes.size()), codes) << usage;
    // Fixes the numbers themselves, which the loop above takes as given: callers of the tool see 0
    // to 3, in the table's order.
    EXPECT_EQ((std::vector<int>{CHECK_EXIT_CODES[0].code, CHECK_EXIT_CODES[1].code, CHECK_EXIT_CODES[2].code,
                                CHECK_EXIT_CODES[3].code}),
              (std::vector<int>{0, 1, 2, 3}));
}
