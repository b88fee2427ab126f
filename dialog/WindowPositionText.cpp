#include "WindowPositionText.h"

#include <algorithm>
#include <limits>

namespace {

// Every line end is written as CR LF byte for byte, so the file's contents
// never depend on a run-time library's text mode.
constexpr std::string_view LINE_END = "\r\n";

std::string ValueLine(int32_t value)
{
    // Plain decimal, built by hand so no locale can add grouping or signs.
    char digits[12];
    int count = 0;
    // Work on the magnitude in 64 bits: -2147483648 has no positive int32 twin.
    int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);

    std::string line;
    line.reserve(count + 3);
    if (value < 0) {
        line.push_back('-');
    }
    while (count > 0) {
        line.push_back(digits[--count]);
    }
    line.append(LINE_END);
    return line;
}

bool IsAtoiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Splits off the next line of text. A line ends at LF, with a CR right before
// the LF taken as part of the line end; a CR elsewhere stays in the line.
// Returns false when no byte is left.
bool NextLine(std::string_view& rest, std::string_view& line)
{
    if (rest.empty()) {
        return false;
    }
    std::size_t lf = rest.find('\n');
    if (lf == std::string_view::npos) {
        line = rest;
        rest = std::string_view();
        return true;
    }
    line = rest.substr(0, lf);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    rest.remove_prefix(lf + 1);
    return true;
}

}  // namespace

std::array<std::string, 5> WindowPositionLines(const WindowRect& rect)
{
    std::string section(POSITION_SECTION_LINE);
    section.append(LINE_END);
    return {section, ValueLine(rect.left), ValueLine(rect.top), ValueLine(rect.right),
            ValueLine(rect.bottom)};
}

std::string FormatWindowPosition(const WindowRect& rect)
{
    std::string text;
    for (const std::string& line : WindowPositionLines(rect)) {
        text.append(line);
    }
    return text;
}

int32_t ParsePositionValue(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && IsAtoiSpace(line[i])) {
        ++i;
    }
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
        negative = line[i] == '-';
        ++i;
    }
    // Accumulate the magnitude in 64 bits and stop growing it once it is past
    // the int32 range, so a line of any length cannot overflow.
    constexpr int64_t LIMIT = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    int64_t magnitude = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        if (magnitude <= LIMIT) {
            magnitude = magnitude * 10 + (line[i] - '0');
        }
        ++i;
    }
    int64_t value = negative ? -magnitude : magnitude;
    value = std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(value);
}

bool ParseWindowPosition(std::string_view bytes, WindowRect& rect)
{
    std::string_view rest = bytes;
    std::string_view line;
    if (!NextLine(rest, line) || line != POSITION_SECTION_LINE) {
        return false;
    }
    WindowRect read;
    int32_t* const targets[] = {&read.left, &read.top, &read.right, &read.bottom};
    for (int32_t* target : targets) {
        // Past the end of the file every value is 0 (WindowRect's default).
        if (!NextLine(rest, line)) {
            break;
        }
        *target = ParsePositionValue(line);
    }
    rect = read;
    return true;
}

bool MayApplyWindowRect(const WindowRect& rect, const std::vector<WindowRect>& workAreas)
{
    // Differences in 64 bits: right - left can exceed the int32 range, and such
    // a size cannot be passed on to the window as an int either.
    constexpr int64_t MAX_SIZE = std::numeric_limits<int32_t>::max();
    const int64_t width = static_cast<int64_t>(rect.right) - rect.left;
    const int64_t height = static_cast<int64_t>(rect.bottom) - rect.top;
    if (width <= 0 || height <= 0 || width > MAX_SIZE || height > MAX_SIZE) {
        return false;
    }
    const int64_t grabWidth = std::min<int64_t>(CAPTION_GRAB_WIDTH, width);
    for (const WindowRect& area : workAreas) {
        const bool wholeHeight = rect.top >= area.top && rect.bottom <= area.bottom;
        const int64_t columns = static_cast<int64_t>(std::min(rect.right, area.right)) - std::max(rect.left, area.left);
        if (wholeHeight && columns >= grabWidth) {
            return true;
        }
    }
    return false;
}

bool PlaceAtKeptCorner(const WindowRect& kept, const WindowSize& own, const std::vector<WindowRect>& workAreas,
                       WindowRect& placed)
{
    if (static_cast<int64_t>(kept.right) - kept.left <= 0 || static_cast<int64_t>(kept.bottom) - kept.top <= 0) {
        return false;
    }
    // A corner so far right or down that the dialog's far edge lies beyond
    // the int32 range is off every monitor anyway.
    const int64_t right = static_cast<int64_t>(kept.left) + own.width;
    const int64_t bottom = static_cast<int64_t>(kept.top) + own.height;
    if (right > std::numeric_limits<int32_t>::max() || bottom > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    const WindowRect atCorner{kept.left, kept.top, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
    if (!MayApplyWindowRect(atCorner, workAreas)) {
        return false;
    }
    placed = atCorner;
    return true;
}
