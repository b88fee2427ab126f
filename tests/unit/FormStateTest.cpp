// The dialog's members turned into the request the move pass takes: which
// values choose a kind, which unit an index stands for, and where each text
// goes.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "FormState.h"
#include "MoveRequest.h"

namespace {

constexpr int32_t ON = 0;    // the toggle's member when it is checked
constexpr int32_t OFF = 1;   // clear, as the handlers write it
constexpr int32_t CLR = -1;  // clear, as the constructor sets it and a clear button reads back
constexpr CoordinateUnit MM = CoordinateUnit::Millimetres;

bool MoveKinds::*const COMPONENTS = &MoveKinds::components;
bool MoveKinds::*const LINES = &MoveKinds::linesWires;
bool MoveKinds::*const VIAS = &MoveKinds::vias;

// A kind's toggle is chosen when, and only when, its member is 0.
bool ChosenBy(int32_t toggle) { return toggle == 0; }

// The toggles of a case: All Items, the kinds it names (by their request
// member), and every other kind of the table.
struct RequestCase {
    const char* name;
    int32_t all;
    std::vector<std::pair<bool MoveKinds::*, int32_t>> named;
    int32_t others;
};

const RequestCase kRequestCases[] = {
    {"as constructed: nothing chosen", CLR, {}, CLR},
    {"start-up defaults: components", CLR, {{COMPONENTS, ON}}, CLR},
    {"components only, others cleared by the handlers", OFF, {{COMPONENTS, ON}}, OFF},
    {"lines only, others cleared with -1", CLR, {{LINES, ON}}, CLR},
    {"vias only", OFF, {{VIAS, ON}}, OFF},
    {"components and vias", OFF, {{COMPONENTS, ON}, {VIAS, ON}}, OFF},
    {"every kind", OFF, {}, ON},
    {"every toggle clear with 1", OFF, {}, OFF},
    {"all items, the kinds cleared", ON, {}, OFF},
    {"all items, the kinds cleared with -1", ON, {}, CLR},
    {"all items and every kind", ON, {}, ON},
    {"any other value is clear", 5, {{COMPONENTS, INT32_MIN}, {LINES, INT32_MAX}}, 2},
    {"every kind but lines", OFF, {{LINES, 7}}, ON},
};

TEST(MoveRequest, TogglesFromTheMembers) {
    for (const RequestCase& c : kRequestCases) {
        SCOPED_TRACE(c.name);
        FormState form;
        form.m_nAllItems = c.all;
        for (const KindToggle& kind : KIND_TOGGLES) form.*kind.toggle = c.others;
        for (const auto& [chosen, toggle] : c.named) form.*ToggleOf(chosen) = toggle;
        form.m_nUnits = 0;
        const MoveRequest request = ReadMoveRequest(form);
        EXPECT_EQ(request.allItems, ChosenBy(c.all));
        for (const KindToggle& kind : KIND_TOGGLES) {
            EXPECT_EQ(request.kinds.*kind.chosen, ChosenBy(form.*kind.toggle))
                << "the kind of toggle #" << (&kind - KIND_TOGGLES);
        }
    }
}

// Each kind's toggle sets its own member of the request, and only that one:
// which dialog member is which kind's, stated here apart from KIND_TOGGLES.
TEST(MoveRequest, EachToggleChoosesItsOwnKind) {
    const std::pair<int32_t FormState::*, bool MoveKinds::*> own[] = {
        {&FormState::m_nComponents, COMPONENTS},
        {&FormState::m_nLinesWires, LINES},
        {&FormState::m_nVias, VIAS},
    };
    ASSERT_EQ(std::size(own), std::size(KIND_TOGGLES)) << "a kind's toggle is not listed here";
    for (const auto& [toggle, chosen] : own) {
        FormState form;
        for (const KindToggle& each : KIND_TOGGLES) form.*each.toggle = OFF;
        form.*toggle = ON;
        const MoveRequest request = ReadMoveRequest(form);
        for (const KindToggle& each : KIND_TOGGLES) {
            EXPECT_EQ(request.kinds.*each.chosen, each.chosen == chosen) << "toggle #" << (&toggle - &own[0].first);
        }
    }
}

// Each unit button's index is its row's unit; any other index, -1 as
// constructed included, is millimetres.
TEST(MoveRequest, UnitIndexFromTheMember) {
    for (int i = 0; i < COORDINATE_UNIT_COUNT; ++i) {
        FormState form;
        form.m_nUnits = i;
        EXPECT_EQ(ReadMoveRequest(form).unit, COORDINATE_UNITS[i].unit) << "index " << i;
    }
    for (int32_t index : {-1, COORDINATE_UNIT_COUNT, COORDINATE_UNIT_COUNT + 3, INT32_MIN, INT32_MAX}) {
        FormState form;
        form.m_nUnits = index;
        EXPECT_EQ(ReadMoveRequest(form).unit, MM) << "index " << index;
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
