// The walked selection played back.
#include "ReplayBridge.h"

#include <cstring>

#include "ItemKinds.h"

int32_t ReplayBridge::TOpenDesign(int32_t, int32_t, const char*, DbxContext*) { return 0; }

int32_t ReplayBridge::TCloseDesign(DbxContext*, const char*) { return 0; }

int32_t ReplayBridge::TGetFirstSelectedItem(DbxContext*, DbxItem* item) {
    m_next = 0;
    return Fetch(item);
}

int32_t ReplayBridge::TGetNextSelectedItem(DbxContext*, DbxItem* item) { return Fetch(item); }

int32_t ReplayBridge::TMoveItem(DbxContext*, int32_t, int32_t, DbxItem*) { return Move(); }

int32_t ReplayBridge::TMoveComponent(DbxContext*, int32_t, int32_t, DbxComponent*) { return Move(); }

int32_t ReplayBridge::TMoveLine(DbxContext*, int32_t, int32_t, DbxLine*) { return Move(); }

int32_t ReplayBridge::TMoveVia(DbxContext*, int32_t, int32_t, DbxVia*) { return Move(); }

// The record holds the item's kind and its part's fixed flag; the rest is
// zero, as the pass does not read it.
int32_t ReplayBridge::Fetch(DbxItem* item) {
    if (m_next >= m_walk.size()) return 1;
    const WalkedItem& walked = m_walk[m_next++];
    std::memset(item, 0, sizeof *item);
    item->itemType = walked.itemType;
    if (const ItemKind* kind = KindOf(walked.itemType)) kind->setFixed(*item, walked.fixed);
    return 0;
}

int32_t ReplayBridge::Move() {
    ++m_moves;
    return 0;
}
