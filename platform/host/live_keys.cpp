// live_keys.cpp — SDL key codes and mouse buttons to the platform's host input.
#include "host/live_keys.h"

#include <SDL_mouse.h>

#include <algorithm>
#include <string>

#include "host/script.h"
#include "kernel/text.h"
#include "win16.h"

namespace zp {

namespace {

struct KeyMap {
    SDL_Keycode key;
    uint16_t vk;
};

// Every key that is not a letter or a digit.
constexpr KeyMap kKeys[] = {
    {SDLK_F1, VK_F1},
    {SDLK_F2, 0x71},
    {SDLK_F3, 0x72},
    {SDLK_F4, 0x73},
    {SDLK_F5, 0x74},
    {SDLK_F6, 0x75},
    {SDLK_F7, 0x76},
    {SDLK_F8, 0x77},
    {SDLK_F9, 0x78},
    {SDLK_F10, VK_F10},
    {SDLK_F11, 0x7A},
    {SDLK_F12, VK_F12},
    {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_TAB, VK_TAB},
    {SDLK_BACKSPACE, VK_BACK},
    {SDLK_SPACE, VK_SPACE},
    {SDLK_LEFT, VK_LEFT},
    {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},
    {SDLK_HOME, VK_HOME},
    {SDLK_END, VK_END},
    {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},
    {SDLK_LSHIFT, VK_SHIFT},
    {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},
    // The punctuation keys of the US layout.
    {SDLK_SEMICOLON, 0xBA},
    {SDLK_EQUALS, 0xBB},
    {SDLK_COMMA, 0xBC},
    {SDLK_MINUS, 0xBD},
    {SDLK_PERIOD, 0xBE},
    {SDLK_SLASH, 0xBF},
    {SDLK_BACKQUOTE, 0xC0},
    {SDLK_LEFTBRACKET, 0xDB},
    {SDLK_BACKSLASH, 0xDC},
    {SDLK_RIGHTBRACKET, 0xDD},
    {SDLK_QUOTE, 0xDE},
};

// The keypad: its virtual key with NumLock on, and the cursor key it is marked with while
// NumLock is off (0: none, as for the 5). The operators are the same either way.
struct KeypadMap {
    SDL_Keycode key;
    uint16_t numLock, cursor;
    uint8_t ch;  // the character with NumLock on
};
constexpr uint16_t kVkNumpad0 = 0x60, kVkMultiply = 0x6A, kVkAdd = 0x6B, kVkSubtract = 0x6D,
                   kVkDecimal = 0x6E, kVkDivide = 0x6F;
constexpr KeypadMap kKeypad[] = {
    {SDLK_KP_0, kVkNumpad0 + 0, VK_INSERT, '0'},  {SDLK_KP_1, kVkNumpad0 + 1, VK_END, '1'},
    {SDLK_KP_2, kVkNumpad0 + 2, VK_DOWN, '2'},    {SDLK_KP_3, kVkNumpad0 + 3, VK_NEXT, '3'},
    {SDLK_KP_4, kVkNumpad0 + 4, VK_LEFT, '4'},    {SDLK_KP_5, kVkNumpad0 + 5, 0, '5'},
    {SDLK_KP_6, kVkNumpad0 + 6, VK_RIGHT, '6'},   {SDLK_KP_7, kVkNumpad0 + 7, VK_HOME, '7'},
    {SDLK_KP_8, kVkNumpad0 + 8, VK_UP, '8'},      {SDLK_KP_9, kVkNumpad0 + 9, VK_PRIOR, '9'},
    {SDLK_KP_PERIOD, kVkDecimal, VK_DELETE, '.'}, {SDLK_KP_MULTIPLY, kVkMultiply, kVkMultiply, '*'},
    {SDLK_KP_PLUS, kVkAdd, kVkAdd, '+'},          {SDLK_KP_MINUS, kVkSubtract, kVkSubtract, '-'},
    {SDLK_KP_DIVIDE, kVkDivide, kVkDivide, '/'},
};

const KeypadMap* KeypadOf(SDL_Keycode key) {
    for (const auto& k : kKeypad)
        if (k.key == key) return &k;
    return nullptr;
}

bool IsModifier(uint16_t vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU; }

}  // namespace

uint16_t VirtualKeyOf(SDL_Keycode key, bool numLock) {
    if (const KeypadMap* k = KeypadOf(key)) return numLock ? k->numLock : k->cursor;
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint16_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint16_t>('0' + (key - SDLK_0));
    for (const auto& k : kKeys)
        if (k.key == key) return k.vk;
    return 0;
}

void SetModifiers(InputEvent& ev, uint16_t mod) {
    ev.shift = (mod & KMOD_SHIFT) != 0;
    ev.ctrl = (mod & KMOD_CTRL) != 0;
    ev.alt = (mod & KMOD_ALT) != 0;
}

std::optional<InputEvent> KeyInput(SDL_Keycode key, uint16_t mod, bool down,
                                   std::optional<uint8_t> typed) {
    const bool numLock = (mod & KMOD_NUM) != 0;
    const uint16_t vk = VirtualKeyOf(key, numLock);
    if (vk == 0) return std::nullopt;
    InputEvent ev;
    ev.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    ev.vk = vk;
    SetModifiers(ev, mod);
    if (!down || IsModifier(vk)) return ev;
    if (typed)
        ev.ch = *typed;
    else if (const KeypadMap* k = KeypadOf(key); k && (numLock || k->numLock == k->cursor))
        ev.ch = ev.ctrl ? 0 : k->ch;
    else if (!KeypadOf(key))
        ev.ch = KeyCharacter(vk, ev.shift, ev.ctrl, ev.alt);
    return ev;
}

uint8_t AnsiOfUtf8(const char* text) {
    std::string ansi;
    if (!text || !AnsiOfUtf8Text(text, &ansi) || ansi.size() != 1) return 0;
    return static_cast<uint8_t>(ansi[0]);
}

std::optional<uint8_t> ButtonOf(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return std::nullopt;
    }
}

int16_t ClampToScreen(int v, int side) {
    return static_cast<int16_t>(std::clamp(v, 0, std::max(0, side - 1)));
}

}  // namespace zp
