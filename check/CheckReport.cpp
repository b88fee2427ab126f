// The check tool's inspection and report.
#include "CheckReport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DbxAbi.h"
#include "DbxRecords.h"
#include "MovePass.h"

namespace {

// The quote marks are part of the text, so the report shows the message quoted wherever a sentence
// is built around it.
const char CONNECTION_MESSAGE[] = "\"Communication with PCAD PCB cannot be established!\"";

// A name padded with blanks to width characters.
std::string Padded(const std::string& text, std::size_t width) {
    // Text that fills or exceeds the width still gets one blank, so a long name pushes its column
    // to the right but never runs into the next value. "other" at width 13 gets 8 blanks.
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string Number(int n) { return std::to_string(n); }

std::string KindLine(const std::string& kind, int count, int fixed) {
    return "  " + Padded(kind, 13) + Number(count) + " (" + Number(fixed) + " fixed)\n";
}

// Changes only A to Z, whatever the locale; other bytes pass through. It works on its own copy, so
// the caller's string stays as it was.
std::string Lowercase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// text broken at blanks into lines of at most CHECK_LINE_WIDTH characters
// (a longer word stands alone), each ended by a line break. The first line
// starts with first, the others with indent.
std::string Wrapped(const std::string& text, const std::string& first = "", const std::string& indent = "") {
    std::string out;
    std::string line = first;
    std::size_t start = 0;
    // True while the line holds nothing but its prefix. The prefix brings its own spacing, so the
    // first word is joined to it without a further blank.
    bool empty = true;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // Steps over the blank. After the last word end is text.size(), so start becomes size + 1
        // and the loop ends.
        start = end + 1;
        // Two blanks in a row give an empty word between them; skipping it makes a run of blanks
        // come out as one.
        if (word.empty()) continue;
        // The 1 is the blank that would join the word to the line. Without the test of empty, a
        // word too long for any line would first push out a line holding only the prefix.
        if (!empty && line.size() + 1 + word.size() > CHECK_LINE_WIDTH) {
            out += line + "\n";
            line = indent;
            empty = true;
        }
        line += (empty ? "" : " ") + word;
        empty = false;
    }
    // The last line is still pending when the loop ends. Empty text therefore gives the first
    // prefix and a line break, not an empty string.
    return out + line + "\n";
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The key by which a folder of the search is known again: ASCII letters in
// upper case, / as \, no trailing separator.
std::string FolderKey(const std::string& folder) {
    // FolderName strips either kind of separator, so it can run before the slashes are turned.
    // "C:\Tools\" and "c:/tools" both become "C:\TOOLS". Letters outside ASCII are compared byte
    // for byte. The key serves for comparison only; the report prints the folder as it was given.
    std::string key = FolderName(folder);
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '/') c = '\\';
    }
    return key;
}

// What the report says for each failure: the line after the library's name,
// then the advice, which follows what Vectrim does.
struct LoadFailureText {
    LoadFailure failure;
    const char* headline;
    const char* advice;
};

const char PUT_BESIDE[] =
    "Put Vectrim.exe (and this tool) into the folder that holds the editor's Dbx32.dll, or start them in that "
    "folder.";

// One row for each failure the report words differently. Other has to stay the last row, because
// TextOf falls back on the last row when it finds no match. FormatLibrary puts the headline
// straight after the library's name and a colon, and wraps the advice itself, so the texts here
// carry no line breaks.
const LoadFailureText LOAD_FAILURE_TEXTS[] = {
    {LoadFailure::NotFound, "not found", PUT_BESIDE},
    {LoadFailure::MissingDependency, "found, but a library it needs is missing",
     "Dbx32.dll loads further libraries of the editor's installation, and Windows found one of them in none of "
     "the folders it searched. Put Vectrim.exe (and this tool) into the folder that holds the editor's "
     "Dbx32.dll, or start them in that folder; if they are there already, repair or reinstall PCAD PCB."},
    {LoadFailure::NotA32BitLibrary, "found, but it is not a 32-bit Windows library",
     "The file may be damaged or empty, a 64-bit library, or no library at all; Vectrim needs the editor's own "
     "32-bit Dbx32.dll. If this file is the editor's, repair or reinstall PCAD PCB. If it is not, move it out "
     "of the way, or put Vectrim.exe (and this tool) into the folder that holds the editor's Dbx32.dll and "
     "start them there."},
    {LoadFailure::MissingFunction, "found, but a library it needs lacks a function",
     "A library of the editor's installation or of Windows is not the version Dbx32.dll was made for. Repair "
     "or reinstall PCAD PCB, and check that it supports this version of Windows."},
    {LoadFailure::StartFailed, "found, but it failed to start",
     "Its own start-up reported failure. Repair or reinstall PCAD PCB."},
    {LoadFailure::CannotRead, "found, but it cannot be read",
     "Another program holds it, or this user may not read it: check the file's permissions, or try again once "
     "the other program has let go of it."},
    {LoadFailure::Refused, "found, but Windows refused to load it",
     "A security policy, an antivirus program or a signature check stopped it. Ask whoever looks after this "
     "computer to allow the editor's Dbx32.dll."},
    {LoadFailure::Other, "could not be loaded", PUT_BESIDE},
};

