// The base of bridge decorators: each of the operations of dbx/DbxOperationList.h reaches the next
// bridge with its arguments unchanged, the hook sees it once afterwards with
// the next bridge's result, and the hook's value is what the caller gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ForwardingBridge.h"
#include "RecordingBridge.h"

namespace {

// Notes what the hook is given and hands back the result plus 100.
class NotingBridge : public ForwardingBridge {
public:
    explicit NotingBridge(DbxBridge& next) : ForwardingBridge(next) {}

    std::vector<DbxCall> seen;
    std::vector<int32_t> results;
    // The next bridge's journal length when the hook ran: 1 after the first call.
    std::vector<size_t> journalAtHook;
    const RecordingBridge* next = nullptr;

protected:
    int32_t AfterCall(const DbxCall& call, int32_t result) override {
        seen.push_back(call);
        results.push_back(result);
        journalAtHook.push_back(next->calls.size());
        return result + 100;
    }
};

TEST(ForwardingBridge, EveryCallGoesOnUnchangedAndThenToTheHook) {
    RecordingBridge host({{DBX_ITEM_COMPONENT, false, 7}});
    host.openResult = 3;
    host.refuseMoveCall = 2;
    host.refusalResult = 9;
    NotingBridge bridge(host);
    bridge.next = &host;
    DbxContext context;
    DbxItem item;

    const std::vector<int32_t> returned = {
        bridge.TOpenDesign(1, 16000, "pcb", &context),
        bridge.TGetFirstSelectedItem(&context, &item),
        bridge.TMoveItem(&context, 11, -12, &item),
        bridge.TMoveComponent(&context, 21, -22, &item.component),
        bridge.TMoveLine(&context, 31, -32, &item.line),
        bridge.TMoveVia(&context, 41, -42, &item.via),
        bridge.TGetNextSelectedItem(&context, &item),
        bridge.TCloseDesign(&context, "done"),
    };

    // What the next bridge received.
    ASSERT_EQ(host.Trace(), "open first item#7 component#7 line#7 via#7 next close");
    EXPECT_EQ(host.calls[0].mode, 1);
    EXPECT_EQ(host.calls[0].version, 16000);
    EXPECT_EQ(host.calls[0].text, "pcb");
    EXPECT_EQ(host.calls[7].text, "done");
    const void* records[] = {nullptr, &item, &item, &item.component, &item.line, &item.via, &item, nullptr};
    const int32_t offsets[][2] = {{0, 0}, {0, 0}, {11, -12}, {21, -22}, {31, -32}, {41, -42}, {0, 0}, {0, 0}};
    for (size_t i = 0; i < host.calls.size(); ++i) {
        SCOPED_TRACE(host.calls[i].name);
        EXPECT_EQ(host.calls[i].context, &context);
        if (records[i] != nullptr) {
            EXPECT_EQ(host.calls[i].record, records[i]);
        }
        EXPECT_EQ(host.calls[i].dx, offsets[i][0]);
        EXPECT_EQ(host.calls[i].dy, offsets[i][1]);
    }

    // What the hook saw: each call once, after the next bridge had it.
    const DbxOperation operations[] = {DBX_OP_OPEN_DESIGN, DBX_OP_GET_FIRST_SELECTED_ITEM, DBX_OP_MOVE_ITEM,
                                       DBX_OP_MOVE_COMPONENT, DBX_OP_MOVE_LINE, DBX_OP_MOVE_VIA,
                                       DBX_OP_GET_NEXT_SELECTED_ITEM, DBX_OP_CLOSE_DESIGN};
    ASSERT_EQ(bridge.seen.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(host.calls[i].name);
        const DbxCall& call = bridge.seen[i];
        EXPECT_EQ(call.operation, operations[i]);
        EXPECT_EQ(call.context, &context);
        EXPECT_EQ(call.dx, offsets[i][0]);
        EXPECT_EQ(call.dy, offsets[i][1]);
        EXPECT_EQ(bridge.journalAtHook[i], i + 1);
        EXPECT_EQ(bridge.results[i], host.calls[i].result);
        EXPECT_EQ(returned[i], host.calls[i].result + 100);
    }
    EXPECT_EQ(bridge.seen[0].mode, 1);
    EXPECT_EQ(bridge.seen[0].version, 16000);
    EXPECT_STREQ(bridge.seen[0].text, "pcb");
    EXPECT_STREQ(bridge.seen[7].text, "done");
    EXPECT_EQ(bridge.seen[1].item, &item);
    EXPECT_EQ(bridge.seen[2].item, &item);
    EXPECT_EQ(bridge.seen[3].part, &item.component);
    EXPECT_EQ(bridge.seen[4].part, &item.line);
    EXPECT_EQ(bridge.seen[5].part, &item.via);
    EXPECT_EQ(bridge.seen[6].item, &item);
    // The script's results came through: open 3, the second move refused with 9,
    // the selection exhausted at the second fetch.
    EXPECT_EQ(bridge.results, (std::vector<int32_t>{3, 0, 0, 9, 0, 0, 1, 0}));
}

}  // namespace
