// One Move command: coordinates to an offset, then the selection walk.
#include "MovePass.h"

#include <cstdint>
#include <optional>

#include "CoordinateUnits.h"
#include "DbxAbi.h"
#include "ItemKinds.h"

namespace {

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
    const std::optional<int32_t> fromX = ReadCoordinate(request.fromX, request.unit);
    const std::optional<int32_t> fromY = ReadCoordinate(request.fromY, request.unit);
    const std::optional<int32_t> toX = ReadCoordinate(request.toX, request.unit);
    const std::optional<int32_t> toY = ReadCoordinate(request.toY, request.unit);
    if (!fromX || !fromY || !toX || !toY) {
        return MoveBox(OUT_OF_RANGE_TEXT);
    }

    // Two coordinates inside the range can still be further apart than a
    // 32-bit offset reaches.
    const int64_t dx64 = int64_t{*toX} - int64_t{*fromX};
    const int64_t dy64 = int64_t{*toY} - int64_t{*fromY};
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

    // The decision for one item, row by row as in docs/behaviour.md 1.2; the
    // first row that holds decides. A refusal ends the pass at that item:
    // items moved so far stay moved, and fixed items passed over earlier are
    // not reported.
    bool fixedPassedOver = false;
    do {
        // Row 1: All Items, whatever the kind, fixed or not.
        if (request.allItems) {
            if ((bridge.*DbxBridgeCall<ALL_ITEMS_MOVE>::member)(&context, dx, dy, &item) != 0) {
                return Detach(bridge, context, MoveBox(ALL_ITEMS_REFUSAL));
            }
            continue;
        }
        // Row 8: a kind not chosen, or one without a row of its own.
        const ItemKind* kind = KindOf(item.itemType);
        if (kind == nullptr || !(request.kinds.*kind->chosen)) continue;
        // Rows 2, 4, 6: a fixed item of a chosen kind is passed over.
        if (kind->isFixed(item)) {
            fixedPassedOver = true;
            continue;
        }
        // Rows 3, 5, 7: the kind's move call with its part.
        if (kind->moveBy(bridge, context, dx, dy, item) != 0) {
            return Detach(bridge, context, MoveBox(kind->refusal));
        }
    } while (bridge.TGetNextSelectedItem(&context, &item) == 0);

    return Detach(bridge, context, fixedPassedOver ? MoveBox(FIXED_ITEMS_TEXT) : MoveMessage{});
}
