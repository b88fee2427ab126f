// Design file reading and writing, the move rule and the mil formatting.
#include <gtest/gtest.h>

#include <climits>
#include <regex>
#include <string>

#include "SimDesign.h"

using namespace vsim;

namespace {

// Shared sample for the read, write-back and move tests. Its odd spacing is deliberate: the double
// space after "component", the tab before "line" and the indented comment would all be lost if
// lines were reformatted on writing. T1's far end and V1 lie exactly on workspace corners, so
// reading it also needs edges to count as inside.
const char GOOD[] =
    "# a comment\n"
    "\n"
    "workspace -100 -200 1000 2000\n"
    "component  U1 10 20 fixed=0 selected=1\n"
    "\tline T1 0 0 1000 -200 fixed=1 selected=0\n"
    "   # indented comment\n"
    "via V1 -100 2000 fixed=1 selected=1\n"
    "text LABEL 5 5 fixed=0 selected=0\n";

// Reports a parse failure with its line and message but still returns the design, since
// GoogleTest's ASSERT macros cannot be used in a function that returns a value. A caller that
// indexes items after a failed parse would reach past the end unless it asserts the count first.
Design Parse(const std::string& text) {
    Design design;
    ParseError error;
    EXPECT_TRUE(ParseDesign(text, design, error)) << error.line << ": " << error.message;
    return design;
}

}  // namespace

TEST(SimDesignFile, ReadsItemsInFileOrder) {
    Design d = Parse(GOOD);
    // The extra parentheses around the braced values are needed: the preprocessor would otherwise
    // split the macro's arguments at the commas inside the braces.
    EXPECT_EQ(d.workspace, (Rect{-100, -200, 1000, 2000}));
    // Stops the test here if an item is missing, because the lines below index up to items[3].
    ASSERT_EQ(d.items.size(), 4u);
    EXPECT_EQ(d.items[0].name, "U1");
    EXPECT_EQ(d.items[0].kind, ItemKind::Component);
    EXPECT_EQ(d.items[0].points[0], (Point{10, 20}));
    EXPECT_FALSE(d.items[0].fixed);
    EXPECT_TRUE(d.items[0].selected);
    EXPECT_EQ(d.items[1].kind, ItemKind::Line);
    EXPECT_EQ(d.items[1].points[0], (Point{0, 0}));
    EXPECT_EQ(d.items[1].points[1], (Point{1000, -200}));
    EXPECT_TRUE(d.items[1].fixed);
    EXPECT_EQ(d.items[2].kind, ItemKind::Via);
    EXPECT_EQ(d.items[3].kind, ItemKind::Text);
    EXPECT_EQ(d.items[3].sourceLine, 8);
    // The enumerator's number matters outside the parser: the DLL tests expect item type 7 for the
    // text item L1.
    EXPECT_EQ(static_cast<int>(ItemKind::Text), 7);
}

TEST(SimDesignFile, WritesBackExactlyWhatWasRead) {
    // Compares bytes, not meaning, so an item that has not moved must come out with its source
    // spacing, here two spaces after "component" and a tab before "line".
    EXPECT_EQ(WriteDesign(Parse(GOOD)), GOOD);
    const std::string crlf = "workspace 0 0 10 10\r\nvia V 1 1 fixed=0 selected=0\r\n";
    EXPECT_EQ(WriteDesign(Parse(crlf)), crlf);
    // Every line keeps its own line end, stray CRs in comments included, and
    // so the same bytes come back however often the file is read and written.
    const char* const texts[] = {
        "workspace 0 0 10 10\n#\r\r\n",
        "workspace 0 0 10 10\r\n#\r\r\r\n\n# c\rd\n\r\n",
        "workspace 0 0 10 10\nvia V 1 1 fixed=0 selected=0\r\n# last\r",
        "workspace 0 0 10 10",
        "workspace 0 0 10 10\n# no line end\r\r",
    };
    // Each round reads what the last one wrote, so a CR or line end gained or dropped per pass
    // adds up and shows. The texts without a final line end must not gain one.
    for (const char* text : texts) {
        std::string again = text;
        for (int round = 0; round < 3; ++round) again = WriteDesign(Parse(again));
        EXPECT_EQ(again, text);
    }
}