const LoadFailureText& TextOf(LoadFailure failure) {
    for (const LoadFailureText& text : LOAD_FAILURE_TEXTS) {
        if (text.failure == failure) return text;
    }
    return LOAD_FAILURE_TEXTS[sizeof LOAD_FAILURE_TEXTS / sizeof LOAD_FAILURE_TEXTS[0] - 1];
}

std::string ChoiceStart(const std::string& label, int moved) { return "  " + Padded(label, 18) + Number(moved); }

// A Move with this request: zero coordinates, so it moves nothing out of range.
MoveRequest ZeroRequest() {
    // No kind is chosen here and All Items is not set; the callers add the one choice they want to
    // forecast.
    MoveRequest request;
    request.fromX = request.fromY = request.toX = request.toY = "0";
    return request;
}

// The line of one kind chosen alone.
std::string KindChoiceLine(const ItemKind& kind, const DesignFacts& design, int row) {
    MoveRequest request = ZeroRequest();
    // kind.chosen is a pointer to member: the row of ITEM_KINDS itself names the flag of the
    // request to set, so a new row needs no change here.
    request.kinds.*kind.chosen = true;
    // The number comes from running the move pass over the recorded walk, not from the fixed
    // counts, so the report follows whatever rules the pass applies.
    const MoveOutlook outlook = Forecast(design.walk, request);
    // row must be the index of kind in ITEM_KINDS, since the counts are kept in the same order.
    // With 5 items of the kind and 3 moved by the forecast, 2 are reported as staying.
    const int passedOver = design.counts.kinds[row].items - outlook.moved;
    return ChoiceStart(std::string(kind.label) + " only", outlook.moved) + " would move (" +
           DbxOperationName(kind.move) + "); " + Number(passedOver) + " fixed would stay\n";
}

std::string AllItemsLine(const DesignFacts& design) {
    MoveRequest request = ZeroRequest();
    // With All Items the kinds play no part in the choice, so there is no count of items passed
    // over to print.
    request.allItems = true;
    const MoveOutlook outlook = Forecast(design.walk, request);
    return ChoiceStart(ALL_ITEMS_LABEL, outlook.moved) + " would move (" + DbxOperationName(ALL_ITEMS_MOVE) +
           ", the general move), fixed or not\n";
}

}  // namespace

