// The check tool's inspection and report over a bridge whose answers come
// from the fuzzer: it never calls a move operation, it releases the design
// with exactly one TCloseDesign, its last call, also when TOpenDesign failed;
// it walks the whole selection and counts each item by the kind and fixed
// flag the move pass reads; and the report is written without fault.
#include "FuzzDraws.h"

#include <map>
#include <cstdint>
#include <string>

#include "CheckReport.h"
#include "DbxAbi.h"
#include "FuzzCheck.h"
#include "FuzzedScript.h"
#include "ItemKinds.h"
#include "RecordingBridge.h"

namespace {

// The one place the harness calls the check tool's work.
std::string RunCheck(DbxBridge& bridge, DesignFacts& facts) {
    facts = InspectDesign(bridge);
    return FormatDesign(facts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzDraws data(bytes, size);
    FuzzedScript script(data);
    RecordingBridge bridge(script);
    DesignFacts facts;
    const std::string report = RunCheck(bridge, facts);

    const auto& calls = bridge.calls;
    const std::string trace = bridge.TraceWithResults();
    int closes = 0;
    for (const RecordingBridge::Call& call : calls) {
        FUZZ_REQUIRE(!DbxIsMove(call.operation), "the check called %s; calls: %s",
                     DbxOperationName(call.operation), trace.c_str());
        closes += call.operation == DBX_OP_CLOSE_DESIGN ? 1 : 0;
    }
    FUZZ_REQUIRE(calls.size() >= 2 && calls.front().operation == DBX_OP_OPEN_DESIGN && calls.back().operation == DBX_OP_CLOSE_DESIGN && closes == 1,
                 "not TOpenDesign first and one TCloseDesign last; calls: %s", trace.c_str());
    FUZZ_REQUIRE(calls.front().mode == DBX_OPEN_MODE && calls.front().version == DBX_OPEN_VERSION &&
                     calls.front().text == DBX_OPEN_KIND,
                 "TOpenDesign(%d, %d, \"%s\")", calls.front().mode, calls.front().version, calls.front().text.c_str());
    FUZZ_REQUIRE(calls.back().text.empty(), "TCloseDesign with \"%s\"", calls.back().text.c_str());
    FUZZ_REQUIRE(facts.openStatus == calls.front().result && facts.closeStatus == calls.back().result,
                 "statuses reported %d/%d, the bridge said %d/%d", facts.openStatus, facts.closeStatus,
                 calls.front().result, calls.back().result);
    if (!facts.Attached()) {
        FUZZ_REQUIRE(calls.size() == 2, "calls between a failed TOpenDesign and TCloseDesign: %s", trace.c_str());
    } else {
        // Open, First, Next..., Close: every fetch after a successful one, until one fails.
        FUZZ_REQUIRE(calls[1].operation == DBX_OP_GET_FIRST_SELECTED_ITEM, "no TGetFirstSelectedItem after attaching; calls: %s", trace.c_str());
        for (std::size_t i = 2; i + 1 < calls.size(); ++i) {
            FUZZ_REQUIRE(calls[i].operation == DBX_OP_GET_NEXT_SELECTED_ITEM && calls[i - 1].result == 0,
                         "call %zu: the walk is not fetch after fetch until one fails; calls: %s", i + 1,
                         trace.c_str());
        }
        FUZZ_REQUIRE(calls[calls.size() - 2].result != 0, "the walk stopped after a successful fetch; calls: %s",
                     trace.c_str());
        FUZZ_REQUIRE(facts.anySelected == (calls[1].result == 0), "anySelected is wrong");
    }

    // Items and fixed items of each kind of ITEM_KINDS, then the others: each
    // item counts under its code, fixed when the flag drawn for its part is.
    std::map<int32_t, SelectionCounts::Kind> drawn;
    for (const FuzzedScript::Fetched& item : script.fetched) {
        ++drawn[item.itemType].items;
        drawn[item.itemType].fixed += item.fixed != 0 ? 1 : 0;
    }
    const SelectionCounts& c = facts.counts;
    int others = static_cast<int>(script.fetched.size());
    for (const ItemKind& kind : ITEM_KINDS) {
        const SelectionCounts::Kind& got = c.Of(kind.itemType);
        const SelectionCounts::Kind& want = drawn[kind.itemType];
        FUZZ_REQUIRE(got.items == want.items && got.fixed == want.fixed,
                     "%s counted %d (%d fixed), the selection holds %d (%d fixed)", kind.label, got.items, got.fixed,
                     want.items, want.fixed);
        others -= want.items;
    }
    FUZZ_REQUIRE(c.other == others, "%d other items counted, the selection holds %d", c.other, others);
    const std::string closing = "TCloseDesign: called once (status " + std::to_string(facts.closeStatus) + ")\n";
    FUZZ_REQUIRE(report.size() >= closing.size() && report.compare(report.size() - closing.size(), closing.size(),
                                                                   closing) == 0,
                 "the report does not end with the release: %s", report.c_str());
    return 0;
}
