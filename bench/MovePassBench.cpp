// Cost of the move pass per selected item, next to a bare walk that makes the
// same bridge calls through the same interface, against the stand-in bridge
// with a script that does next to no work and keeps no journal. The
// allocation counter shows that the pass takes no storage per item (or per
// pass): its memory does not grow with the selection.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "Alternately.h"
#include "CoordinateUnits.h"
#include "DbxAbi.h"
#include "DbxBridge.h"
#include "MovePass.h"
#include "MoveRequest.h"
#include "RecordingBridge.h"

// Every allocation of the process is counted.
namespace {
std::atomic<uint64_t> g_allocations{0};

void* CountedAllocation(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return CountedAllocation(size); }
void* operator new[](std::size_t size) { return CountedAllocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try { return CountedAllocation(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try { return CountedAllocation(size); } catch (...) { return nullptr; }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// A selection of `count` movable components, lines and vias in turn, for
// the stand-in bridge; every operation succeeds at once and no journal is
// kept.
class SelectionOfCount final : public RecordingBridge::Script {
public:
    explicit SelectionOfCount(int64_t count) : count_(count) {}

    int32_t Answer(DbxOperation) override { return 0; }

    int32_t Fetch(DbxOperation operation, DbxItem& item, uint32_t& id) override {
        if (operation == DBX_OP_GET_FIRST_SELECTED_ITEM) {
            next_ = 0;
            kind_ = 0;
        }
        if (next_ == count_) return 1;
        ++next_;
        static constexpr int32_t kinds[3] = {DBX_ITEM_COMPONENT, DBX_ITEM_LINE, DBX_ITEM_VIA};
        item.itemType = kinds[kind_];
        kind_ = kind_ == 2 ? 0 : kind_ + 1;
        item.component.isFixed = 0;
        item.line.isFixed = 0;
        item.via.isFixed = 0;
        id = static_cast<uint32_t>(next_);
        return 0;
    }

private:
    int64_t count_;
    int64_t next_ = 0;
    int kind_ = 0;
};

// The stand-in bridge over that selection, without a journal.
struct NoOpSelectionBridge {
    explicit NoOpSelectionBridge(int64_t count) : selection(count), bridge(selection) { bridge.keepJournal = false; }
    SelectionOfCount selection;
    RecordingBridge bridge;
};

MoveRequest KindsRequest() {
    MoveRequest request;
    request.fromX = "100";
    request.fromY = "200.5";
    request.toX = "-50";
    request.toY = "1234.5";
    request.allItems = false;
    request.kinds.components = true;
    request.kinds.linesWires = true;
    request.kinds.vias = true;
    request.unit = CoordinateUnit::Mils;
    return request;
}

// The same calls as the pass makes for this selection, with no decisions
// beyond picking the call by kind. The pass reaches the bridge from another
// translation unit, so every call it makes is a real virtual call; GCC would
// otherwise guess the bridge's type here and inline its empty bodies.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-devirtualize-speculatively")))
#endif
void BareWalk(DbxBridge& bridge, DbxContext& context, int32_t dx, int32_t dy) {
    bridge.TOpenDesign(DBX_OPEN_MODE, DBX_OPEN_VERSION, DBX_OPEN_KIND, &context);
    DbxItem item;
    if (bridge.TGetFirstSelectedItem(&context, &item) == 0) {
        do {
            switch (item.itemType) {
            case DBX_ITEM_COMPONENT: bridge.TMoveComponent(&context, dx, dy, &item.component); break;
            case DBX_ITEM_LINE: bridge.TMoveLine(&context, dx, dy, &item.line); break;
            case DBX_ITEM_VIA: bridge.TMoveVia(&context, dx, dy, &item.via); break;
            }
        } while (bridge.TGetNextSelectedItem(&context, &item) == 0);
    }
    bridge.TCloseDesign(&context, "");
}

// The bridge is reached through an opaque pointer, so neither loop can
// see its type and both make real virtual calls.
DbxBridge* Opaque(NoOpSelectionBridge& noOp) {
    DbxBridge* p = &noOp.bridge;
    benchmark::DoNotOptimize(p);
    return p;
}

void ReportPerItem(benchmark::State& state, int64_t items, uint64_t allocations) {
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["time_per_item"] = benchmark::Counter(
        static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_pass"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_MovePass(benchmark::State& state) {
    const int64_t items = state.range(0);
    NoOpSelectionBridge noOp(items);
    DbxBridge& bridge = *Opaque(noOp);
    const MoveRequest request = KindsRequest();
    DbxContext context;
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        MoveMessage message = RunMovePass(request, context, bridge);
        benchmark::DoNotOptimize(message);
    }
    ReportPerItem(state, items, g_allocations.load() - before);
}

void BM_BareWalk(benchmark::State& state) {
    const int64_t items = state.range(0);
    NoOpSelectionBridge noOp(items);
    DbxBridge& bridge = *Opaque(noOp);
    DbxContext context;
    int32_t dx = -381000;
    int32_t dy = 2626360;
    benchmark::DoNotOptimize(dx);
    benchmark::DoNotOptimize(dy);
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        BareWalk(bridge, context, dx, dy);
        benchmark::ClobberMemory();
    }
    ReportPerItem(state, items, g_allocations.load() - before);
}

// Both in the same iteration (TimeAlternately); `ratio` is pass time over
// bare time.
void BM_PassOverBare(benchmark::State& state) {
    const int64_t items = state.range(0);
    NoOpSelectionBridge noOp(items);
    DbxBridge& bridge = *Opaque(noOp);
    const MoveRequest request = KindsRequest();
    DbxContext context;
    int32_t dx = -381000;
    int32_t dy = 2626360;
    benchmark::DoNotOptimize(dx);
    benchmark::DoNotOptimize(dy);
    const AlternateSeconds seconds = TimeAlternately(
        state,
        [&] {
            MoveMessage message = RunMovePass(request, context, bridge);
            benchmark::DoNotOptimize(message);
        },
        [&] {
            BareWalk(bridge, context, dx, dy);
            benchmark::ClobberMemory();
        });
    const double passSeconds = seconds.first;
    const double bareSeconds = seconds.second;
    const double perItem = static_cast<double>(state.iterations()) * static_cast<double>(items);
    state.counters["pass_ns_per_item"] = passSeconds * 1e9 / perItem;
    state.counters["bare_ns_per_item"] = bareSeconds * 1e9 / perItem;
    state.counters["ratio"] = passSeconds / bareSeconds;
}

}  // namespace

BENCHMARK(BM_MovePass)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareWalk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassOverBare)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
