// A scripted stand-in for the host's design bridge that records every call.
//
// The test lists the selection (kind, fixed flag and an id per item) and the
// results it wants; the bridge plays the selection back into the caller's
// DbxItem and keeps a journal of each call with its arguments, including the
// record or part address it was handed and the id it found there. The script
// is played by a host inside (Player); the journal is written by the
// forwarding base's after-call hook, once the host has returned.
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
#include "ForwardingBridge.h"

class RecordingBridge : public ForwardingBridge {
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

    RecordingBridge() : ForwardingBridge(player_), player_(*this) {}
    explicit RecordingBridge(std::vector<Item> items)
        : ForwardingBridge(player_), selection(std::move(items)), player_(*this) {}
    // The journal and the host refer to this bridge itself.
    RecordingBridge(const RecordingBridge&) = delete;
    RecordingBridge& operator=(const RecordingBridge&) = delete;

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

protected:
    // The journal entry of every call, made once the host has returned.
    int32_t AfterCall(const DbxCall& dbxCall, int32_t result) override {
        Call call;
        call.name = DbxOperationName(dbxCall.operation);
        call.context = dbxCall.context;
        call.mode = dbxCall.mode;
        call.version = dbxCall.version;
        call.dx = dbxCall.dx;
        call.dy = dbxCall.dy;
        call.result = result;
        switch (dbxCall.operation) {
        case DBX_OP_OPEN_DESIGN:
        case DBX_OP_CLOSE_DESIGN:
            call.text = Text(dbxCall.text);
            break;
        case DBX_OP_GET_FIRST_SELECTED_ITEM:
        case DBX_OP_GET_NEXT_SELECTED_ITEM:
            call.record = dbxCall.item;
            if (result == 0) call.itemId = IdIn(dbxCall.item->bridgeData0);
            break;
        case DBX_OP_MOVE_ITEM:
            call.record = dbxCall.item;
            call.itemId = IdIn(dbxCall.item->bridgeData0);
            break;
        case DBX_OP_MOVE_COMPONENT:
            call.record = dbxCall.component;
            call.itemId = IdIn(dbxCall.component->bridgeData0);
            break;
        case DBX_OP_MOVE_LINE:
            call.record = dbxCall.line;
            call.itemId = IdIn(dbxCall.line->bridgeData0);
            break;
        case DBX_OP_MOVE_VIA:
            call.record = dbxCall.via;
            call.itemId = IdIn(dbxCall.via->bridgeData0);
            break;
        default:
            break;
        }
        calls.push_back(call);
        if (onCall) onCall(calls.back());
        return result;
    }

private:
    // Plays the script: the results asked for, the selection into the
    // caller's record.
    class Player : public DbxBridge {
    public:
        explicit Player(const RecordingBridge& script) : script_(script) {}

        int32_t TOpenDesign(int32_t, int32_t, const char*, DbxContext*) override { return script_.openResult; }
        int32_t TCloseDesign(DbxContext*, const char*) override { return 0; }
        int32_t TGetFirstSelectedItem(DbxContext*, DbxItem* item) override {
            next_ = 0;
            return Fetch(item);
        }
        int32_t TGetNextSelectedItem(DbxContext*, DbxItem* item) override { return Fetch(item); }
        int32_t TMoveItem(DbxContext*, int32_t, int32_t, DbxItem*) override { return Move(); }
        int32_t TMoveComponent(DbxContext*, int32_t, int32_t, DbxComponent*) override { return Move(); }
        int32_t TMoveLine(DbxContext*, int32_t, int32_t, DbxLine*) override { return Move(); }
        int32_t TMoveVia(DbxContext*, int32_t, int32_t, DbxVia*) override { return Move(); }

    private:
        int32_t Fetch(DbxItem* item) {
            if (next_ >= script_.selection.size()) return script_.exhaustedResult;
            const Item& scripted = script_.selection[next_++];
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
            return 0;
        }

        int32_t Move() { return ++moveCalls_ == script_.refuseMoveCall ? script_.refusalResult : 0; }

        const RecordingBridge& script_;
        size_t next_ = 0;
        int moveCalls_ = 0;
    };

    static std::string Text(const char* text) { return text != nullptr ? text : "<null>"; }

    Player player_;
};
