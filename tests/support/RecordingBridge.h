// The stand-in for the host's design bridge that the unit tests, the Windows
// tests, the fuzz targets and the benchmarks use: it plays a script and
// records every call.
//
// The script is an input. By default it is the listed one below: the test
// lists the selection (kind, fixed flag and an id per item) and the results
// it wants. Another script (the fuzzer's bytes, the benchmark's endless
// selection) is handed to the constructor. The bridge keeps a journal of
// each call with its arguments, including the record or part address it was
// handed and the id it found there. The script is played by a host inside
// (Player); the journal is written by the forwarding base's after-call hook,
// once the host has returned.
//
// After every successful fetch the item's id goes into the first four
// bridge-owned bytes of the record and of each of its parts (DBX_ITEM_PARTS),
// so that a move call's record names the item it moves.
//
// How the listed script fills a record: every byte is first set to
// FILL_BYTE, so any isFixed the item's kind does not own reads as non-zero;
// then itemType is written, and isFixed into the part of the item's kind
// (into every part for a kind without a part of its own, such as text).
// Which part a kind owns comes from the record's list of parts
// (dbx/DbxRecords.h), apart from the move pass's table of kinds, so that a
// wrong row of that table shows.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "CallHandlerBridge.h"
#include "DbxBridge.h"
#include "DbxCall.h"
#include "DbxOperations.h"
#include "DbxRecords.h"
#include "ForwardingBridge.h"

class RecordingBridge : public ForwardingBridge {
public:
    static constexpr uint8_t FILL_BYTE = 0xA5;
    static constexpr int32_t ITEM_TEXT = 7;  // a kind the pass has no part call for

    // Writes a stand-in record's isFixed as the scripts do: into the part of
    // the record's kind, or into every part for a kind without one.
    static void WriteFixed(DbxItem& item, int32_t fixed) {
        if (const DbxItemPart* part = DbxPartOf(item.itemType)) {
            DbxSetPartFixed(item, *part, fixed);
        } else {
            for (const DbxItemPart& each : DBX_ITEM_PARTS) DbxSetPartFixed(item, each, fixed);
        }
    }

    // Where the answers come from.
    class Script {
    public:
        virtual ~Script() = default;
        // The result of a call that fetches nothing.
        virtual int32_t Answer(DbxOperation operation) = 0;
        // A fetch (TGetFirstSelectedItem or TGetNextSelectedItem): on 0 the
        // item is written into record and its id set; any other result ends
        // the selection.
        virtual int32_t Fetch(DbxOperation operation, DbxItem& record, uint32_t& id) = 0;
    };

    struct Item {
        int32_t itemType;
        bool isFixed;
        uint32_t id;  // written into the record so the journal can name the item
    };

    // One journalled call.
    struct Call {
        DbxOperation operation = DBX_OP_OPEN_DESIGN;
        std::string name;                 // "TOpenDesign", "TMoveLine", ...
        const DbxContext* context = nullptr;
        int32_t mode = 0, version = 0;    // TOpenDesign
        int32_t dx = 0, dy = 0;           // move calls
        std::string text;                 // TOpenDesign's kind, TCloseDesign's text ("<null>" for a null pointer)
        const void* record = nullptr;     // the DbxItem or part address passed
        uint32_t itemId = 0;              // id found in that record (after a successful fetch: the id written)
        int32_t result = 0;               // what the bridge returned
    };

    // The listed script.
    std::vector<Item> selection;
    int32_t openResult = 0;        // TOpenDesign's result
    int32_t exhaustedResult = 1;   // a fetch with no item left returns this
    int refuseMoveCall = 0;        // 1-based index over all move calls; 0 refuses none
    int32_t refusalResult = 1;

    // Journal. With keepJournal false (a benchmark) no call is kept.
    std::vector<Call> calls;
    bool keepJournal = true;

    // Called once during every call, once the call is journalled and before
    // it returns, with its complete journal entry: for a test that notes what
    // each call meets, such as the cursor or the state of a window, or that
    // acts inside a call.
    std::function<void(const Call&)> onCall;

    RecordingBridge() : ForwardingBridge(player_), player_(listed_) {}
    explicit RecordingBridge(std::vector<Item> items)
        : ForwardingBridge(player_), selection(std::move(items)), player_(listed_) {}
    // Plays script, which must outlive the bridge.
    explicit RecordingBridge(Script& script) : ForwardingBridge(player_), player_(script) {}
    // The journal and the host refer to this bridge itself.
    RecordingBridge(const RecordingBridge&) = delete;
    RecordingBridge& operator=(const RecordingBridge&) = delete;

    // The calls in order as short words separated by blanks (ShortName), each
    // move call with the id found in its record:
    // "open first component#1 next line#2 next close".
    std::string Trace() const {
        std::string trace;
        for (const Call& call : calls) {
            if (!trace.empty()) trace += ' ';
            trace += ShortName(call.operation);
            if (DbxIsMove(call.operation)) trace += '#' + std::to_string(call.itemId);
        }
        return trace;
    }

