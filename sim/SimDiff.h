// What changed between two versions of a design: which items moved and by
// how much, in DBU and in mils.
#pragma once

#include <string>

#include "SimDesign.h"

namespace vsim {

struct DesignDiff {
    std::string report;     // one line per difference, then a summary line
    bool different = false;
};

// Items are matched by name. Lines of the report, in this order:
//   workspace changed: X0 Y0 X1 Y1 -> X0 Y0 X1 Y1
//   moved NAME (KIND) by dx=DX dy=DY DBU = dx=DX dy=DY mil     (items of before, in file order)
//   changed NAME (KIND): WHAT                                  (kind, flags, or line ends moved apart)
//   removed NAME (KIND)
//   added NAME (KIND)                                          (items of after, in file order)
//   N moved, N unchanged[, N changed][, N removed][, N added]
DesignDiff DiffDesigns(const Design& before, const Design& after);

}  // namespace vsim
