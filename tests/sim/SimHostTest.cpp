// The bridge operations of the simulated host (dbx/DbxOperationList.h), driven directly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DbxAbi.h"
#include "SimHost.h"
#include "SimTestFiles.h"

using namespace vsim;
using simtest::ReadFile;
using simtest::ReadLines;
using simtest::WriteFile;

namespace {

// Six items, five of them selected. V2 is left out of the selection on purpose of position: it
// sits at index 4, between V1 and L1, so an index counted over the file differs from one counted
// over the selection. U1 and R1 differ in their fixed flag, which gives the move rules both cases
// of one kind.
const char DESIGN[] =
    "workspace 0 0 10000 10000\n"
    "component U1 1000 1000 fixed=0 selected=1\n"
    "component R1 2000 2000 fixed=1 selected=1\n"
    "line T1 0 0 5000 5000 fixed=0 selected=1\n"
    "via V1 9000 9000 fixed=1 selected=1\n"
    "via V2 100 100 fixed=0 selected=0\n"
    "text L1 500 500 fixed=0 selected=1\n";

// Each test gets its own fixture, so a fresh folder, host, context and record. The tests pass the
// same context and record to call after call, as a caller of the bridge would.
class SimHostTest : public ::testing::Test {
protected:
    // The design file has to exist and the host has to know the paths before Open() runs. Context
    // and record start as 0xA5 bytes rather than zeros, so a field the host fails to fill shows up
    // as garbage.
    void SetUp() override {
        design = folder.File("board.txt");
        journal = folder.File("journal.txt");
        log = folder.File("log.txt");
        WriteFile(design, DESIGN);
        host.SetConfig({design, journal, log});
        std::memset(&context, 0xA5, sizeof context);
        Garble();
    }

    // The caller does not clear the record between calls.
    void Garble() { std::memset(&record, 0xA5, sizeof record); }

    // Attaches the shared context to whichever design the latest SetConfig named. The result code
    // is handed back, because some tests expect the open to fail.
    int32_t Open() { return host.TOpenDesign(DBX_OPEN_MODE, DBX_OPEN_VERSION, DBX_OPEN_KIND, &context); }

    // Members are destroyed in reverse order, so the host is gone before the folder that holds its
    // files.
    simtest::TempFolder folder;
    std::string design, journal, log;
    SimHost host;
    DbxContext context;
    DbxItem record;
};

// Reads isFixed from the part that itemType selects. Text has no such part here and gives -1,
// which keeps "no flag" apart from "not fixed" (0).
int32_t Fixed(const DbxItem& r) {
    switch (r.itemType) {
    case DBX_ITEM_COMPONENT: return r.component.isFixed;
    case DBX_ITEM_LINE: return r.line.isFixed;
    case DBX_ITEM_VIA: return r.via.isFixed;
    default: return -1;
    }
}

}  // namespace

