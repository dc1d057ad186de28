// script.h — the input script of a headless run: one event a line, parsed and
// checked as a whole before anything runs, then turned into host input.
//
//   wait MS                 let MS virtual milliseconds pass
//   move X Y                move the pointer (one mouse-move)
//   press|release|click B   B is left, right or middle; click is press + release
//   key [MOD+]...NAME       press and release a key, with shift/ctrl/alt held
//   type TEXT               the rest of the line, typed character by character
//   click-item ID           click the centre of control ID of the active window
//   # comment, blank lines
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/backend.h"

namespace zp {

struct ScriptEvent {
    enum class Kind : uint8_t { Wait, Move, Press, Release, Click, Key, Type, ClickItem };
    Kind kind = Kind::Wait;
    int line = 0;        // where it stands in the script, from 1
    uint32_t ms = 0;     // Wait
    int x = 0, y = 0;    // Move
    uint8_t button = 0;  // Press, Release, Click: 0 left, 1 right, 2 middle
    uint16_t vk = 0;     // Key
    bool shift = false, ctrl = false, alt = false;  // Key
    std::string text;                               // Type: never traced or printed
    uint16_t id = 0;                                // ClickItem
};

struct ScriptResult {
    bool ok = false;
    std::vector<ScriptEvent> events;
    int errorLine = 0;  // when !ok
    std::string error;  // when !ok: what is wrong with that line
};

// Parses a whole script. Pointer positions are checked against the screen.
ScriptResult ParseScript(const std::string& text, int screenWidth, int screenHeight);

// A one-line description of an event for the trace; a Type event shows only
// how many characters it types.
std::string Describe(const ScriptEvent& e);

// The virtual key that brings a character the US layout has no key for (the upper half of
// ANSI): 0xDF, a key of the keyboards that have such characters (VK_OEM_8).
inline constexpr uint16_t kVkOtherLayout = 0xDF;

// The key presses that type one ANSI character, in order (modifier down, key down
// with the character, key up, modifier up): printable ASCII and the blank on their US
// keys, with Shift for capitals and symbols; 0x80 to 0xFF on kVkOtherLayout. Empty for a
// character that no key makes (the control characters).
std::vector<InputEvent> TypeCharacter(char c);

// The key presses of a Key event (its modifiers held around the key).
std::vector<InputEvent> KeyStroke(const ScriptEvent& e);

// Escape pressed and released, as the host presses it when a run's time is up.
std::vector<InputEvent> EscapeStroke();

// The character a key makes with the given modifiers, 0 for none.
uint8_t KeyCharacter(uint16_t vk, bool shift, bool ctrl, bool alt);

}  // namespace zp
