// live_keys.cpp — SDL key codes and mouse buttons to the platform's host input.
#include "host/live_keys.h"

#include <SDL_mouse.h>

#include <algorithm>
#include <string>

#include "host/script.h"
#include "kernel/ansi_case.h"
#include "kernel/text.h"
#include "win16.h"

namespace zp {

namespace {

struct KeyMap {
    SDL_Keycode key;
    uint16_t vk;
};

// The keys that are the same on every layout: function, editing and cursor keys, modifiers.
constexpr KeyMap kKeys[] = {
    {SDLK_F1, VK_F1},          {SDLK_F2, 0x71},
    {SDLK_F3, 0x72},           {SDLK_F4, 0x73},
    {SDLK_F5, 0x74},           {SDLK_F6, 0x75},
    {SDLK_F7, 0x76},           {SDLK_F8, 0x77},
    {SDLK_F9, 0x78},           {SDLK_F10, VK_F10},
    {SDLK_F11, 0x7A},          {SDLK_F12, VK_F12},
    {SDLK_RETURN, VK_RETURN},  {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_ESCAPE, VK_ESCAPE},  {SDLK_TAB, VK_TAB},
    {SDLK_BACKSPACE, VK_BACK}, {SDLK_SPACE, VK_SPACE},
    {SDLK_LEFT, VK_LEFT},      {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},    {SDLK_DOWN, VK_DOWN},
    {SDLK_HOME, VK_HOME},      {SDLK_END, VK_END},
    {SDLK_PAGEUP, VK_PRIOR},   {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_INSERT, VK_INSERT},  {SDLK_DELETE, VK_DELETE},
    {SDLK_LSHIFT, VK_SHIFT},   {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},  {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},      {SDLK_RALT, VK_MENU},
};

// The punctuation keys' virtual keys (VK_OEM_*), as the period's keyboard drivers gave them
// on the US, German and French layouts: by the character the key makes unshifted on the
// user's layout. Where one character sits at different places on two layouts with different
// keys (';' is VK_OEM_1 on the US layout and VK_OEM_PERIOD on the French), the entry with
// that place comes first. Dead keys (no character of their own, SDLK_UNKNOWN) go by place.
constexpr uint16_t kVkOem1 = 0xBA, kVkOemPlus = 0xBB, kVkOemComma = 0xBC, kVkOemMinus = 0xBD,
                   kVkOemPeriod = 0xBE, kVkOem2 = 0xBF, kVkOem3 = 0xC0, kVkOem4 = 0xDB,
                   kVkOem5 = 0xDC, kVkOem6 = 0xDD, kVkOem7 = 0xDE, kVkOem8 = 0xDF, kVkOem102 = 0xE2;
struct OemKey {
    SDL_Keycode key;     // the unshifted character; SDLK_UNKNOWN for a dead key
    SDL_Scancode place;  // SDL_SCANCODE_UNKNOWN: wherever the layout puts it
    uint16_t vk;
};
constexpr OemKey kOemKeys[] = {
    // US
    {SDLK_SEMICOLON, SDL_SCANCODE_UNKNOWN, kVkOem1},
    {SDLK_EQUALS, SDL_SCANCODE_UNKNOWN, kVkOemPlus},
    {SDLK_COMMA, SDL_SCANCODE_UNKNOWN, kVkOemComma},
    {SDLK_MINUS, SDL_SCANCODE_UNKNOWN, kVkOemMinus},
    {SDLK_PERIOD, SDL_SCANCODE_UNKNOWN, kVkOemPeriod},
    {SDLK_SLASH, SDL_SCANCODE_UNKNOWN, kVkOem2},
    {SDLK_BACKQUOTE, SDL_SCANCODE_UNKNOWN, kVkOem3},
    {SDLK_LEFTBRACKET, SDL_SCANCODE_UNKNOWN, kVkOem4},
    {SDLK_BACKSLASH, SDL_SCANCODE_UNKNOWN, kVkOem5},
    {SDLK_RIGHTBRACKET, SDL_SCANCODE_UNKNOWN, kVkOem6},
    {SDLK_QUOTE, SDL_SCANCODE_UNKNOWN, kVkOem7},
    // German
    {0xFC /* u-umlaut */, SDL_SCANCODE_UNKNOWN, kVkOem1},
    {SDLK_PLUS, SDL_SCANCODE_UNKNOWN, kVkOemPlus},
    {SDLK_HASH, SDL_SCANCODE_UNKNOWN, kVkOem2},
    {0xF6 /* o-umlaut */, SDL_SCANCODE_UNKNOWN, kVkOem3},
    {0xDF /* sharp s */, SDL_SCANCODE_UNKNOWN, kVkOem4},
    {SDLK_UNKNOWN /* circumflex */, SDL_SCANCODE_GRAVE, kVkOem5},
    {SDLK_UNKNOWN /* acute */, SDL_SCANCODE_EQUALS, kVkOem6},
    {0xE4 /* a-umlaut */, SDL_SCANCODE_UNKNOWN, kVkOem7},
    {SDLK_LESS, SDL_SCANCODE_UNKNOWN, kVkOem102},
    // French
    {SDLK_DOLLAR, SDL_SCANCODE_UNKNOWN, kVkOem1},
    {SDLK_SEMICOLON, SDL_SCANCODE_COMMA, kVkOemPeriod},
    {SDLK_COLON, SDL_SCANCODE_UNKNOWN, kVkOem2},
    {0xF9 /* u-grave */, SDL_SCANCODE_UNKNOWN, kVkOem3},
    {SDLK_RIGHTPAREN, SDL_SCANCODE_UNKNOWN, kVkOem4},
    {SDLK_ASTERISK, SDL_SCANCODE_UNKNOWN, kVkOem5},
    {SDLK_UNKNOWN /* circumflex */, SDL_SCANCODE_LEFTBRACKET, kVkOem6},
    {0xB2 /* superscript two */, SDL_SCANCODE_UNKNOWN, kVkOem7},
    {SDLK_EXCLAIM, SDL_SCANCODE_UNKNOWN, kVkOem8},
};

// A key of another layout, or a dead key the table does not name, takes the virtual key of
// its place on the US keyboard, as the period's drivers for most layouts did.
struct PlaceKey {
    SDL_Scancode place;
    uint16_t vk;
};
constexpr PlaceKey kPlaces[] = {
    {SDL_SCANCODE_SEMICOLON, kVkOem1},
    {SDL_SCANCODE_EQUALS, kVkOemPlus},
    {SDL_SCANCODE_COMMA, kVkOemComma},
    {SDL_SCANCODE_MINUS, kVkOemMinus},
    {SDL_SCANCODE_PERIOD, kVkOemPeriod},
    {SDL_SCANCODE_SLASH, kVkOem2},
    {SDL_SCANCODE_GRAVE, kVkOem3},
    {SDL_SCANCODE_LEFTBRACKET, kVkOem4},
    {SDL_SCANCODE_BACKSLASH, kVkOem5},
    {SDL_SCANCODE_NONUSHASH, kVkOem5},
    {SDL_SCANCODE_RIGHTBRACKET, kVkOem6},
    {SDL_SCANCODE_APOSTROPHE, kVkOem7},
    {SDL_SCANCODE_NONUSBACKSLASH, kVkOem102},
};

bool IsOemKey(uint16_t vk) { return vk >= kVkOem1 && vk <= kVkOem102; }

// SDL gives a key with no character of its own on the user's layout (a dead key) no keycode:
// SDLK_UNKNOWN, or the keycode of the unknown scan code.
bool KeyUnknown(SDL_Keycode key) {
    return key == SDLK_UNKNOWN || key == SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_UNKNOWN);
}

uint16_t OemKeyOf(SDL_Keycode key, SDL_Scancode place) {
    const SDL_Keycode name = KeyUnknown(key) ? SDLK_UNKNOWN : key;
    for (const auto& k : kOemKeys)
        if (k.key == name && k.place != SDL_SCANCODE_UNKNOWN && k.place == place) return k.vk;
    if (name != SDLK_UNKNOWN)
        for (const auto& k : kOemKeys)
            if (k.key == name && k.place == SDL_SCANCODE_UNKNOWN) return k.vk;
    // The letters and digits by place: a layout of another script types its own letters on
    // the keys that are A..Z and 0..9 on the US keyboard.
    if (place >= SDL_SCANCODE_A && place <= SDL_SCANCODE_Z)
        return static_cast<uint16_t>('A' + (place - SDL_SCANCODE_A));
    if (place >= SDL_SCANCODE_1 && place <= SDL_SCANCODE_9)
        return static_cast<uint16_t>('1' + (place - SDL_SCANCODE_1));
    if (place == SDL_SCANCODE_0) return '0';
    for (const auto& p : kPlaces)
        if (p.place == place) return p.vk;
    return 0;
}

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

uint16_t VirtualKeyOf(SDL_Keycode key, bool numLock, SDL_Scancode place) {
    if (const KeypadMap* k = KeypadOf(key)) return numLock ? k->numLock : k->cursor;
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint16_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint16_t>('0' + (key - SDLK_0));
    for (const auto& k : kKeys)
        if (k.key == key) return k.vk;
    return OemKeyOf(key, place);
}

void SetModifiers(InputEvent& ev, uint16_t mod) {
    ev.shift = (mod & KMOD_SHIFT) != 0;
    ev.ctrl = (mod & KMOD_CTRL) != 0;
    ev.alt = (mod & KMOD_ALT) != 0;
}

namespace {

// AltGr, the right Alt of layouts that type a third character on a key, is SDL's right Alt
// (or its Mode key). It has made the character when it is held and the layout typed
// something other than the key's own character in either case; otherwise the right Alt is
// Alt (US layout: Alt+S is a mnemonic).
bool ByAltGr(SDL_Keycode key, uint16_t mod, uint8_t typed) {
    if (!(mod & (KMOD_RALT | KMOD_MODE)) || (mod & KMOD_LALT) || typed == 0) return false;
    if (mod & KMOD_MODE) return true;
    const uint8_t own = key > 0 && key < 0x100 ? static_cast<uint8_t>(key) : 0;
    return AnsiUpperByte(typed) != AnsiUpperByte(own);
}

}  // namespace

std::optional<InputEvent> KeyInput(SDL_Keycode key, uint16_t mod, bool down,
                                   std::optional<uint8_t> typed, SDL_Scancode place) {
    const bool numLock = (mod & KMOD_NUM) != 0;
    const uint16_t vk = VirtualKeyOf(key, numLock, place);
    const bool types = down && typed && *typed;
    // A key with no virtual key still delivers the character the layout made with it.
    if (vk == 0 && !types) return std::nullopt;
    InputEvent ev;
    ev.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    ev.vk = vk;
    SetModifiers(ev, mod);
    if (!down || IsModifier(vk)) return ev;
    if (typed) {
        ev.ch = *typed;
        // The period's platform reported AltGr as Ctrl+Alt, so that its character is WM_CHAR
        // text and not an Alt shortcut.
        if (ByAltGr(key, mod, *typed)) ev.ctrl = ev.alt = true;
    } else if (const KeypadMap* k = KeypadOf(key); k && (numLock || k->numLock == k->cursor)) {
        ev.ch = ev.ctrl ? 0 : k->ch;
    } else if (!KeypadOf(key) && !IsOemKey(vk)) {
        // Keys SDL gives no text for (Enter, Tab, Ctrl+letter) make the character they make
        // on every layout. A punctuation key without text makes none: it is a dead key, or
        // its US character is not the user's.
        ev.ch = KeyCharacter(vk, ev.shift, ev.ctrl, ev.alt);
    }
    return ev;
}

uint8_t AnsiOfUtf8(const char* text) {
    std::string ansi;
    if (!text || !AnsiOfUtf8Text(text, &ansi) || ansi.size() != 1) return 0;
    return static_cast<uint8_t>(ansi[0]);
}

std::vector<InputEvent> TextInput(const char* utf8) {
    std::vector<InputEvent> out;
    if (!utf8) return out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    for (size_t i = 0; s[i];) {
        // One character: its lead byte and the continuation bytes after it.
        size_t n = 1;
        while (s[i + n] && (s[i + n] & 0xC0) == 0x80 && n < 4) ++n;
        const std::string one(utf8 + i, n);
        i += n;
        const uint8_t ch = AnsiOfUtf8(one.c_str());
        if (!ch) continue;
        // The key that makes the character unshifted: a letter's own, else the punctuation
        // tables'; an accented letter (or a shifted symbol) has none.
        const SDL_Keycode key = ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch;
        InputEvent press;
        press.type = InputEvent::Type::KeyDown;
        press.vk = ch < 0x20 ? 0 : VirtualKeyOf(key);
        press.ch = ch;
        InputEvent release = press;
        release.type = InputEvent::Type::KeyUp;
        release.ch = 0;
        out.push_back(press);
        out.push_back(release);
    }
    return out;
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
