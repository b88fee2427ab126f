// The simulated host's design: a workspace and a list of items, read from and
// written to a plain-text design file (format in sim/README.md).
//
// Portable C++17. Coordinates are DBU (signed 32-bit, 10 nm; 2540 per mil).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vsim {

constexpr int32_t DBU_PER_MIL = 2540;

// Item kinds and their codes in DbxItem::itemType.
enum class ItemKind : int32_t {
    Via = 4,
    Line = 5,
    Text = 7,
    Component = 9,
};

const char* KindKeyword(ItemKind kind);  // "component", "line", "via", "text"
int PointCount(ItemKind kind);           // 2 for a line, else 1

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point& o) const { return !(*this == o); }
};

// Axis-aligned rectangle with inclusive edges, x0 < x1 and y0 < y1.
struct Rect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Contains(int64_t x, int64_t y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    bool operator==(const Rect& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};

struct Item {
    std::string name;
    ItemKind kind = ItemKind::Component;
    std::array<Point, 2> points{};  // PointCount(kind) of them are used
    bool fixed = false;
    bool selected = false;

    // Where the item came from: its line in the file (1-based; 0 for an item
    // not read from a file). Writing keeps an unmoved item's line as typed.
    int sourceLine = 0;
    bool moved = false;  // a move changed its points since it was read
};

// The lines of a design file that are not items (comments, blank lines, the
// workspace line) are kept verbatim so that a design writes back as it was read.
struct SourceLine {
    std::string text;       // the line without its line end (verbatim line)
    std::string end;        // its line end as read: "\r\n", "\n", or "\r" or "" at the end of the file
    int itemIndex = -1;     // >= 0: this line is that item's line
};

struct Design {
    Rect workspace;
    std::vector<Item> items;
    std::vector<SourceLine> lines;  // empty for a design built in code
    bool crlf = false;              // the file's first line ended with CR LF: lines not read are written so

    int FindItem(const std::string& name) const;  // index or -1
};

struct ParseError {
    int line = 0;         // 1-based; 0 when the error concerns the whole file
    std::string message;  // why, without the line number
};

// Reads a design from its text. Returns false and fills error on the first
// malformed line.
bool ParseDesign(const std::string& text, Design& design, ParseError& error);

// The design's text: every line read is written back unchanged, with its own
// line end, except the lines of moved items, which are written in the
// canonical form (with their line's end). So a design read and written again
// gives the same bytes. A design built in code is written in canonical form
// with a header comment.
std::string WriteDesign(const Design& design);

// The canonical line of one item (without line end).
std::string FormatItem(const Item& item);

// Reads a design file. On failure fills message with "PATH:LINE: why" (or
// "PATH: why" for errors that concern the whole file).
bool LoadDesignFile(const std::string& path, Design& design, std::string& message);  // path: UTF-8

// Writes text to path (UTF-8) in binary mode. False with a message on any failure.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& message);

enum class MoveStatus {
    Ok = 0,
    OutsideWorkspace,  // a point would leave the workspace (edges are inside)
    Overflow,          // a coordinate would leave the signed 32-bit range
};

const char* MoveStatusText(MoveStatus status);

// Moves all points of the item by (dx, dy), or none of them: a point that
// would overflow 32 bits or leave the workspace refuses the whole move.
// The kind and the fixed flag are not looked at.
MoveStatus MoveItem(Design& design, std::size_t index, int32_t dx, int32_t dy);

// DBU as mils, exact to 1/10000 mil (rounded half away from zero), without
// trailing zeros: 762000 -> "300", 254 -> "0.1", -1 -> "-0.0004".
std::string FormatMils(int64_t dbu);

}  // namespace vsim
