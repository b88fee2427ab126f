// The dialog's members turned into the request the move pass takes: which
// values choose a kind, which unit an index stands for, and where each text
// goes.
#include <gtest/gtest.h>

#include <cstdint>

#include "FormState.h"
#include "MoveRequest.h"

namespace {

constexpr int32_t ON = 0;    // the toggle's member when it is checked
constexpr int32_t OFF = 1;   // clear, as the handlers write it
constexpr int32_t CLR = -1;  // clear, as the constructor sets it and a clear button reads back
constexpr CoordinateUnit MILS = CoordinateUnit::Mils;
constexpr CoordinateUnit MM = CoordinateUnit::Millimetres;

struct Toggles {
    int32_t all, components, lines, vias;
};

struct Chosen {
    bool all, components, lines, vias;
};

struct RequestCase {
    const char* name;
    Toggles toggles;
    int32_t units;
    Chosen chosen;
    CoordinateUnit unit;
};

const RequestCase kRequestCases[] = {
    {"as constructed: nothing chosen, unit -1 is millimetres", {CLR, CLR, CLR, CLR}, -1, {false, false, false, false}, MM},
    {"start-up defaults: components, mils", {CLR, ON, CLR, CLR}, 0, {false, true, false, false}, MILS},
    {"components only, others cleared by the handlers", {OFF, ON, OFF, OFF}, 0, {false, true, false, false}, MILS},
    {"lines only, others cleared with -1", {CLR, CLR, ON, CLR}, 0, {false, false, true, false}, MILS},
    {"vias only", {OFF, OFF, OFF, ON}, 1, {false, false, false, true}, MM},
    {"components and vias", {OFF, ON, OFF, ON}, 0, {false, true, false, true}, MILS},
    {"three kinds", {OFF, ON, ON, ON}, 0, {false, true, true, true}, MILS},
    {"every toggle clear with 1", {OFF, OFF, OFF, OFF}, 0, {false, false, false, false}, MILS},
    {"all items, the kinds cleared", {ON, OFF, OFF, OFF}, 0, {true, false, false, false}, MILS},
    {"all items, the kinds cleared with -1", {ON, CLR, CLR, CLR}, 0, {true, false, false, false}, MILS},
    {"all items and every kind", {ON, ON, ON, ON}, 1, {true, true, true, true}, MM},
    {"any other value is clear", {5, INT32_MIN, INT32_MAX, 2}, 0, {false, false, false, false}, MILS},
    {"unit 2, one past the last unit button, is millimetres", {OFF, ON, ON, ON}, 2, {false, true, true, true}, MM},
    {"unit 5 is millimetres", {OFF, ON, ON, ON}, 5, {false, true, true, true}, MM},
    {"the smallest unit index is millimetres", {OFF, ON, ON, ON}, INT32_MIN, {false, true, true, true}, MM},
    {"the largest unit index is millimetres", {OFF, ON, ON, ON}, INT32_MAX, {false, true, true, true}, MM},
};

TEST(MoveRequest, TogglesAndUnitIndexFromTheMembers) {
    for (const RequestCase& c : kRequestCases) {
        SCOPED_TRACE(c.name);
        FormState form;
        form.m_nAllItems = c.toggles.all;
        form.m_nComponents = c.toggles.components;
        form.m_nLinesWires = c.toggles.lines;
        form.m_nVias = c.toggles.vias;
        form.m_nUnits = c.units;
        const MoveRequest request = ReadMoveRequest(form);
        EXPECT_EQ(request.allItems, c.chosen.all);
        EXPECT_EQ(request.kinds.components, c.chosen.components);
        EXPECT_EQ(request.kinds.linesWires, c.chosen.lines);
        EXPECT_EQ(request.kinds.vias, c.chosen.vias);
        EXPECT_EQ(request.unit, c.unit);
    }
}

// The members come in the order of the data exchange (From X, To Y, From Y,
// To X); each text reaches its own place whole, a text longer than the
// edits take included.
TEST(MoveRequest, EachTextInItsPlace) {
    FormState form;
    form.m_strFromX = "1";
    form.m_strToY = "-2.5";
    form.m_strFromY = "123456789";
    form.m_strToX = "";
    const MoveRequest request = ReadMoveRequest(form);
    EXPECT_EQ(request.fromX, "1");
    EXPECT_EQ(request.fromY, "123456789");
    EXPECT_EQ(request.toX, "");
    EXPECT_EQ(request.toY, "-2.5");
}

}  // namespace
