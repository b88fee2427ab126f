// SVG drawing and the before/after report of the design tool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimDesign.h"
#include "SimDiff.h"
#include "SimSvg.h"

using namespace vsim;

namespace {

// Builds designs from text, then checks the SVG drawing and the difference report as strings.
// Parse supplies each Design, DrawDesignSvg or DiffDesigns turns it into text, and the tests
// compare that text or look for exact fragments. WellFormed runs over a whole drawing first, and
// Group cuts out one item's element so that a fragment found in it is known to belong to that
// item. Since fragments are matched byte for byte, a changed attribute order or number format
// makes these tests fail.
Design Parse(const std::string& text) {
    Design design;
    ParseError error;
    EXPECT_TRUE(ParseDesign(text, design, error)) << error.line << ": " << error.message;
    return design;
}

// True when every element is closed in order, attribute values are quoted and
// text holds no bare '<' or '&'. Enough XML to catch a broken writer.
bool WellFormed(const std::string& s, std::string& why) {
    // Names of the elements opened and not yet closed, innermost last. A closing tag has to match
    // the last one, so elements that overlap instead of nesting are rejected.
    std::vector<std::string> open;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '&') {
            // Without a semicolon the entity is empty and fails the test below, so semi + 1 is
            // never computed from npos. Four entities are accepted; a numeric reference is
            // reported as a bare &.
            std::size_t semi = s.find(';', i);
            std::string entity = semi == std::string::npos ? "" : s.substr(i, semi - i + 1);
            if (entity != "&amp;" && entity != "&lt;" && entity != "&gt;" && entity != "&quot;") {
                why = "bare & at " + std::to_string(i);
                return false;
            }
            i = semi + 1;
            continue;
        }
        if (s[i] != '<') {
            ++i;
            continue;
        }
        if (s.compare(i, 2, "<?") == 0) {
            i = s.find("?>", i);
            if (i == std::string::npos) return why = "unclosed <?", false;
            i += 2;
            continue;
        }
        const bool closing = s.compare(i, 2, "</") == 0;
        std::size_t j = i + (closing ? 2 : 1);
        // If nothing ends the name, nameEnd is npos and the name runs to the end of the text. k
        // then starts past the end and the tag is reported as unclosed.
        std::size_t nameEnd = s.find_first_of(" \t\n/>", j);
        const std::string name = s.substr(j, nameEnd - j);
        if (name.empty()) return why = "empty tag name at " + std::to_string(i), false;
        // Scan to the end of the tag, skipping quoted values.
        std::size_t k = nameEnd;
        while (k < s.size() && s[k] != '>') {
            if (s[k] == '"') {
                // Jumps to the closing quote, so a '>' inside a value does not end the tag.
                k = s.find('"', k + 1);
                if (k == std::string::npos) return why = "unclosed quote", false;
            } else if (s[k] == '<') {
                return why = "'<' inside a tag at " + std::to_string(k), false;
            }
            ++k;
        }
        if (k >= s.size()) return why = "unclosed tag " + name, false;
        const bool selfClosing = s[k - 1] == '/';
        if (closing) {
            if (open.empty() || open.back() != name) return why = "</" + name + "> does not match", false;
            open.pop_back();
        } else if (!selfClosing) {
            open.push_back(name);
        }
        i = k + 1;
    }
    if (!open.empty()) return why = "<" + open.back() + "> not closed", false;
    return true;
}

// The <g> element of one item, or "".
std::string Group(const std::string& svg, const std::string& name) {
    // The closing quote is part of the search, so V1 does not match V10. The cut ends at the first
    // closing g tag, which works as long as an item has no group inside its own.
    std::size_t start = svg.find("<g id=\"item-" + name + "\"");
    if (start == std::string::npos) return "";
    return svg.substr(start, svg.find("</g>", start) - start);
}

