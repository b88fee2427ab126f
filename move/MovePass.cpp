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

MoveMessage RunMovePass(const MoveRequest& request, DbxContext& context, DbxBridge& bridge) {
    bool fixedPassedOver = false;

    // All four texts are read before any is converted.
    const float fromXValue = ParseCoordinate(request.fromX);
    const float fromYValue = ParseCoordinate(request.fromY);
    const float toXValue = ParseCoordinate(request.toX);
    const float toYValue = ParseCoordinate(request.toY);

    const CoordinateUnit unit = request.unit;
    const double factor = DbuPerUnit(unit);
    if (!FitsDbu(fromXValue, factor) || !FitsDbu(fromYValue, factor) ||
        !FitsDbu(toXValue, factor) || !FitsDbu(toYValue, factor)) {
        return MoveBox(OUT_OF_RANGE_TEXT);
    }
    const int32_t fromX = UnitToDbu(fromXValue, unit);
    const int32_t fromY = UnitToDbu(fromYValue, unit);
    const int32_t toX = UnitToDbu(toXValue, unit);
    const int32_t toY = UnitToDbu(toYValue, unit);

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
    if (request.allItems) {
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
    const MoveKinds& kinds = request.kinds;
    do {
        switch (item.itemType) {
        case DBX_ITEM_COMPONENT:
            if (!kinds.components) break;
            if (item.component.isFixed != 0) {
                fixedPassedOver = true;
            } else if (bridge.TMoveComponent(&context, dx, dy, &item.component) != 0) {
                return Detach(bridge, context, MoveBox(COMPONENT_OUTSIDE_TEXT));
            }
            break;
        case DBX_ITEM_LINE:
            if (!kinds.linesWires) break;
            if (item.line.isFixed != 0) {
                fixedPassedOver = true;
            } else if (bridge.TMoveLine(&context, dx, dy, &item.line) != 0) {
                return Detach(bridge, context, MoveBox(LINE_OUTSIDE_TEXT));
            }
            break;
        case DBX_ITEM_VIA:
            if (!kinds.vias) break;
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
