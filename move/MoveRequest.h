// One Move command as the move pass and the check tool take it: the four
// coordinate texts, the unit and the kinds chosen, typed. The dialog makes it
// from its members (ReadMoveRequest in dialog/FormState.h).
#pragma once

#include <string>

#include "CoordinateUnits.h"

// The kinds a Move takes part by kind, one member for each row of ITEM_KINDS
// (ItemKinds.h).
struct MoveKinds {
    bool components = false;
    bool linesWires = false;
    bool vias = false;
};

struct MoveRequest {
    // The texts as typed, read by ReadCoordinate in the pass.
    std::string fromX;
    std::string fromY;
    std::string toX;
    std::string toY;
    CoordinateUnit unit = CoordinateUnit::Mils;
    // All Items: every selected item, of any kind and fixed or not, goes to
    // the general move; the kinds are then not looked at.
    bool allItems = false;
    MoveKinds kinds;
};