    // The same with every id found and every non-zero result, for a failure's
    // message: "open first#1 component#1=-1 close".
    std::string TraceWithResults() const {
        std::string trace;
        for (const Call& call : calls) {
            if (!trace.empty()) trace += ' ';
            trace += ShortName(call.operation);
            if (call.itemId != 0) trace += '#' + std::to_string(call.itemId);
            if (call.result != 0) trace += '=' + std::to_string(call.result);
        }
        return trace;
    }

    // The operation's name without its "T" and a leading "Get" or "Move",
    // to the end of its first word, in lower case: open, close, first, next,
    // item, component, line, via.
    static std::string ShortName(DbxOperation operation) {
        std::string name = DbxOperationName(operation) + 1;
        for (const char* verb : {"Get", "Move"}) {
            const std::size_t length = std::strlen(verb);
            if (name.compare(0, length, verb) == 0 && name.size() > length) name.erase(0, length);
        }
        std::size_t end = 1;
        while (end < name.size() && !(name[end] >= 'A' && name[end] <= 'Z')) ++end;
        name.resize(end);
        name[0] = static_cast<char>(name[0] - 'A' + 'a');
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
        if (!keepJournal) return result;
        Call call;
        call.operation = dbxCall.operation;
        call.name = DbxOperationName(dbxCall.operation);
        call.context = dbxCall.context;
        call.mode = dbxCall.mode;
        call.version = dbxCall.version;
        call.dx = dbxCall.dx;
        call.dy = dbxCall.dy;
        call.result = result;
        if (dbxCall.operation == DBX_OP_OPEN_DESIGN || dbxCall.operation == DBX_OP_CLOSE_DESIGN) {
            call.text = Text(dbxCall.text);
        }
        // The id is in the first bridge-owned bytes: after itemType in a
        // record, at the start of a part.
        const uint8_t* bytes = nullptr;
        if (dbxCall.item != nullptr) {
            call.record = dbxCall.item;
            bytes = dbxCall.item->bridgeData0;
        } else if (dbxCall.part != nullptr) {
            call.record = dbxCall.part;
            bytes = static_cast<const uint8_t*>(dbxCall.part);
        }
        // A fetch names an item only when it succeeded.
        const bool fetch = dbxCall.operation == DBX_OP_GET_FIRST_SELECTED_ITEM ||
                           dbxCall.operation == DBX_OP_GET_NEXT_SELECTED_ITEM;
        if (bytes != nullptr && (!fetch || result == 0)) call.itemId = IdIn(bytes);
        calls.push_back(call);
        if (onCall) onCall(calls.back());
        return result;
    }

private:
    // The script the test lists in the bridge's own members.
    class ListedScript : public Script {
    public:
        explicit ListedScript(const RecordingBridge& bridge) : bridge_(bridge) {}

        int32_t Answer(DbxOperation operation) override {
            if (operation == DBX_OP_OPEN_DESIGN) return bridge_.openResult;
            if (!DbxIsMove(operation)) return 0;
            return ++moveCalls_ == bridge_.refuseMoveCall ? bridge_.refusalResult : 0;
        }

        int32_t Fetch(DbxOperation operation, DbxItem& item, uint32_t& id) override {
            if (operation == DBX_OP_GET_FIRST_SELECTED_ITEM) next_ = 0;
            if (next_ >= bridge_.selection.size()) return bridge_.exhaustedResult;
            const Item& listed = bridge_.selection[next_++];
            std::memset(&item, FILL_BYTE, sizeof item);
            item.itemType = listed.itemType;
            WriteFixed(item, listed.isFixed ? 1 : 0);
            id = listed.id;
            return 0;
        }

    private:
        const RecordingBridge& bridge_;
        size_t next_ = 0;
        int moveCalls_ = 0;
    };

    // Plays the script: its answers, and its items into the caller's record
    // with their ids.
    class Player : public CallHandlerBridge {
    public:
        explicit Player(Script& script) : script_(script) {}

    protected:
        int32_t Handle(const DbxCall& call) override {
            if (call.operation != DBX_OP_GET_FIRST_SELECTED_ITEM && call.operation != DBX_OP_GET_NEXT_SELECTED_ITEM) {
                return script_.Answer(call.operation);
            }
            uint32_t id = 0;
            const int32_t status = script_.Fetch(call.operation, *call.item, id);
            if (status != 0) return status;
            std::memcpy(call.item->bridgeData0, &id, sizeof id);
            for (const DbxItemPart& part : DBX_ITEM_PARTS) std::memcpy(DbxPartBytes(*call.item, part), &id, sizeof id);
            return 0;
        }

    private:
        Script& script_;
    };

    static std::string Text(const char* text) { return text != nullptr ? text : "<null>"; }

    ListedScript listed_{*this};
    Player player_;
};