TEST_F(SimHostTest, SelectionFillsRecordsInFileOrder) {
    ASSERT_EQ(Open(), SIM_OK);
    struct Seen {
        int32_t type, fixed;
        uint32_t index;
    };
    std::vector<Seen> seen;
    // The loop ends on the first result other than SIM_OK, so running out of items and a real
    // failure look alike here. The count and the table below tell them apart.
    for (int32_t r = host.TGetFirstSelectedItem(&context, &record); r == SIM_OK;
         r = host.TGetNextSelectedItem(&context, &record)) {
        // Every tag names the same item; only the matching part's isFixed is set.
        const RecordTag head = ReadTag(record.bridgeData0);
        EXPECT_EQ(head.magic, RecordTag::MAGIC);
        EXPECT_EQ(head.slot, 0);
        EXPECT_EQ(ReadTag(record.component.bridgeData0).index, head.index);
        EXPECT_EQ(ReadTag(record.line.bridgeData0).index, head.index);
        EXPECT_EQ(ReadTag(record.via.bridgeData0).index, head.index);
        // For text the -1 becomes 0, since the sum below must then be 0.
        const int32_t ownFixed = Fixed(record) < 0 ? 0 : Fixed(record);
        // The sum catches a flag set in the wrong part. For R1 it must be 1 + 0 + 0 = 1, and a
        // part left at its 0xA5 filling would throw it far off.
        EXPECT_EQ(record.component.isFixed + record.line.isFixed + record.via.isFixed, ownFixed);
        seen.push_back({record.itemType, Fixed(record), head.index});
        // With the record wiped, the next call can only find its place through the context, and
        // nothing from this item can pass for the next one's data.
        Garble();
        // Stops an enumeration that never ends. It leaves 11 entries in seen, so the count check
        // below fails instead of the test hanging.
        if (seen.size() > 10) break;
    }
    ASSERT_EQ(seen.size(), 5u);
    // Type, fixed flag and index of U1, R1, T1, V1 and L1. The index jumps from 3 to 5 because the
    // unselected V2 keeps its place in the numbering.
    const Seen expected[] = {{9, 0, 0}, {9, 1, 1}, {5, 0, 2}, {4, 1, 3}, {7, -1, 5}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(seen[i].type, expected[i].type) << i;
        EXPECT_EQ(seen[i].fixed, expected[i].fixed) << i;
        EXPECT_EQ(seen[i].index, expected[i].index) << i;
    }
    // Exhausted stays exhausted; a new first call starts over.
    EXPECT_NE(host.TGetNextSelectedItem(&context, &record), SIM_OK);
    EXPECT_EQ(host.TGetFirstSelectedItem(&context, &record), SIM_OK);
    EXPECT_EQ(ReadTag(record.bridgeData0).index, 0u);
}

TEST_F(SimHostTest, MovesFollowTheKindRulesAndAreWrittenOnClose) {
    ASSERT_EQ(Open(), SIM_OK);
    ASSERT_EQ(host.TGetFirstSelectedItem(&context, &record), SIM_OK);  // U1
    EXPECT_EQ(host.TMoveComponent(&context, 100, 200, &record.component), SIM_OK);
    ASSERT_EQ(host.TGetNextSelectedItem(&context, &record), SIM_OK);  // R1, fixed
    EXPECT_EQ(host.TMoveComponent(&context, 100, 200, &record.component), SIM_FIXED);
    // The fixed flag stops TMoveComponent but not TMoveItem, so R1 goes from 2000 2000 to 2100
    // 2200 by this call alone.
    EXPECT_EQ(host.TMoveItem(&context, 100, 200, &record), SIM_OK);
    ASSERT_EQ(host.TGetNextSelectedItem(&context, &record), SIM_OK);  // T1
    // The tags of all parts name T1, so the via part is a valid handle to a line. The refusal is
    // about the item's kind, not about the record.
    EXPECT_EQ(host.TMoveVia(&context, 1, 1, &record.via), SIM_WRONG_KIND);
    EXPECT_EQ(host.TMoveComponent(&context, 1, 1, &record.component), SIM_WRONG_KIND);
    EXPECT_EQ(host.TMoveLine(&context, 5000, 5000, &record.line), SIM_OK);  // far end onto the corner
    ASSERT_EQ(host.TGetNextSelectedItem(&context, &record), SIM_OK);  // V1, fixed
    // V1 starts at x = 9000: 9000 + 1001 = 10001 is one past the right edge, while the 1000 of the
    // next call lands on 10000, which still counts as inside. The refused move must leave x
    // unchanged for the second to fit.
    EXPECT_EQ(host.TMoveItem(&context, 1001, 0, &record), SIM_OUTSIDE_WORKSPACE);
    EXPECT_EQ(host.TMoveItem(&context, 1000, 0, &record), SIM_OK);
    ASSERT_EQ(host.TGetNextSelectedItem(&context, &record), SIM_OK);  // L1, text
    EXPECT_EQ(host.TMoveLine(&context, 1, 1, &record.line), SIM_WRONG_KIND);
    // 500 - 500 = 0 puts the text exactly on the left edge, which is allowed as well.
    EXPECT_EQ(host.TMoveItem(&context, -500, 0, &record), SIM_OK);
    EXPECT_EQ(host.TCloseDesign(&context, ""), SIM_OK);

    // Comparing the whole file also shows that the refused moves left no trace and that V2, the
    // flags and the item order came through unchanged.
    EXPECT_EQ(ReadFile(design),
              "workspace 0 0 10000 10000\n"
              "component U1 1100 1200 fixed=0 selected=1\n"
              "component R1 2100 2200 fixed=1 selected=1\n"
              "line T1 5000 5000 10000 10000 fixed=0 selected=1\n"
              "via V1 10000 9000 fixed=1 selected=1\n"
              "via V2 100 100 fixed=0 selected=0\n"
              "text L1 0 500 fixed=0 selected=1\n");
    EXPECT_FALSE(simtest::fs::exists(design + ".tmp"));
    // The context is released: it no longer reaches the design.
    EXPECT_EQ(host.TGetFirstSelectedItem(&context, &record), SIM_BAD_CONTEXT);
    EXPECT_EQ(host.SessionCount(), 0u);
}

