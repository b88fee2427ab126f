// One Move command: coordinates to an offset, then the selection walk.
#include "MovePass.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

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

// Rows 2 to 7 for the kind of ITEM_KINDS[Row]: nothing when the item is of
// another kind or its kind is not chosen; a fixed item is passed over; any
// other goes to the kind's move call with its part. True when the call
// refused, with its message. The row is a constant, so its calls are direct.
template <std::size_t Row>
bool ByKindRow(const MoveRequest& request, DbxBridge& bridge, DbxContext& context, int32_t dx, int32_t dy,
               DbxItem& item, bool& fixedPassedOver, const char*& refusal) {
    constexpr const ItemKind& kind = ITEM_KINDS[Row];
    if (item.itemType != kind.itemType || !(request.kinds.*kind.chosen)) return false;
    if (kind.isFixed(item)) {
        fixedPassedOver = true;
        return false;
    }
    if (kind.moveBy(bridge, context, dx, dy, item) == 0) return false;
    refusal = kind.refusal;
    return true;
}

// The rows of every kind in turn; the kinds' codes differ, so at most one
// applies.
template <std::size_t... Rows>
bool ByKind(const MoveRequest& request, DbxBridge& bridge, DbxContext& context, int32_t dx, int32_t dy,
            DbxItem& item, bool& fixedPassedOver, const char*& refusal, std::index_sequence<Rows...>) {
    return (ByKindRow<Rows>(request, bridge, context, dx, dy, item, fixedPassedOver, refusal) || ...);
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
        // Rows 2 to 7, a pair for each kind of ITEM_KINDS; row 8 for an
        // item of no chosen kind.
        const char* refusal = nullptr;
        if (ByKind(request, bridge, context, dx, dy, item, fixedPassedOver, refusal,
                   std::make_index_sequence<ITEM_KIND_COUNT>{})) {
            return Detach(bridge, context, MoveBox(refusal));
        }
    } while (bridge.TGetNextSelectedItem(&context, &item) == 0);

    return Detach(bridge, context, fixedPassedOver ? MoveBox(FIXED_ITEMS_TEXT) : MoveMessage{});
}
