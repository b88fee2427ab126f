/*
 * Checks how a window rectangle is written as text, read back, and judged fit for placing the
 * dialog. Writing gives a section line followed by left, top, right and bottom, each on a line
 * ending in CR LF. Reading is more lenient about line ends and missing values, but demands the
 * exact section line and otherwise leaves the caller's rectangle alone. Placement then compares a
 * rectangle with the work areas of the monitors, either as it was kept or with the dialog's own
 * size at the kept corner. The tests share no state and are mostly tables of cases.
 */
#include "WindowPositionText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// The ends of the int32 range serve both as values to write and read and as edges whose difference
// no longer fits int32.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Builds the expected text from numeric byte values, so that the line ends are compared as the
// exact bytes.
std::string Bytes(std::initializer_list<unsigned char> list)
{
    return std::string(list.begin(), list.end());
}

TEST(WindowPositionFormat, WritesTheExactBytes)
{
    const std::string small = Bytes({0x5B, 0x70, 0x6F, 0x73, 0x69, 0x74, 0x69, 0x6F, 0x6E, 0x5D, 0x0D,
                                     0x0A, 0x31, 0x30, 0x30, 0x0D, 0x0A, 0x32, 0x30, 0x30, 0x0D, 0x0A,
                                     0x35, 0x30, 0x30, 0x0D, 0x0A, 0x34, 0x35, 0x30, 0x0D, 0x0A});
    // The section line takes 12 bytes and each three-digit value 5 with its CR LF, so 12 plus 4
    // times 5 is 32. This checks the list above before it is used as the expectation.
    ASSERT_EQ(small.size(), 32u);
    EXPECT_EQ(FormatWindowPosition({100, 200, 500, 450}), small);

    const std::string negative = FormatWindowPosition({-1280, -4, -980, 196});
    // The minus signs count towards the length: 12 for the section line, then 7, 4, 6 and 5 bytes,
    // 34 in all.
    EXPECT_EQ(negative.size(), 34u);
    EXPECT_EQ(negative, "[position]\r\n-1280\r\n-4\r\n-980\r\n196\r\n");

    // The lowest int32 has no positive counterpart in that type, so a formatter that negates the
    // value before writing its digits would fail here.
    EXPECT_EQ(FormatWindowPosition({0, kMin, kMax, -1}),
              "[position]\r\n0\r\n-2147483648\r\n2147483647\r\n-1\r\n");
}

// The separate lines and the whole text must agree byte for byte. Index 0 is the section line, and
// 1 to 4 are the values in the order left, top, right, bottom, each with its own line end.
TEST(WindowPositionFormat, LinesJoinToTheWholeFile)
{
    const WindowRect rect{-1280, -4, -980, 196};
    const auto lines = WindowPositionLines(rect);
    EXPECT_EQ(lines[0], "[position]\r\n");
    EXPECT_EQ(lines[1], "-1280\r\n");
    EXPECT_EQ(lines[4], "196\r\n");
    std::string joined;
    for (const auto& line : lines) {
        joined += line;
    }
    EXPECT_EQ(joined, FormatWindowPosition(rect));
}

// Reading does not judge the rectangle. Some of these have a right edge left of the left one, or
// extreme values, and must still come back unchanged. Whether a rectangle is usable is decided
// later by the placement functions.
TEST(WindowPositionParse, RoundTripsEveryWrittenRectangle)
{
    const WindowRect cases[] = {
        {100, 200, 500, 450}, {-1280, -4, -980, 196}, {kMin, kMax, kMin, kMax},
        {0, 0, 0, 0},         {-1, 1, -10, 10},       {1000000000, -999999999, 7, -2147483647},
    };
    for (const WindowRect& rect : cases) {
        SCOPED_TRACE(FormatWindowPosition(rect));
        // Starts from values that no case contains, so a field the parser fails to set shows up in
        // the comparison.
        WindowRect read{9, 9, 9, 9};
        ASSERT_TRUE(ParseWindowPosition(FormatWindowPosition(rect), read));
        EXPECT_EQ(read, rect);
    }
}

