// The window position file's text, for any bytes as its contents.
//
// Reading never faults; each value line reads as a reference reading of it
// (atoi's grammar, saturated to the signed 32-bit range); what the program
// writes for a rectangle (the one read, or one taken from the bytes) reads
// back as the same rectangle; and placing a kept rectangle against work areas
// taken from the bytes gives the dialog's own size at the kept corner, or
// leaves it alone. A rectangle may be applied exactly where a reference
// judgement says the dialog can be grabbed: a positive size, its every row
// inside one work area and 24 of its columns (all, when it is narrower) there
// too.
#include "FuzzDraws.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "WindowPositionText.h"

namespace {

int32_t ReferenceValue(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    while (i < line.size() && line[i] == '0') ++i;
    std::string digits;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') digits += line[i++];
    if (digits.size() > 10) return negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    long long value = digits.empty() ? 0 : std::stoll(digits);
    if (negative) value = -value;
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// The file's lines as ParseWindowPosition splits them (LF ends a line; a CR
// right before it belongs to the end).
std::vector<std::string_view> Lines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        std::string_view line = bytes.substr(0, lf);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
    }
    return lines;
}

void RequireRoundTrip(const WindowRect& rect) {
    const std::string text = FormatWindowPosition(rect);
    std::string joined;
    for (const std::string& line : WindowPositionLines(rect)) joined += line;
    FUZZ_REQUIRE(joined == text, "the five lines differ from the file text");
    WindowRect back{1, 2, 3, 4};
    FUZZ_REQUIRE(ParseWindowPosition(text, back) && back == rect, "(%d, %d, %d, %d) written reads back as (%d, %d, %d, %d)",
                 rect.left, rect.top, rect.right, rect.bottom, back.left, back.top, back.right, back.bottom);
}

// The rows and columns of the rectangle that one area holds, counted apart.
bool ReferenceGrabbable(const WindowRect& rect, const std::vector<WindowRect>& areas) {
    const int64_t width = int64_t{rect.right} - rect.left;
    const int64_t height = int64_t{rect.bottom} - rect.top;
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int32_t>::max() ||
        height > std::numeric_limits<int32_t>::max())
        return false;
    for (const WindowRect& area : areas) {
        const int64_t firstRow = std::max<int64_t>(rect.top, area.top);
        const int64_t endRow = std::min<int64_t>(rect.bottom, area.bottom);
        const int64_t rowsInside = endRow > firstRow ? endRow - firstRow : 0;
        const int64_t firstColumn = std::max<int64_t>(rect.left, area.left);
        const int64_t endColumn = std::min<int64_t>(rect.right, area.right);
        const int64_t columnsInside = endColumn > firstColumn ? endColumn - firstColumn : 0;
        if (rowsInside == height && columnsInside >= std::min<int64_t>(24, width)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const WindowRect untouched{-7, -8, -9, -10};
    WindowRect rect = untouched;
    const bool read = ParseWindowPosition(text, rect);

    const std::vector<std::string_view> lines = Lines(text);
    const bool section = !lines.empty() && lines[0] == POSITION_SECTION_LINE;
    FUZZ_REQUIRE(read == section, "read %d, yet the first line is%s the section line", read, section ? "" : " not");
    if (read) {
        const int32_t* const values[] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
        for (std::size_t i = 0; i < 4; ++i) {
            const int32_t want = i + 1 < lines.size() ? ReferenceValue(lines[i + 1]) : 0;
            FUZZ_REQUIRE(*values[i] == want, "value %zu reads as %d, the reference reads %d", i + 1, *values[i], want);
        }
        RequireRoundTrip(rect);
    } else {
        FUZZ_REQUIRE(rect == untouched, "the rectangle changed although the file was not read");
    }

    // Any rectangle, the kept one's placement against work areas from the bytes.
    FuzzDraws data(bytes, size);
    WindowRect any;
    any.left = data.ConsumeIntegral<int32_t>();
    any.top = data.ConsumeIntegral<int32_t>();
    any.right = data.ConsumeIntegral<int32_t>();
    any.bottom = data.ConsumeIntegral<int32_t>();
    RequireRoundTrip(any);
    WindowSize own;
    own.width = data.ConsumeIntegral<int32_t>();
    own.height = data.ConsumeIntegral<int32_t>();
    std::vector<WindowRect> areas;
    while (data.remaining_bytes() >= 16 && areas.size() < 8) {
        WindowRect area;
        area.left = data.ConsumeIntegral<int32_t>();
        area.top = data.ConsumeIntegral<int32_t>();
        area.right = data.ConsumeIntegral<int32_t>();
        area.bottom = data.ConsumeIntegral<int32_t>();
        areas.push_back(area);
    }
    const WindowRect before{5, 6, 7, 8};
    WindowRect placed = before;
    if (PlaceAtKeptCorner(any, own, areas, placed)) {
        FUZZ_REQUIRE(placed.left == any.left && placed.top == any.top &&
                         int64_t{placed.right} - placed.left == own.width &&
                         int64_t{placed.bottom} - placed.top == own.height && MayApplyWindowRect(placed, areas),
                     "placed (%d, %d, %d, %d) is not the own size %dx%d at the kept corner (%d, %d)", placed.left,
                     placed.top, placed.right, placed.bottom, own.width, own.height, any.left, any.top);
    } else {
        FUZZ_REQUIRE(placed == before, "placed changed although the rectangle was not placed");
    }
    FUZZ_REQUIRE(MayApplyWindowRect(any, areas) == ReferenceGrabbable(any, areas),
                 "(%d, %d, %d, %d) %s applied, yet the dialog there %s be grabbed", any.left, any.top, any.right,
                 any.bottom, MayApplyWindowRect(any, areas) ? "is" : "is not",
                 ReferenceGrabbable(any, areas) ? "can" : "cannot");
    return 0;
}