TEST_F(SimHostTest, JournalHasOneLinePerCall) {
    ASSERT_EQ(Open(), SIM_OK);
    ASSERT_EQ(host.TGetFirstSelectedItem(&context, &record), SIM_OK);
    // The results of these calls are not checked here, because each one appears after the arrow in
    // the journal.
    host.TMoveComponent(&context, 100, -200, &record.component);
    host.TGetNextSelectedItem(&context, &record);
    host.TMoveComponent(&context, 100, -200, &record.component);
    // 2000 + 9000 = 11000 lies beyond the edge at 10000. R1 being fixed plays no part, as
    // TMoveItem ignores the flag.
    host.TMoveItem(&context, 9000, 0, &record);
    host.TCloseDesign(&context, "");
    // The first close released the context, so this call has no session number to show and is
    // journaled with ctx=?. A failed call still gets its line.
    host.TCloseDesign(&context, nullptr);
    const std::vector<std::string> expected = {
        "TOpenDesign mode=0 version=16000 kind=\"pcb\" -> 0 ctx=1 design=\"" + design + "\" items=6 selected=5",
        "TGetFirstSelectedItem ctx=1 -> 0 item=U1 type=9 fixed=0",
        "TMoveComponent ctx=1 dx=100 dy=-200 item=U1 -> 0",
        "TGetNextSelectedItem ctx=1 -> 0 item=R1 type=9 fixed=1",
        "TMoveComponent ctx=1 dx=100 dy=-200 item=R1 -> 6 item is fixed",
        "TMoveItem ctx=1 dx=9000 dy=0 item=R1 -> 3 outside workspace",
        "TCloseDesign ctx=1 text=\"\" -> 0 saved \"" + design + "\"",
        "TCloseDesign ctx=? text=null -> 1 not attached",
    };
    EXPECT_EQ(ReadLines(journal), expected);
}

// The journal is kept open during an attachment but is complete at every
// moment, follows a change of its path, and is let go between attachments.
TEST_F(SimHostTest, JournalIsCompleteDuringAnAttachmentAndReleasedAfter) {
    ASSERT_EQ(Open(), SIM_OK);
    ASSERT_EQ(host.TGetFirstSelectedItem(&context, &record), SIM_OK);
    // One line for the open and one for the first item, read while the attachment is still active.
    EXPECT_EQ(ReadLines(journal).size(), 2u);
    const std::string other = folder.File("other.txt");
    host.SetConfig({design, other, log});
    ASSERT_EQ(host.TGetNextSelectedItem(&context, &record), SIM_OK);
    EXPECT_EQ(ReadLines(journal).size(), 2u);
    EXPECT_EQ(ReadLines(other).size(), 1u);
    host.SetConfig({design, "", log});
    ASSERT_EQ(host.TGetNextSelectedItem(&context, &record), SIM_OK);
    host.SetConfig({design, journal, log});
    EXPECT_EQ(host.TCloseDesign(&context, ""), SIM_OK);
    // The open, the first item and this close make three, so returning to the earlier path adds to
    // the file instead of starting it over. The last TGetNextSelectedItem is in neither file.
    EXPECT_EQ(ReadLines(journal).size(), 3u);
    EXPECT_EQ(ReadLines(other).size(), 1u);
    // Nothing holds the file now: it can be replaced, and the next call starts it again.
    simtest::fs::remove(journal);
    EXPECT_FALSE(simtest::fs::exists(journal));
    // The context is already released, so the call fails, yet it is journaled and creates the file
    // anew with a single line.
    host.TCloseDesign(&context, "");
    EXPECT_EQ(ReadLines(journal).size(), 1u);
}