// The first line must match the section exactly. After it up to four values are read, absent ones
// count as 0, and further lines are ignored.
TEST(WindowPositionParse, LineEndsAndShortFiles)
{
    struct Case {
        const char* name;
        // A std::string rather than a char pointer, because one case contains a NUL, and a
        // conversion from a pointer would end the text there.
        std::string bytes;
        bool matched;
        // Compared only when matched is true.
        WindowRect rect;
    };
    // A line ends at LF, and one CR directly before it is dropped. With a doubled CR one stays in
    // the line, so the section no longer matches. With CR alone the whole text is a single line.
    // Empty lines keep their place: two empty ones, 500 and another empty one give 0, 0, 500, 0.
    const Case cases[] = {
        {"LF only", "[position]\n100\n200\n500\n450\n", true, {100, 200, 500, 450}},
        {"mixed ends", "[position]\r\n100\n200\r\n500\n450", true, {100, 200, 500, 450}},
        {"last value without line end", "[position]\r\n100\r\n200\r\n500\r\n450", true,
         {100, 200, 500, 450}},
        {"section line only", "[position]\r\n", true, {0, 0, 0, 0}},
        {"section line without line end", "[position]", true, {0, 0, 0, 0}},
        {"two values", "[position]\r\n100\r\n200\r\n", true, {100, 200, 0, 0}},
        {"extra lines ignored", "[position]\r\n1\r\n2\r\n3\r\n4\r\n5\r\n", true, {1, 2, 3, 4}},
        {"empty lines give 0", "[position]\r\n\r\n\r\n500\r\n\r\n", true, {0, 0, 500, 0}},
        // A CR that is not followed by LF is an ordinary character.
        {"CR only ends", "[position]\r100\r200\r500\r450\r", false, {}},
        {"CR inside a value line ends the number", "[position]\r\n12\r34\r\n", true, {12, 0, 0, 0}},
        {"doubled CR keeps one CR in the line", "[position]\r\r\n", false, {}},
        {"empty file", "", false, {}},
        {"upper case letter", "[Position]\r\n100\r\n200\r\n500\r\n450\r\n", false, {}},
        {"space before", " [position]\r\n100\r\n200\r\n500\r\n450\r\n", false, {}},
        {"space after", "[position] \r\n100\r\n200\r\n500\r\n450\r\n", false, {}},
        {"no brackets", "position\r\n100\r\n", false, {}},
        {"empty first line", "\r\n[position]\r\n100\r\n", false, {}},
        {"byte-order mark", "\xEF\xBB\xBF[position]\r\n100\r\n", false, {}},
        {"NUL after section", std::string("[position]\0\r\n1\r\n", 15), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sevens show two things. After a failed match they must all still be there, and after
        // a match with too few values they must have been replaced by 0.
        const WindowRect untouched{7, 7, 7, 7};
        WindowRect read = untouched;
        ASSERT_EQ(ParseWindowPosition(c.bytes, read), c.matched);
        EXPECT_EQ(read, c.matched ? c.rect : untouched);
    }
}

// Leading white space is skipped, one sign may follow, and digits are read up to the first other
// character. Without a digit the value is 0. Unlike atoi, whose behaviour is undefined for values
// that do not fit, the result beyond the range is fixed.
TEST(WindowPositionParse, ValuesFollowAtoiRules)
{
    struct Case {
        std::string line;
        int32_t value;
    };
    // In "+-5" the second sign is not a digit, so reading stops at once with 0. The last row shows
    // that saturation depends on the value and not on the number of digits, since its leading
    // zeros still give -12.
    const Case cases[] = {
        {" +7", 7},
        {"12ab", 12},
        {"ab", 0},
        {"", 0},
        {"-", 0},
        {"+", 0},
        {"- 5", 0},
        {"+-5", 0},
        {"\t\n\v\f\r 42", 42},
        {"0042", 42},
        {"-0", 0},
        {"3 4", 3},
        {"1.9", 1},
        {"0x10", 0},
        {"-1280", -1280},
        {"2147483647", kMax},
        {"-2147483648", kMin},
        // Beyond the int32 range the value saturates.
        {"2147483648", kMax},
        {"-2147483649", kMin},
        {"99999999999999999999999999999999", kMax},
        {"-00000000000000000000000000000012", -12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("line \"" + c.line + "\"");
        EXPECT_EQ(ParsePositionValue(c.line), c.value);
    }

    // The same rules applied line by line within a whole text: " +7" gives 7, "12ab" gives 12, and
    // "ab" and the empty line give 0.
    WindowRect read;
    ASSERT_TRUE(ParseWindowPosition("[position]\r\n +7\r\n12ab\r\nab\r\n\r\n", read));
    EXPECT_EQ(read, (WindowRect{7, 12, 0, 0}));
}

// A rectangle is applied only where the dialog can be grabbed: its whole
// height and at least 24 of its columns inside one monitor's work area. One
// pixel less on any side fails.
TEST(WindowPositionPlacement, NeedsPositiveSizeAndAGrabbableCaption)
{
    // The second area starts 200 rows above the primary one and ends 24 rows before it. Rows -200
    // to -1 therefore exist only on the right, and rows 1000 to 1023 only on the left.
    const std::vector<WindowRect> twoMonitors = {
        {0, 0, 1280, 1024},      // primary
        {1280, -200, 2880, 1000} // to its right, higher up
    };
    // A monitor left of the primary one and higher up, and an 800 x 600
    // screen alone.
    const std::vector<WindowRect> leftMonitor = {{0, 0, 1280, 1024}, {-1920, -300, 0, 780}};
    const std::vector<WindowRect> small = {{0, 0, 800, 600}};
    struct Case {
        const char* name;
        WindowRect rect;
        // A reference, so the vectors above have to outlive the table.
        const std::vector<WindowRect>& areas;
        bool apply;
    };
    // Right and bottom edges are exclusive, so a rectangle ending at 0 has no column on the
    // primary monitor, while a bottom of 1024 is still inside. From -376 to 24 exactly 24 columns
    // are visible, from -377 to 23 only 23. A dialog 10 columns wide must be visible in full.
    // Width may reach the int32 maximum, as from -1 to kMax - 1, but from kMin to kMax it does not
    // fit and is refused.
    const Case cases[] = {
        {"inside the primary", {100, 200, 500, 450}, twoMonitors, true},
        {"zero width", {100, 200, 100, 450}, twoMonitors, false},
        {"zero height", {100, 200, 500, 200}, twoMonitors, false},
        {"negative width", {500, 200, 100, 450}, twoMonitors, false},
        {"negative height", {100, 450, 500, 200}, twoMonitors, false},
        {"all zero (section line only)", {0, 0, 0, 0}, twoMonitors, false},
        {"two values only", {100, 200, 0, 0}, twoMonitors, false},
        {"width beyond int32", {kMin, 0, kMax, 100}, twoMonitors, false},
        {"height beyond int32", {0, -1, 100, kMax}, twoMonitors, false},
        {"largest width", {-1, 0, kMax - 1, 100}, twoMonitors, true},
        {"left of every monitor", {-1280, -4, -980, 196}, twoMonitors, false},
        {"below every monitor", {100, 1100, 500, 1300}, twoMonitors, false},
        {"far away", {-30000, -30000, -29700, -29750}, twoMonitors, false},
        {"touching the left edge only", {-300, 100, 0, 300}, twoMonitors, false},
        {"touching the bottom edge only", {100, 1024, 400, 1200}, twoMonitors, false},
        {"touching a corner only", {-300, -300, 0, 0}, twoMonitors, false},
        {"at the top-left corner", {0, 0, 400, 250}, twoMonitors, true},
        {"caption one row above the top", {0, -1, 400, 249}, twoMonitors, false},
        {"bottom on the last row", {100, 774, 500, 1024}, twoMonitors, true},
        {"bottom one row below", {100, 775, 500, 1025}, twoMonitors, false},
        {"24 columns inside at the left", {-376, 100, 24, 350}, twoMonitors, true},
        {"23 columns inside at the left", {-377, 100, 23, 350}, twoMonitors, false},
        // Below the second monitor's bottom, so only the primary one counts.
        {"24 columns inside at the right", {1256, 760, 1656, 1010}, twoMonitors, true},
        {"23 columns inside at the right", {1257, 760, 1657, 1010}, twoMonitors, false},
        {"across both, whole height in the primary", {1100, 100, 1500, 350}, twoMonitors, true},
        {"on the second monitor", {2000, -150, 2400, 100}, twoMonitors, true},
        {"above the primary, on the second", {1300, -190, 1700, 60}, twoMonitors, true},
        {"caption one row above the second", {1300, -201, 1700, 49}, twoMonitors, false},
        {"above the primary, beside the second", {100, -190, 400, -10}, twoMonitors, false},
        {"left of and above the primary, on a monitor there", {-1500, -300, -1100, -50}, leftMonitor, true},
        {"one row above that monitor", {-1500, -301, -1100, -51}, leftMonitor, false},
        {"a 5 x 5 corner of the dialog on the screen", {795, 595, 1160, 791}, small, false},
        {"only the bottom 37 rows on the screen", {200, -190, 565, 37}, small, false},
        {"filling the screen", {0, 0, 800, 600}, small, true},
        {"24 columns of it on the screen", {776, 100, 1141, 296}, small, true},
        {"23 columns of it on the screen", {777, 100, 1142, 296}, small, false},
        {"narrower than 24 columns, whole on the screen", {790, 100, 800, 120}, small, true},
        {"narrower than 24 columns, one of them off it", {791, 100, 801, 120}, small, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MayApplyWindowRect(c.rect, c.areas), c.apply);
    }
    // Without any monitor there is nowhere to place the dialog, even for the rectangle accepted in
    // the first case.
    EXPECT_FALSE(MayApplyWindowRect({100, 200, 500, 450}, {}));
}


// The dialog takes its own size at the kept corner; whether it may be placed
// there is judged for that rectangle, not the kept one. The sizes are those of
// the dialog at 96 and 192 DPI.
TEST(WindowPositionPlacement, OwnSizeAtTheKeptCorner)
{
    const std::vector<WindowRect> twoMonitors = {{0, 0, 1280, 1024}, {1280, -200, 2880, 1000}};
    const WindowSize at96{365, 196};
    const WindowSize at192{672, 358};
    struct Case {
        const char* name;
        // Only the left top corner is carried over. The width and height must be positive, but are
        // otherwise replaced by the dialog's own.
        WindowRect kept;
        WindowSize own;
        bool apply;
        WindowRect placed;
    };
    // A kept corner of 100, 200 with the size 672 by 358 gives 772, 558. A corner at -400 reaches
    // column 272 with that size and is accepted, though the kept rectangle ended at -35. From row
    // 700 it would reach 1058, below the bottom at 1024, and is refused. A corner near kMax is
    // refused because the far edge no longer fits int32.
    const Case cases[] = {
        {"written at the same scale", {100, 200, 465, 396}, at96, true, {100, 200, 465, 396}},
        {"written at 96, read at 192", {100, 200, 465, 396}, at192, true, {100, 200, 772, 558}},
        {"written at 192, read at 96", {100, 200, 772, 558}, at96, true, {100, 200, 465, 396}},
        {"on the second monitor", {2000, -150, 2365, 46}, at192, true, {2000, -150, 2672, 208}},
        {"kept off the screen, own size reaching onto it", {-400, 100, -35, 296}, at192, true,
         {-400, 100, 272, 458}},
        {"kept partly on the screen, own size off it", {-600, 100, 72, 458}, at96, false, {}},
        {"kept inside, own size reaching below the screen", {100, 700, 465, 896}, at192, false, {}},
        {"own size touching the left edge only", {-365, 100, 100, 300}, at96, false, {}},
        {"kept without a width", {100, 200, 100, 396}, at96, false, {}},
        {"kept with a negative height", {100, 396, 465, 200}, at96, false, {}},
        {"two values only", {100, 200, 0, 0}, at96, false, {}},
        {"far edge beyond int32", {kMax - 10, 0, kMax, 100}, at96, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRect placed{7, 7, 7, 7};
        EXPECT_EQ(PlaceAtKeptCorner(c.kept, c.own, twoMonitors, placed), c.apply);
        // On refusal the output keeps the caller's values, so a caller must not take it for a
        // position without checking the result.
        EXPECT_EQ(placed, c.apply ? c.placed : (WindowRect{7, 7, 7, 7}));
    }
}

}  // namespace
