// A bridge that plays back a selection the check tool has walked, so that the
// move pass itself tells what a Move would do with it: it attaches, hands out
// the walked items in their order, and answers every move as done, counting
// the move calls. Nothing reaches the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CallHandlerBridge.h"
#include "DbxRecords.h"

// One walked item, as much of it as the move pass reads: its kind code and,
// for a kind of ITEM_KINDS, the fixed flag of its part.
struct WalkedItem {
    int32_t itemType = 0;
    bool fixed = false;
};

class ReplayBridge : public CallHandlerBridge {
public:
    explicit ReplayBridge(const std::vector<WalkedItem>& walk) : m_walk(walk) {}

    // The move calls made, of any of the move operations.
    int Moves() const { return m_moves; }

protected:
    int32_t Handle(const DbxCall& call) override;

private:
    int32_t Fetch(DbxItem& item);

    const std::vector<WalkedItem>& m_walk;
    std::size_t m_next = 0;
    int m_moves = 0;
};