// Maps Windows error codes to the failures the report tells apart. Each code stands here once; a
// code that is not listed is classified as Other. The NotFound rows are provisional:
// ClassifyLoadError turns them into MissingDependency when the file itself was found.
const LoadErrorCode LOAD_ERROR_CODES[] = {
    {2, "ERROR_FILE_NOT_FOUND", LoadFailure::NotFound},
    {3, "ERROR_PATH_NOT_FOUND", LoadFailure::NotFound},
    {126, "ERROR_MOD_NOT_FOUND", LoadFailure::NotFound},
    {14001, "ERROR_SXS_CANT_GEN_ACTCTX", LoadFailure::MissingDependency},
    // Not an image this process can run: no MZ or PE header, an empty file
    // (1006), a 64-bit or other machine's library, a 16-bit or OS/2 module
    // (188 to 202 are the errors of those formats), a damaged one.
    {11, "ERROR_BAD_FORMAT", LoadFailure::NotA32BitLibrary},
    {188, "ERROR_INVALID_STARTING_CODESEG", LoadFailure::NotA32BitLibrary},
    {189, "ERROR_INVALID_STACKSEG", LoadFailure::NotA32BitLibrary},
    {190, "ERROR_INVALID_MODULETYPE", LoadFailure::NotA32BitLibrary},
    {191, "ERROR_INVALID_EXE_SIGNATURE", LoadFailure::NotA32BitLibrary},
    {192, "ERROR_EXE_MARKED_INVALID", LoadFailure::NotA32BitLibrary},
    {193, "ERROR_BAD_EXE_FORMAT", LoadFailure::NotA32BitLibrary},
    {194, "ERROR_ITERATED_DATA_EXCEEDS_64k", LoadFailure::NotA32BitLibrary},
    {195, "ERROR_INVALID_MINALLOCSIZE", LoadFailure::NotA32BitLibrary},
    {196, "ERROR_DYNLINK_FROM_INVALID_RING", LoadFailure::NotA32BitLibrary},
    {197, "ERROR_IOPL_NOT_ENABLED", LoadFailure::NotA32BitLibrary},
    {198, "ERROR_INVALID_SEGDPL", LoadFailure::NotA32BitLibrary},
    {199, "ERROR_AUTODATASEG_EXCEEDS_64k", LoadFailure::NotA32BitLibrary},
    {200, "ERROR_RING2SEG_MUST_BE_MOVABLE", LoadFailure::NotA32BitLibrary},
    {201, "ERROR_RELOC_CHAIN_XEEDS_SEGLIM", LoadFailure::NotA32BitLibrary},
    {202, "ERROR_INFLOOP_IN_RELOC_CHAIN", LoadFailure::NotA32BitLibrary},
    {216, "ERROR_EXE_MACHINE_TYPE_MISMATCH", LoadFailure::NotA32BitLibrary},
    {1006, "ERROR_FILE_INVALID", LoadFailure::NotA32BitLibrary},
    {1154, "ERROR_INVALID_DLL", LoadFailure::NotA32BitLibrary},
    {1392, "ERROR_FILE_CORRUPT", LoadFailure::NotA32BitLibrary},
    {127, "ERROR_PROC_NOT_FOUND", LoadFailure::MissingFunction},
    {182, "ERROR_INVALID_ORDINAL", LoadFailure::MissingFunction},
    {1114, "ERROR_DLL_INIT_FAILED", LoadFailure::StartFailed},
    {5, "ERROR_ACCESS_DENIED", LoadFailure::CannotRead},
    {32, "ERROR_SHARING_VIOLATION", LoadFailure::CannotRead},
    {33, "ERROR_LOCK_VIOLATION", LoadFailure::CannotRead},
    {225, "ERROR_VIRUS_INFECTED", LoadFailure::Refused},
    {226, "ERROR_VIRUS_DELETED", LoadFailure::Refused},
    {577, "ERROR_INVALID_IMAGE_HASH", LoadFailure::Refused},
    {1260, "ERROR_ACCESS_DISABLED_BY_POLICY", LoadFailure::Refused},
    {1275, "ERROR_DRIVER_BLOCKED", LoadFailure::Refused},
    {4551, "ERROR_SYSTEM_INTEGRITY_POLICY_VIOLATION", LoadFailure::Refused},
};
const std::size_t LOAD_ERROR_CODE_COUNT = sizeof LOAD_ERROR_CODES / sizeof LOAD_ERROR_CODES[0];

// The meanings as CheckUsage prints them, in this order. CheckExitCode chooses among the same
// codes, so a change to its conditions has to be matched in these texts.
const CheckExitCodeText CHECK_EXIT_CODES[4] = {
    {CHECK_ATTACHED, "it attached to a design"},
    {CHECK_NOT_ATTACHED, "Dbx32.dll is fine, but no design could be attached"},
    {CHECK_NO_LIBRARY, "Dbx32.dll was not found or could not be loaded (or an unknown argument)"},
    {CHECK_INCOMPLETE, "Dbx32.dll lacks one of the functions Vectrim needs"},
};

LoadFailure ClassifyLoadError(uint32_t code, bool fileFound) {
    LoadFailure failure = LoadFailure::Other;
    for (std::size_t i = 0; i < LOAD_ERROR_CODE_COUNT; ++i) {
        // The scan does not stop at a match, so if a code were listed twice the later row would
        // win.
        if (LOAD_ERROR_CODES[i].code == code) failure = LOAD_ERROR_CODES[i].failure;
    }
    // Windows gives the same error whether the library itself or one that it loads is missing;
    // only the presence of the file tells them apart. Code 126 gives NotFound without the file and
    // MissingDependency with it, while code 5 gives CannotRead either way.
    return failure == LoadFailure::NotFound && fileFound ? LoadFailure::MissingDependency : failure;
}

