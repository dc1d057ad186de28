// live_keys.cpp — keys as the faces describe them, and their virtual keys and characters.
#include "host/live_keys.h"

#include <algorithm>
#include <string>

#include "host/script.h"
#include "kernel/ansi_case.h"
#include "kernel/text.h"
#include "win16.h"

namespace zp {

namespace {

struct KeyMap {
    KeyCode key;
    uint16_t vk;
};

// The keys that are the same on every layout: function, editing and cursor keys, modifiers.
constexpr KeyMap kKeys[] = {
    {key::F1, VK_F1},
    {key::F2, 0x71},
    {key::F3, 0x72},
    {key::F4, 0x73},
    {key::F5, 0x74},
    {key::F6, 0x75},
    {key::F7, 0x76},
    {key::F8, 0x77},
    {key::F9, 0x78},
    {key::F10, VK_F10},
    {key::F11, 0x7A},
    {key::F12, VK_F12},
    {key::Return, VK_RETURN},
    {key::KeypadEnter, VK_RETURN},
    {key::Escape, VK_ESCAPE},
    {key::Tab, VK_TAB},
    {key::Backspace, VK_BACK},
    {' ', VK_SPACE},
    {key::Left, VK_LEFT},
    {key::Up, VK_UP},
    {key::Right, VK_RIGHT},
    {key::Down, VK_DOWN},
    {key::Home, VK_HOME},
    {key::End, VK_END},
    {key::PageUp, VK_PRIOR},
    {key::PageDown, VK_NEXT},
    {key::Insert, VK_INSERT},
    {key::Delete, VK_DELETE},
    {key::LeftShift, VK_SHIFT},
    {key::RightShift, VK_SHIFT},
    {key::LeftCtrl, VK_CONTROL},
    {key::RightCtrl, VK_CONTROL},
    {key::LeftAlt, VK_MENU},
    {key::RightAlt, VK_MENU},
};

// The punctuation keys' virtual keys (VK_OEM_*), as the period's keyboard drivers gave them
// on the US, German and French layouts: by the character the key makes unshifted on the
// user's layout. Where one character sits at different places on two layouts with different
// keys (';' is VK_OEM_1 on the US layout and VK_OEM_PERIOD on the French), the entry with
// that place comes first. Dead keys (no character of their own, kNoKey) go by place.
constexpr uint16_t kVkOem1 = 0xBA, kVkOemPlus = 0xBB, kVkOemComma = 0xBC, kVkOemMinus = 0xBD,
                   kVkOemPeriod = 0xBE, kVkOem2 = 0xBF, kVkOem3 = 0xC0, kVkOem4 = 0xDB,
                   kVkOem5 = 0xDC, kVkOem6 = 0xDD, kVkOem7 = 0xDE, kVkOem8 = 0xDF, kVkOem102 = 0xE2;
struct OemKey {
    KeyCode key;     // the unshifted character; kNoKey for a dead key
    KeyPlace place;  // Unknown: wherever the layout puts it
    uint16_t vk;
};
constexpr OemKey kOemKeys[] = {
    // US
    {';', KeyPlace::Unknown, kVkOem1},
    {'=', KeyPlace::Unknown, kVkOemPlus},
    {',', KeyPlace::Unknown, kVkOemComma},
    {'-', KeyPlace::Unknown, kVkOemMinus},
    {'.', KeyPlace::Unknown, kVkOemPeriod},
    {'/', KeyPlace::Unknown, kVkOem2},
    {'`', KeyPlace::Unknown, kVkOem3},
    {'[', KeyPlace::Unknown, kVkOem4},
    {'\\', KeyPlace::Unknown, kVkOem5},
    {']', KeyPlace::Unknown, kVkOem6},
    {'\'', KeyPlace::Unknown, kVkOem7},
    // German
    {0xFC /* u-umlaut */, KeyPlace::Unknown, kVkOem1},
    {'+', KeyPlace::Unknown, kVkOemPlus},
    {'#', KeyPlace::Unknown, kVkOem2},
    {0xF6 /* o-umlaut */, KeyPlace::Unknown, kVkOem3},
    {0xDF /* sharp s */, KeyPlace::Unknown, kVkOem4},
    {kNoKey /* circumflex */, KeyPlace::Grave, kVkOem5},
    {kNoKey /* acute */, KeyPlace::Equals, kVkOem6},
    {0xE4 /* a-umlaut */, KeyPlace::Unknown, kVkOem7},
    {'<', KeyPlace::Unknown, kVkOem102},
    // French
    {'$', KeyPlace::Unknown, kVkOem1},
    {';', KeyPlace::Comma, kVkOemPeriod},
    {':', KeyPlace::Unknown, kVkOem2},
    {0xF9 /* u-grave */, KeyPlace::Unknown, kVkOem3},
    {')', KeyPlace::Unknown, kVkOem4},
    {'*', KeyPlace::Unknown, kVkOem5},
    {kNoKey /* circumflex */, KeyPlace::LeftBracket, kVkOem6},
    {0xB2 /* superscript two */, KeyPlace::Unknown, kVkOem7},
    {'!', KeyPlace::Unknown, kVkOem8},
};

// A key of another layout, or a dead key the table does not name, takes the virtual key of
// its place on the US keyboard, as the period's drivers for most layouts did.
struct PlaceKey {
    KeyPlace place;
    uint16_t vk;
};
constexpr PlaceKey kPlaces[] = {
    {KeyPlace::Semicolon, kVkOem1},
    {KeyPlace::Equals, kVkOemPlus},
    {KeyPlace::Comma, kVkOemComma},
    {KeyPlace::Minus, kVkOemMinus},
    {KeyPlace::Period, kVkOemPeriod},
    {KeyPlace::Slash, kVkOem2},
    {KeyPlace::Grave, kVkOem3},
    {KeyPlace::LeftBracket, kVkOem4},
    {KeyPlace::Backslash, kVkOem5},
    {KeyPlace::NonUsHash, kVkOem5},
    {KeyPlace::RightBracket, kVkOem6},
    {KeyPlace::Apostrophe, kVkOem7},
    {KeyPlace::NonUsBackslash, kVkOem102},
};

bool IsOemKey(uint16_t vk) { return vk >= kVkOem1 && vk <= kVkOem102; }

uint16_t OemKeyOf(KeyCode name, KeyPlace place) {
    for (const auto& k : kOemKeys)
        if (k.key == name && k.place != KeyPlace::Unknown && k.place == place) return k.vk;
    if (name != kNoKey)
        for (const auto& k : kOemKeys)
            if (k.key == name && k.place == KeyPlace::Unknown) return k.vk;
    // The letters and digits by place: a layout of another script types its own letters on
    // the keys that are A..Z and 0..9 on the US keyboard.
    const int at = static_cast<int>(place);
    if (place >= KeyPlace::A && place <= KeyPlace::Z)
        return static_cast<uint16_t>('A' + (at - static_cast<int>(KeyPlace::A)));
    if (place >= KeyPlace::Digit1 && place <= KeyPlace::Digit9)
        return static_cast<uint16_t>('1' + (at - static_cast<int>(KeyPlace::Digit1)));
    if (place == KeyPlace::Digit0) return '0';
    for (const auto& p : kPlaces)
        if (p.place == place) return p.vk;
    return 0;
}

// The keypad: its virtual key with NumLock on, and the cursor key it is marked with while
// NumLock is off (0: none, as for the 5). The operators are the same either way.
struct KeypadMap {
    KeyCode key;
    uint16_t numLock, cursor;
    uint8_t ch;  // the character with NumLock on
};
constexpr uint16_t kVkNumpad0 = 0x60, kVkMultiply = 0x6A, kVkAdd = 0x6B, kVkSubtract = 0x6D,
                   kVkDecimal = 0x6E, kVkDivide = 0x6F;
constexpr KeypadMap kKeypad[] = {
    {key::Keypad0, kVkNumpad0 + 0, VK_INSERT, '0'},
    {key::Keypad1, kVkNumpad0 + 1, VK_END, '1'},
    {key::Keypad2, kVkNumpad0 + 2, VK_DOWN, '2'},
    {key::Keypad3, kVkNumpad0 + 3, VK_NEXT, '3'},
    {key::Keypad4, kVkNumpad0 + 4, VK_LEFT, '4'},
    {key::Keypad5, kVkNumpad0 + 5, 0, '5'},
    {key::Keypad6, kVkNumpad0 + 6, VK_RIGHT, '6'},
    {key::Keypad7, kVkNumpad0 + 7, VK_HOME, '7'},
    {key::Keypad8, kVkNumpad0 + 8, VK_UP, '8'},
    {key::Keypad9, kVkNumpad0 + 9, VK_PRIOR, '9'},
    {key::KeypadPeriod, kVkDecimal, VK_DELETE, '.'},
    {key::KeypadMultiply, kVkMultiply, kVkMultiply, '*'},
    {key::KeypadPlus, kVkAdd, kVkAdd, '+'},
    {key::KeypadMinus, kVkSubtract, kVkSubtract, '-'},
    {key::KeypadDivide, kVkDivide, kVkDivide, '/'},
};

const KeypadMap* KeypadOf(KeyCode key) {
    for (const auto& k : kKeypad)
        if (k.key == key) return &k;
    return nullptr;
}

bool IsModifier(uint16_t vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU; }

}  // namespace

uint16_t VirtualKeyOf(KeyCode key, bool numLock, KeyPlace place) {
    if (const KeypadMap* k = KeypadOf(key)) return numLock ? k->numLock : k->cursor;
    if (key >= 'a' && key <= 'z') return static_cast<uint16_t>('A' + (key - 'a'));
    if (key >= '0' && key <= '9') return static_cast<uint16_t>(key);
    for (const auto& k : kKeys)
        if (k.key == key) return k.vk;
    // A named key the old keyboard lacked (F13, the Windows key) has no virtual key.
    if (key > kOtherKey) return 0;
    return OemKeyOf(key, place);
}

void SetModifiers(InputEvent& ev, const KeyMods& mods) {
    ev.shift = mods.shift;
    ev.ctrl = mods.ctrl;
    ev.alt = mods.leftAlt || mods.rightAlt || mods.altGr;
}

namespace {

// AltGr, the right Alt of layouts that type a third character on a key, has made the
// character when the layout's third-level shift is held, or when the right Alt is held and
// the layout typed something other than the key's own character in either case; otherwise
// the right Alt is Alt (US layout: Alt+S is a mnemonic).
bool ByAltGr(KeyCode key, const KeyMods& mods, uint8_t typed) {
    if (!(mods.rightAlt || mods.altGr) || mods.leftAlt || typed == 0) return false;
    if (mods.altGr) return true;
    const uint8_t own = key > 0 && key < 0x100 ? static_cast<uint8_t>(key) : 0;
    return AnsiUpperByte(typed) != AnsiUpperByte(own);
}

}  // namespace

std::optional<InputEvent> KeyInput(KeyCode key, const KeyMods& mods, bool down,
                                   std::optional<uint8_t> typed, KeyPlace place) {
    const uint16_t vk = VirtualKeyOf(key, mods.numLock, place);
    const bool types = down && typed && *typed;
    // A key with no virtual key still delivers the character the layout made with it.
    if (vk == 0 && !types) return std::nullopt;
    InputEvent ev;
    ev.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    ev.vk = vk;
    SetModifiers(ev, mods);
    if (!down || IsModifier(vk)) return ev;
    if (typed) {
        ev.ch = *typed;
        // The period's platform reported AltGr as Ctrl+Alt, so that its character is WM_CHAR
        // text and not an Alt shortcut.
        if (ByAltGr(key, mods, *typed)) ev.ctrl = ev.alt = true;
    } else if (const KeypadMap* k = KeypadOf(key); k && (mods.numLock || k->numLock == k->cursor)) {
        ev.ch = ev.ctrl ? 0 : k->ch;
    } else if (!KeypadOf(key) && !IsOemKey(vk)) {
        // Keys that make no text (Enter, Tab, Ctrl+letter) make the character they make on
        // every layout. A punctuation key without text makes none: it is a dead key, or its
        // US character is not the user's.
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
        // tables'; an accented letter (or a shifted symbol) has none. The tables name keys by
        // Unicode, which is the ANSI byte below 0x80 and from 0xA0 on.
        const KeyCode key = ch >= 'A' && ch <= 'Z'    ? KeyCode(ch - 'A' + 'a')
                            : ch >= 0x80 && ch < 0xA0 ? kOtherKey
                                                      : KeyCode(ch);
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

int16_t ClampToScreen(int v, int side) {
    return static_cast<int16_t>(std::clamp(v, 0, std::max(0, side - 1)));
}

}  // namespace zp
