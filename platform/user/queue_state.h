// queue_state.h — what the message queue holds between calls: posted messages, input not yet
// turned into messages, the keys' state, the pointer, the last press (for double-clicks) and
// the quit request.
//
// Private to platform/user; queue.cpp changes it (windows.cpp only forgets a destroyed
// window's press).
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "core/backend.h"
#include "win16.h"

namespace zp {

// A key message TranslateMessage met, with the character it makes.
struct KeyTranslation {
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

struct QueueState {
    std::deque<MSG> posted;
    bool quit = false;
    int quitCode = 0;
    std::deque<InputEvent> input;     // from the backend, not yet turned into messages
    std::array<uint8_t, 256> keys{};  // bit 0x80 down, bit 0x01 toggled
    std::deque<KeyTranslation> translations;
    DWORD lastPos = 0;  // GetMessagePos and GetMessageTime: of the last message taken
    LONG lastTime = 0;
    LastPress press;
    int cursorX = 0, cursorY = 0;  // the pointer, in screen coordinates

    // A destroyed window gets no double-click.
    void ForgetWindow(HWND hwnd) {
        if (press.hwnd == hwnd) press.hwnd = 0;
    }
};

}  // namespace zp
