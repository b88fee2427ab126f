// The sample board with the program's move pass: each choice of kinds shows
// the rule the sample is laid out for (see sim/README.md).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "MovePass.h"
#include "SimDesign.h"
#include "SimHost.h"
#include "SimTestFiles.h"

using namespace vsim;

namespace {

// One row of the test: the request to send, the names of the items expected to change place, and
// the message expected back. The coordinate is text because MoveRequest takes its coordinates as
// strings.
struct Case {
    const char* what;
    const char* toX;  // From is (0, 0), To is (toX, 0) mil
    bool all, components, lines, vias;
    std::set<std::string> moved;
    const char* message;  // nullptr: none
};

// Items are paired by index, so the pass must keep their number and order in the file. An item
// counts as moved when its list of points differs at all.
std::set<std::string> MovedItems(const Design& before, const Design& after) {
    std::set<std::string> moved;
    for (std::size_t i = 0; i < before.items.size(); ++i) {
        if (before.items[i].points != after.items[i].points) moved.insert(before.items[i].name);
    }
    return moved;
}

}  // namespace

TEST(SimSample, MovePassShowsEveryRule) {
    Design sample;
    std::string message;
    ASSERT_TRUE(LoadDesignFile(simtest::SamplePath(), sample, message)) << message;

    // The names follow from the sample's order U1, R1 (fixed), C1, T1, T2, V1, V2 (fixed), TITLE,
    // J1, V3. At 300 mil J1 is refused and the pass ends there, so "three kinds" moves V1 but not
    // V3, while "vias" never tries J1 and does reach V3. All Items moves the fixed R1 and V2 too.
    // At 150 mil J1 is accepted, so everything moves.
    const Case cases[] = {
        {"components", "300", false, true, false, false, {"U1", "C1"}, COMPONENT_OUTSIDE_TEXT},
        {"lines", "300", false, false, true, false, {"T1", "T2"}, nullptr},
        {"vias", "300", false, false, false, true, {"V1", "V3"}, FIXED_ITEMS_TEXT},
        {"three kinds", "300", false, true, true, true, {"U1", "C1", "T1", "T2", "V1"}, COMPONENT_OUTSIDE_TEXT},
        {"all items", "300", true, false, false, false, {"U1", "R1", "C1", "T1", "T2", "V1", "V2", "TITLE"},
         ITEM_OUTSIDE_TEXT},
        {"no kind", "300", false, false, false, false, {}, nullptr},
        {"all items onto the edge", "150", true, false, false, false,
         {"U1", "R1", "C1", "T1", "T2", "V1", "V2", "TITLE", "J1", "V3"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        simtest::TempFolder folder;
        const std::string path = folder.File("design.txt");
        // The pass changes the design file, so each case works on its own copy and starts from the
        // untouched sample.
        simtest::WriteFile(path, simtest::ReadFile(simtest::SamplePath()));
        SimHost host;
        host.SetConfig({path, "", folder.File("log.txt")});

        MoveRequest request;
        request.fromX = "0";
        request.fromY = "0";
        request.toX = c.toX;
        request.toY = "0";
        request.unit = CoordinateUnit::Mils;
        request.allItems = c.all;
        request.kinds.components = c.components;
        request.kinds.linesWires = c.lines;
        request.kinds.vias = c.vias;
        DbxContext context{};
        const MoveMessage shown = RunMovePass(request, context, host);

        // A null text stands for no message. It is replaced before the comparison because a
        // std::string must not be built from a null pointer.
        EXPECT_EQ(shown.text ? std::string(shown.text) : "(none)", c.message ? c.message : "(none)");
        Design after;
        ASSERT_TRUE(LoadDesignFile(path, after, message)) << message;
        // Comparing whole sets catches an item that moved wrongly as well as one that stayed
        // behind.
        EXPECT_EQ(MovedItems(sample, after), c.moved);
        for (std::size_t i = 0; i < after.items.size(); ++i) {
            if (c.moved.count(after.items[i].name)) {
                // The file's coordinates count 2540 units to the mil: 300 * 2540 = 762000 and 150
                // * 2540 = 381000.
                const int32_t dx = std::string(c.toX) == "300" ? 762000 : 381000;
                EXPECT_EQ(after.items[i].points[0].x, sample.items[i].points[0].x + dx) << after.items[i].name;
            }
        }
        // The pass must have closed its session, also when a refused item ended it early.
        EXPECT_EQ(host.SessionCount(), 0u);
    }
}
