// live_sdl_keys.h — SDL's keyboard and mouse in the terms of live_keys.h: its key codes,
// scan codes and modifier state, and its mouse buttons.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>

#include "host/live_keys.h"

namespace zp {

// An SDL key code as a key of live_keys.h: a character key its character, a named key its
// name, a dead key (SDL gives it the unknown scan code's key code) kNoKey.
KeyCode KeyOfSdl(SDL_Keycode key);
// SDL's scan codes are the USB keyboard's numbers, as KeyPlace's are.
inline KeyPlace PlaceOfSdl(SDL_Scancode place) { return static_cast<KeyPlace>(place); }
// SDL's modifier state (KMOD_*): the right Alt as such, SDL's Mode key as AltGr.
KeyMods ModsOfSdl(uint16_t mod);

// An SDL mouse button as the platform numbers it: 0 left, 1 right, 2 middle.
// nullopt for the other buttons (side buttons), which the old mouse did not have.
std::optional<uint8_t> ButtonOf(uint8_t sdlButton);

}  // namespace zp
