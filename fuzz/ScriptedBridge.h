// A design bridge whose every answer comes from the fuzzer's bytes, and which
// keeps a journal of the calls it got: for the move pass and the check report.
//
// Each answer is drawn when the call arrives: a status (mostly 0, else 1, -1
// or another non-zero value such as 256, whose low byte is 0, or INT32_MIN),
// and for a successful fetch a whole record: every byte set to one fill byte,
// then an item kind (the three the program knows, text, or any value) and a
// fixed flag in each of the three parts (0, 1 or any value), and the number of
// the fetch in the first four bridge-owned bytes of the record and of each
// part, so a move call's record names the item it moves. Once the bytes run
// out every fetch ends the selection, so any input gives a finite pass.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "DbxBridge.h"
#include "DbxRecords.h"

class ScriptedBridge : public DbxBridge {
public:
    enum class Op { Open, Close, First, Next, MoveItem, MoveComponent, MoveLine, MoveVia };

    struct Call {
        Op op;
        const DbxContext* context = nullptr;
        int32_t mode = 0, version = 0;  // TOpenDesign
        std::string text;               // TOpenDesign's kind, TCloseDesign's text ("<null>": null pointer)
        int32_t dx = 0, dy = 0;         // move calls
        const void* record = nullptr;   // the record or part handed over
        uint32_t itemId = 0;            // the fetch number found in it (move calls) or written (fetches)
        int32_t result = 0;             // the bridge's answer
    };

    // What one successful fetch wrote; fetched[id - 1] for the item of id.
    struct Fetched {
        const DbxItem* record;
        int32_t itemType;
        int32_t componentFixed, lineFixed, viaFixed;
    };

    std::vector<Call> calls;
    std::vector<Fetched> fetched;

    explicit ScriptedBridge(FuzzedDataProvider& data) : m_data(data) {}

    static bool IsMove(Op op) {
        return op == Op::MoveItem || op == Op::MoveComponent || op == Op::MoveLine || op == Op::MoveVia;
    }

    static const char* Name(Op op) {
        static const char* const names[] = {"TOpenDesign", "TCloseDesign", "TGetFirstSelectedItem",
                                            "TGetNextSelectedItem", "TMoveItem", "TMoveComponent",
                                            "TMoveLine", "TMoveVia"};
        return names[static_cast<int>(op)];
    }

    // The journal in one line, for a failure's message.
    std::string Trace() const {
        std::string trace;
        for (const Call& call : calls) {
            trace += trace.empty() ? "" : " ";
            trace += Name(call.op);
            if (call.itemId != 0) trace += "#" + std::to_string(call.itemId);
            if (call.result != 0) trace += "=" + std::to_string(call.result);
        }
        return trace;
    }

    int32_t TOpenDesign(int32_t mode, int32_t version, const char* kind, DbxContext* context) override {
        Call& call = Record(Op::Open, context, Status());
        call.mode = mode;
        call.version = version;
        call.text = Text(kind);
        return call.result;
    }

    int32_t TCloseDesign(DbxContext* context, const char* text) override {
        Call& call = Record(Op::Close, context, Status());
        call.text = Text(text);
        return call.result;
    }

    int32_t TGetFirstSelectedItem(DbxContext* context, DbxItem* item) override {
        return Fetch(Op::First, context, item);
    }
    int32_t TGetNextSelectedItem(DbxContext* context, DbxItem* item) override {
        return Fetch(Op::Next, context, item);
    }

    int32_t TMoveItem(DbxContext* context, int32_t dx, int32_t dy, DbxItem* item) override {
        return Move(Op::MoveItem, context, dx, dy, item, item->bridgeData0);
    }
    int32_t TMoveComponent(DbxContext* context, int32_t dx, int32_t dy, DbxComponent* part) override {
        return Move(Op::MoveComponent, context, dx, dy, part, part->bridgeData0);
    }
    int32_t TMoveLine(DbxContext* context, int32_t dx, int32_t dy, DbxLine* part) override {
        return Move(Op::MoveLine, context, dx, dy, part, part->bridgeData0);
    }
    int32_t TMoveVia(DbxContext* context, int32_t dx, int32_t dy, DbxVia* part) override {
        return Move(Op::MoveVia, context, dx, dy, part, part->bridgeData0);
    }

private:
    FuzzedDataProvider& m_data;

    static std::string Text(const char* text) { return text != nullptr ? text : "<null>"; }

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

    Call& Record(Op op, const DbxContext* context, int32_t result) {
        Call call;
        call.op = op;
        call.context = context;
        call.result = result;
        calls.push_back(call);
        return calls.back();
    }

    int32_t Fetch(Op op, DbxContext* context, DbxItem* item) {
        // No bytes left: the selection is exhausted (a non-zero status).
        const int32_t status = m_data.remaining_bytes() == 0 ? 1 : Status();
        Call& call = Record(op, context, status);
        call.record = item;
        if (status != 0) return status;

        std::memset(item, m_data.ConsumeIntegral<uint8_t>(), sizeof *item);
        Fetched f;
        f.record = item;
        f.itemType = item->itemType = Kind();
        f.componentFixed = item->component.isFixed = Fixed();
        f.lineFixed = item->line.isFixed = Fixed();
        f.viaFixed = item->via.isFixed = Fixed();
        fetched.push_back(f);
        const uint32_t id = static_cast<uint32_t>(fetched.size());
        for (uint8_t* bytes : {item->bridgeData0, item->component.bridgeData0, item->line.bridgeData0,
                               item->via.bridgeData0}) {
            std::memcpy(bytes, &id, sizeof id);
        }
        call.itemId = id;
        return 0;
    }

    int32_t Move(Op op, DbxContext* context, int32_t dx, int32_t dy, const void* record, const uint8_t* bytes) {
        Call& call = Record(op, context, Status());
        call.dx = dx;
        call.dy = dy;
        call.record = record;
        std::memcpy(&call.itemId, bytes, sizeof call.itemId);
        return call.result;
    }
};
