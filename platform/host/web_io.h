// web_io.h — what the web face exchanges with its page, as plain data: input records the
// page queues (pointer and keys) turned into host input, and the changed rows of the screen
// turned into the RGBA bytes a canvas takes. No browser here, so it is tested natively.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/backend.h"

namespace zp {

// One input record as the page queues it: six 32-bit numbers.
//   [0] kind: 0 move, 1 button down, 2 button up, 3 key down, 4 key up
//   [1], [2] pointer x, y in screen pixels (kinds 0-2)
//   [3] the browser's button number: 0 left, 1 middle, 2 right (kinds 1-2); for a key down
//       (kind 3), the ANSI (Windows-1252) character it types when the page knows it (its
//       phone keyboard field, for a character the US layout has no key for), 0 for the
//       character the US layout gives the key
//   [4] virtual key (kinds 3-4), as the page maps the physical key on the US layout
//   [5] modifiers: 1 Shift, 2 Ctrl, 4 Alt
inline constexpr int kWebInputWords = 6;

// The host input a record stands for, nullopt for a record the old platform has no input
// for (an unknown kind, a fourth mouse button, no virtual key). Pointer positions are
// clamped to the screen; a key press carries the character the page gives it, else the one it
// makes on the US layout.
std::optional<InputEvent> DecodeWebInput(const int32_t* record, int screenWidth, int screenHeight);

// The rectangle [left, right) x [top, bottom) of a width-wide 0x00RRGGBB screen as RGBA
// bytes (alpha 255), row by row, in out. The rectangle must lie on the screen.
void RectToRgba(const uint32_t* pixels, int width, int left, int top, int right, int bottom,
                std::vector<uint8_t>& out);

}  // namespace zp
