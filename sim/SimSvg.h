// SVG pictures of a simulated design.
#pragma once

#include <string>

#include "SimDesign.h"

namespace vsim {

// Draws the board as seen from above, with y pointing up as in the editor:
// the workspace's bottom-left corner is the picture's bottom-left corner.
// The output depends only on the design and the title (integer DBU
// coordinates throughout), so the same design always gives the same bytes.
//
// Every item is one <g> element with id "item-NAME" and the classes "item",
// its kind keyword, and "selected" / "fixed" where they apply. A selected item
// has a yellow halo under it (class "halo"); a fixed item carries a red "F"
// (class "fixed-mark").
std::string DrawDesignSvg(const Design& design, const std::string& title);

}  // namespace vsim