TEST_F(SimHostTest, RecordsThatAreNotThisSessionsAreRefused) {
    ASSERT_EQ(Open(), SIM_OK);
    ASSERT_EQ(host.TGetFirstSelectedItem(&context, &record), SIM_OK);
    // Copied before the close, because later calls reuse the record. The copy names the same item
    // of the same file through the same context, so only the session differs.
    DbxItem old = record;
    ASSERT_EQ(host.TCloseDesign(&context, ""), SIM_OK);
    ASSERT_EQ(Open(), SIM_OK);
    EXPECT_EQ(host.TMoveItem(&context, 1, 1, &old), SIM_BAD_RECORD);  // filled by the earlier session
    Garble();
    EXPECT_EQ(host.TMoveItem(&context, 1, 1, &record), SIM_BAD_RECORD);  // never filled
    EXPECT_EQ(host.TMoveItem(&context, 1, 1, nullptr), SIM_BAD_RECORD);
    ASSERT_EQ(host.TGetFirstSelectedItem(&context, &record), SIM_OK);
    // The whole record where a part is expected, and a part where the record is.
    EXPECT_EQ(host.TMoveComponent(&context, 1, 1, reinterpret_cast<DbxComponent*>(&record)), SIM_BAD_RECORD);
    // U1 is an unfixed component with room to move by 1, 1, so neither kind, flag nor workspace
    // could cause this refusal. It has to come from the tag.
    EXPECT_EQ(host.TMoveItem(&context, 1, 1, reinterpret_cast<DbxItem*>(&record.component)), SIM_BAD_RECORD);
    EXPECT_EQ(host.TCloseDesign(&context, ""), SIM_OK);
    // Every move was refused in both sessions, so the file must still match its starting text.
    EXPECT_EQ(ReadFile(design), DESIGN);
}

TEST_F(SimHostTest, UnknownContextsFailHarmlessly) {
    // Never opened (garbage bytes), all zero, and one whose open failed.
    DbxContext zero{};
    DbxContext failed;
    host.SetConfig({folder.File("missing.txt"), journal, log});
    EXPECT_NE(host.TOpenDesign(0, 16000, "pcb", &failed), SIM_OK);
    // The valid paths are back before the loop, so the failures in it come from the contexts and
    // not from the missing design.
    host.SetConfig({design, journal, log});
    for (DbxContext* c : {&context, &zero, &failed}) {
        EXPECT_EQ(host.TGetFirstSelectedItem(c, &record), SIM_BAD_CONTEXT);
        EXPECT_EQ(host.TGetNextSelectedItem(c, &record), SIM_BAD_CONTEXT);
        EXPECT_EQ(host.TMoveItem(c, 1, 1, &record), SIM_BAD_CONTEXT);
        EXPECT_EQ(host.TMoveComponent(c, 1, 1, &record.component), SIM_BAD_CONTEXT);
        EXPECT_EQ(host.TMoveLine(c, 1, 1, &record.line), SIM_BAD_CONTEXT);
        EXPECT_EQ(host.TMoveVia(c, 1, 1, &record.via), SIM_BAD_CONTEXT);
        EXPECT_EQ(host.TCloseDesign(c, ""), SIM_BAD_CONTEXT);
    }
    EXPECT_EQ(host.TCloseDesign(nullptr, ""), SIM_BAD_CONTEXT);
    EXPECT_EQ(host.TOpenDesign(0, 16000, "pcb", nullptr), SIM_BAD_CONTEXT);
    EXPECT_EQ(ReadFile(design), DESIGN);
    EXPECT_EQ(host.SessionCount(), 0u);
}

