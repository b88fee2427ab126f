// One Move command as the move pass and the check tool take it: the four
// coordinate texts, the unit and the kinds chosen, typed.
//
// The dialog's members (FormState) hold radio-button values; ReadMoveRequest
// (MoveRequest.cpp) is the one place where they are given their meaning: which
// values choose a kind, and which unit an index stands for.
#pragma once

#include <string>

#include "CoordinateUnits.h"
#include "FormState.h"

// The kinds a Move takes part by kind, each with its own move call.
struct MoveKinds {
    bool components = false;
    bool linesWires = false;
    bool vias = false;
};

struct MoveRequest {
    // The texts as typed, read by ParseCoordinate in the pass.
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

// The request the dialog's members stand for.
MoveRequest ReadMoveRequest(const FormState& form);
