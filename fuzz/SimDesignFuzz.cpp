// The simulated host's design file reader and picture writer, for any bytes
// as the file.
//
// A file gives a design or a clear error (a message, and a line number that
// lies in the file); a design read is written back as the same bytes, and
// drawn without fault; one item moved by an offset from the file's last bytes
// is either refused (and nothing changes) or moved inside the workspace, and
// the design written then reads again with that item where it was moved to.
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "SimDesign.h"
#include "SimSvg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    vsim::Design design;
    vsim::ParseError error;
    if (!vsim::ParseDesign(text, design, error)) {
        std::size_t lines = 0;
        for (std::size_t i = 0; i < text.size(); ++i) lines += text[i] == '\n' || i + 1 == text.size() ? 1 : 0;
        FUZZ_REQUIRE(!error.message.empty(), "an error without a message");
        FUZZ_REQUIRE(error.line >= 0 && static_cast<std::size_t>(error.line) <= lines,
                     "error on line %d of a file of %zu lines: %s", error.line, lines, error.message.c_str());
        return 0;
    }
    const std::string written = vsim::WriteDesign(design);
    FUZZ_REQUIRE(written == text, "the design read writes back as other bytes (%zu, not %zu)", written.size(),
                 text.size());
    const std::string svg = vsim::DrawDesignSvg(design, text.substr(0, 40));
    FUZZ_REQUIRE(svg.compare(0, 5, "<?xml") == 0 && svg.size() >= 7 && svg.compare(svg.size() - 7, 7, "</svg>\n") == 0,
                 "the picture is not a whole SVG document");

    if (design.items.empty() || size < 8) return 0;
    int32_t offset[2];
    std::memcpy(offset, bytes + size - 8, sizeof offset);
    const std::size_t index = bytes[0] % design.items.size();
    const vsim::Item before = design.items[index];
    const vsim::MoveStatus status = vsim::MoveItem(design, index, offset[0], offset[1]);
    const vsim::Item& after = design.items[index];
    if (status != vsim::MoveStatus::Ok) {
        FUZZ_REQUIRE(after.points == before.points && after.moved == before.moved, "a refused move changed the item");
        return 0;
    }
    for (int p = 0; p < vsim::PointCount(after.kind); ++p) {
        FUZZ_REQUIRE(int64_t{after.points[p].x} == int64_t{before.points[p].x} + offset[0] &&
                         int64_t{after.points[p].y} == int64_t{before.points[p].y} + offset[1] &&
                         design.workspace.Contains(after.points[p].x, after.points[p].y),
                     "point %d of \"%s\" moved wrongly", p, after.name.c_str());
    }
    vsim::Design again;
    const std::string moved = vsim::WriteDesign(design);
    FUZZ_REQUIRE(vsim::ParseDesign(moved, again, error), "the design written after a move does not read: line %d: %s",
                 error.line, error.message.c_str());
    FUZZ_REQUIRE(again.items.size() == design.items.size() && again.items[index].points == after.points &&
                     again.items[index].name == after.name && again.items[index].fixed == after.fixed &&
                     again.items[index].selected == after.selected,
                 "the moved item reads back otherwise");
    vsim::DrawDesignSvg(again, "moved");
    return 0;
}
