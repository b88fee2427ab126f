// The stand-in bridge's script for the move pass and the check report: every
// answer comes from the fuzzer's bytes.
//
// Each answer is drawn when the call arrives: a status (mostly 0, else 1, -1
// or another non-zero value such as 256, whose low byte is 0, or INT32_MIN),
// and for a successful fetch a whole record: every byte set to one fill byte,
// then an item kind and one fixed flag (0, 1 or any value), written into the
// kind's part of the record (DBX_ITEM_PARTS), or into every part for a kind
// without one; the other parts keep the fill byte. The kind is drawn as an
// index into ITEM_KINDS, or one of a few kinds no row has (text, 0, -1), or
// any value: a pick's meaning does not depend on how many rows there are,
// except that the first pick past the last row becomes the next row's.
// The bridge then writes the number of the fetch, its id, into the record and
// each part, so a move call's record names the item it moves. Once the bytes
// run out every fetch ends the selection, so any input gives a finite pass.
#pragma once

#include "FuzzDraws.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "DbxOperations.h"
#include "DbxRecords.h"
#include "ItemKinds.h"
#include "RecordingBridge.h"

class FuzzedScript : public RecordingBridge::Script {
public:
    // What one successful fetch wrote; fetched[id - 1] for the item of id.
    struct Fetched {
        const DbxItem* record;
        int32_t itemType;
        int32_t fixed;  // the flag drawn for the item's part
        uint8_t fill;   // every other byte of the record
    };

    std::vector<Fetched> fetched;

    explicit FuzzedScript(FuzzDraws& data) : m_data(data) {}

    int32_t Answer(DbxOperation) override { return Status(); }

    int32_t Fetch(DbxOperation, DbxItem& item, uint32_t& id) override {
        // No bytes left: the selection is exhausted (a non-zero status).
        const int32_t status = m_data.remaining_bytes() == 0 ? 1 : Status();
        if (status != 0) return status;

        Fetched f;
        f.record = &item;
        f.fill = m_data.ConsumeIntegral<uint8_t>();
        std::memset(&item, f.fill, sizeof item);
        f.itemType = item.itemType = Kind();
        f.fixed = Fixed();
        RecordingBridge::WriteFixed(item, f.fixed);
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

    // A pick from 240 on: any value. Else its low four bits: a row of
    // ITEM_KINDS, or past the rows one of the kinds no row has.
    int32_t Kind() {
        static const int32_t others[] = {RecordingBridge::ITEM_TEXT, 0, -1};
        static_assert(ITEM_KIND_COUNT <= 13, "picks 13 to 15 stand for each of the other kinds");
        const uint8_t pick = m_data.ConsumeIntegral<uint8_t>();
        const int32_t kind = pick >= 240                      ? m_data.ConsumeIntegral<int32_t>()
                             : (pick & 15) < ITEM_KIND_COUNT ? ITEM_KINDS[pick & 15].itemType
                                                              : others[(pick & 15) % 3];
        FuzzDraws::Note(std::to_string(kind));
        return kind;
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
