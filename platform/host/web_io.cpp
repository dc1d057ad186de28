// web_io.cpp — the web face's input records and screen rows (see web_io.h).
#include "host/web_io.h"

#include <algorithm>
#include <cstring>

#include "host/script.h"
#include "win16.h"

namespace zp {

std::optional<InputEvent> DecodeWebInput(const int32_t* r, int screenWidth, int screenHeight) {
    InputEvent ev;
    ev.shift = (r[5] & 1) != 0;
    ev.ctrl = (r[5] & 2) != 0;
    ev.alt = (r[5] & 4) != 0;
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
            if (r[4] <= 0 || r[4] > 0xFE) return std::nullopt;
            ev.type = r[0] == 3 ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
            ev.vk = static_cast<uint16_t>(r[4]);
            const bool modifier = ev.vk == VK_SHIFT || ev.vk == VK_CONTROL || ev.vk == VK_MENU;
            if (r[0] == 3 && !modifier) ev.ch = KeyCharacter(ev.vk, ev.shift, ev.ctrl, ev.alt);
            return ev;
        }
        default:
            return std::nullopt;
    }
}

ScreenRows::Span ScreenRows::Update(const uint32_t* pixels, int width, int height) {
    const size_t n = static_cast<size_t>(width) * height;
    if (width != width_ || height != height_ || last_.size() != n) {
        last_.assign(pixels, pixels + n);
        width_ = width;
        height_ = height;
        return {0, height};
    }
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
    auto same = [&](int y) {
        const size_t at = static_cast<size_t>(y) * width;
        return std::memcmp(pixels + at, last_.data() + at, rowBytes) == 0;
    };
    Span s{0, height};
    while (s.top < height && same(s.top)) ++s.top;
    if (s.top == height) return {0, 0};
    while (s.bottom > s.top && same(s.bottom - 1)) --s.bottom;
    const size_t from = static_cast<size_t>(s.top) * width;
    std::memcpy(last_.data() + from, pixels + from, static_cast<size_t>(s.bottom - s.top) * rowBytes);
    return s;
}

void RowsToRgba(const uint32_t* pixels, int width, int top, int bottom, std::vector<uint8_t>& out) {
    const size_t n = static_cast<size_t>(std::max(0, bottom - top)) * width;
    out.resize(n * 4);
    const uint32_t* p = pixels + static_cast<size_t>(top) * width;
    for (size_t i = 0; i < n; ++i) {
        out[i * 4 + 0] = static_cast<uint8_t>(p[i] >> 16);
        out[i * 4 + 1] = static_cast<uint8_t>(p[i] >> 8);
        out[i * 4 + 2] = static_cast<uint8_t>(p[i]);
        out[i * 4 + 3] = 255;
    }
}

}  // namespace zp
