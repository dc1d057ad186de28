// program_icon.h — the program's own icon (the module's icon resource 100) as plain pixels,
// for the live window's icon and for the picture the desktop's menus show.
#pragma once

#include <cstdint>
#include <vector>

namespace zp {

class System;

// The icon resource the module gives the program.
inline constexpr uint16_t kProgramIconId = 100;

// The module's icon kProgramIconId as 0xAARRGGBB pixels (clear where the icon lets the screen
// show); false when the resources have no such icon or it is damaged.
bool ProgramIconPixels(System& sys, std::vector<uint32_t>& argb, int& width, int& height);

// A square 0xAARRGGBB picture of side `from` at side `to`, by whole numbers only: each pixel
// repeated to/g times (g the greatest common divisor of the sides), then each block of
// from/g by from/g pixels averaged, weighted by its alpha so that clear pixels add no colour.
// 32 to 16 halves, 32 to 48 triples and halves. Empty when either side is not positive or the
// picture does not hold from*from pixels.
std::vector<uint32_t> ScaleSquareArgb(const std::vector<uint32_t>& argb, int from, int to);

}  // namespace zp
