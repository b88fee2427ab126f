// The move pass over a bridge whose answers come from the fuzzer, with a form
// (four texts, All Items and a toggle for each kind, the unit) from the same bytes.
//
// The journal is replayed against the decision of docs/behaviour.md (1.1 to
// 1.3): each call must be the one the decision asks for after the answers
// before it, so that
//   - a design attached is released exactly once, by the last call, with the
//     pass's context and "";
//   - every call gets the one context of the pass;
//   - every move call has the pass's one offset, the record of the item just
//     fetched (the right part for its kind), and no item is moved twice;
//   - an item of a kind not chosen (or of an unknown kind without All Items),
//     or a fixed one when filtering by kind, is never moved;
//   - the message is the one the decision gives for the first refusal, or the
//     end of the selection.
#include "FuzzDraws.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include "CoordinateUnits.h"
#include "DbxAbi.h"
#include "FormState.h"
#include "ItemKinds.h"
#include "FuzzCheck.h"
#include "MovePass.h"
#include "PassCall.h"
#include "FuzzedScript.h"
#include "RecordingBridge.h"

namespace {

int32_t Toggle(FuzzDraws& data) {
    const uint8_t pick = data.ConsumeIntegral<uint8_t>();
    if (pick < 96) return 0;
    if (pick < 160) return 1;
    if (pick < 224) return -1;
    return data.ConsumeIntegral<int32_t>();
}

// A pick below 224 is an index of its own low three bits: a unit's, or past
// the units' rows an index that is no unit's; so a pick keeps its meaning
// when a unit is added, except the first past the last row.
int32_t Units(FuzzDraws& data) {
    const uint8_t pick = data.ConsumeIntegral<uint8_t>();
    if (pick < 224) return pick & 7;
    if (pick < 240) return -1;
    return data.ConsumeIntegral<int32_t>();
}

// The toggles in the order of the rows of ITEM_KINDS, after All Items.
FormState Form(FuzzDraws& data) {
    FormState form;
    // Mostly short texts, as the edits hold; any length now and then.
    std::string* const texts[] = {&form.m_strFromX, &form.m_strFromY, &form.m_strToX, &form.m_strToY};
    for (std::string* text : texts) *text = data.ConsumeRandomLengthString(16);
    form.m_nAllItems = Toggle(data);
    for (const ItemKind& kind : ITEM_KINDS) form.*ToggleOf(kind.chosen) = Toggle(data);
    form.m_nUnits = Units(data);
    return form;
}

// The offset as docs/behaviour.md 1.1 and the paragraph after 1.3 give it, or
// false when the pass must refuse the coordinates.
bool Offset(const FormState& form, int32_t& dx, int32_t& dy) {
    // An index that is no unit's reads as millimetres.
    const bool known = form.m_nUnits >= 0 && form.m_nUnits < COORDINATE_UNIT_COUNT;
    const CoordinateUnitRow& unit = known ? COORDINATE_UNITS[form.m_nUnits] : UnitRow(CoordinateUnit::Millimetres);
    const std::string* const texts[] = {&form.m_strFromX, &form.m_strFromY, &form.m_strToX, &form.m_strToY};
    int64_t dbu[4];
    for (int i = 0; i < 4; ++i) {
        const double value = ParseCoordinate(*texts[i]);
        const double whole = RoundToDbu(value * unit.dbuPerUnit);
        if (!DbuInRange(whole)) return false;
        dbu[i] = UnitToDbu(value, unit.unit);
    }
    const int64_t x = dbu[2] - dbu[0], y = dbu[3] - dbu[1];
    const int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    if (x < lo || x > hi || y < lo || y > hi) return false;
    dx = static_cast<int32_t>(x);
    dy = static_cast<int32_t>(y);
    return true;
}

struct Expected {
    const char* text = nullptr;
    const char* caption = MOVE_CAPTION;
    uint32_t style = MOVE_MESSAGE_STYLE;
};

void RequireMessage(const MoveMessage& got, const Expected& want, const RecordingBridge& bridge) {
    if (want.text == nullptr) {
        FUZZ_REQUIRE(!got.HasMessage(), "no message expected, got \"%s\"; calls: %s", got.text,
                     bridge.TraceWithResults().c_str());
        return;
    }
    FUZZ_REQUIRE(got.HasMessage() && std::strcmp(got.text, want.text) == 0, "message \"%s\" expected, got \"%s\"; calls: %s",
                 want.text, got.HasMessage() ? got.text : "(none)", bridge.TraceWithResults().c_str());
    FUZZ_REQUIRE(got.caption != nullptr && std::strcmp(got.caption, want.caption) == 0 && got.style == want.style,
                 "caption \"%s\" style 0x%x expected for \"%s\"", want.caption, want.style, want.text);
}

// What the decision table does with one fetched item: the move call it gets
// (returns true and sets op and the part's address), or none.
bool Decide(const FormState& form, const FuzzedScript::Fetched& item, DbxOperation& op, const void*& part, bool& fixed) {
    if (form.m_nAllItems == 0) {
        op = DBX_OP_MOVE_ITEM;
        part = item.record;
        return true;
    }
    switch (item.itemType) {
    case DBX_ITEM_COMPONENT:
        if (form.m_nComponents != 0) return false;
        op = DBX_OP_MOVE_COMPONENT, part = &item.record->component;
        break;
    case DBX_ITEM_LINE:
        if (form.m_nLinesWires != 0) return false;
        op = DBX_OP_MOVE_LINE, part = &item.record->line;
        break;
    case DBX_ITEM_VIA:
        if (form.m_nVias != 0) return false;
        op = DBX_OP_MOVE_VIA, part = &item.record->via;
        break;
    default:
        return false;
    }
    // The flag the script wrote into the kind's part.
    if (item.fixed != 0) {
        fixed = true;
        return false;
    }
    return true;
}

const char* RefusalText(DbxOperation op) {
    switch (op) {
    case DBX_OP_MOVE_ITEM: return ITEM_OUTSIDE_TEXT;
    case DBX_OP_MOVE_COMPONENT: return COMPONENT_OUTSIDE_TEXT;
    case DBX_OP_MOVE_LINE: return LINE_OUTSIDE_TEXT;
    case DBX_OP_MOVE_VIA: return VIA_OUTSIDE_TEXT;
    default: return "?";
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzDraws data(bytes, size);
    const FormState form = Form(data);
    FuzzedScript script(data);
    RecordingBridge bridge(script);
    DbxContext context;
    const MoveMessage message = RunPass(form, context, bridge);

    const auto& calls = bridge.calls;
    const std::string trace = bridge.TraceWithResults();
    for (const RecordingBridge::Call& call : calls) {
        FUZZ_REQUIRE(call.context == &context, "%s got another context; calls: %s", DbxOperationName(call.operation),
                     trace.c_str());
    }
    // Explicit forms of what the replay below implies.
    int closes = 0;
    std::set<uint32_t> moved;
    for (const RecordingBridge::Call& call : calls) {
        closes += call.operation == DBX_OP_CLOSE_DESIGN ? 1 : 0;
        if (DbxIsMove(call.operation)) {
            FUZZ_REQUIRE(moved.insert(call.itemId).second, "item #%u moved twice; calls: %s", call.itemId,
                         trace.c_str());
        }
    }
    if (!calls.empty()) {
        FUZZ_REQUIRE(closes == 1 && calls.back().operation == DBX_OP_CLOSE_DESIGN, "%d TCloseDesign, not exactly one at the end; calls: %s",
                     closes, trace.c_str());
    }

    // The replay.
    int32_t dx = 0, dy = 0;
    Expected want;
    if (!Offset(form, dx, dy)) {
        FUZZ_REQUIRE(calls.empty(), "coordinates out of range, yet the bridge was called: %s", trace.c_str());
        want.text = OUT_OF_RANGE_TEXT;
        RequireMessage(message, want, bridge);
        return 0;
    }
    std::size_t k = 0;
    auto next = [&](DbxOperation op) -> const RecordingBridge::Call& {
        FUZZ_REQUIRE(k < calls.size() && calls[k].operation == op, "call %zu should be %s; calls: %s", k + 1,
                     DbxOperationName(op), trace.c_str());
        return calls[k++];
    };
    auto close = [&]() {
        const RecordingBridge::Call& call = next(DBX_OP_CLOSE_DESIGN);
        FUZZ_REQUIRE(call.text.empty(), "TCloseDesign with \"%s\", not \"\"", call.text.c_str());
        FUZZ_REQUIRE(k == calls.size(), "calls after the release: %s", trace.c_str());
    };

    const RecordingBridge::Call& open = next(DBX_OP_OPEN_DESIGN);
    FUZZ_REQUIRE(open.mode == DBX_OPEN_MODE && open.version == DBX_OPEN_VERSION && open.text == DBX_OPEN_KIND,
                 "TOpenDesign(%d, %d, \"%s\")", open.mode, open.version, open.text.c_str());
    if (open.result != 0) {
        close();
        want.text = CONNECTION_TEXT, want.caption = CONNECTION_CAPTION, want.style = CONNECTION_MESSAGE_STYLE;
        RequireMessage(message, want, bridge);
        return 0;
    }
    const RecordingBridge::Call* fetch = &next(DBX_OP_GET_FIRST_SELECTED_ITEM);
    if (fetch->result != 0) {
        close();
        want.text = NO_SELECTED_ITEMS_TEXT;
        RequireMessage(message, want, bridge);
        return 0;
    }
    bool fixed = false;
    for (;;) {
        const FuzzedScript::Fetched& item = script.fetched[fetch->itemId - 1];
        DbxOperation op;
        const void* part = nullptr;
        if (Decide(form, item, op, part, fixed)) {
            const RecordingBridge::Call& move = next(op);
            FUZZ_REQUIRE(move.dx == dx && move.dy == dy, "%s by (%d, %d), the pass's offset is (%d, %d)",
                         DbxOperationName(op), move.dx, move.dy, dx, dy);
            FUZZ_REQUIRE(move.record == part && move.itemId == fetch->itemId,
                         "%s got the record of item #%u, not the part of item #%u", DbxOperationName(op),
                         move.itemId, fetch->itemId);
            if (move.result != 0) {
                close();
                want.text = RefusalText(op);
                RequireMessage(message, want, bridge);
                return 0;
            }
        }
        fetch = &next(DBX_OP_GET_NEXT_SELECTED_ITEM);
        FUZZ_REQUIRE(fetch->record == item.record, "TGetNextSelectedItem got another record than the pass's one");
        if (fetch->result != 0) break;
    }
    close();
    want.text = fixed ? FIXED_ITEMS_TEXT : nullptr;
    RequireMessage(message, want, bridge);
    return 0;
}
