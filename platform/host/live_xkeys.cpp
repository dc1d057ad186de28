// live_xkeys.cpp — X key symbols, key codes and modifier state in the live faces' terms, and
// the window's input method.
#include "host/live_xkeys.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <array>

namespace zp {

namespace {

struct Named {
    unsigned long sym;
    KeyCode key;
};
constexpr Named kNamed[] = {
    {XK_F1, key::F1},
    {XK_F2, key::F2},
    {XK_F3, key::F3},
    {XK_F4, key::F4},
    {XK_F5, key::F5},
    {XK_F6, key::F6},
    {XK_F7, key::F7},
    {XK_F8, key::F8},
    {XK_F9, key::F9},
    {XK_F10, key::F10},
    {XK_F11, key::F11},
    {XK_F12, key::F12},
    {XK_F13, key::F13},
    {XK_Return, key::Return},
    {XK_KP_Enter, key::KeypadEnter},
    {XK_Escape, key::Escape},
    {XK_Tab, key::Tab},
    {XK_ISO_Left_Tab, key::Tab},
    {XK_BackSpace, key::Backspace},
    {XK_Delete, key::Delete},
    {XK_Insert, key::Insert},
    {XK_Left, key::Left},
    {XK_Up, key::Up},
    {XK_Right, key::Right},
    {XK_Down, key::Down},
    {XK_Home, key::Home},
    {XK_End, key::End},
    {XK_Prior, key::PageUp},
    {XK_Next, key::PageDown},
    {XK_Shift_L, key::LeftShift},
    {XK_Shift_R, key::RightShift},
    {XK_Control_L, key::LeftCtrl},
    {XK_Control_R, key::RightCtrl},
    {XK_Alt_L, key::LeftAlt},
    {XK_Alt_R, key::RightAlt},
    {XK_Meta_L, key::LeftAlt},
    {XK_Meta_R, key::RightAlt},
    // AltGr's own key: the right Alt, as the old keyboard had it.
    {XK_ISO_Level3_Shift, key::RightAlt},
    {XK_Mode_switch, key::RightAlt},
    {XK_Caps_Lock, key::CapsLock},
    {XK_Super_L, key::Windows},
    {XK_Super_R, key::Windows},
    // The keypad as its unshifted symbols name it (the cursor keys marked on it) and as
    // NumLock's do.
    {XK_KP_Insert, key::Keypad0},
    {XK_KP_End, key::Keypad1},
    {XK_KP_Down, key::Keypad2},
    {XK_KP_Next, key::Keypad3},
    {XK_KP_Left, key::Keypad4},
    {XK_KP_Begin, key::Keypad5},
    {XK_KP_Right, key::Keypad6},
    {XK_KP_Home, key::Keypad7},
    {XK_KP_Up, key::Keypad8},
    {XK_KP_Prior, key::Keypad9},
    {XK_KP_Delete, key::KeypadPeriod},
    {XK_KP_0, key::Keypad0},
    {XK_KP_1, key::Keypad1},
    {XK_KP_2, key::Keypad2},
    {XK_KP_3, key::Keypad3},
    {XK_KP_4, key::Keypad4},
    {XK_KP_5, key::Keypad5},
    {XK_KP_6, key::Keypad6},
    {XK_KP_7, key::Keypad7},
    {XK_KP_8, key::Keypad8},
    {XK_KP_9, key::Keypad9},
    {XK_KP_Decimal, key::KeypadPeriod},
    {XK_KP_Multiply, key::KeypadMultiply},
    {XK_KP_Add, key::KeypadPlus},
    {XK_KP_Subtract, key::KeypadMinus},
    {XK_KP_Divide, key::KeypadDivide},
};

// The places of the main block, by the number the server gives them less 8 (the PC scan
// code, which is also the Linux input code), in the order of the keyboard's rows.
constexpr unsigned kDigitRow = 2;   // 1 2 3 4 5 6 7 8 9 0 - =
constexpr unsigned kUpperRow = 16;  // Q W E R T Y U I O P [ ]
constexpr unsigned kHomeRow = 30;   // A S D F G H J K L ; ' `
constexpr unsigned kLowerRow = 44;  // Z X C V B N M , . /
constexpr unsigned kBackslash = 43, kExtraKey = 86;
constexpr KeyPlace kDigitPlaces[] = {KeyPlace::Digit1, DigitPlace('2'), DigitPlace('3'),
                                     DigitPlace('4'),  DigitPlace('5'), DigitPlace('6'),
                                     DigitPlace('7'),  DigitPlace('8'), DigitPlace('9'),
                                     KeyPlace::Digit0, KeyPlace::Minus, KeyPlace::Equals};
constexpr const char kUpperLetters[] = "QWERTYUIOP";
constexpr const char kHomeLetters[] = "ASDFGHJKL";
constexpr const char kLowerLetters[] = "ZXCVBNM";

bool IsDeadKey(unsigned long sym) { return sym >= 0xFE50 && sym <= 0xFE93; }

}  // namespace

KeyCode KeyOfKeysym(unsigned long sym) {
    if (sym == NoSymbol || IsDeadKey(sym)) return kNoKey;
    // Latin-1 symbols are their characters; the letters' unshifted symbols are lower case.
    if (sym >= 0x20 && sym <= 0x7E)
        return sym >= 'A' && sym <= 'Z' ? KeyCode(sym - 'A' + 'a') : KeyCode(sym);
    if (sym >= 0xA0 && sym <= 0xFF) {
        const bool upper = sym >= 0xC0 && sym <= 0xDE && sym != 0xD7;
        return upper ? KeyCode(sym + 0x20) : KeyCode(sym);
    }
    // Unicode symbols carry their character.
    if (sym >= 0x01000100 && sym <= 0x0110FFFF) return static_cast<KeyCode>(sym - 0x01000000);
    for (const Named& n : kNamed)
        if (n.sym == sym) return n.key;
    // The function and keypad block, and the vendors' keys (media keys, XF86...).
    if ((sym >= 0xFD00 && sym <= 0xFFFF) || sym >= 0x10000000) return key::Unlisted;
    // The older symbols of other scripts (Cyrillic, Greek ...) name a character.
    return kOtherKey;
}

KeyPlace PlaceOfKeycode(unsigned keycode) {
    if (keycode < 8) return KeyPlace::Unknown;
    const unsigned code = keycode - 8;
    if (code >= kDigitRow && code < kDigitRow + std::size(kDigitPlaces))
        return kDigitPlaces[code - kDigitRow];
    if (code >= kUpperRow && code < kUpperRow + 10)
        return LetterPlace(kUpperLetters[code - kUpperRow]);
    if (code == kUpperRow + 10) return KeyPlace::LeftBracket;
    if (code == kUpperRow + 11) return KeyPlace::RightBracket;
    if (code >= kHomeRow && code < kHomeRow + 9) return LetterPlace(kHomeLetters[code - kHomeRow]);
    if (code == kHomeRow + 9) return KeyPlace::Semicolon;
    if (code == kHomeRow + 10) return KeyPlace::Apostrophe;
    if (code == kHomeRow + 11) return KeyPlace::Grave;
    if (code == kBackslash) return KeyPlace::Backslash;
    if (code >= kLowerRow && code < kLowerRow + 7)
        return LetterPlace(kLowerLetters[code - kLowerRow]);
    if (code == kLowerRow + 7) return KeyPlace::Comma;
    if (code == kLowerRow + 8) return KeyPlace::Period;
    if (code == kLowerRow + 9) return KeyPlace::Slash;
    if (code == kExtraKey) return KeyPlace::NonUsBackslash;
    return KeyPlace::Unknown;
}

XModifierBits ModifierBitsOf(Display* dpy) {
    XModifierBits bits;
    XModifierKeymap* map = XGetModifierMapping(dpy);
    if (!map) return bits;
    unsigned alt = 0;
    for (int mod = 0; mod < 8; ++mod) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            const ::KeyCode kc = map->modifiermap[mod * map->max_keypermod + i];
            if (!kc) continue;
            const KeySym sym = XkbKeycodeToKeysym(dpy, kc, 0, 0);
            const unsigned bit = 1u << mod;
            if (sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L || sym == XK_Meta_R)
                alt |= bit;
            else if (sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch)
                bits.altGr |= bit;
            else if (sym == XK_Num_Lock)
                bits.numLock |= bit;
        }
    }
    XFreeModifiermap(map);
    if (alt) bits.alt = alt & ~bits.altGr;
    return bits;
}

