// desktop.h — the screen the module starts over: a picture from a PNG file, or
// a desktop of the era drawn by the host (teal, a program shell, a clock).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zp {

class System;

// The desktop colour: teal.
inline constexpr uint32_t kDesktopColour = 0x008080;

// Draws the default desktop over px, width × height pixels (0x00RRGGBB, row-major). Its
// captions use the baked 12-pixel sans serif font (blank in a build without one); texts,
// when given, gets each text drawn (captions, menu, labels), in order.
void DrawDefaultDesktop(uint32_t* px, int width, int height,
                        std::vector<std::string>* texts = nullptr);
// The same, rows [fromRow, toRow) alone: every pixel of those rows, and nothing else. Sets
// rowChanges[y] (height entries) for each row y of them that may differ from the row above;
// a row it leaves alone is the same as the row above.
void DrawDefaultDesktopRows(uint32_t* px, int width, int height, int fromRow, int toRow,
                            uint8_t* rowChanges);

// A picture (pw×ph, 0x00RRGGBB) as a width×height desktop: drawn at 0,0 unscaled,
// cropped, the rest in the desktop colour.
std::vector<uint32_t> PlaceDesktopPicture(const uint32_t* px, int pw, int ph, int width,
                                          int height);

// Shows pixels (the screen's size; the drawn default when they are not, e.g. empty) as the
// desktop on sys's screen, and paints them again wherever no window covers it.
void ShowDesktop(System& sys, std::vector<uint32_t> pixels);

// The screen as it shows now is the desktop: painted again wherever no window covers it.
void KeepScreenAsDesktop(System& sys);

// (desktop_file.cpp) Puts the desktop on sys's screen: the config's PNG drawn at 0,0, cropped,
// the rest in the desktop colour; the drawn default when no PNG is named, and
// also (after a message on err) when the PNG is missing or damaged.
void PrepareDesktop(System& sys, std::ostream& err);

}  // namespace zp
