// One Move command: coordinates to an offset, then the selection walk.
#include "MovePass.h"

#include <cstdint>

#include "CoordinateUnits.h"
#include "DbxAbi.h"

namespace {

// True when the coordinate's rounded DBU value fits a signed 32-bit integer,
// so that the conversion gives it unchanged. Infinities fall outside.
bool FitsDbu(float value, double factor) {
    return DbuInRange(RoundToDbu(static_cast<double>(value) * factor));
}

bool FitsDbu(int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX;
}

MoveMessage MoveBox(const char* text) {
    MoveMessage message;
    message.text = text;
    message.caption = MOVE_CAPTION;
    message.style = MOVE_MESSAGE_STYLE;
    return message;
}

// Every end of a pass that attached goes through here: the design is released
// before the message is handed back to be shown.
MoveMessage Detach(DbxBridge& bridge, DbxContext& context, MoveMessage message) {
    bridge.TCloseDesign(&context, "");
    return message;
}

}  // namespace

MoveMessage RunMovePass(const FormState& form, DbxContext& context, DbxBridge& bridge) {
    bool fixedPassedOver = false;

    // All four texts are read before any is converted.
    const float fromXValue = ParseCoordinate(form.m_strFromX);
    const float fromYValue = ParseCoordinate(form.m_strFromY);
    const float toXValue = ParseCoordinate(form.m_strToX);
    const float toYValue = ParseCoordinate(form.m_strToY);

    // Any unit index other than mils counts as millimetres.
    const bool mils = form.m_nUnits == UNITS_MILS;
    const double factor = mils ? DBU_PER_MIL : DBU_PER_MM;
    if (!FitsDbu(fromXValue, factor) || !FitsDbu(fromYValue, factor) ||
        !FitsDbu(toXValue, factor) || !FitsDbu(toYValue, factor)) {
        return MoveBox(OUT_OF_RANGE_TEXT);
    }
    int32_t (*const toDbu)(double) = mils ? MilsToDbu : MmToDbu;
    const int32_t fromX = toDbu(fromXValue);
    const int32_t fromY = toDbu(fromYValue);
    const int32_t toX = toDbu(toXValue);
    const int32_t toY = toDbu(toYValue);

    // Two coordinates inside the range can still be further apart than a
    // 32-bit offset reaches.
    const int64_t dx64 = int64_t{toX} - int64_t{fromX};
    const int64_t dy64 = int64_t{toY} - int64_t{fromY};
    if (!FitsDbu(dx64) || !FitsDbu(dy64)) {
        return MoveBox(OUT_OF_RANGE_TEXT);
    }
    const int32_t dx = static_cast<int32_t>(dx64);
    const int32_t dy = static_cast<int32_t>(dy64);

    if (bridge.TOpenDesign(DBX_OPEN_MODE, DBX_OPEN_VERSION, DBX_OPEN_KIND, &context) != 0) {
        MoveMessage lost;
        lost.text = CONNECTION_TEXT;
        lost.caption = CONNECTION_CAPTION;
        lost.style = CONNECTION_MESSAGE_STYLE;
        return Detach(bridge, context, lost);
    }

    // The bridge fills the record on every successful fetch; the program
    // reads only what a successful fetch has written.
    DbxItem item;
    if (bridge.TGetFirstSelectedItem(&context, &item) != 0) {
        return Detach(bridge, context, MoveBox(NO_SELECTED_ITEMS_TEXT));
    }

    // All Items (row 1 of the decision table in docs/behaviour.md) decides
    // for every item of the pass: each selected item goes to TMoveItem
    // whole, fixed or not.
    if (form.m_nAllItems == 0) {
        do {
            if (bridge.TMoveItem(&context, dx, dy, &item) != 0) {
                return Detach(bridge, context, MoveBox(ITEM_OUTSIDE_TEXT));
            }
        } while (bridge.TGetNextSelectedItem(&context, &item) == 0);
        return Detach(bridge, context, MoveMessage{});
    }

    // By kind (rows 2 to 8 of that table): an admitted item goes to its
    // kind's move call unless it is fixed; fixed ones are passed over and
    // reported once at the end. Any other item is passed over without a
    // call. A refusal ends the pass at that item: items moved so far stay
    // moved, and fixed items passed over earlier are not reported.
    const bool components = form.m_nComponents == 0;
    const bool lines = form.m_nLinesWires == 0;
    const bool vias = form.m_nVias == 0;
    do {
        switch (item.itemType) {
        case DBX_ITEM_COMPONENT:
            if (!components) break;
            if (item.component.isFixed != 0) {
                fixedPassedOver = true;
            } else if (bridge.TMoveComponent(&context, dx, dy, &item.component) != 0) {
                return Detach(bridge, context, MoveBox(COMPONENT_OUTSIDE_TEXT));
            }
            break;
        case DBX_ITEM_LINE:
            if (!lines) break;
            if (item.line.isFixed != 0) {
                fixedPassedOver = true;
            } else if (bridge.TMoveLine(&context, dx, dy, &item.line) != 0) {
                return Detach(bridge, context, MoveBox(LINE_OUTSIDE_TEXT));
            }
            break;
        case DBX_ITEM_VIA:
            if (!vias) break;
            if (item.via.isFixed != 0) {
                fixedPassedOver = true;
            } else if (bridge.TMoveVia(&context, dx, dy, &item.via) != 0) {
                return Detach(bridge, context, MoveBox(VIA_OUTSIDE_TEXT));
            }
            break;
        default:
            break;
        }
    } while (bridge.TGetNextSelectedItem(&context, &item) == 0);

    return Detach(bridge, context, fixedPassedOver ? MoveBox(FIXED_ITEMS_TEXT) : MoveMessage{});
}