TEST(SimDesignFile, MovedItemKeepsItsLineEndAndTheCommentsTheirCRs) {
    // The two vias end differently, V with CR LF and W with LF, and both are moved. A single line
    // end chosen for the whole file would therefore break one of them.
    Design d = Parse("workspace 0 0 10 10\n#\r\r\nvia V 1 1 fixed=0 selected=0\r\nvia W 2 2 fixed=0 selected=0\n# e\r\r\n");
    ASSERT_EQ(MoveItem(d, 0, 1, 1), MoveStatus::Ok);
    ASSERT_EQ(MoveItem(d, 1, 1, 1), MoveStatus::Ok);
    EXPECT_EQ(WriteDesign(d),
              "workspace 0 0 10 10\n#\r\r\nvia V 2 2 fixed=0 selected=0\r\nvia W 3 3 fixed=0 selected=0\n# e\r\r\n");
}

// A CR at the very end of the file, with no LF after it, is the last line's
// end as a CR before an LF is: an item or the workspace on that line reads,
// is written back with its CR, and keeps it when moved.
TEST(SimDesignFile, CrAtTheVeryEndIsTheLastLinesEnd) {
    // In the second case the other lines end in CR LF while the via ends in a bare CR, so the
    // rewritten line cannot borrow its neighbours' line end.
    const struct {
        const char* text;
        const char* moved;  // after the via has moved by (1, 1)
    } cases[] = {
        {"workspace 0 0 10 10\nvia V 1 1 fixed=0 selected=1\r", "workspace 0 0 10 10\nvia V 2 2 fixed=0 selected=1\r"},
        {"# c\r\nworkspace 0 0 10 10\r\nvia V 1 1 fixed=0 selected=1\r",
         "# c\r\nworkspace 0 0 10 10\r\nvia V 2 2 fixed=0 selected=1\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Design d = Parse(c.text);
        EXPECT_EQ(d.workspace, (Rect{0, 0, 10, 10}));
        ASSERT_EQ(d.items.size(), 1u);
        EXPECT_TRUE(d.items[0].selected);
        // Written once before the move and once after it, since an untouched line keeps its source
        // text while a moved one is composed anew; the CR has to survive both ways.
        EXPECT_EQ(WriteDesign(d), c.text);
        ASSERT_EQ(MoveItem(d, 0, 1, 1), MoveStatus::Ok);
        EXPECT_EQ(WriteDesign(d), c.moved);
    }
}

TEST(SimDesignFile, MessagesQuoteOnlyAShortPrefixOfABadWord) {
    const std::string ws = "workspace 0 0 1000 1000\n";
    const std::string word(100000, 'x');
    // Matches exactly 32 characters between quotes, then three dots. A bad flag is quoted with its
    // key, so "fixed=" takes 6 of the 32 and 26 x's follow.
    const std::regex prefix("\"[^\"]{32}\"\\.\\.\\.");  // "32 characters"...
    const std::string texts[] = {
        ws + word + " U1 1 1 fixed=0 selected=0\n",                  // keyword
        ws + "via V1 1" + word + " 1 fixed=0 selected=0\n",          // coordinate
        ws + "via V1 1 1 fixed=" + word + " selected=0\n",           // flag
        ws + "via V" + word + "% 1 1 fixed=0 selected=0\n",          // name
        ws + "via V" + word + " 5000 1 fixed=0 selected=0\n",        // point outside, by name
        "workspace 0 0 " + word + " 10\n",                           // workspace field
    };
    for (const std::string& text : texts) {
        Design d;
        ParseError error;
        ASSERT_FALSE(ParseDesign(text, d, error));
        EXPECT_LT(error.message.size(), 200u) << error.message;
        EXPECT_TRUE(std::regex_search(error.message, prefix)) << error.message;
    }
}

// A message shows a word's characters as they are and a byte that is no
// UTF-8 character as its code, and cuts it between characters.
TEST(SimDesignFile, MessagesShowABadWordsBytesAsCodes) {
    const std::string ws = "workspace 0 0 1000 1000\n";
    // Fills 31 of the 32 places, so the next character is the last one shown. With the two-byte C3
    // A9 the quote holds 33 bytes, and a cut by bytes would split it. A stray E9 takes one place
    // too, although its code is four characters long.
    const std::string x31(31, 'x');
    const struct {
        std::string word, quoted;
    } cases[] = {
        {"R\xC3\xA9", "\"R\xC3\xA9\""},                                  // UTF-8 "Ré"
        {"R\xE9", "\"R\\xE9\""},                                         // Latin-1 "Ré"
        {"R\xC3", "\"R\\xC3\""},                                         // cut short at the end
        {"R\xC3R", "\"R\\xC3R\""},                                       // cut short
        {"\xE0\x80\x80", "\"\\xE0\\x80\\x80\""},                         // overlong
        {"\xED\xA0\x80", "\"\\xED\\xA0\\x80\""},                         // a surrogate
        {"\xF4\x90\x80\x80", "\"\\xF4\\x90\\x80\\x80\""},                 // beyond U+10FFFF
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},                       // U+1F600
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\"\xEF\xBF\xBF\xF4\x8F\xBF\xBF\""},  // the last of 3 and 4 bytes
        {x31 + "\xC3\xA9" + "yyy", "\"" + x31 + "\xC3\xA9\"..."},               // the 32nd character whole
        {x31 + "\xE9" + "yyy", "\"" + x31 + "\\xE9\"..."},
    };
    for (const auto& c : cases) {
        Design d;
        ParseError error;
        ASSERT_FALSE(ParseDesign(ws + c.word + " U1 1 1 fixed=0 selected=0\n", d, error));
        // The whole message is compared, so a change to its wording or to the list of keywords has
        // to be made here as well.
        EXPECT_EQ(error.message, "unknown keyword " + c.quoted + " (expected workspace, component, line, via or text)")
            << c.quoted;
    }
}

