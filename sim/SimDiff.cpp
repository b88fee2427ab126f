// Comparison of two designs.
#include "SimDiff.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vsim {

namespace {

std::string Label(const Item& item) { return item.name + " (" + KindKeyword(item.kind) + ")"; }

std::string RectText(const Rect& r) {
    return std::to_string(r.x0) + " " + std::to_string(r.y0) + " " + std::to_string(r.x1) + " " + std::to_string(r.y1);
}

// The design's items by name, each name at its first item (as
// Design::FindItem finds it), so that a diff takes time in proportion to the
// items rather than to their square: an open-addressing table of item
// indexes, twice the items or more, with each slot's hash beside it so that
// only a likely match compares names. The names stay the design's own.
class NameIndex {
public:
    // Each item is placed at the first free slot from its hash onward. The table keeps a reference
    // to the design's items and stores only their indexes, so the design must outlive it and its
    // item list must not change meanwhile.
    explicit NameIndex(const Design& design) : m_items(design.items) {
        // The size is a power of two, so that masking a hash with size - 1 gives a slot: 8 items
        // get 16 slots, 9 items get 32. At least half the slots stay empty, which is what ends the
        // probe loops here and in Find.
        std::size_t size = 16;
        while (size < 2 * m_items.size()) size *= 2;
        m_slots.assign(size, Slot{});
        m_mask = size - 1;
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const std::size_t hash = Hash(m_items[i].name);
            std::size_t at = hash & m_mask;
            // The probe stops at an empty slot or at an equal name. In the second case nothing is
            // stored, so a repeated name keeps the index of its first item.
            while (m_slots[at].item != EMPTY &&
                   !(m_slots[at].hash == hash && m_items[m_slots[at].item].name == m_items[i].name)) {
                at = (at + 1) & m_mask;
            }
            if (m_slots[at].item == EMPTY) m_slots[at] = Slot{hash, static_cast<uint32_t>(i)};
        }
    }

    // Follows the same probe sequence as the constructor. Nothing is ever removed from the table,
    // so the first empty slot proves that the name is absent.
    int Find(const std::string& name) const {  // index or -1
        const std::size_t hash = Hash(name);
        for (std::size_t at = hash & m_mask; m_slots[at].item != EMPTY; at = (at + 1) & m_mask) {
            if (m_slots[at].hash == hash && m_items[m_slots[at].item].name == name) {
                return static_cast<int>(m_slots[at].item);
            }
        }
        return -1;
    }

private:
    static constexpr uint32_t EMPTY = UINT32_MAX;
    struct Slot {
        std::size_t hash = 0;
        uint32_t item = EMPTY;
    };

    static std::size_t Hash(const std::string& name) { return std::hash<std::string>()(name); }

    const std::vector<Item>& m_items;
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
};

}  // namespace

// Two passes build the report: the items of before are looked up in after, giving moved, changed
// and removed lines mixed in the order of before, then the items of after are looked up in before
// for the added ones.
DesignDiff DiffDesigns(const Design& before, const Design& after) {
    DesignDiff diff;
    int moved = 0, unchanged = 0, changed = 0, removed = 0, added = 0;
    auto line = [&](const std::string& text) { diff.report += text + "\n"; };

    if (!(before.workspace == after.workspace)) {
        line("workspace changed: " + RectText(before.workspace) + " -> " + RectText(after.workspace));
        diff.different = true;
    }
    const NameIndex beforeNames(before);
    const NameIndex afterNames(after);
    for (const Item& b : before.items) {
        const int found = afterNames.Find(b.name);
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
        // The offsets are 64-bit because the difference of two 32-bit coordinates may not fit in
        // 32 bits: from -2000000000 to 2000000000 is 4000000000.
        int64_t dx = 0, dy = 0;
        bool rigid = true;
        // Points are compared only between items of one kind, as another kind may use a different
        // number of points. An item whose kind changed is reported as changed, never as moved.
        if (a.kind == b.kind) {
            dx = int64_t{a.points[0].x} - b.points[0].x;
            dy = int64_t{a.points[0].y} - b.points[0].y;
            // The first point sets the offset that the others must share. A line from x 0 and 100
            // to x 10 and 110 moved by dx=10; with ends at 10 and 120 the offsets are 10 and 20,
            // so it is reported as changed.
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
        // An item that moved and also had a flag changed gets both lines and counts in both
        // totals, so the totals may add up to more than the number of items.
        if (!what.empty()) {
            std::string text = "changed " + Label(b) + ":";
            for (std::size_t i = 0; i < what.size(); ++i) text += (i ? ", " : " ") + what[i];
            line(text);
            ++changed;
        }
        if (!didMove && what.empty()) ++unchanged;
    }
    for (const Item& a : after.items) {
        if (beforeNames.Find(a.name) < 0) {
            line("added " + Label(a));
            ++added;
        }
    }
    // A workspace difference has no counter of its own; its flag, set above, is kept here.
    diff.different = diff.different || moved || changed || removed || added;
    std::string summary = std::to_string(moved) + " moved, " + std::to_string(unchanged) + " unchanged";
    if (changed) summary += ", " + std::to_string(changed) + " changed";
    if (removed) summary += ", " + std::to_string(removed) + " removed";
    if (added) summary += ", " + std::to_string(added) + " added";
    line(summary);
    return diff;
}

}  // namespace vsim