// 2540 DBU make one mil, so points come out as short numbers in the picture. The items cover
// selected and fixed, selected alone, and neither.
const char BOARD[] =
    "workspace 0 0 254000 254000\n"  // 100 x 100 mil
    "component U1 0 254000 fixed=1 selected=1\n"
    "line T1 0 0 254000 254000 fixed=0 selected=1\n"
    "via V1 127000 0 fixed=0 selected=0\n"
    "text LABEL 2540 2540 fixed=0 selected=0\n";

}  // namespace

TEST(SimSvg, DrawsEveryItemWithSelectionAndFixedMarks) {
    const Design d = Parse(BOARD);
    const std::string svg = DrawDesignSvg(d, "a<b & c");
    std::string why;
    EXPECT_TRUE(WellFormed(svg, why)) << why;
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    EXPECT_NE(svg.find("<title>a&lt;b &amp; c</title>"), std::string::npos);
    EXPECT_NE(svg.find("<rect id=\"workspace\" x=\"0\" y=\"0\" width=\"100\" height=\"100\""), std::string::npos);

    const std::string u1 = Group(svg, "U1"), t1 = Group(svg, "T1"), v1 = Group(svg, "V1"), label = Group(svg, "LABEL");
    EXPECT_EQ(u1.rfind("<g id=\"item-U1\" class=\"item component selected fixed\">", 0), 0u);
    EXPECT_EQ(t1.rfind("<g id=\"item-T1\" class=\"item line selected\">", 0), 0u);
    EXPECT_EQ(v1.rfind("<g id=\"item-V1\" class=\"item via\">", 0), 0u);
    EXPECT_EQ(label.rfind("<g id=\"item-LABEL\" class=\"item text\">", 0), 0u);
    EXPECT_NE(u1.find("class=\"halo\""), std::string::npos);
    EXPECT_NE(t1.find("class=\"halo\""), std::string::npos);
    EXPECT_EQ(v1.find("class=\"halo\""), std::string::npos);
    EXPECT_NE(u1.find("class=\"fixed-mark\""), std::string::npos);
    EXPECT_EQ(t1.find("class=\"fixed-mark\""), std::string::npos);
    EXPECT_NE(label.find(">LABEL</text>"), std::string::npos);

    // y points up: U1 at the top edge is drawn at the picture's top (body
    // 10 x 7.5 mil centred on its point), V1 at the bottom edge at y = 100.
    EXPECT_NE(u1.find("<rect x=\"-5\" y=\"-3.75\" width=\"10\" height=\"7.5\""), std::string::npos) << u1;
    // x is 127000 / 2540 = 50. y is measured down from the top edge: (254000 - 0) / 2540 = 100.
    EXPECT_NE(v1.find("cx=\"50\" cy=\"100\""), std::string::npos) << v1;
    EXPECT_NE(t1.find("x1=\"0\" y1=\"100\" x2=\"100\" y2=\"0\""), std::string::npos) << t1;

    EXPECT_EQ(DrawDesignSvg(d, "a<b & c"), svg);
}

