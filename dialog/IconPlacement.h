// Where a minimised dialog draws its icon: centred in the client area.
#pragma once

#include <cstdint>

struct IconPoint {
    int32_t x;
    int32_t y;
};

// (width - cx + 1) / 2 and (height - cy + 1) / 2, truncating toward zero:
// a 160 x 30 client area and a 32 x 32 icon give (64, 0).
constexpr IconPoint IconOrigin(int32_t width, int32_t height, int32_t cx, int32_t cy)
{
    return IconPoint{(width - cx + 1) / 2, (height - cy + 1) / 2};
}