TEST_F(SimHostTest, OpenFailuresAreLoggedWithFileLineAndReason) {
    const std::string missing = folder.File("missing.txt");
    host.SetConfig({missing, journal, log});
    EXPECT_EQ(Open(), SIM_OPEN_FAILED);
    WriteFile(design, "workspace 0 0 10 10\n\nvia V1 1 1 fixed=0 selected=maybe\n");
    host.SetConfig({design, journal, log});
    EXPECT_EQ(Open(), SIM_OPEN_FAILED);
    EXPECT_EQ(host.TOpenDesign(0, 16000, "sch", &context), SIM_BAD_ARGUMENT);

    const std::vector<std::string> logLines = ReadLines(log);
    ASSERT_EQ(logLines.size(), 3u);
    // rfind with position 0 tests for a prefix. The reason after the parenthesis is left
    // unchecked.
    EXPECT_EQ(logLines[0].rfind("Dbx32 (simulated): TOpenDesign: " + missing + ": cannot open the design file (", 0), 0u)
        << logLines[0];
    EXPECT_EQ(logLines[1], "Dbx32 (simulated): TOpenDesign: " + design +
                               ":3: expected selected=0 or selected=1, found \"selected=maybe\"");
    EXPECT_EQ(logLines[2], "Dbx32 (simulated): TOpenDesign: design kind \"sch\" is not \"pcb\"");
    const std::vector<std::string> j = ReadLines(journal);
    // Each of the three failures gives two journal lines, first the log message and then the call.
    // The second failure is therefore at j[2] and j[3].
    ASSERT_EQ(j.size(), 6u);
    EXPECT_EQ(j[2], "log TOpenDesign: " + design + ":3: expected selected=0 or selected=1, found \"selected=maybe\"");
    EXPECT_EQ(j[3], "TOpenDesign mode=0 version=16000 kind=\"pcb\" -> 7 no design");
}

TEST_F(SimHostTest, LogAndJournalQuoteAShortPrefixOfABadWord) {
    // A keyword of a million characters, of which the message may quote only the first 32.
    WriteFile(design, "workspace 0 0 10 10\n" + std::string(1000000, 'Q') + " U1 1 1 fixed=0 selected=0\n");
    EXPECT_EQ(Open(), SIM_OPEN_FAILED);
    const std::string expected = "TOpenDesign: " + design + ":2: unknown keyword \"" + std::string(32, 'Q') + "\"...";
    const std::vector<std::string> logLines = ReadLines(log);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLines[0].rfind("Dbx32 (simulated): " + expected, 0), 0u) << logLines[0].substr(0, 300);
    // The fixed text and the 32 quoted characters take 89 characters besides the path, so 200
    // leaves some slack but no room for the whole word. Failure output is cut to 300 characters
    // for the same reason.
    EXPECT_LT(logLines[0].size(), design.size() + 200);
    const std::vector<std::string> j = ReadLines(journal);
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0].rfind("log " + expected, 0), 0u) << j[0].substr(0, 300);
    EXPECT_LT(j[0].size(), design.size() + 200);
}

TEST_F(SimHostTest, LogGoesToTheFallbackWithoutALogFile) {
    std::vector<std::string> lines;
    // The callback holds a reference to a local of this test, while the host lives on until the
    // fixture is destroyed. The host must not log once the test body has ended.
    host.SetLogFallback([&](const std::string& line) { lines.push_back(line); });
    host.SetConfig({folder.File("missing.txt"), "", ""});
    EXPECT_EQ(Open(), SIM_OPEN_FAILED);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("missing.txt: cannot open the design file"), std::string::npos);
}

