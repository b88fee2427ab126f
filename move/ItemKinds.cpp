// Finding an item's row.
#include "ItemKinds.h"

const ItemKind* KindOf(int32_t itemType) {
    for (const ItemKind& kind : ITEM_KINDS) {
        if (kind.itemType == itemType) return &kind;
    }
    return nullptr;
}
