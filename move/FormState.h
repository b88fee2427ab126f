// The main dialog's exchanged data: four coordinate texts, four kind toggles
// and the unit index, in the order of the dialog's data exchange.
#pragma once

#include <cstdint>
#include <string>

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
    // The index of the checked unit button (UNITS_MILS, UNITS_MM in
    // CoordinateUnits.h); -1 until the dialog's initialisation sets it.
    // ReadMoveRequest (MoveRequest.h) says what the toggles and the index
    // mean for a Move.
    int32_t m_nUnits = -1;
};