TEST_F(SimHostTest, NothingIsWrittenWithoutAMove) {
    ASSERT_EQ(Open(), SIM_OK);
    ASSERT_EQ(host.TGetFirstSelectedItem(&context, &record), SIM_OK);
    EXPECT_EQ(host.TMoveComponent(&context, 0, 0, &record.component), SIM_OK);
    // 1000 + 9001 = 10001 is outside by one. Neither a move by zero nor a refused one may count as
    // a change.
    EXPECT_EQ(host.TMoveComponent(&context, 9001, 0, &record.component), SIM_OUTSIDE_WORKSPACE);
    // Deleting the file makes a write visible: saving on close would bring it back, even with
    // identical content.
    simtest::fs::remove(design);
    EXPECT_EQ(host.TCloseDesign(&context, ""), SIM_OK);
    EXPECT_FALSE(simtest::fs::exists(design));
}

TEST_F(SimHostTest, ReopeningAnAttachedContextKeepsItsMoves) {
    ASSERT_EQ(Open(), SIM_OK);
    ASSERT_EQ(host.TGetFirstSelectedItem(&context, &record), SIM_OK);
    ASSERT_EQ(host.TMoveComponent(&context, 1, 1, &record.component), SIM_OK);
    ASSERT_EQ(Open(), SIM_OK);
    EXPECT_EQ(host.SessionCount(), 1u);
    // U1 stands at 1000 + 1 on both axes. Had the second open loaded DESIGN's text afresh, it
    // would be back at 1000, 1000.
    EXPECT_EQ(host.AttachedDesign(&context)->items[0].points[0], (Point{1001, 1001}));
    EXPECT_EQ(host.TCloseDesign(&context, ""), SIM_OK);
}

TEST_F(SimHostTest, NextBeforeFirstAndEmptySelectionFail) {
    // With items selected, a TGetNextSelectedItem before any
    // TGetFirstSelectedItem hands out none of them and leaves the record as
    // it was; the first item still comes from TGetFirstSelectedItem after it.
    ASSERT_EQ(Open(), SIM_OK);
    const DbxItem garbled = record;
    EXPECT_EQ(host.TGetNextSelectedItem(&context, &record), SIM_NO_MORE_ITEMS);
    EXPECT_EQ(std::memcmp(&record, &garbled, sizeof record), 0);
    // Asked twice, because the failed call must not itself start the enumeration and make the
    // second one succeed.
    EXPECT_EQ(host.TGetNextSelectedItem(&context, &record), SIM_NO_MORE_ITEMS);
    ASSERT_EQ(host.TGetFirstSelectedItem(&context, &record), SIM_OK);
    EXPECT_EQ(ReadTag(record.bridgeData0).index, 0u);
    ASSERT_EQ(host.TGetNextSelectedItem(&context, &record), SIM_OK);
    EXPECT_EQ(ReadTag(record.bridgeData0).index, 1u);
    EXPECT_EQ(host.TCloseDesign(&context, ""), SIM_OK);
    EXPECT_NE(ReadFile(journal).find("TGetNextSelectedItem ctx=1 -> 8 no TGetFirstSelectedItem before\n"),
              std::string::npos)
        << ReadFile(journal);

    // The close above has to come first, since opening a context that is still attached keeps the
    // design it already holds.
    WriteFile(design, "workspace 0 0 10 10\nvia V1 1 1 fixed=0 selected=0\n");
    ASSERT_EQ(Open(), SIM_OK);
    EXPECT_EQ(host.TGetNextSelectedItem(&context, &record), SIM_NO_MORE_ITEMS);
    EXPECT_EQ(host.TGetFirstSelectedItem(&context, &record), SIM_NO_MORE_ITEMS);
    // A TGetFirstSelectedItem that found nothing does not change the answer of the call after it.
    EXPECT_EQ(host.TGetNextSelectedItem(&context, &record), SIM_NO_MORE_ITEMS);
    EXPECT_EQ(host.TCloseDesign(&context, ""), SIM_OK);
}
