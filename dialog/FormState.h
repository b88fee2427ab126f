// The main dialog's exchanged data: four coordinate texts, the kind toggles
// (All Items, then one for each kind) and the unit index, in the order of the
// dialog's data exchange; and the Move request they stand for. Portable:
// tested natively.
#pragma once

#include <cstdint>
#include <string>

#include "CoordinateUnits.h"
#include "MoveRequest.h"

// Values of the unit radio index (m_nUnits): the position of the checked unit
// button, whose buttons come in the order of COORDINATE_UNITS.
constexpr int32_t UNITS_MILS = static_cast<int32_t>(CoordinateUnit::Mils);
constexpr int32_t UNITS_MM = static_cast<int32_t>(CoordinateUnit::Millimetres);

struct FormState {
    std::string m_strFromX;
    std::string m_strToY;
    std::string m_strFromY;
    std::string m_strToX;
    // Kind toggles: 0 means checked; any other value means clear (-1 as read
    // from a clear button or set by the constructor, 1 as the handlers write).
    int32_t m_nAllItems = -1;
    int32_t m_nComponents = -1;
    int32_t m_nLinesWires = -1;
    int32_t m_nVias = -1;
    // The index of the checked unit button (UNITS_MILS, UNITS_MM); -1 until
    // the dialog's initialisation sets it.
    int32_t m_nUnits = -1;
};

// The kind toggles: the member of each, and the request's member it sets
// (MoveKinds, one for each row of ITEM_KINDS).
struct KindToggle {
    int32_t FormState::*toggle;
    bool MoveKinds::*chosen;
};
inline constexpr KindToggle KIND_TOGGLES[] = {
    {&FormState::m_nComponents, &MoveKinds::components},
    {&FormState::m_nLinesWires, &MoveKinds::linesWires},
    {&FormState::m_nVias, &MoveKinds::vias},
};

// The toggle member of the kind whose request member is chosen.
constexpr int32_t FormState::*ToggleOf(bool MoveKinds::*chosen) {
    for (const KindToggle& kind : KIND_TOGGLES) {
        if (kind.chosen == chosen) return kind.toggle;
    }
    return nullptr;
}

// The radio index of a unit's button.
constexpr int32_t UnitIndex(CoordinateUnit unit) { return static_cast<int32_t>(unit); }

// The request the dialog's members stand for: the one place where their
// values are given their meaning (which values choose a kind, which unit an
// index stands for).
MoveRequest ReadMoveRequest(const FormState& form);
