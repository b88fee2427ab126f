// The check tool's inspection and report.
#include "CheckReport.h"

#include <cstdio>

#include "DbxAbi.h"
#include "DbxRecords.h"

namespace {

const char CONNECTION_MESSAGE[] = "\"Communication with PCAD PCB cannot be established!\"";

bool IsMove(DbxOperation operation) {
    return operation == DBX_OP_MOVE_ITEM || operation == DBX_OP_MOVE_COMPONENT || operation == DBX_OP_MOVE_LINE ||
           operation == DBX_OP_MOVE_VIA;
}

// A name padded with blanks to width characters.
std::string Padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string Number(int n) { return std::to_string(n); }

void CountItem(const DbxItem& item, SelectionCounts& counts) {
    switch (item.itemType) {
    case DBX_ITEM_COMPONENT:
        ++counts.components;
        counts.componentsFixed += item.component.isFixed != 0 ? 1 : 0;
        break;
    case DBX_ITEM_LINE:
        ++counts.lines;
        counts.linesFixed += item.line.isFixed != 0 ? 1 : 0;
        break;
    case DBX_ITEM_VIA:
        ++counts.vias;
        counts.viasFixed += item.via.isFixed != 0 ? 1 : 0;
        break;
    default:
        ++counts.other;
        break;
    }
}

std::string KindLine(const char* kind, int count, int fixed) {
    return "  " + Padded(kind, 13) + Number(count) + " (" + Number(fixed) + " fixed)\n";
}

// The choices of kinds the report tells about, each with the move call it
// leads to.
struct Choice {
    const char* label;
    const char* call;
    bool allItems;
    MoveKinds kinds;
};

const Choice CHOICES[] = {
    {"Components only", "TMoveComponent", false, {true, false, false}},
    {"Lines/Wires only", "TMoveLine", false, {false, true, false}},
    {"Vias only", "TMoveVia", false, {false, false, true}},
    {"All Items", "TMoveItem", true, {}},
};

std::string ChoiceLine(const Choice& choice, const SelectionCounts& counts) {
    MoveRequest request;
    request.allItems = choice.allItems;
    request.kinds = choice.kinds;
    const MoveOutlook outlook = OutlookOf(counts, request);
    const std::string start = "  " + Padded(choice.label, 18) + Number(outlook.moved);
    if (choice.allItems) return start + " would go to the general move (" + choice.call + "), fixed or not\n";
    return start + " would move (" + choice.call + "), " + Number(outlook.fixedPassedOver) +
           " fixed would be passed over\n";
}

}  // namespace

bool LibraryFacts::Bound() const {
    if (!loaded) return false;
    for (const std::string& name : exportName) {
        if (name.empty()) return false;
    }
    return true;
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
                CountItem(item, facts.counts);
            } while (bridge.TGetNextSelectedItem(&context, &item) == 0);
        }
    }
    facts.closeStatus = bridge.TCloseDesign(&context, "");
    return facts;
}

MoveOutlook OutlookOf(const SelectionCounts& counts, const MoveRequest& request) {
    MoveOutlook outlook;
    if (request.allItems) {
        outlook.moved = counts.Total();
        return outlook;
    }
    const auto add = [&outlook](bool chosen, int count, int fixed) {
        if (!chosen) return;
        outlook.moved += count - fixed;
        outlook.fixedPassedOver += fixed;
    };
    add(request.kinds.components, counts.components, counts.componentsFixed);
    add(request.kinds.linesWires, counts.lines, counts.linesFixed);
    add(request.kinds.vias, counts.vias, counts.viasFixed);
    return outlook;
}

std::vector<std::string> DllSearchFolders(const std::string& programFolder, const std::string& systemFolder,
                                          const std::string& system16Folder, const std::string& windowsFolder,
                                          const std::string& currentFolder, const std::string& pathVariable) {
    std::vector<std::string> folders = {programFolder, systemFolder, system16Folder, windowsFolder, currentFolder};
    std::size_t start = 0;
    while (start <= pathVariable.size()) {
        std::size_t end = pathVariable.find(';', start);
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
            continue;
        }
        s += Padded(library.exportName[i], 26);
        const DbxConvention convention = library.convention[i];
        if (convention == DbxConvention::NotCalled && IsMove(op)) {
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
            s += KindLine("components", c.components, c.componentsFixed);
            s += KindLine("lines/wires", c.lines, c.linesFixed);
            s += KindLine("vias", c.vias, c.viasFixed);
            s += "  " + Padded("other", 13) + Number(c.other) + " (moved with All Items only)\n";
            s += "A Move would, by the kinds chosen:\n";
            for (const Choice& choice : CHOICES) s += ChoiceLine(choice, c);
            s += "With several kinds chosen their counts add up. Nothing was moved here; in a real Move the\n"
                 "editor can still refuse an item (one that would leave the workspace), which ends the pass.\n";
        }
    }
    s += "TCloseDesign: called once (status " + std::to_string(design.closeStatus) + ")\n";
    return s;
}

int CheckExitCode(const LibraryFacts& library, const DesignFacts* design) {
    if (!library.loaded) return CHECK_NO_LIBRARY;
    if (!library.Bound()) return CHECK_INCOMPLETE;
    return design != nullptr && design->Attached() ? CHECK_ATTACHED : CHECK_NOT_ATTACHED;
}
