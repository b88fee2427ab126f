// The check tool's inspection and report.
#include "CheckReport.h"

#include <cstdio>
#include <cstring>

#include "DbxAbi.h"
#include "DbxRecords.h"
#include "MovePass.h"

namespace {

// Turns gathered facts about the library and the design into report text and an exit code.
// InspectDesign walks the selection once through the bridge and keeps it as a list plus counts by
// kind. FormatDesign then works from that copy alone, replaying it through Forecast for each
// choice of kinds, so its figures come from RunMovePass itself. A row number means the same kind
// in ITEM_KINDS and in the counts, and the code relies on that throughout.
const char CONNECTION_MESSAGE[] = "\"Communication with PCAD PCB cannot be established!\"";

// A name padded with blanks to width characters.
std::string Padded(const std::string& text, std::size_t width) {
    // Text that fills the width still gets one blank, so columns never run together: "other" at
    // width 13 gets 8 blanks, a 13-character name gets 1.
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string Number(int n) { return std::to_string(n); }

std::string KindLine(const std::string& kind, int count, int fixed) {
    return "  " + Padded(kind, 13) + Number(count) + " (" + Number(fixed) + " fixed)\n";
}

std::string Lowercase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string ChoiceStart(const std::string& label, int moved) { return "  " + Padded(label, 18) + Number(moved); }

// A Move with this request: zero coordinates, so it moves nothing out of range.
MoveRequest ZeroRequest() {
    MoveRequest request;
    request.fromX = request.fromY = request.toX = request.toY = "0";
    return request;
}

// The line of one kind chosen alone.
std::string KindChoiceLine(const ItemKind& kind, const DesignFacts& design, int row) {
    MoveRequest request = ZeroRequest();
    // The row's member pointer picks the flag to set, so a new row in ITEM_KINDS needs no change
    // here.
    request.kinds.*kind.chosen = true;
    const MoveOutlook outlook = Forecast(design.walk, request);
    // With 5 items of the kind selected and 3 moved in the replay, 2 are reported as passed over.
    // This holds only if row is the index of kind in ITEM_KINDS.
    const int passedOver = design.counts.kinds[row].items - outlook.moved;
    return ChoiceStart(std::string(kind.label) + " only", outlook.moved) + " would move (" +
           DbxOperationName(kind.move) + "), " + Number(passedOver) + " fixed would be passed over\n";
}

std::string AllItemsLine(const DesignFacts& design) {
    MoveRequest request = ZeroRequest();
    request.allItems = true;
    const MoveOutlook outlook = Forecast(design.walk, request);
    return ChoiceStart(ALL_ITEMS_LABEL, outlook.moved) + " would go to the general move (" +
           DbxOperationName(ALL_ITEMS_MOVE) + "), fixed or not\n";
}

}  // namespace

bool LibraryFacts::Bound() const {
    if (!loaded) return false;
    // An empty name marks an operation that was not found, and one is enough to fail.
    for (const std::string& name : exportName) {
        if (name.empty()) return false;
    }
    return true;
}

const SelectionCounts::Kind& SelectionCounts::Of(int32_t itemType) const {
    // Static because a reference to it is returned. A kind code outside the table yields zeros
    // here, not the count in other.
    static const Kind none;
    const ItemKind* kind = KindOf(itemType);
    // Subtracting the table's start gives the row number, so KindOf must return a pointer into
    // ITEM_KINDS itself.
    return kind != nullptr ? kinds[kind - ITEM_KINDS] : none;
}

int SelectionCounts::Total() const {
    int total = other;
    for (const Kind& kind : kinds) total += kind.items;
    return total;
}

DesignFacts InspectDesign(DbxBridge& bridge) {
    DesignFacts facts;
    DbxContext context;
    facts.openStatus = bridge.TOpenDesign(DBX_OPEN_MODE, DBX_OPEN_VERSION, DBX_OPEN_KIND, &context);
    if (facts.Attached()) {
        // One record for the whole walk, as the move pass uses it; the bridge
        // fills it on every successful fetch.
        DbxItem item;
        facts.anySelected = bridge.TGetFirstSelectedItem(&context, &item) == 0;
        if (facts.anySelected) {
            do {
                WalkedItem walked;
                walked.itemType = item.itemType;
                const ItemKind* kind = KindOf(item.itemType);
                // The null test must come first: a kind outside the table has no isFixed to call
                // and is recorded as not fixed.
                walked.fixed = kind != nullptr && kind->isFixed(item);
                // Items of unknown kind are kept too, in walking order, because an All Items pass
                // has to see them in the replay.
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
    facts.closeStatus = bridge.TCloseDesign(&context, "");
    return facts;
}

MoveOutlook Forecast(const std::vector<WalkedItem>& walk, const MoveRequest& request) {
    // The replay holds a reference to walk, not a copy, and counts moves from zero, so each
    // forecast needs its own.
    ReplayBridge replay(walk);
    DbxContext context;
    const MoveMessage message = RunMovePass(request, context, replay);
    MoveOutlook outlook;
    outlook.moved = replay.Moves();
    // The text is compared because the pass can end with other messages, which must not count as a
    // report of fixed items.
    outlook.fixedReported = message.HasMessage() && std::strcmp(message.text, FIXED_ITEMS_TEXT) == 0;
    return outlook;
}

std::vector<std::string> DllSearchFolders(const std::string& programFolder, const std::string& systemFolder,
                                          const std::string& system16Folder, const std::string& windowsFolder,
                                          const std::string& currentFolder, const std::string& pathVariable) {
    std::vector<std::string> folders = {programFolder, systemFolder, system16Folder, windowsFolder, currentFolder};
    std::size_t start = 0;
    while (start <= pathVariable.size()) {
        std::size_t end = pathVariable.find(';', start);
        // Without this, the last entry would leave end at npos, start would wrap round to 0 and
        // the loop would never finish. For "C:\A;;C:\B" start goes 0, 5, 6, 11: the empty entry at
        // 5 is skipped and 11 exceeds the size of 10.
        if (end == std::string::npos) end = pathVariable.size();
        if (end > start) folders.push_back(pathVariable.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

std::string FormatLibrary(const LibraryFacts& library) {
    if (library.loaded) return library.name + ": " + library.path + "\n";
    std::string s = library.name + ": not found";
    if (library.loadError != 0) s += " (Windows error " + std::to_string(library.loadError) + ")";
    s += "\nLooked for it in these folders, in this order:\n";
    for (const std::string& folder : library.searched) s += "  " + folder + "\n";
    s += "Without it Vectrim says " + std::string(CONNECTION_MESSAGE) +
         " and ends.\nPut Vectrim.exe (and this tool) into the folder that holds the editor's " + library.name +
         ", or start them in that folder.\n";
    return s;
}

std::string FormatOperations(const LibraryFacts& library) {
    std::string s = "Operations (export name, calling convention):\n";
    std::string missing;
    for (int i = 0; i < DBX_OPERATION_COUNT; ++i) {
        const DbxOperation op = static_cast<DbxOperation>(i);
        s += "  " + Padded(DbxOperationName(op), 23);
        if (library.exportName[i].empty()) {
            std::string tried;
            for (const std::string& name : DbxExportCandidates(op)) tried += (tried.empty() ? "" : ", ") + name;
            s += "NOT FOUND (looked for " + tried + ")\n";
            missing += (missing.empty() ? "" : ", ") + std::string(DbxOperationName(op));
            // An operation without an export has no convention to show, so the rest of its line is
            // skipped.
            continue;
        }
        s += Padded(library.exportName[i], 26);
        const DbxConvention convention = library.convention[i];
        // Other operations can also be uncalled, such as fetching the next item when nothing is
        // selected; they get the general wording.
        if (convention == DbxConvention::NotCalled && DbxIsMove(op)) {
            s += "not called (this check never moves)";
        } else {
            s += DbxConventionText(convention);
        }
        s += "\n";
    }
    if (!missing.empty()) {
        s += "This " + library.name + " lacks " + missing + ": Vectrim cannot use it, says " + CONNECTION_MESSAGE +
             " and ends.\n";
    }
    return s;
}

std::string FormatDesign(const DesignFacts& design) {
    std::string s;
    if (!design.Attached()) {
        s += "TOpenDesign: failed (status " + std::to_string(design.openStatus) +
             "): no design attached. Is PCAD PCB running with a board open?\n";
        s += "Vectrim says " + std::string(CONNECTION_MESSAGE) + " and ends.\n";
    } else {
        s += "TOpenDesign: attached\n";
        const SelectionCounts& c = design.counts;
        if (!design.anySelected) {
            s += "Selected items: none (a Move would say \"No Selected Items!\")\n";
        } else {
            s += "Selected items: " + Number(c.Total()) + "\n";
            for (int row = 0; row < ITEM_KIND_COUNT; ++row) {
                s += KindLine(Lowercase(ITEM_KINDS[row].label), c.kinds[row].items, c.kinds[row].fixed);
            }
            s += "  " + Padded("other", 13) + Number(c.other) + " (moved with All Items only)\n";
            s += "A Move would, by the kinds chosen:\n";
            // Each row replays the whole selection through the pass again, so the time grows with
            // items times kinds.
            for (int row = 0; row < ITEM_KIND_COUNT; ++row) s += KindChoiceLine(ITEM_KINDS[row], design, row);
            s += AllItemsLine(design);
            s += "With several kinds chosen their counts add up. Nothing was moved here; in a real Move the\n"
                 "editor can still refuse an item (one that would leave the workspace), which ends the pass.\n";
        }
    }
    s += "TCloseDesign: called once (status " + std::to_string(design.closeStatus) + ")\n";
    return s;
}

int CheckExitCode(const LibraryFacts& library, const DesignFacts* design) {
    // Must precede the Bound test, which is also false for an unloaded library and would give
    // CHECK_INCOMPLETE instead.
    if (!library.loaded) return CHECK_NO_LIBRARY;
    if (!library.Bound()) return CHECK_INCOMPLETE;
    // A null design means no attach was tried, and it counts as not attached.
    return design != nullptr && design->Attached() ? CHECK_ATTACHED : CHECK_NOT_ATTACHED;
}
