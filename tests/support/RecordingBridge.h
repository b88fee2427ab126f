// A scripted stand-in for the host's design bridge that records every call.
//
// The test lists the selection (kind, fixed flag and an id per item) and the
// results it wants; the bridge plays the selection back into the caller's
// DbxItem and keeps a journal of each call with its arguments, including the
// record or part address it was handed and the id it found there.
//
// How a fetched record looks: every byte is first set to FILL_BYTE, so any
// isFixed the item's kind does not own reads as non-zero; then itemType is
// written, the item's id goes into the first four bridge-owned bytes of the
// record and of each of its three parts, and isFixed is written into the part
// of the item's kind (into all three parts for a kind without a part of its
// own, such as text).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "DbxBridge.h"
#include "DbxRecords.h"

class RecordingBridge : public DbxBridge {
public:
    static constexpr uint8_t FILL_BYTE = 0xA5;
    static constexpr int32_t ITEM_TEXT = 7;  // a kind the pass has no part call for

    struct Item {
        int32_t itemType;
        bool isFixed;
        uint32_t id;  // written into the record so the journal can name the item
    };

    struct Call {
        std::string name;                 // "TOpenDesign", "TMoveLine", ...
        const DbxContext* context = nullptr;
        int32_t mode = 0, version = 0;    // TOpenDesign
        int32_t dx = 0, dy = 0;           // move calls
        std::string text;                 // TOpenDesign's kind, TCloseDesign's text ("<null>" for a null pointer)
        const void* record = nullptr;     // the DbxItem or part address passed
        uint32_t itemId = 0;              // id found in that record (after a successful fetch: the id written)
        int32_t result = 0;               // what the bridge returned
    };

    // Script.
    std::vector<Item> selection;
    int32_t openResult = 0;        // TOpenDesign's result
    int32_t exhaustedResult = 1;   // a fetch with no item left returns this
    int refuseMoveCall = 0;        // 1-based index over all move calls; 0 refuses none
    int32_t refusalResult = 1;

    // Journal.
    std::vector<Call> calls;

    // Called once during every call, once the call is journalled and before
    // it returns, with its complete journal entry: for a test that notes what
    // each call meets, such as the cursor or the state of a window, or that
    // acts inside a call.
    std::function<void(const Call&)> onCall;

    RecordingBridge() = default;
    explicit RecordingBridge(std::vector<Item> items) : selection(std::move(items)) {}

    // The calls in order as short words separated by blanks, each move call
    // with the id found in its record: "open first comp#1 next line#2 next close"
    // (open, close, first, next, item, comp, line, via).
    std::string Trace() const {
        std::string trace;
        for (const Call& call : calls) {
            if (!trace.empty()) trace += ' ';
            trace += ShortName(call.name);
            if (call.name.compare(0, 5, "TMove") == 0) trace += '#' + std::to_string(call.itemId);
        }
        return trace;
    }

    static std::string ShortName(const std::string& name) {
        static const char* const names[][2] = {
            {"TOpenDesign", "open"}, {"TCloseDesign", "close"},
            {"TGetFirstSelectedItem", "first"}, {"TGetNextSelectedItem", "next"},
            {"TMoveItem", "item"}, {"TMoveComponent", "comp"},
            {"TMoveLine", "line"}, {"TMoveVia", "via"}};
        for (const auto& entry : names) {
            if (name == entry[0]) return entry[1];
        }
        return name;
    }

    int CountOf(const std::string& name) const {
        int count = 0;
        for (const Call& call : calls) count += call.name == name ? 1 : 0;
        return count;
    }

    // The id the bridge writes into a record or part (first four bridge bytes).
    static uint32_t IdIn(const uint8_t* bridgeBytes) {
        uint32_t id;
        std::memcpy(&id, bridgeBytes, sizeof id);
        return id;
    }

    int32_t TOpenDesign(int32_t mode, int32_t version, const char* kind, DbxContext* context) override {
        Call& call = Record("TOpenDesign", context, openResult);
        call.mode = mode;
        call.version = version;
        call.text = Text(kind);
        return Returning(openResult);
    }

    int32_t TCloseDesign(DbxContext* context, const char* text) override {
        Record("TCloseDesign", context, 0).text = Text(text);
        return Returning(0);
    }

    int32_t TGetFirstSelectedItem(DbxContext* context, DbxItem* item) override {
        next_ = 0;
        return Fetch("TGetFirstSelectedItem", context, item);
    }

    int32_t TGetNextSelectedItem(DbxContext* context, DbxItem* item) override {
        return Fetch("TGetNextSelectedItem", context, item);
    }

    int32_t TMoveItem(DbxContext* context, int32_t dx, int32_t dy, DbxItem* item) override {
        return Move("TMoveItem", context, dx, dy, item, item->bridgeData0);
    }
    int32_t TMoveComponent(DbxContext* context, int32_t dx, int32_t dy, DbxComponent* part) override {
        return Move("TMoveComponent", context, dx, dy, part, part->bridgeData0);
    }
    int32_t TMoveLine(DbxContext* context, int32_t dx, int32_t dy, DbxLine* part) override {
        return Move("TMoveLine", context, dx, dy, part, part->bridgeData0);
    }
    int32_t TMoveVia(DbxContext* context, int32_t dx, int32_t dy, DbxVia* part) override {
        return Move("TMoveVia", context, dx, dy, part, part->bridgeData0);
    }

private:
    size_t next_ = 0;
    int moveCalls_ = 0;

    static std::string Text(const char* text) { return text != nullptr ? text : "<null>"; }

    Call& Record(const char* name, const DbxContext* context, int32_t result) {
        Call call;
        call.name = name;
        call.context = context;
        call.result = result;
        calls.push_back(call);
        return calls.back();
    }

    // The end of every call: the journal entry is complete.
    int32_t Returning(int32_t result) {
        if (onCall) onCall(calls.back());
        return result;
    }

    int32_t Fetch(const char* name, DbxContext* context, DbxItem* item) {
        if (next_ >= selection.size()) {
            Record(name, context, exhaustedResult).record = item;
            return Returning(exhaustedResult);
        }
        const Item& scripted = selection[next_++];
        std::memset(item, FILL_BYTE, sizeof *item);
        item->itemType = scripted.itemType;
        for (uint8_t* bytes : {item->bridgeData0, item->component.bridgeData0, item->line.bridgeData0,
                               item->via.bridgeData0}) {
            std::memcpy(bytes, &scripted.id, sizeof scripted.id);
        }
        const int32_t fixed = scripted.isFixed ? 1 : 0;
        switch (scripted.itemType) {
        case DBX_ITEM_COMPONENT: item->component.isFixed = fixed; break;
        case DBX_ITEM_LINE: item->line.isFixed = fixed; break;
        case DBX_ITEM_VIA: item->via.isFixed = fixed; break;
        default: item->component.isFixed = item->line.isFixed = item->via.isFixed = fixed; break;
        }
        Call& call = Record(name, context, 0);
        call.record = item;
        call.itemId = scripted.id;
        return Returning(0);
    }

    int32_t Move(const char* name, DbxContext* context, int32_t dx, int32_t dy, const void* record,
                 const uint8_t* bridgeBytes) {
        const int32_t result = ++moveCalls_ == refuseMoveCall ? refusalResult : 0;
        Call& call = Record(name, context, result);
        call.dx = dx;
        call.dy = dy;
        call.record = record;
        call.itemId = IdIn(bridgeBytes);
        return Returning(result);
    }
};
