// live_xkeys.h — Xlib's keyboard in the terms of live_keys.h: a key's unshifted key symbol to
// its key code, its X key code to its place, the modifier state to the modifiers; and the
// window's input method, which makes the characters of the user's layout, dead keys and
// compose sequences included.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/backend.h"
#include "host/live_keys.h"

namespace zp {

// A key symbol (the one a key makes unshifted) as a key of live_keys.h: Latin-1 and Unicode
// symbols their character (a letter in lower case), the named keys by name, dead keys kNoKey,
// other named keys key::Unlisted, the older symbols of other scripts kOtherKey.
KeyCode KeyOfKeysym(unsigned long keysym);
// An X key code's place. The servers number the keys of the main block as the PC keyboard's
// scan codes plus 8 (on evdev servers, keycode - 8 is the Linux input code): that number's
// place on the US keyboard; Unknown for the others.
KeyPlace PlaceOfKeycode(unsigned keycode);

// Which modifier bits of an event's state are Alt, AltGr (the third-level shift, or Mode
// switch) and NumLock on this server: read from its modifier mapping.
struct XModifierBits {
    unsigned alt = Mod1Mask, altGr = 0, numLock = 0;
};
XModifierBits ModifierBitsOf(Display* dpy);
// The modifiers of an event's state (which X gives as they were before the event), with the
// event's own modifier key counted as held in its press and not in its release.
KeyMods ModsOfState(unsigned state, const XModifierBits& bits, KeyCode key = kNoKey,
                    bool down = false);

// The character a press typed, from the text the input method gave: its ANSI character (0
// for a character outside the ANSI set); nullopt for no text or a control character (Enter,
// Escape, Ctrl+letter), whose characters live_keys.h makes as on every layout.
std::optional<uint8_t> TypedOf(const std::string& utf8);

// The keyboard of one window: its input method and input context, opened for the locale
// (XSetLocaleModifiers(""), so XMODIFIERS chooses it; without one, the layout's characters
// without composing), and the translation of its key events.
class XKeyboard {
public:
    XKeyboard(Display* dpy, Window window);
    ~XKeyboard();
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;

    // The events the input context needs on the window besides the face's own.
    long EventMask() const { return imEvents_; }
    // A key event, after XFilterEvent said whether the input method took it: a press it took
    // waits for the text it sends next (a composed character comes as a key press of key
    // code 0 right behind it) and is given that text; a press or release it did not take
    // becomes input at once.
    void Key(XKeyEvent& ev, bool filtered, std::vector<InputEvent>& out);
    // Gives out a press still waiting for its text, without any (call when the events read
    // are done, and before any other input).
    void Flush(std::vector<InputEvent>& out);
    // The window gained or lost the keyboard.
    void Focus(bool in);
    // The modifiers held, for the pointer's events.
    KeyMods Mods(unsigned state) const { return ModsOfState(state, bits_); }

private:
    struct Press {
        KeyCode key = kNoKey;
        KeyPlace place = KeyPlace::Unknown;
        KeyMods mods;
    };
    std::string Text(XKeyEvent& ev);
    void Give(const Press& p, std::optional<uint8_t> typed, std::vector<InputEvent>& out);

    Display* dpy_;
    XIM im_ = nullptr;
    XIC ic_ = nullptr;
    long imEvents_ = 0;
    XModifierBits bits_;
    std::optional<Press> waiting_;  // a press the input method took, waiting for its text
};

}  // namespace zp
