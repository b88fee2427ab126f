// The move pass against a recording bridge: which items go to which move
// call, in what order the bridge is called, with which offset, and which
// message ends the pass.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CoordinateUnits.h"
#include "DbxAbi.h"
#include "ItemKinds.h"
#include "MovePass.h"
#include "MoveRequest.h"
#include "RecordingBridge.h"

namespace {

using Item = RecordingBridge::Item;

// ON and OFF are the bool values of the request, so here a chosen toggle is true.
constexpr bool ON = true;    // chosen
constexpr bool OFF = false;  // not chosen
// With All Items off such an item is fetched and passed over without a move call. With All Items
// on it goes to TMoveItem like the rest.
constexpr int32_t OTHER = 12;  // a kind code that no row of ITEM_KINDS has
constexpr CoordinateUnit MILS = CoordinateUnit::Mils;
constexpr CoordinateUnit MM = CoordinateUnit::Millimetres;

// The kinds a case chooses: every kind of the table, or those it names by
// their request members.
struct Kinds {
    // When true, Request sets every kind in ITEM_KINDS, and the named members add nothing to that.
    bool every;
    // Entries a case does not name are null member pointers, which Request has to skip. The array
    // bounds a case to four named kinds.
    bool MoveKinds::*named[4];
};
constexpr bool MoveKinds::*COMPONENTS = &MoveKinds::components;
constexpr bool MoveKinds::*LINES = &MoveKinds::linesWires;
constexpr bool MoveKinds::*VIAS = &MoveKinds::vias;
constexpr Kinds EVERY{true, {}};
constexpr Kinds NONE{false, {}};
// The arguments fill named from the front and the remaining entries become null. Only(LINES, VIAS)
// thus gives two members and two nulls, with every set to false.
template <typename... Named>
constexpr Kinds Only(Named... named) {
    return {false, {named...}};
}

// All Items and the kinds are kept apart because a case may set both. The expected traces show
// that All Items then decides alone.
struct Toggles {
    bool all;
    Kinds kinds;
};

// Builds the request a case starts from. All four coordinates hold the same text, so From equals
// To and a case that is only about which items move has no offset to consider. Cases about offsets
// replace the texts through WithTexts.
MoveRequest Request(const Toggles& toggles, CoordinateUnit unit = MILS) {
    MoveRequest request;
    request.fromX = request.fromY = request.toX = request.toY = MILS_ZERO_TEXT;
    request.allItems = toggles.all;
    // This loop writes true or false to the member of each row, so it has to run before the named
    // kinds are switched on. In the other order it would clear them again.
    for (const ItemKind& kind : ITEM_KINDS) request.kinds.*kind.chosen = toggles.kinds.every;
    for (bool MoveKinds::*kind : toggles.kinds.named) {
        // Applying a null member pointer is undefined behaviour, and each unused entry of named is
        // null.
        if (kind != nullptr) request.kinds.*kind = true;
    }
    request.unit = unit;
    return request;
}

// The request with the four texts of a case.
template <typename Case>
MoveRequest WithTexts(MoveRequest request, const Case& c) {
    // The request is a by-value copy, and the template takes any case type with these four text
    // fields, which both OffsetCase and RangeCase have.
    request.fromX = c.fromX;
    request.fromY = c.fromY;
    request.toX = c.toX;
    request.toY = c.toY;
    return request;
}

// Compares the result of a pass with the expected text, where a null text stands for a pass that
// ends without a message. Caption and style are the same for the messages checked here. The
// connection error has others, so its test compares them itself.
void ExpectMoveMessage(const MoveMessage& message, const char* text) {
    if (text == nullptr) {
        // The text is streamed only if the expectation fails, which is when there is a message to
        // show.
        EXPECT_FALSE(message.HasMessage()) << message.text;
        return;
    }
    // A fatal failure leaves only this helper, not the calling test. It keeps the string
    // comparisons below from running on a result without a message.
    ASSERT_TRUE(message.HasMessage());
    EXPECT_STREQ(message.text, text);
    EXPECT_STREQ(message.caption, "Vectrim");
    EXPECT_EQ(message.style, 0x30u);
}

// One row of the decision table: the toggles and the selection go in, the sequence of bridge calls
// and the closing message come out.
struct PassCase {
    const char* name;
    Toggles toggles;
    std::vector<Item> selection;
    // Counts move calls from 1, whatever their kind, and not selected items. With a fixed
    // component, a free component and a free line, 2 refuses the line, since the fixed item causes
    // no move call.
    int refuseMoveCall;     // 0: the bridge moves everything
    // Fetches appear as first and next, and a move as its kind with the item's id. Comparing the
    // whole string therefore checks order and count as well as which items moved.
    const char* trace;      // expected calls, see RecordingBridge::Trace
    const char* message;    // nullptr: no message
};

// Kinds: 9 component, 5 line, 4 via, 12 and 1 of no row. {kind, fixed, id}.
const PassCase kPassCases[] = {
    {"empty selection", {OFF, EVERY}, {}, 0,
     "open first close", "No Selected Items!"},
    {"empty selection with no toggle chosen", {OFF, NONE}, {}, 0,
     "open first close", "No Selected Items!"},
    {"components only", {OFF, Only(COMPONENTS)}, {{9, false, 1}, {5, false, 2}, {4, false, 3}, {OTHER, false, 4}}, 0,
     "open first component#1 next next next next close", nullptr},
    {"lines only", {OFF, Only(LINES)}, {{9, false, 1}, {5, false, 2}, {4, false, 3}, {5, false, 4}}, 0,
     "open first next line#2 next next line#4 next close", nullptr},
    {"vias only", {OFF, Only(VIAS)}, {{4, false, 1}, {9, false, 2}, {4, false, 3}}, 0,
     "open first via#1 next next via#3 next close", nullptr},
    {"components and vias", {OFF, Only(COMPONENTS, VIAS)}, {{5, false, 1}, {4, false, 2}, {9, false, 3}}, 0,
     "open first next via#2 next component#3 next close", nullptr},
    {"no toggle chosen moves nothing", {OFF, NONE}, {{9, false, 1}, {5, false, 2}, {4, false, 3}}, 0,
     "open first next next next close", nullptr},
    {"only kinds without a move call of their own", {OFF, EVERY}, {{OTHER, false, 1}, {1, true, 2}}, 0,
     "open first next next close", nullptr},
    {"all items: every kind, fixed or not, to TMoveItem", {ON, NONE},
     {{9, true, 1}, {5, true, 2}, {4, true, 3}, {OTHER, true, 4}, {OTHER, false, 5}, {9, false, 6}}, 0,
     "open first item#1 next item#2 next item#3 next item#4 next item#5 next item#6 next close", nullptr},
    {"all items ignores the kind toggles", {ON, EVERY}, {{9, true, 1}, {5, false, 2}}, 0,
     "open first item#1 next item#2 next close", nullptr},
    {"fixed items of admitted kinds are passed over and reported once", {OFF, EVERY},
     {{9, true, 1}, {9, false, 2}, {5, true, 3}, {4, true, 4}, {5, false, 5}, {4, false, 6}}, 0,
     "open first next component#2 next next next line#5 next via#6 next close", "Fixed Items cannot be moved!"},
    {"a fixed item of a cleared kind is not reported", {OFF, Only(COMPONENTS)}, {{5, true, 1}, {9, false, 2}}, 0,
     "open first next component#2 next close", nullptr},
    {"only fixed items", {OFF, Only(COMPONENTS)}, {{9, true, 1}}, 0,
     "open first next close", "Fixed Items cannot be moved!"},
    {"refused first move", {OFF, EVERY}, {{9, false, 1}, {5, false, 2}}, 1,
     "open first component#1 close", "Component Outside the Workspace!"},
    {"refused line after a fixed item was passed over", {OFF, EVERY},
     {{9, true, 1}, {9, false, 2}, {5, false, 3}, {4, false, 4}}, 2,
     "open first next component#2 next line#3 close", "Line Outside the Workspace!"},
    {"refused via after a fixed item was passed over", {OFF, EVERY},
     {{4, true, 1}, {9, false, 2}, {4, false, 3}}, 2,
     "open first next component#2 next via#3 close", "Via Outside the Workspace!"},
    {"refused via as the last item", {OFF, Only(LINES, VIAS)}, {{5, false, 1}, {4, false, 2}}, 2,
     "open first line#1 next via#2 close", "Via Outside the Workspace!"},
    {"refused item with all items", {ON, NONE}, {{OTHER, false, 1}, {9, true, 2}, {4, false, 3}}, 2,
     "open first item#1 next item#2 close", "Item Outside the Workspace!"},
};

// Runs each row on a bridge of its own, so the journal and the count of move calls start afresh.
// The traces pin that a refusal ends the pass without another fetch but still with a close. The
// messages pin that a refusal takes precedence over the report about fixed items.
TEST(MovePass, DecisionTableAndCallSequence) {
    for (const PassCase& c : kPassCases) {
        SCOPED_TRACE(c.name);
        RecordingBridge bridge(c.selection);
        bridge.refuseMoveCall = c.refuseMoveCall;
        DbxContext context;
        const MoveMessage message = RunMovePass(Request(c.toggles), context, bridge);
        EXPECT_EQ(bridge.Trace(), c.trace);
        ExpectMoveMessage(message, c.message);
    }
}

// Any non-zero status counts, not just 1.
TEST(MovePass, AnyNonZeroStatusIsFailure) {
    {
        RecordingBridge bridge;
        // The first fetch on an empty selection returns this status. A pass that tested for 1, or
        // for values above 0, would take it for an item.
        bridge.exhaustedResult = -1;
        DbxContext context;
        ExpectMoveMessage(RunMovePass(Request({OFF, EVERY}), context, bridge), "No Selected Items!");
        EXPECT_EQ(bridge.Trace(), "open first close");
    }
    {
        RecordingBridge bridge({{9, false, 1}, {9, true, 2}, {5, false, 3}});
        bridge.exhaustedResult = 0x7FFFFFFF;
        bridge.refuseMoveCall = 2;
        bridge.refusalResult = -5;
        DbxContext context;
        ExpectMoveMessage(RunMovePass(Request({OFF, EVERY}), context, bridge), "Line Outside the Workspace!");
        EXPECT_EQ(bridge.Trace(), "open first component#1 next next line#3 close");
    }
}

// The exact arguments: the dialog's context to every call, one record for
// the whole pass, and the parts of that record to the kind-specific calls.
TEST(MovePass, ArgumentsContextRecordAndParts) {
    // One free item for each kind-specific call, then one of a kind without such a call. The last
    // one adds a fetch to the trace but no move.
    RecordingBridge bridge({{9, false, 1}, {5, false, 2}, {4, false, 3}, {OTHER, false, 4}});
    DbxContext context;
    RunMovePass(Request({OFF, EVERY}), context, bridge);
    ASSERT_EQ(bridge.Trace(), "open first component#1 next line#2 next via#3 next next close");

    const RecordingBridge::Call& open = bridge.calls.front();
    EXPECT_EQ(open.mode, 0);
    EXPECT_EQ(open.version, 16000);
    EXPECT_EQ(open.text, "pcb");
    const RecordingBridge::Call& close = bridge.calls.back();
    EXPECT_EQ(close.text, "");
    EXPECT_EQ(bridge.CountOf("TCloseDesign"), 1);

    // Call 0 is the open and call 1 the first fetch, whose record serves as the reference for the
    // rest. It is viewed as bytes because offsetof counts bytes, and adding it to a DbxItem
    // pointer would step over whole records.
    const auto* record = static_cast<const uint8_t*>(bridge.calls[1].record);
    ASSERT_NE(record, nullptr);
    for (const RecordingBridge::Call& call : bridge.calls) {
        SCOPED_TRACE(call.name);
        EXPECT_EQ(call.context, &context);
        // Later fetches must fill the same record as the first. The part pointers checked below
        // are offsets into it, so a second record would make them point at stale data.
        if (call.name == "TGetFirstSelectedItem" || call.name == "TGetNextSelectedItem") {
            EXPECT_EQ(call.record, record);
        } else if (call.name == "TMoveComponent") {
            EXPECT_EQ(call.record, record + offsetof(DbxItem, component));
        } else if (call.name == "TMoveLine") {
            EXPECT_EQ(call.record, record + offsetof(DbxItem, line));
        } else if (call.name == "TMoveVia") {
            EXPECT_EQ(call.record, record + offsetof(DbxItem, via));
        }
    }

    // With All Items on, TMoveItem gets the whole record instead of a part. The journal is open,
    // first, item, next, item, close after a last next, so the moves are calls 2 and 4.
    RecordingBridge all({{9, false, 1}, {OTHER, true, 2}});
    RunMovePass(Request({ON, NONE}), context, all);
    ASSERT_EQ(all.Trace(), "open first item#1 next item#2 next close");
    EXPECT_EQ(all.calls[2].record, all.calls[1].record);
    EXPECT_EQ(all.calls[4].record, all.calls[1].record);
}

// Expected offsets are To minus From in DBU, after each text has been converted with the case's
// unit.
struct OffsetCase {
    const char* name;
    CoordinateUnit units;
    const char* fromX;
    const char* fromY;
    const char* toX;
    const char* toY;
    int32_t dx, dy;
};

// A mil is 2540 DBU and a millimetre 100000. In the first row X goes from 100 to 150.5 mils, so dx
// is 50.5 times 2540, or 128270. Among the texts that are no plain number, "1,5" counts as 1 and
// "12abc" as 12, which makes dy 30480 minus 2540.
const OffsetCase kOffsetCases[] = {
    {"mils, each text in its own place", MILS, "100", "200", "150.5", "-50", 128270, -635000},
    {"millimetres", MM, "100", "200", "150.5", "-50", 5050000, -25000000},
    {"millimetres, To before From on X", MM, "1", "2", "0", "4.5", -100000, 250000},
    {"From equal to To", MILS, "12.5", "-3", "12.5", "-3", 0, 0},
    {"zero texts", MM, "0000.000", "0000.000", "0000.000", "0000.000", 0, 0},
    // Each coordinate is rounded before the difference: 318 and 635 DBU.
    {"rounded per coordinate", MILS, "0.125", "0", "0.25", "0", 317, 0},
    {"texts that are no number read as 0", MILS, "abc", "1,5", "", "12abc", 0, 30480 - 2540},
    {"largest offset inside the range", MILS, "-845466", "845466", "0", "0", 2147483640, -2147483640},
    // The limits of the signed 32-bit range are offsets: 21474.83 mm is
    // 2147483008 DBU, and 639 or 640 DBU more reach the limit exactly.
    {"dx of exactly 2147483647, dy of exactly -2147483648", MM, "-0.00639", "21474.83", "21474.83",
     "-0.00640", 2147483647, INT32_MIN},
    {"dx of exactly -2147483648, dy of exactly 2147483647", MM, "0.00640", "-21474.83", "-21474.83",
     "0.00639", INT32_MIN, 2147483647},
};

// Two items of different kinds are moved so that the same offset is seen to reach both, without
// adding up from one item to the next. Equal From and To texts still produce both move calls with
// offset 0.
TEST(MovePass, OffsetFromTheFourTexts) {
    for (const OffsetCase& c : kOffsetCases) {
        SCOPED_TRACE(c.name);
        const MoveRequest request = WithTexts(Request({OFF, EVERY}, c.units), c);
        RecordingBridge bridge({{9, false, 1}, {4, false, 2}});
        DbxContext context;
        ExpectMoveMessage(RunMovePass(request, context, bridge), nullptr);
        // The assertion also protects the indexing below: the component's move is call 2 and the
        // via's is call 4.
        ASSERT_EQ(bridge.Trace(), "open first component#1 next via#2 next close");
        for (size_t i : {size_t{2}, size_t{4}}) {
            EXPECT_EQ(bridge.calls[i].dx, c.dx);
            EXPECT_EQ(bridge.calls[i].dy, c.dy);
        }
    }
}

// No offset is expected here, since each row must end in the same message before the bridge is
// used.
struct RangeCase {
    const char* name;
    CoordinateUnit units;
    const char* fromX;
    const char* fromY;
    const char* toX;
    const char* toY;
};

// Rows fail in one of two ways. Either a single coordinate is too large, as 845467 mils is
// 2147486180 DBU, or both fit and their difference does not, as from -845466 to 845466 mils, which
// is 4294967280 DBU.
const RangeCase kOutOfRangeCases[] = {
    {"From X beyond the range", MILS, "845467", "0", "0", "0"},
    {"To Y below the range", MILS, "0", "0", "0", "-845467"},
    {"first float above the largest", MILS, "0", "845466.1", "0", "0"},
    {"infinite value", MILS, "0", "0", "1e39", "0"},
    {"millimetres beyond the range", MM, "21475", "0", "0", "0"},
    {"dx overflows", MILS, "-845466", "0", "845466", "0"},
    {"dy overflows in millimetres", MM, "0", "21474", "0", "-21474"},
    // One DBU past the limits that kOffsetCases shows to be moves.
    {"dx of 2147483648", MM, "-0.00640", "0", "21474.83", "0"},
    {"dx of -2147483649", MM, "0.00641", "0", "-21474.83", "0"},
    {"dy of 2147483648", MM, "0", "-21474.83", "0", "0.00640"},
    {"dy of -2147483649", MM, "0", "21474.83", "0", "-0.00641"},
};

// The offset is checked before the design is opened, so a request that cannot be carried out
// leaves the host uncontacted. All Items is on and an item is selected, so nothing but the range
// can hold the pass back.
TEST(MovePass, OutOfRangeMakesNoBridgeCall) {
    for (const RangeCase& c : kOutOfRangeCases) {
        SCOPED_TRACE(c.name);
        const MoveRequest request = WithTexts(Request({ON, EVERY}, c.units), c);
        RecordingBridge bridge({{9, false, 1}});
        DbxContext context;
        ExpectMoveMessage(RunMovePass(request, context, bridge), "Coordinates out of range!");
        EXPECT_EQ(bridge.Trace(), "");
    }
}

// A failed open, whether its status is negative or positive, must still be followed by a close
// with the same context. Nothing is fetched or moved in between, although an item is selected.
TEST(MovePass, LostHostDetachesAndReportsConnectionError) {
    for (int32_t openResult : {-1, 1}) {
        SCOPED_TRACE(openResult);
        RecordingBridge bridge({{9, false, 1}});
        bridge.openResult = openResult;
        DbxContext context;
        const MoveMessage message = RunMovePass(Request({ON, EVERY}), context, bridge);
        // Exactly two calls are required before calls[1] is read as the close.
        ASSERT_EQ(bridge.Trace(), "open close");
        EXPECT_EQ(bridge.calls[1].context, &context);
        EXPECT_EQ(bridge.calls[1].text, "");
        ASSERT_TRUE(message.HasMessage());
        EXPECT_STREQ(message.text, "Communication with PCAD PCB\ncannot be established!");
        EXPECT_STREQ(message.caption, "Connection error");
        EXPECT_EQ(message.style, 0x10u);
    }
}

}  // namespace
