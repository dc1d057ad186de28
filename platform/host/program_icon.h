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

}  // namespace zp
