// live_sdl_keys.cpp — SDL key codes, modifiers and buttons in the live faces' shared terms.
#include "host/live_sdl_keys.h"

#include <SDL_keyboard.h>
#include <SDL_mouse.h>

namespace zp {

namespace {

struct Named {
    SDL_Keycode sdl;
    KeyCode key;
};
constexpr Named kNamed[] = {
    {SDLK_F1, key::F1},
    {SDLK_F2, key::F2},
    {SDLK_F3, key::F3},
    {SDLK_F4, key::F4},
    {SDLK_F5, key::F5},
    {SDLK_F6, key::F6},
    {SDLK_F7, key::F7},
    {SDLK_F8, key::F8},
    {SDLK_F9, key::F9},
    {SDLK_F10, key::F10},
    {SDLK_F11, key::F11},
    {SDLK_F12, key::F12},
    {SDLK_F13, key::F13},
    {SDLK_RETURN, key::Return},
    {SDLK_KP_ENTER, key::KeypadEnter},
    {SDLK_ESCAPE, key::Escape},
    {SDLK_TAB, key::Tab},
    {SDLK_BACKSPACE, key::Backspace},
    {SDLK_DELETE, key::Delete},
    {SDLK_INSERT, key::Insert},
    {SDLK_LEFT, key::Left},
    {SDLK_UP, key::Up},
    {SDLK_RIGHT, key::Right},
    {SDLK_DOWN, key::Down},
    {SDLK_HOME, key::Home},
    {SDLK_END, key::End},
    {SDLK_PAGEUP, key::PageUp},
    {SDLK_PAGEDOWN, key::PageDown},
    {SDLK_LSHIFT, key::LeftShift},
    {SDLK_RSHIFT, key::RightShift},
    {SDLK_LCTRL, key::LeftCtrl},
    {SDLK_RCTRL, key::RightCtrl},
    {SDLK_LALT, key::LeftAlt},
    {SDLK_RALT, key::RightAlt},
    {SDLK_CAPSLOCK, key::CapsLock},
    {SDLK_LGUI, key::Windows},
    {SDLK_RGUI, key::Windows},
    {SDLK_KP_0, key::Keypad0},
    {SDLK_KP_1, key::Keypad1},
    {SDLK_KP_2, key::Keypad2},
    {SDLK_KP_3, key::Keypad3},
    {SDLK_KP_4, key::Keypad4},
    {SDLK_KP_5, key::Keypad5},
    {SDLK_KP_6, key::Keypad6},
    {SDLK_KP_7, key::Keypad7},
    {SDLK_KP_8, key::Keypad8},
    {SDLK_KP_9, key::Keypad9},
    {SDLK_KP_PERIOD, key::KeypadPeriod},
    {SDLK_KP_MULTIPLY, key::KeypadMultiply},
    {SDLK_KP_PLUS, key::KeypadPlus},
    {SDLK_KP_MINUS, key::KeypadMinus},
    {SDLK_KP_DIVIDE, key::KeypadDivide},
};

}  // namespace

KeyCode KeyOfSdl(SDL_Keycode key) {
    for (const Named& n : kNamed)
        if (n.sdl == key) return n.key;
    // SDL gives a key with no character of its own on the user's layout (a dead key) no key
    // code, or the key code of the unknown scan code.
    if (key == SDLK_UNKNOWN || key == SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_UNKNOWN)) return kNoKey;
    // Other keys named by their scan code are keys the old keyboard lacked.
    if (key & SDLK_SCANCODE_MASK) return key::Unlisted;
    return static_cast<KeyCode>(key);
}

KeyMods ModsOfSdl(uint16_t mod) {
    KeyMods m;
    m.shift = (mod & KMOD_SHIFT) != 0;
    m.ctrl = (mod & KMOD_CTRL) != 0;
    m.leftAlt = (mod & KMOD_LALT) != 0;
    m.rightAlt = (mod & KMOD_RALT) != 0;
    m.altGr = (mod & KMOD_MODE) != 0;
    m.numLock = (mod & KMOD_NUM) != 0;
    return m;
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

}  // namespace zp
