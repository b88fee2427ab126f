// Text form of the window position file Posvek.ini, and the rule for when a
// kept rectangle may be applied. Portable: no file access, no Windows header.
//
// The file holds exactly five lines, each ended by CR LF:
//   [position]
//   left
//   top
//   right
//   bottom
// The values are the dialog's outer window rectangle in screen pixels, in plain
// decimal ("-" before a negative value, no "+", no leading zeros).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A screen rectangle; right and bottom lie one past the last column and row.
struct WindowRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

inline bool operator==(const WindowRect& a, const WindowRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const WindowRect& a, const WindowRect& b) { return !(a == b); }

// The first line of the file, compared exactly (case-sensitive, whole line).
constexpr std::string_view POSITION_SECTION_LINE = "[position]";

// The five lines of the file, each with its CR LF: the section line, then left,
// top, right and bottom. They are written one by one, in this order.
std::array<std::string, 5> WindowPositionLines(const WindowRect& rect);

// The whole file: the five lines joined. (100, 200, 500, 450) gives 32 bytes.
std::string FormatWindowPosition(const WindowRect& rect);

// Converts one value line by the rules of atoi, independent of the locale:
// leading white space (0x09 to 0x0D and 0x20) is skipped, then an optional "+"
// or "-", then decimal digits up to the first other character; no digits give
// 0. A number outside the signed 32-bit range saturates to INT32_MIN or
// INT32_MAX (the file never holds one unless edited by hand).
int32_t ParsePositionValue(std::string_view line);

// Reads the file's bytes. A line ends at LF; a CR right before that LF belongs
// to the line end, any other CR is an ordinary character. Returns true when the
// first line is exactly "[position]"; then rect gets left, top, right and bottom
// from the next four lines, each value that lies beyond the end of the file
// being 0. A last line without a line end is read. rect is left alone when the
// result is false.
bool ParseWindowPosition(std::string_view bytes, WindowRect& rect);

// The columns of the dialog's caption that must lie in a work area for the
// mouse to take it: at least this many, or the whole width of a narrower
// window.
constexpr int32_t CAPTION_GRAB_WIDTH = 24;

// Whether a rectangle may be applied to the dialog: its width (right - left)
// and height (bottom - top) are both positive and fit a signed 32-bit int (so
// the caller may take them in 32 bits), and the dialog there can be grabbed:
// inside one of the given monitor work areas lie its whole height, the
// caption bar at its top included, and at least CAPTION_GRAB_WIDTH of its
// columns. A rectangle that fails this would give a dialog that is invisible,
// or whose caption is out of the mouse's reach (above a screen, under a task
// bar, a few pixels in a corner), so the dialog opens centred instead.
// Negative values are no fault: a monitor left of or above the primary one
// has them.
bool MayApplyWindowRect(const WindowRect& rect, const std::vector<WindowRect>& workAreas);

// The outer size of the dialog's window in pixels.
struct WindowSize {
    int32_t width = 0;
    int32_t height = 0;
};

// Where the dialog goes for a kept rectangle: its top-left corner at the kept
// left and top, with its own size. The kept size is not used: the dialog's
// frame is fixed, and a rectangle written at another display scale has the
// size the dialog had there, which does not fit its controls here. Returns
// false, leaving placed alone, when the kept rectangle has no size (a file
// that no shown dialog wrote) or when the dialog of its own size at the kept
// corner fails MayApplyWindowRect.
bool PlaceAtKeptCorner(const WindowRect& kept, const WindowSize& own, const std::vector<WindowRect>& workAreas,
                       WindowRect& placed);
