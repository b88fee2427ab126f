// The simulated host's design file reader and picture writer, for any bytes
// as the file.
//
// A file gives a design or a clear error (a message that shows the file's
// words as text, and a line number that lies in the file), as a reference
// reading of the grammar in sim/README.md, line by line, finds it: the same
// workspace and items, or an error on the first line that breaks a rule; a
// design read is written back as the same bytes, and
// drawn without fault; one item moved by an offset from the file's last bytes
// is either refused (and nothing changes) or moved inside the workspace, and
// the design written then reads again with that item where it was moved to.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "SimDesign.h"
#include "SimSvg.h"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

// Whether a message can be shown as it is: UTF-8 in which every character is
// decoded to a code point in the shortest form, no surrogate, nothing past
// U+10FFFF, and no control character. Where not, the offset of the first
// byte that is not, else -1.
long FirstUnshowable(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > text.size()) return static_cast<long>(i);
        uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return static_cast<long>(i);
            point = (point << 6) | (next & 0x3F);
        }
        const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < shortest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF) || point < 0x20 ||
            point == 0x7F) {
            return static_cast<long>(i);
        }
        i += length;
    }
    return -1;
}

// An optional "-" and one or more digits, of a value in the signed 32-bit range.
bool ReferenceInt(const std::string& field, int32_t& value) {
    std::size_t i = field.size() > 0 && field[0] == '-' ? 1 : 0;
    if (i == field.size()) return false;
    int64_t magnitude = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9') return false;
        // Leading zeros take any number of digits; past the range it stays past.
        magnitude = std::min<int64_t>(magnitude * 10 + (field[i] - '0'), int64_t{1} << 40);
    }
    const int64_t v = field[0] == '-' ? -magnitude : magnitude;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool ReferenceFlag(const std::string& field, const std::string& key, bool& value) {
    if (field != key + "=0" && field != key + "=1") return false;
    value = field.back() == '1';
    return true;
}

// One line of the file: a comment or blank line, the workspace, an item, or
// none of these.
struct ReferenceLine {
    enum { Ignored, Workspace, Item, Bad } what = Bad;
    vsim::Rect workspace;
    vsim::Item item;
};

ReferenceLine ReadLine(const std::string& line) {
    ReferenceLine r;
    std::size_t first = 0;
    while (first < line.size() && Blank(line[first])) ++first;
    if (first == line.size() || line[first] == '#') {
        r.what = ReferenceLine::Ignored;
        return r;
    }
    for (unsigned char c : line) {
        if ((c < 0x20 && c != '\t') || c == 0x7F) return r;
    }
    std::vector<std::string> f;
    for (std::size_t i = 0; i < line.size();) {
        while (i < line.size() && Blank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !Blank(line[i])) ++i;
        if (i > start) f.push_back(line.substr(start, i - start));
    }
    if (f[0] == "workspace") {
        vsim::Rect& w = r.workspace;
        if (f.size() == 5 && ReferenceInt(f[1], w.x0) && ReferenceInt(f[2], w.y0) && ReferenceInt(f[3], w.x1) &&
            ReferenceInt(f[4], w.y1) && w.x0 < w.x1 && w.y0 < w.y1) {
            r.what = ReferenceLine::Workspace;
        }
        return r;
    }
    static const std::pair<const char*, vsim::ItemKind> kinds[] = {{"component", vsim::ItemKind::Component},
                                                                   {"line", vsim::ItemKind::Line},
                                                                   {"via", vsim::ItemKind::Via},
                                                                   {"text", vsim::ItemKind::Text}};
    vsim::Item& item = r.item;
    bool known = false;
    for (const auto& kind : kinds) {
        if (f[0] == kind.first) item.kind = kind.second, known = true;
    }
    const std::size_t points = item.kind == vsim::ItemKind::Line ? 2 : 1;
    if (!known || f.size() != 4 + 2 * points) return r;
    item.name = f[1];
    for (char c : item.name) {
        const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && std::string_view("_-+./").find(c) == std::string_view::npos) return r;
    }
    for (std::size_t p = 0; p < points; ++p) {
        if (!ReferenceInt(f[2 + 2 * p], item.points[p].x) || !ReferenceInt(f[3 + 2 * p], item.points[p].y)) return r;
    }
    if (!ReferenceFlag(f[f.size() - 2], "fixed", item.fixed) || !ReferenceFlag(f.back(), "selected", item.selected)) {
        return r;
    }
    r.what = ReferenceLine::Item;
    return r;
}

