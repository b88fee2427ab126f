// The stand-in bridge's script for the move pass and the check report: every
// answer comes from the fuzzer's bytes.
//
// Each answer is drawn when the call arrives: a status (mostly 0, else 1, -1
// or another non-zero value such as 256, whose low byte is 0, or INT32_MIN),
// and for a successful fetch a whole record: every byte set to one fill byte,
// then an item kind (the three the program knows, text, or any value) and a
// fixed flag in each of the three parts (0, 1 or any value); the bridge then
// writes the number of the fetch, its id, into the record and each part, so a
// move call's record names the item it moves. Once the bytes run out every
// fetch ends the selection, so any input gives a finite pass.
#pragma once

#include "FuzzDraws.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "DbxOperations.h"
#include "DbxRecords.h"
#include "RecordingBridge.h"

class FuzzedScript : public RecordingBridge::Script {
public:
    // What one successful fetch wrote; fetched[id - 1] for the item of id.
    struct Fetched {
        const DbxItem* record;
        int32_t itemType;
        int32_t componentFixed, lineFixed, viaFixed;
    };

    std::vector<Fetched> fetched;

    explicit FuzzedScript(FuzzDraws& data) : m_data(data) {}

    int32_t Answer(DbxOperation) override { return Status(); }

    int32_t Fetch(DbxOperation, DbxItem& item, uint32_t& id) override {
        // No bytes left: the selection is exhausted (a non-zero status).
        const int32_t status = m_data.remaining_bytes() == 0 ? 1 : Status();
        if (status != 0) return status;

        std::memset(&item, m_data.ConsumeIntegral<uint8_t>(), sizeof item);
        Fetched f;
        f.record = &item;
        f.itemType = item.itemType = Kind();
        f.componentFixed = item.component.isFixed = Fixed();
        f.lineFixed = item.line.isFixed = Fixed();
        f.viaFixed = item.via.isFixed = Fixed();
        fetched.push_back(f);
        id = static_cast<uint32_t>(fetched.size());
        return 0;
    }

private:
    FuzzDraws& m_data;

    int32_t Status() {
        if (m_data.remaining_bytes() == 0) return 0;
        static const int32_t failures[] = {1, -1, 2, 256, 0x10000, std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max()};
        const uint8_t pick = m_data.ConsumeIntegral<uint8_t>();
        if (pick < 192) return 0;
        if (pick < 192 + 7 * 8) return failures[(pick - 192) / 8];
        return m_data.ConsumeIntegral<int32_t>();  // 0 included
    }

    int32_t Kind() {
        static const int32_t kinds[] = {DBX_ITEM_COMPONENT, DBX_ITEM_LINE, DBX_ITEM_VIA, 7, 0, -1};
        const uint8_t pick = m_data.ConsumeIntegral<uint8_t>();
        if (pick < 240) return kinds[pick % 6];
        return m_data.ConsumeIntegral<int32_t>();
    }

    int32_t Fixed() {
        const uint8_t pick = m_data.ConsumeIntegral<uint8_t>();
        if (pick < 128) return 0;
        if (pick < 200) return 1;
        if (pick < 210) return -1;
        if (pick < 220) return 256;
        return m_data.ConsumeIntegral<int32_t>();
    }
};
