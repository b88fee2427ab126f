// The item kinds a Move takes part by kind: one row each, read by the move
// pass (which items a kind admits, where their fixed flag is, which call
// moves them and what a refusal says) and by the check tool (its labels).
//
// A row names the kind's move operation and the part of DbxItem it takes;
// the call is typed, so a part that the operation does not take does not
// compile. A kind without a move call of its own goes to the general move,
// TMoveItem, with the whole record, and still reads its fixed flag from its
// part.
#pragma once

#include <cstdint>

#include "DbxBridge.h"
#include "DbxOperations.h"
#include "DbxRecords.h"
#include "MoveMessage.h"
#include "MoveRequest.h"

struct ItemKind {
    int32_t itemType;       // DbxItem::itemType of the kind's items
    DbxOperation move;      // the call that moves an item of the kind
    const char* refusal;    // the message when that call returns non-zero
    bool MoveKinds::*chosen;  // the request's member that chooses the kind
    const char* label;      // the kind's button in the dialog ("Components")
    // isFixed of the kind's part is non-zero.
    bool (*isFixed)(const DbxItem& item);
    // Writes the fixed flag into the kind's part (for the check tool's replay
    // of a selection, ReplayBridge.h).
    void (*setFixed)(DbxItem& item, bool fixed);
    // The move call, given the record; returns the bridge's status.
    int32_t (*moveBy)(DbxBridge& bridge, DbxContext& context, int32_t dx, int32_t dy, DbxItem& item);
};

// All Items: every selected item goes to this call, whole, fixed or not.
constexpr DbxOperation ALL_ITEMS_MOVE = DBX_OP_MOVE_ITEM;
constexpr const char* ALL_ITEMS_REFUSAL = ITEM_OUTSIDE_TEXT;
constexpr const char* ALL_ITEMS_LABEL = "All Items";

namespace item_kinds {

// The fixed flag and the move call of a kind whose part is the member Part
// of DbxItem and whose items go to the operation Move.
template <DbxOperation Move, auto Part>
struct KindPart {
    static bool IsFixed(const DbxItem& item) { return (item.*Part).isFixed != 0; }
    static void SetFixed(DbxItem& item, bool fixed) { (item.*Part).isFixed = fixed ? 1 : 0; }

    static int32_t MoveBy(DbxBridge& bridge, DbxContext& context, int32_t dx, int32_t dy, DbxItem& item) {
        if constexpr (Move == DBX_OP_MOVE_ITEM) {
            return (bridge.*DbxBridgeCall<Move>::member)(&context, dx, dy, &item);
        } else {
            return (bridge.*DbxBridgeCall<Move>::member)(&context, dx, dy, &(item.*Part));
        }
    }
};

template <DbxOperation Move, auto Part>
constexpr ItemKind Row(int32_t itemType, const char* refusal, bool MoveKinds::*chosen, const char* label) {
    using P = KindPart<Move, Part>;
    return {itemType, Move, refusal, chosen, label, &P::IsFixed, &P::SetFixed, &P::MoveBy};
}

}  // namespace item_kinds

// In the order the check tool reports them.
inline constexpr ItemKind ITEM_KINDS[] = {
    item_kinds::Row<DBX_OP_MOVE_COMPONENT, &DbxItem::component>(
        DBX_ITEM_COMPONENT, COMPONENT_OUTSIDE_TEXT, &MoveKinds::components, "Components"),
    item_kinds::Row<DBX_OP_MOVE_LINE, &DbxItem::line>(
        DBX_ITEM_LINE, LINE_OUTSIDE_TEXT, &MoveKinds::linesWires, "Lines/Wires"),
    item_kinds::Row<DBX_OP_MOVE_VIA, &DbxItem::via>(
        DBX_ITEM_VIA, VIA_OUTSIDE_TEXT, &MoveKinds::vias, "Vias"),
};
constexpr int ITEM_KIND_COUNT = static_cast<int>(sizeof ITEM_KINDS / sizeof ITEM_KINDS[0]);

// An item is of one kind at most: no two rows share an item code.
constexpr bool ItemCodesDiffer() {
    for (int i = 0; i < ITEM_KIND_COUNT; ++i) {
        for (int j = i + 1; j < ITEM_KIND_COUNT; ++j) {
            if (ITEM_KINDS[i].itemType == ITEM_KINDS[j].itemType) return false;
        }
    }
    return true;
}
static_assert(ItemCodesDiffer(), "two rows of ITEM_KINDS share an item code");

// The row of an item kind code, or nullptr for a kind that takes part only
// with All Items (text, ...). For the check tool, item by item.
inline const ItemKind* KindOf(int32_t itemType) {
    for (const ItemKind& kind : ITEM_KINDS) {
        if (kind.itemType == itemType) return &kind;
    }
    return nullptr;
}