// The reference reading of the whole file: the line of the first broken
// rule (0: no workspace line), or -1 and the design's workspace and items.
int ReadReference(const std::string& text, vsim::Rect& workspace, std::vector<vsim::Item>& items) {
    bool haveWorkspace = false;
    std::set<std::string> names;
    int number = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const ReferenceLine r = ReadLine(line);
        switch (r.what) {
        case ReferenceLine::Ignored: break;
        case ReferenceLine::Bad: return number;
        case ReferenceLine::Workspace:
            if (haveWorkspace) return number;
            haveWorkspace = true;
            workspace = r.workspace;
            break;
        case ReferenceLine::Item:
            if (!haveWorkspace || !names.insert(r.item.name).second) return number;
            for (int p = 0; p < vsim::PointCount(r.item.kind); ++p) {
                if (!workspace.Contains(r.item.points[p].x, r.item.points[p].y)) return number;
            }
            items.push_back(r.item);
            break;
        }
    }
    return haveWorkspace ? -1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    vsim::Design design;
    vsim::ParseError error;
    vsim::Rect wantWorkspace;
    std::vector<vsim::Item> wantItems;
    const int wantError = ReadReference(text, wantWorkspace, wantItems);
    const bool read = vsim::ParseDesign(text, design, error);
    FUZZ_REQUIRE(read == (wantError < 0), "the file %s, the reference reading %s (line %d)",
                 read ? "reads" : "does not read", wantError < 0 ? "reads it" : "fails", read ? wantError : error.line);
    if (!read) {
        FUZZ_REQUIRE(error.line == wantError, "error on line %d, the reference reading fails on line %d: %s",
                     error.line, wantError, error.message.c_str());
        std::size_t lines = 0;
        for (std::size_t i = 0; i < text.size(); ++i) lines += text[i] == '\n' || i + 1 == text.size() ? 1 : 0;
        FUZZ_REQUIRE(!error.message.empty(), "an error without a message");
        FUZZ_REQUIRE(FirstUnshowable(error.message) < 0, "the message has a byte no terminal shows, at %ld: %s",
                     FirstUnshowable(error.message), error.message.c_str());
        FUZZ_REQUIRE(error.line >= 0 && static_cast<std::size_t>(error.line) <= lines,
                     "error on line %d of a file of %zu lines: %s", error.line, lines, error.message.c_str());
        return 0;
    }
    FUZZ_REQUIRE(design.workspace == wantWorkspace && design.items.size() == wantItems.size(),
                 "workspace or number of items (%zu) not as the reference reads them (%zu)", design.items.size(),
                 wantItems.size());
    for (std::size_t i = 0; i < wantItems.size(); ++i) {
        const vsim::Item& got = design.items[i];
        const vsim::Item& want = wantItems[i];
        FUZZ_REQUIRE(got.kind == want.kind && got.name == want.name && got.points == want.points &&
                         got.fixed == want.fixed && got.selected == want.selected,
                     "item %zu (\"%s\") is not as the reference reads it", i + 1, want.name.c_str());
    }
    const std::string written = vsim::WriteDesign(design);
    FUZZ_REQUIRE(written == text, "the design read writes back as other bytes (%zu, not %zu)", written.size(),
                 text.size());
    const std::string svg = vsim::DrawDesignSvg(design, text.substr(0, 40));
    FUZZ_REQUIRE(svg.compare(0, 5, "<?xml") == 0 && svg.size() >= 7 && svg.compare(svg.size() - 7, 7, "</svg>\n") == 0,
                 "the picture is not a whole SVG document");

    if (design.items.empty() || size < 8) return 0;
    int32_t offset[2];
    std::memcpy(offset, bytes + size - 8, sizeof offset);
    const std::size_t index = bytes[0] % design.items.size();
    const vsim::Item before = design.items[index];
    const vsim::MoveStatus status = vsim::MoveItem(design, index, offset[0], offset[1]);
    const vsim::Item& after = design.items[index];
    if (status != vsim::MoveStatus::Ok) {
        FUZZ_REQUIRE(after.points == before.points && after.moved == before.moved, "a refused move changed the item");
        return 0;
    }
    for (int p = 0; p < vsim::PointCount(after.kind); ++p) {
        FUZZ_REQUIRE(int64_t{after.points[p].x} == int64_t{before.points[p].x} + offset[0] &&
                         int64_t{after.points[p].y} == int64_t{before.points[p].y} + offset[1] &&
                         design.workspace.Contains(after.points[p].x, after.points[p].y),
                     "point %d of \"%s\" moved wrongly", p, after.name.c_str());
    }
    vsim::Design again;
    const std::string moved = vsim::WriteDesign(design);
    FUZZ_REQUIRE(vsim::ParseDesign(moved, again, error), "the design written after a move does not read: line %d: %s",
                 error.line, error.message.c_str());
    FUZZ_REQUIRE(again.items.size() == design.items.size() && again.items[index].points == after.points &&
                     again.items[index].name == after.name && again.items[index].fixed == after.fixed &&
                     again.items[index].selected == after.selected,
                 "the moved item reads back otherwise");
    vsim::DrawDesignSvg(again, "moved");
    return 0;
}
