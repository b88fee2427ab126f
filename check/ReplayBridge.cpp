// The walked selection played back.
#include "ReplayBridge.h"

#include <cstring>

#include "ItemKinds.h"

int32_t ReplayBridge::Handle(const DbxCall& call) {
    switch (call.operation) {
    case DBX_OP_GET_FIRST_SELECTED_ITEM:
        m_next = 0;
        return Fetch(*call.item);
    case DBX_OP_GET_NEXT_SELECTED_ITEM:
        return Fetch(*call.item);
    default:
        m_moves += DbxIsMove(call.operation) ? 1 : 0;
        return 0;  // attached, released, moved
    }
}

// The record holds the item's kind and its part's fixed flag; the rest is
// zero, as the pass does not read it.
int32_t ReplayBridge::Fetch(DbxItem& item) {
    if (m_next >= m_walk.size()) return 1;
    const WalkedItem& walked = m_walk[m_next++];
    std::memset(&item, 0, sizeof item);
    item.itemType = walked.itemType;
    if (const ItemKind* kind = KindOf(walked.itemType)) kind->setFixed(item, walked.fixed);
    return 0;
}
