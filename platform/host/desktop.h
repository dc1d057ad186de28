// desktop.h — the screen the module starts over: a picture from a PNG file, or
// a desktop of the era drawn by the host (teal, a program manager, a clock).
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace zp {

class System;

// The desktop colour: teal.
inline constexpr uint32_t kDesktopColour = 0x008080;

// Draws the default desktop over px, width × height pixels (0x00RRGGBB, row-major). Its
// captions use a system TrueType font when one is found, else they stay blank.
void DrawDefaultDesktop(std::vector<uint32_t>& px, int width, int height);

// Puts the desktop on sys's screen: the config's PNG drawn at 0,0, cropped,
// the rest in the desktop colour; the drawn default when no PNG is named, and
// also (after a message on err) when the PNG is missing or damaged.
void PrepareDesktop(System& sys, std::ostream& err);

}  // namespace zp
