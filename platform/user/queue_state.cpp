// queue_state.cpp — the queue's own records: the keys, the pointer, the last press and the
// characters of key messages.
#include "user/queue_state.h"

#include <algorithm>
#include <cstdlib>

namespace zp {

namespace {

// Inclusive limit: a second press 452 ms after the first still counts, one at 453 ms does not.
constexpr uint32_t kDoubleClickMs = 452;
// The full size of a box centred on the first press. The test doubles the distance, so 2 pixels
// either way pass and 3 do not.
constexpr int kDoubleClickCx = 4, kDoubleClickCy = 4;
// Key messages kept for TranslateMessage: a module that never translates loses the oldest.
constexpr size_t kCharactersKept = 32;

}  // namespace

std::optional<InputEvent> QueueState::TakeInput() {
    if (input_.empty()) return std::nullopt;
    const InputEvent e = input_.front();
    input_.pop_front();
    return e;
}

void QueueState::SetKey(int vk, bool down) {
    uint8_t& k = keys_[static_cast<size_t>(vk & 0xFF)];
    // Only the change from up to down flips the toggle, so auto-repeat leaves it alone: from 0x00,
    // down gives 0x81, up 0x01, the next down 0x80.
    if (down && !(k & 0x80)) k ^= 0x01;
    k = down ? (k | 0x80) : (k & ~0x80);
}

void QueueState::MoveCursor(int x, int y, int width, int height) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    // At width 640 an x of 700 becomes 639.
    cursorX_ = std::clamp<int>(x, 0, std::max(0, width - 1));
    cursorY_ = std::clamp<int>(y, 0, std::max(0, height - 1));
}

bool QueueState::PressIsDoubleClick(HWND hwnd, int button, uint32_t now, bool classTakesThem) {
    const bool dbl = classTakesThem && press_.hwnd == hwnd && press_.button == button &&
                     now - press_.time <= kDoubleClickMs &&
                     std::abs(cursorX_ - press_.x) * 2 <= kDoubleClickCx &&
                     std::abs(cursorY_ - press_.y) * 2 <= kDoubleClickCy;
    // With the window and button cleared, a third quick press counts as a first one again: four
    // quick presses give false, true, false, true.
    if (dbl) {
        press_.hwnd = 0;
        press_.button = -1;
    } else {
        press_ = LastPress{hwnd, button, now, cursorX_, cursorY_};
    }
    return dbl;
}

void QueueState::RememberCharacter(const MSG& keyDown, uint8_t ch) {
    characters_.push_back({keyDown, ch});
    if (characters_.size() > kCharactersKept) characters_.pop_front();
}

std::optional<uint8_t> QueueState::TakeCharacter(const MSG& keyDown) {
    for (auto it = characters_.begin(); it != characters_.end(); ++it) {
        const MSG& m = it->msg;
        if (m.hwnd != keyDown.hwnd || m.message != keyDown.message || m.wParam != keyDown.wParam ||
            m.lParam != keyDown.lParam || m.time != keyDown.time)
            continue;
        // Copied out first, because erase destroys the entry.
        const uint8_t ch = it->ch;
        characters_.erase(it);
        return ch;
    }
    return std::nullopt;
}

}  // namespace zp
