// The check tool's inspection and report over a bridge whose answers come
// from the fuzzer: it never calls a move operation, it releases the design
// with exactly one TCloseDesign, its last call, also when TOpenDesign failed;
// it walks the whole selection and counts each item by the kind and fixed
// flag the move pass reads; and the report is written without fault.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "CheckReport.h"
#include "DbxAbi.h"
#include "FuzzCheck.h"
#include "ScriptedBridge.h"

namespace {

using Op = ScriptedBridge::Op;

// The one place the harness calls the check tool's work.
std::string RunCheck(DbxBridge& bridge, DesignFacts& facts) {
    facts = InspectDesign(bridge);
    return FormatDesign(facts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    ScriptedBridge bridge(data);
    DesignFacts facts;
    const std::string report = RunCheck(bridge, facts);

    const auto& calls = bridge.calls;
    const std::string trace = bridge.Trace();
    int closes = 0;
    for (const ScriptedBridge::Call& call : calls) {
        FUZZ_REQUIRE(!ScriptedBridge::IsMove(call.op), "the check called %s; calls: %s",
                     ScriptedBridge::Name(call.op), trace.c_str());
        closes += call.op == Op::Close ? 1 : 0;
    }
    FUZZ_REQUIRE(calls.size() >= 2 && calls.front().op == Op::Open && calls.back().op == Op::Close && closes == 1,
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
        FUZZ_REQUIRE(calls[1].op == Op::First, "no TGetFirstSelectedItem after attaching; calls: %s", trace.c_str());
        for (std::size_t i = 2; i + 1 < calls.size(); ++i) {
            FUZZ_REQUIRE(calls[i].op == Op::Next && calls[i - 1].result == 0,
                         "call %zu: the walk is not fetch after fetch until one fails; calls: %s", i + 1,
                         trace.c_str());
        }
        FUZZ_REQUIRE(calls[calls.size() - 2].result != 0, "the walk stopped after a successful fetch; calls: %s",
                     trace.c_str());
        FUZZ_REQUIRE(facts.anySelected == (calls[1].result == 0), "anySelected is wrong");
    }

    SelectionCounts want;
    for (const ScriptedBridge::Fetched& item : bridge.fetched) {
        switch (item.itemType) {
        case DBX_ITEM_COMPONENT: ++want.components, want.componentsFixed += item.componentFixed != 0; break;
        case DBX_ITEM_LINE: ++want.lines, want.linesFixed += item.lineFixed != 0; break;
        case DBX_ITEM_VIA: ++want.vias, want.viasFixed += item.viaFixed != 0; break;
        default: ++want.other; break;
        }
    }
    const SelectionCounts& got = facts.counts;
    FUZZ_REQUIRE(got.components == want.components && got.componentsFixed == want.componentsFixed &&
                     got.lines == want.lines && got.linesFixed == want.linesFixed && got.vias == want.vias &&
                     got.viasFixed == want.viasFixed && got.other == want.other,
                 "counts %d/%d %d/%d %d/%d %d, the selection holds %d/%d %d/%d %d/%d %d", got.components,
                 got.componentsFixed, got.lines, got.linesFixed, got.vias, got.viasFixed, got.other,
                 want.components, want.componentsFixed, want.lines, want.linesFixed, want.vias, want.viasFixed,
                 want.other);
    const std::string closing = "TCloseDesign: called once (status " + std::to_string(facts.closeStatus) + ")\n";
    FUZZ_REQUIRE(report.size() >= closing.size() && report.compare(report.size() - closing.size(), closing.size(),
                                                                   closing) == 0,
                 "the report does not end with the release: %s", report.c_str());
    return 0;
}
