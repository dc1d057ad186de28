// web_io.cpp — the web face's input records and screen rows (see web_io.h).
#include "host/web_io.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "host/script.h"
#include "win16.h"

namespace zp {

// Reads one record of kWebInputWords words: r[0] is the kind, r[1] and r[2] the position, r[3] the
// button or the character, r[4] the virtual key, r[5] the modifier bits. A record it rejects gives
// nullopt, which WebBackend::Wait skips.
std::optional<InputEvent> DecodeWebInput(const int32_t* r, int screenWidth, int screenHeight) {
    InputEvent ev;
    ev.shift = (r[5] & 1) != 0;
    ev.ctrl = (r[5] & 2) != 0;
    ev.alt = (r[5] & 4) != 0;
    // The inner max keeps the upper bound from falling below 0, since std::clamp needs ordered
    // bounds. With a side of 640, 700 becomes 639 and -5 becomes 0.
    auto clamp = [](int32_t v, int side) {
        return static_cast<int16_t>(std::clamp<int32_t>(v, 0, std::max(0, side - 1)));
    };
    switch (r[0]) {
        case 0:
        case 1:
        case 2:
            ev.type = r[0] == 0   ? InputEvent::Type::MouseMove
                      : r[0] == 1 ? InputEvent::Type::ButtonDown
                                  : InputEvent::Type::ButtonUp;
            ev.x = clamp(r[1], screenWidth);
            ev.y = clamp(r[2], screenHeight);
            if (r[0] != 0) {
                // The browser numbers the middle button 1 and the right one 2.
                if (r[3] == 0)
                    ev.button = 0;
                else if (r[3] == 1)
                    ev.button = 2;
                else if (r[3] == 2)
                    ev.button = 1;
                else
                    return std::nullopt;
            }
            return ev;
        case 3:
        case 4: {
            // Checked before the cast, which would otherwise wrap a larger number into some other
            // key.
            if (r[4] <= 0 || r[4] > 0xFE) return std::nullopt;
            ev.type = r[0] == 3 ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
            ev.vk = static_cast<uint16_t>(r[4]);
            const bool modifier = ev.vk == VK_SHIFT || ev.vk == VK_CONTROL || ev.vk == VK_MENU;
            // The page's character wins when it fits one byte; otherwise, as with 0 or 0x20AC, the
            // key and its modifiers decide. Releases and modifier keys get no character here.
            if (r[0] == 3 && !modifier)
                ev.ch = r[3] > 0 && r[3] <= 0xFF ? static_cast<uint8_t>(r[3])
                                                 : KeyCharacter(ev.vk, ev.shift, ev.ctrl, ev.alt);
            return ev;
        }
        default:
            return std::nullopt;
    }
}

// right and bottom are exclusive, and the rows are packed without gaps. The rectangle must lie
// within pixels, as only its size is checked here. An empty one leaves out empty.
void RectToRgba(const uint32_t* pixels, int width, int left, int top, int right, int bottom,
                std::vector<uint8_t>& out) {
    const int w = std::max(0, right - left), h = std::max(0, bottom - top);
    out.resize(static_cast<size_t>(w) * h * 4);
    uint8_t* o = out.data();
    for (int y = 0; y < h; ++y) {
        const uint32_t* p = pixels + static_cast<size_t>(top + y) * width + left;
        for (int x = 0; x < w; ++x, o += 4) {
            // For example, 0x00112233 gives v = 0xFF332211, stored as 11 22 33 FF.
            if constexpr (std::endian::native == std::endian::little) {
                // One store a pixel: the bytes R, G, B, 255 are this number in memory.
                const uint32_t v =
                    0xFF000000u | (p[x] & 0xFFu) << 16 | (p[x] & 0xFF00u) | (p[x] >> 16 & 0xFFu);
                std::memcpy(o, &v, 4);
            } else {
                o[0] = static_cast<uint8_t>(p[x] >> 16);
                o[1] = static_cast<uint8_t>(p[x] >> 8);
                o[2] = static_cast<uint8_t>(p[x]);
                o[3] = 255;
            }
        }
    }
}

}  // namespace zp