// "C:\Tools\\" becomes "C:\Tools", and "C:\\" with two trailing separators stops at the root with
// one. The size test comes first, so an empty name comes back empty and back() is never called on
// it.
std::string FolderName(const std::string& folder) {
    std::string name = folder;
    // A drive's root ("C:\\") and the root of the current drive ("\\") keep
    // their backslash: "C:" names the current folder of drive C, not its root.
    while (name.size() > 1 && IsSeparator(name.back()) && !(name.size() == 3 && name[1] == ':')) name.pop_back();
    return name;
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
    // An empty folder gives the bare name, and testing for it first keeps back() off an empty
    // string. A folder that ends in a separator, such as a drive's root, gets no second one.
    if (folder.empty() || IsSeparator(folder.back())) return folder + name;
    return folder + "\\" + name;
}

// An empty export name marks an operation that was not found in the library; a single one is
// enough to make the whole library unusable.
bool LibraryFacts::Bound() const {
    if (!loaded) return false;
    for (const std::string& name : exportName) {
        if (name.empty()) return false;
    }
    return true;
}

const SelectionCounts::Kind& SelectionCounts::Of(int32_t itemType) const {
    // Static, so that the reference returned for an unknown item type stays valid after the call.
    static const Kind none;
    const ItemKind* kind = KindOf(itemType);
    // KindOf points into ITEM_KINDS, so the difference of the pointers is the row, which is also
    // the index into kinds.
    return kind != nullptr ? kinds[kind - ITEM_KINDS] : none;
}

// Starts from the items of unknown type, which belong to no row but are part of the selection all
// the same.
int SelectionCounts::Total() const {
    int total = other;
    for (const Kind& kind : kinds) total += kind.items;
    return total;
}

// Opens the design, walks the selection once and closes it, calling no move operation. Besides the
// counts it records the walk item by item, so that Forecast can run any number of imagined moves
// later without the editor.
DesignFacts InspectDesign(DbxBridge& bridge) {
    DesignFacts facts;
    DbxContext context;
    facts.openStatus = bridge.TOpenDesign(DBX_OPEN_MODE, DBX_OPEN_VERSION, DBX_OPEN_KIND, &context);
    if (facts.Attached()) {
        // One record for the whole walk, as the move pass uses it; the bridge
        // fills it on every successful fetch.
        DbxItem item;
        // A status other than 0 from the first fetch is taken as an empty selection.
        facts.anySelected = bridge.TGetFirstSelectedItem(&context, &item) == 0;
        if (facts.anySelected) {
            // The first item is already in the record, so it has to be handled before the next one
            // is fetched over it.
            do {
                WalkedItem walked;
                walked.itemType = item.itemType;
                const ItemKind* kind = KindOf(item.itemType);
                // isFixed reads the record as its own kind of item, so it is asked only when the
                // kind is known. Items of other types are recorded as not fixed.
                walked.fixed = kind != nullptr && kind->isFixed(item);
                facts.walk.push_back(walked);
                if (kind == nullptr) {
                    ++facts.counts.other;
                } else {
                    SelectionCounts::Kind& counts = facts.counts.kinds[kind - ITEM_KINDS];
                    ++counts.items;
                    counts.fixed += walked.fixed ? 1 : 0;
                }
            } while (bridge.TGetNextSelectedItem(&context, &item) == 0);
        }
    }
    // Reached whether or not the open succeeded, so each inspection makes exactly one close call;
    // FormatDesign prints its status in both cases.
    facts.closeStatus = bridge.TCloseDesign(&context, "");
    return facts;
}

MoveOutlook Forecast(const std::vector<WalkedItem>& walk, const MoveRequest& request) {
    // The replay takes the place of the editor: the pass runs unchanged, but it walks the recorded
    // items and its moves are only counted.
    ReplayBridge replay(walk);
    DbxContext context;
    const MoveMessage message = RunMovePass(request, context, replay);
    MoveOutlook outlook;
    outlook.moved = replay.Moves();
    // Compares the text, because a pass can end with another message, which must not be taken for
    // the one about fixed items.
    outlook.fixedReported = message.HasMessage() && std::strcmp(message.text, FIXED_ITEMS_TEXT) == 0;
    return outlook;
}

