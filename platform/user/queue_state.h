// queue_state.h — what the message queue holds between calls: posted messages, input not yet
// turned into messages, the keys' state, the pointer, the last press (for double-clicks), the
// key messages TranslateMessage may still turn into characters, and the quit request.
//
// Private to platform/user; the queue (queue.cpp) changes it through these methods, the
// window manager only forgets a destroyed window's press (windows.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

#include "core/backend.h"
#include "win16.h"

namespace zp {

class QueueState {
public:
    // ---- posted messages, first in first out
    void Post(const MSG& m) { posted_.push_back(m); }
    // The first posted message that match(const MSG&) accepts, into *out, taken off the queue
    // when remove; false when none matches.
    template <class Match>
    bool TakePosted(Match match, bool remove, MSG* out) {
        for (auto it = posted_.begin(); it != posted_.end(); ++it) {
            if (!match(*it)) continue;
            *out = *it;
            if (remove) posted_.erase(it);
            return true;
        }
        return false;
    }

    // ---- the quit request: one at most, the last exit code given wins
    void PostQuit(int exitCode) {
        quit_ = true;
        quitCode_ = exitCode;
    }
    bool QuitPosted() const { return quit_; }
    int QuitCode() const { return quitCode_; }
    void TakeQuit() { quit_ = false; }

    // ---- the backend's input, not yet turned into messages
    void Arrive(const InputEvent& e) { input_.push_back(e); }
    std::optional<InputEvent> TakeInput();

    // ---- the keys: bit 0x80 down, bit 0x01 toggled (flips at each press)
    void SetKey(int vk, bool down);
    bool KeyDown(int vk) const { return (KeyState(vk) & 0x80) != 0; }
    uint8_t KeyState(int vk) const { return keys_[static_cast<size_t>(vk & 0xFF)]; }

    // ---- the pointer, in screen coordinates, always on a screen of width x height
    void MoveCursor(int x, int y, int width, int height);
    int CursorX() const { return cursorX_; }
    int CursorY() const { return cursorY_; }

    // ---- double-clicks
    // A button press where the pointer is: true when it makes a double-click with the press
    // before it (same window and button, soon enough, close enough, and the window's class
    // takes double-clicks); a double-click is not the first press of another.
    bool PressIsDoubleClick(HWND hwnd, int button, uint32_t now, bool classTakesThem);
    // A destroyed window gets no double-click.
    void ForgetWindow(HWND hwnd) {
        if (press_.hwnd == hwnd) press_.hwnd = 0;
    }

    // ---- characters: the last few key-down messages posted with the character they make
    void RememberCharacter(const MSG& keyDown, uint8_t ch);
    // The character of a key-down message met before, forgotten once given; none when the
    // message was never posted with one (or has been translated already).
    std::optional<uint8_t> TakeCharacter(const MSG& keyDown);

    // ---- GetMessagePos and GetMessageTime: of the last message taken
    void Took(const MSG& m) {
        lastPos_ = static_cast<DWORD>(MAKELONG(m.pt.x, m.pt.y));
        lastTime_ = static_cast<LONG>(m.time);
    }
    DWORD LastPos() const { return lastPos_; }
    LONG LastTime() const { return lastTime_; }

private:
    // A key message TranslateMessage may meet, with the character it makes.
    struct KeyCharacter {
        MSG msg;
        uint8_t ch;
    };
    // The last button press, to tell a double-click.
    struct LastPress {
        HWND hwnd = 0;
        int button = -1;
        uint32_t time = 0;
        int x = 0, y = 0;
    };

    std::deque<MSG> posted_;
    bool quit_ = false;
    int quitCode_ = 0;
    std::deque<InputEvent> input_;
    std::array<uint8_t, 256> keys_{};
    std::deque<KeyCharacter> characters_;
    DWORD lastPos_ = 0;
    LONG lastTime_ = 0;
    LastPress press_;
    int cursorX_ = 0, cursorY_ = 0;
};

}  // namespace zp