TEST(SimDesignFile, MovedItemIsRewrittenOthersKeepTheirText) {
    Design d = Parse(GOOD);
    // Index 1 is T1. Adding 200 to y takes (0, 0) to (0, 200) and (1000, -200) to (1000, 0), both
    // inside the workspace. The rewritten line loses its leading tab, while U1 keeps its double
    // space.
    ASSERT_EQ(MoveItem(d, 1, 0, 200), MoveStatus::Ok);
    std::string expected = GOOD;
    const std::string before = "\tline T1 0 0 1000 -200 fixed=1 selected=0\n";
    expected.replace(expected.find(before), before.size(), "line T1 0 200 1000 0 fixed=1 selected=0\n");
    EXPECT_EQ(WriteDesign(d), expected);
    // And what is written reads back as the moved design.
    Design again = Parse(WriteDesign(d));
    EXPECT_EQ(again.items[1].points[0], (Point{0, 200}));
    EXPECT_EQ(again.items[1].points[1], (Point{1000, 0}));
}

TEST(SimDesignFile, DesignBuiltInCodeWritesCanonicalForm) {
    // No source text stands behind this design, so the writer has to supply everything: a heading
    // comment, LF line ends, single spaces, and fixed=0 from the item's default.
    Design d;
    d.workspace = {0, 0, 100, 100};
    Item item;
    item.name = "C7";
    item.kind = ItemKind::Component;
    item.points[0] = {0, 100};
    item.selected = true;
    d.items.push_back(item);
    const std::string text = WriteDesign(d);
    EXPECT_EQ(text, "# Vectrim simulated design\nworkspace 0 0 100 100\ncomponent C7 0 100 fixed=0 selected=1\n");
    // The heading is an ordinary comment to the parser, so a second pass keeps it and does not add
    // another.
    EXPECT_EQ(WriteDesign(Parse(text)), text);
}

TEST(SimDesignFile, ExtremeCoordinatesAreRead) {
    // The workspace is 4294967295 units wide, more than a signed 32-bit value holds, so bounds
    // have to be compared directly and not through a 32-bit width.
    Design d = Parse("workspace -2147483648 -2147483648 2147483647 2147483647\n"
                     "via V -2147483648 2147483647 fixed=0 selected=0\n");
    EXPECT_EQ(d.items[0].points[0], (Point{INT32_MIN, INT32_MAX}));
}

