// Comparison of two designs.
#include "SimDiff.h"

#include <cstdint>
#include <vector>

namespace vsim {

namespace {

// Compares two designs and returns the differences as text with a flag. DiffDesigns looks up each
// item of the first design by name in the second, then goes through the second for names the first
// lacks, and ends with a line of counts. The helpers format text, and neither design is changed.
std::string Label(const Item& item) { return item.name + " (" + KindKeyword(item.kind) + ")"; }

std::string RectText(const Rect& r) {
    return std::to_string(r.x0) + " " + std::to_string(r.y0) + " " + std::to_string(r.x1) + " " + std::to_string(r.y1);
}

}  // namespace

DesignDiff DiffDesigns(const Design& before, const Design& after) {
    DesignDiff diff;
    int moved = 0, unchanged = 0, changed = 0, removed = 0, added = 0;
    auto line = [&](const std::string& text) { diff.report += text + "\n"; };

    if (!(before.workspace == after.workspace)) {
        line("workspace changed: " + RectText(before.workspace) + " -> " + RectText(after.workspace));
        diff.different = true;
    }
    for (const Item& b : before.items) {
        const int found = after.FindItem(b.name);
        if (found < 0) {
            line("removed " + Label(b));
            ++removed;
            continue;
        }
        const Item& a = after.items[found];
        std::vector<std::string> what;
        if (a.kind != b.kind) {
            what.push_back(std::string("kind ") + KindKeyword(b.kind) + " -> " + KindKeyword(a.kind));
        }
        if (a.fixed != b.fixed) what.push_back(std::string("fixed ") + (b.fixed ? "1 -> 0" : "0 -> 1"));
        if (a.selected != b.selected) what.push_back(std::string("selected ") + (b.selected ? "1 -> 0" : "0 -> 1"));
        // Offsets are kept in 64 bits, since two 32-bit coordinates can lie up to 4294967295
        // apart.
        int64_t dx = 0, dy = 0;
        bool rigid = true;
        // Points are compared only between equal kinds, because the number of points depends on
        // the kind. After a change of kind no move is reported.
        if (a.kind == b.kind) {
            dx = int64_t{a.points[0].x} - b.points[0].x;
            dy = int64_t{a.points[0].y} - b.points[0].y;
            // Point 0 sets the offset and the other points must share it. A line from 0,0 10,0 to
            // 5,0 15,0 is a move by dx=5; to 5,0 10,0 its second end has offset 0, so it is a
            // change.
            for (int p = 1; p < PointCount(b.kind); ++p) {
                if (int64_t{a.points[p].x} - b.points[p].x != dx || int64_t{a.points[p].y} - b.points[p].y != dy) {
                    rigid = false;
                }
            }
            if (!rigid) what.push_back("ends moved by different offsets");
        }
        const bool didMove = a.kind == b.kind && rigid && (dx != 0 || dy != 0);
        if (didMove) {
            line("moved " + Label(b) + " by dx=" + std::to_string(dx) + " dy=" + std::to_string(dy) +
                 " DBU = dx=" + FormatMils(dx) + " dy=" + FormatMils(dy) + " mil");
            ++moved;
        }
        if (!what.empty()) {
            std::string text = "changed " + Label(b) + ":";
            for (std::size_t i = 0; i < what.size(); ++i) text += (i ? ", " : " ") + what[i];
            line(text);
            ++changed;
        }
        // An item both moved and changed gets two lines and counts in both totals, so the totals
        // can add up to more than the number of items.
        if (!didMove && what.empty()) ++unchanged;
    }
    for (const Item& a : after.items) {
        if (before.FindItem(a.name) < 0) {
            line("added " + Label(a));
            ++added;
        }
    }
    diff.different = diff.different || moved || changed || removed || added;
    std::string summary = std::to_string(moved) + " moved, " + std::to_string(unchanged) + " unchanged";
    if (changed) summary += ", " + std::to_string(changed) + " changed";
    if (removed) summary += ", " + std::to_string(removed) + " removed";
    if (added) summary += ", " + std::to_string(added) + " added";
    line(summary);
    return diff;
}

}  // namespace vsim