KeyMods ModsOfState(unsigned state, const XModifierBits& bits, KeyCode key, bool down) {
    KeyMods m;
    m.shift = (state & ShiftMask) != 0;
    m.ctrl = (state & ControlMask) != 0;
    m.leftAlt = (state & bits.alt) != 0;
    m.altGr = bits.altGr && (state & bits.altGr) != 0;
    m.numLock = bits.numLock && (state & bits.numLock) != 0;
    switch (key) {
        case key::LeftShift:
        case key::RightShift:
            m.shift = down;
            break;
        case key::LeftCtrl:
        case key::RightCtrl:
            m.ctrl = down;
            break;
        case key::LeftAlt:
            m.leftAlt = down;
            break;
        case key::RightAlt:
            // The right Alt as X reports it: Alt held (US), or AltGr (European layouts).
            if (!down)
                m.leftAlt = m.altGr = false;
            else if (!m.altGr)
                m.leftAlt = true;
            break;
        default:
            break;
    }
    return m;
}

std::optional<uint8_t> TypedOf(const std::string& utf8) {
    if (utf8.empty()) return std::nullopt;
    const auto first = static_cast<unsigned char>(utf8[0]);
    if (utf8.size() == 1 && (first < 0x20 || first == 0x7F)) return std::nullopt;
    return AnsiOfUtf8(utf8.c_str());
}