TEST(SimDesignFile, MalformedFilesNameTheLineAndWhy) {
    const std::string ws = "workspace 0 0 1000 1000\n";
    // The line is 0 when the fault belongs to no single line, as with a missing workspace. The
    // reason is only a part of the message, searched for below.
    struct Case {
        std::string text;
        int line;
        const char* why;
    };
    const Case cases[] = {
        {"", 0, "no workspace line"},
        {"# only a comment\n\n", 0, "no workspace line"},
        {"via V1 1 1 fixed=0 selected=0\n", 1, "item before the workspace line"},
        {ws + "# c\npad P1 1 1 fixed=0 selected=0\n", 3, "unknown keyword \"pad\""},
        {ws + "Component U1 1 1 fixed=0 selected=0\n", 2, "unknown keyword \"Component\""},
        {ws + ws, 2, "second workspace line (the first is line 1)"},
        {"workspace 0 0 1000\n", 1, "workspace needs 4 fields (X0 Y0 X1 Y1), found 3"},
        {"workspace 0 0 0 10\n", 1, "workspace needs x0 < x1 and y0 < y1"},
        {ws + "component U1 1 1 fixed=0\n", 2, "component needs 5 fields (NAME X Y fixed=0|1 selected=0|1), found 4"},
        {ws + "component U 1 1 1 fixed=0 selected=0\n", 2, "found 6; names cannot contain spaces"},
        {ws + "line T1 1 1 2 fixed=0 selected=0\n", 2, "line needs 7 fields (NAME X1 Y1 X2 Y2"},
        {ws + "via V1 12a 1 fixed=0 selected=0\n", 2, "x \"12a\" is not an integer"},
        {ws + "via V1 1 1.5 fixed=0 selected=0\n", 2, "y \"1.5\" is not an integer"},
        {ws + "via V1 +1 1 fixed=0 selected=0\n", 2, "x \"+1\" is not an integer"},
        {ws + "via V1 - 1 fixed=0 selected=0\n", 2, "x \"-\" is not an integer"},
        {ws + "line T1 1 1 2 2147483648 fixed=0 selected=0\n", 2, "y2 \"2147483648\" is outside the signed 32-bit range"},
        {"workspace -2147483649 0 1 1\n", 1, "x0 \"-2147483649\" is outside the signed 32-bit range"},
        {ws + "via V1 99999999999999999999 1 fixed=0 selected=0\n", 2, "is outside the signed 32-bit range"},
        {ws + "via V1 1 1 fixed=2 selected=0\n", 2, "expected fixed=0 or fixed=1, found \"fixed=2\""},
        {ws + "via V1 1 1 selected=0 fixed=0\n", 2, "expected fixed=0 or fixed=1, found \"selected=0\""},
        {ws + "via V1 1 1 fixed=0 selected=yes\n", 2, "expected selected=0 or selected=1"},
        {ws + "via R%1 1 1 fixed=0 selected=0\n", 2, "name \"R%1\" has the character '%'"},
        {ws + "via R\xC3\xA9 1 1 fixed=0 selected=0\n", 2, "name \"R\xC3\xA9\" has the byte 0xC3; names use"},
        {ws + "via R\xE9 1 1 fixed=0 selected=0\n", 2, "name \"R\\xE9\" has the byte 0xE9; names use"},
        {ws + "via V1 1 1 fixed=0 selected=0\n\nvia V1 2 2 fixed=0 selected=0\n", 4,
         "duplicate name \"V1\" (first on line 2)"},
        {ws + "via V1 1001 0 fixed=0 selected=0\n", 2, "point (1001, 0) of \"V1\" lies outside the workspace"},
        {ws + "line T1 0 0 0 -1 fixed=0 selected=0\n", 2, "point (0, -1) of \"T1\" lies outside the workspace"},
        {ws + "via V1 1 1 fixed=0\x01 selected=0\n", 2, "control character 0x01"},
    };
    for (const Case& c : cases) {
        Design d;
        ParseError error;
        EXPECT_FALSE(ParseDesign(c.text, d, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_NE(error.message.find(c.why), std::string::npos) << c.text << "\ngot: " << error.message;
    }
}

TEST(SimDesignMove, AllPointsMoveOrNone) {
    Design d = Parse("workspace 0 0 1000 1000\n"
                     "line T1 0 0 900 500 fixed=1 selected=0\n"
                     "via V1 500 500 fixed=0 selected=0\n");
    struct Case {
        std::size_t index;
        int32_t dx, dy;
        MoveStatus status;
    };
    // The order matters, since each move starts where the last accepted one ended. V1 goes from
    // (500, 500) to (1000, 1000), then to (0, 0), from where -1 leaves the workspace. T1's far end
    // goes from x 900 to 1000, so one more unit is refused.
    const Case cases[] = {
        {1, 500, 500, MoveStatus::Ok},     // onto the corner: edges are inside
        {1, -1000, -1000, MoveStatus::Ok}, // onto the opposite corner
        {1, -1, 0, MoveStatus::OutsideWorkspace},
        {0, 100, 0, MoveStatus::Ok},       // the far end lands on the edge
        {0, 1, 0, MoveStatus::OutsideWorkspace},  // the far end would leave, the near one not
        {0, 0, -1, MoveStatus::OutsideWorkspace},
    };
    for (const Case& c : cases) {
        // A copy of the whole design, so that a refused move can be checked at both ends of the
        // line: a shift applied to the near end before the far end is tested would show here.
        Design before = d;
        MoveStatus status = MoveItem(d, c.index, c.dx, c.dy);
        EXPECT_EQ(status, c.status) << c.index << " " << c.dx << " " << c.dy;
        if (status != MoveStatus::Ok) {
            EXPECT_EQ(d.items[c.index].points, before.items[c.index].points);
        }
    }
    EXPECT_EQ(d.items[0].points[0], (Point{100, 0}));
    EXPECT_EQ(d.items[0].points[1], (Point{1000, 500}));
    // The flag stays set through the two refused moves that follow. T1 is fixed and still moves:
    // refusing fixed items is left to callers, as the DLL's TMoveLine does and its TMoveItem does
    // not.
    EXPECT_TRUE(d.items[0].moved);  // fixed does not matter to the rule
}

TEST(SimDesignMove, OverflowIsRefused) {
    // The workspace spans the full 32-bit range, so no representable point lies outside it and a
    // refusal can only come from overflow. V1's x reaches 2147483647 after 647, and one more
    // overflows.
    Design d = Parse("workspace -2147483648 -2147483648 2147483647 2147483647\n"
                     "via V1 2147483000 -2147483000 fixed=0 selected=0\n"
                     "via V2 0 0 fixed=0 selected=0\n");
    EXPECT_EQ(MoveItem(d, 0, 647, 0), MoveStatus::Ok);
    EXPECT_EQ(MoveItem(d, 0, 1, 0), MoveStatus::Overflow);
    // Written as a difference because 2147483648 does not fit in an int. The largest negative step
    // is legal here: 2147483647 - 2147483648 = -1.
    EXPECT_EQ(MoveItem(d, 0, -2147483647 - 1, 0), MoveStatus::Ok);
    // One step too far: -2147483000 - 649 = -2147483649. The check below finds y unchanged.
    EXPECT_EQ(MoveItem(d, 0, 0, -649), MoveStatus::Overflow);
    EXPECT_EQ(d.items[0].points[0], (Point{-1, -2147483000}));
    EXPECT_EQ(MoveItem(d, 1, INT32_MAX, INT32_MIN), MoveStatus::Ok);
    EXPECT_EQ(MoveItem(d, 1, 0, 0), MoveStatus::Ok);
}

TEST(SimDesignMove, ZeroMoveChangesNothing) {
    Design d = Parse("workspace 0 0 10 10\nvia V 1 1 fixed=0 selected=0\n");
    // Succeeds without marking the item as moved, so asking for no movement does not count as an
    // edit.
    EXPECT_EQ(MoveItem(d, 0, 0, 0), MoveStatus::Ok);
    EXPECT_FALSE(d.items[0].moved);
}

TEST(SimDesignUnits, FormatsMils) {
    // 2540 units make one mil. Results are rounded to four decimals and trailing zeros dropped: 1
    // / 2540 = 0.00039 gives 0.0004, where cutting off would give 0.0003. 2147483647 is 845466
    // mils and 7 units, and 7 / 2540 = 0.00276 gives .0028. The last case's magnitude does not fit
    // in a signed 32-bit value.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"}, {762000, "300"}, {-762000, "-300"}, {254, "0.1"}, {1, "0.0004"}, {-1, "-0.0004"},
        {127, "0.05"}, {2540000, "1000"}, {2147483647, "845466.0028"}, {-2147483648LL, "-845466.0031"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatMils(c.first), c.second) << c.first;
}