// A workspace over the whole DBU range: picture coordinates span 2^32 - 1 DBU
// on both axes, worked out in 64 bits (in 32 they would wrap). x grows to the
// right from the left edge, y downwards from the top edge.
TEST(SimSvg, WholeDbuRangeIsDrawnWithoutWrapping) {
    const Design d = Parse(
        "workspace -2147483648 -2147483648 2147483647 2147483647\n"
        "via LOW -2147483648 -2147483648 fixed=0 selected=0\n"
        "via HIGH 2147483647 2147483647 fixed=0 selected=0\n"
        "via RIGHT 2147483647 -2147483648 fixed=0 selected=0\n"
        "line DIAG -2147483648 -2147483648 2147483647 2147483647 fixed=0 selected=0\n");
    const std::string svg = DrawDesignSvg(d, "whole range");
    std::string why;
    EXPECT_TRUE(WellFormed(svg, why)) << why;
    // 4294967295 is 1690932 * 2540 + 15, and 15 / 2540 rounds to 0.0059.
    const std::string span = FormatMils(4294967295LL);  // 2^32 - 1 DBU
    EXPECT_EQ(span, "1690932.0059");
    EXPECT_NE(svg.find("width=\"" + span + "\" height=\"" + span + "\""), std::string::npos);
    EXPECT_NE(Group(svg, "LOW").find("cx=\"0\" cy=\"" + span + "\""), std::string::npos) << Group(svg, "LOW");
    EXPECT_NE(Group(svg, "HIGH").find("cx=\"" + span + "\" cy=\"0\""), std::string::npos) << Group(svg, "HIGH");
    EXPECT_NE(Group(svg, "RIGHT").find("cx=\"" + span + "\" cy=\"" + span + "\""), std::string::npos)
        << Group(svg, "RIGHT");
    EXPECT_NE(Group(svg, "DIAG").find("x1=\"0\" y1=\"" + span + "\" x2=\"" + span + "\" y2=\"0\""),
              std::string::npos)
        << Group(svg, "DIAG");
}

TEST(SimDiff, ReportsMovesInDbuAndMilsAndOtherChanges) {
    // T1 and T2 each have one end moved and the other not: T1 its second,
    // T2 its first, so neither is a move by its first point's offset.
    const Design before = Parse(
        "workspace 0 0 2540000 2540000\n"
        "component U1 0 254 fixed=0 selected=1\n"
        "line T1 0 0 254 254 fixed=0 selected=1\n"
        "line T2 0 0 254 254 fixed=0 selected=1\n"
        "via V1 10 10 fixed=0 selected=0\n"
        "via V2 10 10 fixed=0 selected=0\n"
        "text OLD 5 5 fixed=0 selected=0\n");
    const Design after = Parse(
        "workspace 0 0 2540000 2540000\n"
        "via NEW 1 1 fixed=0 selected=0\n"
        "component U1 762000 0 fixed=0 selected=1\n"
        "line T1 0 0 254 508 fixed=0 selected=1\n"
        "line T2 100 0 254 254 fixed=0 selected=1\n"
        "via V1 10 10 fixed=0 selected=0\n"
        "via V2 10 10 fixed=1 selected=0\n");
    const DesignDiff diff = DiffDesigns(before, after);
    EXPECT_TRUE(diff.different);
    EXPECT_EQ(diff.report,
              "moved U1 (component) by dx=762000 dy=-254 DBU = dx=300 dy=-0.1 mil\n"
              "changed T1 (line): ends moved by different offsets\n"
              "changed T2 (line): ends moved by different offsets\n"
              "changed V2 (via): fixed 0 -> 1\n"
              "removed OLD (text)\n"
              "added NEW (via)\n"
              "1 moved, 1 unchanged, 3 changed, 1 removed, 1 added\n");

    const DesignDiff same = DiffDesigns(before, before);
    EXPECT_FALSE(same.different);
    EXPECT_EQ(same.report, "0 moved, 6 unchanged\n");
}

// A design built in code may give two items one name: each item of the other
// design is matched with the first of them, as Design::FindItem finds it.
TEST(SimDiff, MatchesARepeatedNameWithItsFirstItem) {
    Design before = Parse("workspace 0 0 2540000 2540000\n");
    Design after = before;
    auto via = [](const char* name, int32_t x) {
        Item item;
        item.kind = ItemKind::Via;
        item.name = name;
        item.points[0] = {x, 0};
        return item;
    };
    before.items = {via("A", 0), via("B", 0), via("A", 2540)};
    after.items = {via("B", 254), via("A", 0), via("A", 5080)};
    EXPECT_EQ(DiffDesigns(before, after).report,
              "moved B (via) by dx=254 dy=0 DBU = dx=0.1 dy=0 mil\n"
              "moved A (via) by dx=-2540 dy=0 DBU = dx=-1 dy=0 mil\n"
              "2 moved, 1 unchanged\n");
}
