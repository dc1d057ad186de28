// live_keys.h — SDL keyboard and mouse input in the old platform's terms: SDL key
// codes to virtual keys (the user's layout), the character each key makes, mouse buttons.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/backend.h"

namespace zp {

// The virtual key of an SDL key code at a place on the keyboard (its scan code): letters
// 'A'..'Z' and digits '0'..'9' as the user's layout names its keys, F1..F12, Enter, Escape,
// Tab, Backspace, Space, the arrows, Home, End, Page Up/Down, Insert, Delete, Shift, Ctrl,
// Alt (either side), the keypad (as with NumLock on when numLock, else as its cursor keys),
// and the punctuation keys (VK_OEM_*) as the period's drivers gave them on the US, German
// and French layouts, or by their place on the US keyboard on other layouts and for dead
// keys. 0 for a key the old keyboard did not have (or that the platform does not know).
uint16_t VirtualKeyOf(SDL_Keycode key, bool numLock = true,
                      SDL_Scancode place = SDL_SCANCODE_UNKNOWN);

// Sets the event's Shift, Ctrl and Alt flags from SDL's modifier state (KMOD_*).
void SetModifiers(InputEvent& ev, uint16_t mod);

// A key press or release at `place` as host input: the virtual key, the modifiers from mod
// and, for a press, its character: `typed` when the user's layout made one (SDL's text
// input; 0 for a character outside the ANSI set), else the one a letter, digit, Enter, Tab,
// Backspace, Escape or Space key makes on the US layout, as a script types it (a punctuation
// key without text makes none: a dead key waits for the next). A character made with AltGr
// comes with Ctrl and Alt both held, as the period's platform reported it. Keypad keys are
// VK_NUMPAD0..9 and VK_DECIMAL with their characters while NumLock is on (mod has KMOD_NUM),
// and the cursor keys they are marked with while it is off; VK_MULTIPLY, VK_ADD,
// VK_SUBTRACT and VK_DIVIDE always. A press that typed a character on a key without a
// virtual key comes with virtual key 0; otherwise nullopt for a key without one.
std::optional<InputEvent> KeyInput(SDL_Keycode key, uint16_t mod, bool down,
                                   std::optional<uint8_t> typed = std::nullopt,
                                   SDL_Scancode place = SDL_SCANCODE_UNKNOWN);

// The ANSI (Windows-1252) character of one character of UTF-8 text (SDL's text input); 0
// when the text is not one character, or that character has none.
uint8_t AnsiOfUtf8(const char* text);

// Text an input method sent on its own, with no key press right before it (a character
// composed from a dead key and the next, or a committed word): a press and release for each
// of its ANSI characters, with the virtual key of the key that makes that character unshifted
// where there is one (0 otherwise), and no Shift, Ctrl or Alt, so that each is WM_CHAR text.
// Characters outside the ANSI set are left out.
std::vector<InputEvent> TextInput(const char* utf8);

// An SDL mouse button as the platform numbers it: 0 left, 1 right, 2 middle.
// nullopt for the other buttons (side buttons), which the old mouse did not have.
std::optional<uint8_t> ButtonOf(uint8_t sdlButton);

// A pointer position from the window (already in screen units) clamped to the screen:
// the letterbox around a scaled screen belongs to its nearest edge.
int16_t ClampToScreen(int v, int side);

}  // namespace zp