XKeyboard::XKeyboard(Display* dpy, Window window) : dpy_(dpy), bits_(ModifierBitsOf(dpy)) {
    // Held keys repeat as presses alone, as the old keyboard's did, not as release and press.
    XkbSetDetectableAutoRepeat(dpy, True, nullptr);
    if (XSupportsLocale()) XSetLocaleModifiers("");
    im_ = XOpenIM(dpy, nullptr, nullptr, nullptr);
    if (!im_) {
        // No input method for the locale's modifiers: the built-in one still composes.
        XSetLocaleModifiers("@im=none");
        im_ = XOpenIM(dpy, nullptr, nullptr, nullptr);
    }
    if (im_) {
        ic_ = XCreateIC(im_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                        window, XNFocusWindow, window, nullptr);
        if (ic_) {
            unsigned long events = 0;
            if (!XGetICValues(ic_, XNFilterEvents, &events, nullptr))
                imEvents_ = static_cast<long>(events);
        }
    }
}

XKeyboard::~XKeyboard() {
    if (ic_) XDestroyIC(ic_);
    if (im_) XCloseIM(im_);
}

void XKeyboard::Focus(bool in) {
    if (!ic_) return;
    if (in)
        XSetICFocus(ic_);
    else
        XUnsetICFocus(ic_);
}

std::string XKeyboard::Text(XKeyEvent& ev) {
    std::array<char, 64> small{};
    KeySym sym = NoSymbol;
    if (!ic_) {
        // Without an input method: the layout's Latin-1 character, which is its ANSI one.
        const int n =
            XLookupString(&ev, small.data(), static_cast<int>(small.size()), &sym, nullptr);
        std::string out;
        for (int i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(small[i]);
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return out;
    }
    Status status = 0;
    int n =
        Xutf8LookupString(ic_, &ev, small.data(), static_cast<int>(small.size()), &sym, &status);
    if (status == XBufferOverflow) {
        std::string big(static_cast<size_t>(n), '\0');
        n = Xutf8LookupString(ic_, &ev, big.data(), n, &sym, &status);
        return status == XLookupChars || status == XLookupBoth
                   ? big.substr(0, static_cast<size_t>(n))
                   : std::string();
    }
    if (status != XLookupChars && status != XLookupBoth) return {};
    return std::string(small.data(), static_cast<size_t>(n));
}

void XKeyboard::Give(const Press& p, std::optional<uint8_t> typed, std::vector<InputEvent>& out) {
    if (auto in = KeyInput(p.key, p.mods, true, typed, p.place)) out.push_back(*in);
}

void XKeyboard::Flush(std::vector<InputEvent>& out) {
    if (!waiting_) return;
    // The input method kept the press (a dead key, or a compose sequence under way): no
    // character of its own.
    Give(*waiting_, uint8_t{0}, out);
    waiting_.reset();
}

void XKeyboard::Key(XKeyEvent& ev, bool filtered, std::vector<InputEvent>& out) {
    const bool down = ev.type == KeyPress;
    if (down && ev.keycode == 0) {
        // Text the input method sent: the character of the press it took, when one waits;
        // else text on its own.
        if (filtered) return;
        const std::string text = Text(ev);
        if (waiting_ && !text.empty()) {
            const Press p = *waiting_;
            waiting_.reset();
            const std::optional<uint8_t> typed = TypedOf(text);
            if (typed && *typed) {
                Give(p, typed, out);
                return;
            }
            Give(p, uint8_t{0}, out);
        }
        for (const InputEvent& in : TextInput(text.c_str())) out.push_back(in);
        return;
    }
    Flush(out);
    const int group = XkbGroupForCoreState(ev.state);
    const KeyCode key =
        KeyOfKeysym(XkbKeycodeToKeysym(dpy_, static_cast<::KeyCode>(ev.keycode), group, 0));
    Press p{key, PlaceOfKeycode(ev.keycode), ModsOfState(ev.state, bits_, key, down)};
    if (!down) {
        if (auto in = KeyInput(p.key, p.mods, false, std::nullopt, p.place)) out.push_back(*in);
        return;
    }
    if (filtered) {
        waiting_ = p;
        return;
    }
    const std::string text = Text(ev);
    const std::optional<uint8_t> typed = TypedOf(text);
    // Text of more than one character (an input method's word) types after the press.
    const bool word = typed && *typed == 0 && text.size() > 1 && AnsiOfUtf8(text.c_str()) == 0;
    if (word) {
        Give(p, uint8_t{0}, out);
        for (const InputEvent& in : TextInput(text.c_str())) out.push_back(in);
        return;
    }
    Give(p, typed, out);
}

}  // namespace zp