std::vector<std::string> DllSearchFolders(const std::string& programFolder, const std::string& systemFolder,
                                          const std::string& system16Folder, const std::string& windowsFolder,
                                          const std::string& currentFolder, const std::string& pathVariable) {
    // The order in which Windows looks for a library when safe DLL search mode is on: the current
    // folder comes after the system folders and before PATH. The order matters to the reader,
    // since the first folder that holds the file wins.
    std::vector<std::string> searched = {programFolder, systemFolder, system16Folder, windowsFolder, currentFolder};
    std::size_t start = 0;
    while (start <= pathVariable.size()) {
        std::size_t end = pathVariable.find(';', start);
        if (end == std::string::npos) end = pathVariable.size();
        // Skips empty entries. "A;;B" gives A, then nothing for the empty stretch at index 2, then
        // B; start ends at 5, past the size of 4.
        if (end > start) searched.push_back(pathVariable.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> folders;
    std::vector<std::string> keys;
    for (const std::string& folder : searched) {
        if (folder.empty()) continue;
        const std::string key = FolderKey(folder);
        // Only the first appearance is kept, which leaves the search order intact: a later visit
        // to the same folder could not find anything new. With C:\Tools as the program folder, an
        // entry c:/tools/ in PATH is dropped.
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        keys.push_back(key);
        folders.push_back(folder);
    }
    return folders;
}

std::string FormatLibrary(const LibraryFacts& library) {
    if (library.loaded) return library.name + ": " + library.path + "\n";
    // A path in foundAt is the evidence that the file exists, and so decides between NotFound and
    // MissingDependency.
    const LoadFailure failure = ClassifyLoadError(library.loadError, !library.foundAt.empty());
    const LoadFailureText& text = TextOf(failure);
    std::string s = library.name + ": " + text.headline;
    // An error of 0 means there is no code to show, so the bracket is left out.
    if (library.loadError != 0) s += " (Windows error " + std::to_string(library.loadError) + ")";
    if (!library.foundAt.empty()) {
        // Where Windows found it: the first folder of the search that holds a
        // file of that name.
        s += ":\n  " + library.foundAt + "\n";
    } else {
        // Depends on foundAt, not on the failure: any failure without a known file lists the
        // folders searched, even when the code is not one of the NotFound ones.
        s += "\nLooked for it in these folders, in this order:\n";
        for (const std::string& folder : library.searched) s += "  " + folder + "\n";
    }
    const std::string consequence = failure == LoadFailure::NotFound ? "Without it Vectrim says "
                                                                     : "Vectrim cannot load it either: it says ";
    s += Wrapped(consequence + CONNECTION_MESSAGE + " and ends. " + text.advice);
    return s;
}

std::string FormatOperations(const LibraryFacts& library) {
    std::string s = "Operations (export name, calling convention):\n";
    std::string missing;
    for (int i = 0; i < DBX_OPERATION_COUNT; ++i) {
        const DbxOperation op = static_cast<DbxOperation>(i);
        const std::string start = "  " + Padded(DbxOperationName(op), 23);
        if (library.exportName[i].empty()) {
            std::string tried;
            for (const std::string& name : DbxExportCandidates(op)) tried += (tried.empty() ? "" : ", ") + name;
            // Continuation lines are indented by the length of the name column, so the names tried
            // stay clear of it; that is 25 blanks for a name shorter than 23 characters.
            s += Wrapped("NOT FOUND (looked for " + tried + ")", start, std::string(start.size(), ' '));
            // Collected for the closing sentence, so that all missing operations are named
            // together once the table is done.
            missing += (missing.empty() ? "" : ", ") + std::string(DbxOperationName(op));
            continue;
        }
        s += start + Padded(library.exportName[i], 26);
        const DbxConvention convention = library.convention[i];
        // This tool never calls the move operations, so for them NotCalled is the expected state
        // and gets its own wording. For the other operations the general text is used.
        if (convention == DbxConvention::NotCalled && DbxIsMove(op)) {
            s += "not called (no moves here)";
        } else {
            s += DbxConventionText(convention);
        }
        s += "\n";
    }
    if (!missing.empty()) {
        s += Wrapped("This " + library.name + " lacks " + missing + ": Vectrim cannot use it, says " +
                     CONNECTION_MESSAGE + " and ends.");
    }
    return s;
}

std::string FormatDesign(const DesignFacts& design) {
    std::string s;
    if (!design.Attached()) {
        s += Wrapped("TOpenDesign: failed (status " + std::to_string(design.openStatus) +
                     "): no design attached. Is PCAD PCB running with a board open?");
        s += Wrapped("Vectrim says " + std::string(CONNECTION_MESSAGE) + " and ends.");
    } else {
        s += "TOpenDesign: attached\n";
        const SelectionCounts& c = design.counts;
        if (!design.anySelected) {
            s += "Selected items: none (a Move would say \"No Selected Items!\")\n";
        } else {
            // The total includes the items of other types, so the rows below it add up to this
            // number.
            s += "Selected items: " + Number(c.Total()) + "\n";
            for (int row = 0; row < ITEM_KIND_COUNT; ++row) {
                s += KindLine(Lowercase(ITEM_KINDS[row].label), c.kinds[row].items, c.kinds[row].fixed);
            }
            s += "  " + Padded("other", 13) + Number(c.other) + " (moved with All Items only)\n";
            s += "A Move would, by the kinds chosen:\n";
            // Each line runs a forecast of its own with just one kind chosen, over the same
            // recorded walk.
            for (int row = 0; row < ITEM_KIND_COUNT; ++row) s += KindChoiceLine(ITEM_KINDS[row], design, row);
            s += AllItemsLine(design);
            s += Wrapped("With several kinds chosen their counts add up. Nothing was moved here; in a real Move "
                         "the editor can still refuse an item (one that would leave the workspace), which ends "
                         "the pass.");
        }
    }
    // Outside the branches because InspectDesign closes in either case, also after a failed open.
    s += "TCloseDesign: called once (status " + std::to_string(design.closeStatus) + ")\n";
    return s;
}

int CheckExitCode(const LibraryFacts& library, const DesignFacts* design) {
    // Tested before Bound(), which is false for a library that was not loaded too and would make
    // that case look like a missing function.
    if (!library.loaded) return CHECK_NO_LIBRARY;
    if (!library.Bound()) return CHECK_INCOMPLETE;
    // A null design means that none was inspected, and counts as not attached.
    return design != nullptr && design->Attached() ? CHECK_ATTACHED : CHECK_NOT_ATTACHED;
}

namespace {

bool IsHelpSwitch(const std::string& argument) {
    const std::string a = Lowercase(argument);
    // The whole argument must match, in any letter case: "-H" and "/HELP" are accepted, "-help" is
    // not.
    return a == "/?" || a == "-?" || a == "-h" || a == "--help" || a == "/help";
}

}  // namespace

CheckCommand ReadCheckArguments(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return CheckCommand::Check;
    // One unknown argument outweighs any help switch: "/?" alone asks for the usage, "/?" followed
    // by "foo" is Unknown.
    return UnknownArgument(arguments).empty() ? CheckCommand::Usage : CheckCommand::Unknown;
}

// Reports the first argument that is no help switch, in the spelling given. An empty result means
// that there is none; this works as a signal because the message itself is never empty, even for
// an empty argument.
std::string UnknownArgument(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (!IsHelpSwitch(argument)) return "vectrim-check: unknown argument \"" + argument + "\"\n";
    }
    return std::string();
}

std::string CheckUsage() {
    std::string s = "Usage: vectrim-check [/?]\n\n";
    // The number of functions is written out in this text, while FormatOperations loops up to
    // DBX_OPERATION_COUNT; adding an operation means changing both.
    s += Wrapped("Loads Dbx32.dll exactly as Vectrim does and says what it found: the library's full path (or "
                 "why it could not be loaded, and where Windows looked for it), the eight functions Vectrim "
                 "uses, whether a design attaches, and what a Move would do with the current selection. It "
                 "moves nothing. Run it the way you run Vectrim, in the same folder.");
    s += "\nExit codes:\n";
    for (const CheckExitCodeText& exit : CHECK_EXIT_CODES) {
        // The prefix of a one-digit code is 5 characters long, the same as the indent, so wrapped
        // meanings line up under their first word.
        s += Wrapped(exit.meaning, "  " + std::to_string(exit.code) + "  ", "     ");
    }
    return s;
}
