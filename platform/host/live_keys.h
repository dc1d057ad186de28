// live_keys.h — keyboard input in the old platform's terms, for every live face: a key as a
// face describes it (its unshifted character or its name, and its place on the keyboard) to
// the virtual key and character the module gets. The faces translate their own key events
// into these terms (live_sdl_keys.h for SDL, live_xkeys.h for Xlib) and share the one table.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/backend.h"

namespace zp {

// A key by what it is called on the user's layout: the character it makes unshifted (its
// Unicode code point, a letter in lower case, ' ' for Space), or one of the names below.
// kNoKey: a key with no character of its own there (a dead key, or one the face cannot name).
using KeyCode = uint32_t;
inline constexpr KeyCode kNoKey = 0;
// The names start above every Unicode code point. kOtherKey: a key with a character the face
// cannot give as Unicode (a letter of another script): it goes by its place, as any character
// the tables do not list.
inline constexpr KeyCode kOtherKey = 0x40000000;
namespace key {
enum : KeyCode {
    F1 = kOtherKey + 1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    F13,
    Return,
    KeypadEnter,
    Escape,
    Tab,
    Backspace,
    Delete,
    Insert,
    Left,
    Up,
    Right,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    LeftShift,
    RightShift,
    LeftCtrl,
    RightCtrl,
    LeftAlt,
    RightAlt,
    CapsLock,
    Windows,
    Keypad0,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    KeypadPeriod,
    KeypadMultiply,
    KeypadPlus,
    KeypadMinus,
    KeypadDivide,
    Unlisted,  // any other named key (media keys, F14 ...): the old keyboard had none
};
}  // namespace key

// A key's place on the keyboard, as the USB keyboard numbers it (SDL's scan codes are these
// numbers): the keys of the letters, digits and punctuation of the US layout. Unknown for
// any other place, and when the face does not know it.
enum class KeyPlace : uint16_t {
    Unknown = 0,
    A = 4,
    Z = 29,  // A..Z in order
    Digit1 = 30,
    Digit9 = 38,
    Digit0 = 39,
    Minus = 45,
    Equals = 46,
    LeftBracket = 47,
    RightBracket = 48,
    Backslash = 49,
    NonUsHash = 50,
    Semicolon = 51,
    Apostrophe = 52,
    Grave = 53,
    Comma = 54,
    Period = 55,
    Slash = 56,
    NonUsBackslash = 100,  // the extra key beside the left Shift of European keyboards
};
// The place of letter c ('A'..'Z') on the US keyboard.
constexpr KeyPlace LetterPlace(char c) {
    return static_cast<KeyPlace>(static_cast<int>(KeyPlace::A) + (c - 'A'));
}
// The place of digit c ('0'..'9').
constexpr KeyPlace DigitPlace(char c) {
    return c == '0' ? KeyPlace::Digit0
                    : static_cast<KeyPlace>(static_cast<int>(KeyPlace::Digit1) + (c - '1'));
}

// The modifiers held as a key goes down or up (a modifier key counts as held in its own
// press and not in its release, whatever the face reports).
struct KeyMods {
    bool shift = false, ctrl = false;
    bool leftAlt = false;   // Alt, or an Alt the face cannot tell the side of
    bool rightAlt = false;  // the right Alt, which is AltGr on some layouts
    bool altGr = false;     // the layout's third-level shift (AltGr, Mode switch) as such
    bool numLock = false;
};

// The virtual key of a key at a place: letters 'A'..'Z' and digits '0'..'9' as the user's
// layout names its keys, F1..F12, Enter, Escape, Tab, Backspace, Space, the arrows, Home, End,
// Page Up/Down, Insert, Delete, Shift, Ctrl, Alt (either side), the keypad (as with NumLock
// on when numLock, else as its cursor keys), and the punctuation keys (VK_OEM_*) as the
// period's drivers gave them on the US, German and French layouts, or by their place on the
// US keyboard on other layouts and for dead keys. 0 for a key the old keyboard did not have.
uint16_t VirtualKeyOf(KeyCode key, bool numLock = true, KeyPlace place = KeyPlace::Unknown);

// Sets the event's Shift, Ctrl and Alt flags (either Alt, or AltGr, is Alt).
void SetModifiers(InputEvent& ev, const KeyMods& mods);

// A key press or release at `place` as host input: the virtual key, the modifiers and, for a
// press, its character: `typed` when the user's layout made one (0 for a character outside
// the ANSI set, or when an input method took the press), else the one a letter, digit, Enter,
// Tab, Backspace, Escape or Space key makes on the US layout, as a script types it (a
// punctuation key without text makes none: a dead key waits for the next). A character made
// with AltGr comes with Ctrl and Alt both held, as the period's platform reported it. Keypad
// keys are VK_NUMPAD0..9 and VK_DECIMAL with their characters while NumLock is on, and the
// cursor keys they are marked with while it is off; VK_MULTIPLY, VK_ADD, VK_SUBTRACT and
// VK_DIVIDE always. A press that typed a character on a key without a virtual key comes with
// virtual key 0; otherwise nullopt for a key without one.
std::optional<InputEvent> KeyInput(KeyCode key, const KeyMods& mods, bool down,
                                   std::optional<uint8_t> typed = std::nullopt,
                                   KeyPlace place = KeyPlace::Unknown);

// The ANSI (Windows-1252) character of one character of UTF-8 text; 0 when the text is not
// one character, or that character has none.
uint8_t AnsiOfUtf8(const char* text);

// Text an input method sent on its own, with no key press right before it (a character
// composed from a dead key and the next, or a committed word): a press and release for each
// of its ANSI characters, with the virtual key of the key that makes that character unshifted
// where there is one (0 otherwise), and no Shift, Ctrl or Alt, so that each is WM_CHAR text.
// Characters outside the ANSI set are left out.
std::vector<InputEvent> TextInput(const char* utf8);

// A pointer position from the window (already in screen units) clamped to the screen:
// the letterbox around a scaled screen belongs to its nearest edge.
int16_t ClampToScreen(int v, int side);

}  // namespace zp
