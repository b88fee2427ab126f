// The one place the fuzz targets call the move pass (fuzz_move_pass,
// fuzz_coordinate_units): a form, the dialog's context and a bridge in, the
// message to show out. The form goes through the dialog's own reading of
// its members.
#pragma once

#include "DbxBridge.h"
#include "DbxRecords.h"
#include "FormState.h"
#include "MovePass.h"
#include "MoveRequest.h"

inline MoveMessage RunPass(const FormState& form, DbxContext& context, DbxBridge& bridge) {
    return RunMovePass(ReadMoveRequest(form), context, bridge);
}
