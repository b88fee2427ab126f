// The one place the fuzz targets call the move pass (fuzz_move_pass,
// fuzz_coordinate_units): a form, the dialog's context and a bridge in, the
// message to show out.
#pragma once

#include "DbxBridge.h"
#include "DbxRecords.h"
#include "FormState.h"
#include "MovePass.h"

inline MoveMessage RunPass(const FormState& form, DbxContext& context, DbxBridge& bridge) {
    return RunMovePass(form, context, bridge);
}
