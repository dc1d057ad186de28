// live_keys_test.cpp — keys as the live faces describe them (their unshifted character or
// name, and their place) to the virtual keys and characters the module gets; and each face's
// translation of its own key events into those terms (SDL's key codes, Xlib's key symbols).
#include <gtest/gtest.h>

#ifdef ZANDREL_HAVE_LIVE

#include <X11/keysym.h>

#include "host/live_keys.h"
#include "host/live_xkeys.h"
#include "win16.h"

namespace {

using zp::InputEvent;
using zp::KeyCode;
using zp::KeyMods;
using zp::KeyPlace;
using zp::kNoKey;
namespace key = zp::key;

TEST(LiveKeys, KeysBecomeVirtualKeysWithTheirCharacters) {
    using T = InputEvent::Type;
    struct Case {
        const char* what;
        KeyCode key;
        KeyMods mod;
        bool down;
        uint16_t vk;
        uint8_t ch;
        bool shift, ctrl, alt;
    } cases[] = {
        {"letter", 'a', KeyMods{}, true, 'A', 'a', false, false, false},
        {"capital with shift", 'z', KeyMods{.shift = true}, true, 'Z', 'Z', true, false, false},
        {"right shift counts", 'q', KeyMods{.shift = true}, true, 'Q', 'Q', true, false, false},
        {"ctrl+letter is a control character", 'c', KeyMods{.ctrl = true}, true, 'C', 3, false,
         true, false},
        {"alt keeps the character", 's', KeyMods{.rightAlt = true}, true, 'S', 's', false, false,
         true},
        {"digit", '7', KeyMods{}, true, '7', '7', false, false, false},
        {"shifted digit", '1', KeyMods{.shift = true}, true, '1', '!', true, false, false},
        // The layout's text gives a punctuation key its character (below); without it, it
        // makes none, as a dead key does.
        {"punctuation without text", ';', KeyMods{}, true, 0xBA, 0, false, false, false},
        {"shifted punctuation without text", '/', KeyMods{.shift = true}, true, 0xBF, 0, true,
         false, false},
        {"F1", key::F1, KeyMods{}, true, 0x70, 0, false, false, false},
        {"F12", key::F12, KeyMods{}, true, 0x7B, 0, false, false, false},
        {"Enter", key::Return, KeyMods{}, true, 0x0D, '\r', false, false, false},
        {"keypad Enter", key::KeypadEnter, KeyMods{}, true, 0x0D, '\r', false, false, false},
        {"Escape", key::Escape, KeyMods{}, true, 0x1B, 0x1B, false, false, false},
        {"Tab", key::Tab, KeyMods{}, true, 0x09, '\t', false, false, false},
        {"shift+Tab", key::Tab, KeyMods{.shift = true}, true, 0x09, '\t', true, false, false},
        {"Backspace", key::Backspace, KeyMods{}, true, 0x08, 0x08, false, false, false},
        {"Space", ' ', KeyMods{}, true, 0x20, ' ', false, false, false},
        {"Left", key::Left, KeyMods{}, true, 0x25, 0, false, false, false},
        {"Up", key::Up, KeyMods{}, true, 0x26, 0, false, false, false},
        {"Right", key::Right, KeyMods{}, true, 0x27, 0, false, false, false},
        {"Down", key::Down, KeyMods{}, true, 0x28, 0, false, false, false},
        {"Page Up", key::PageUp, KeyMods{}, true, 0x21, 0, false, false, false},
        {"Page Down", key::PageDown, KeyMods{}, true, 0x22, 0, false, false, false},
        {"End", key::End, KeyMods{}, true, 0x23, 0, false, false, false},
        {"Home", key::Home, KeyMods{}, true, 0x24, 0, false, false, false},
        {"Insert", key::Insert, KeyMods{}, true, 0x2D, 0, false, false, false},
        {"Delete", key::Delete, KeyMods{}, true, 0x2E, 0, false, false, false},
        // A modifier counts as held in its own press and not in its release.
        {"Shift down", key::LeftShift, KeyMods{.shift = true}, true, 0x10, 0, true, false, false},
        {"Shift up", key::RightShift, KeyMods{}, false, 0x10, 0, false, false, false},
        {"Ctrl down", key::RightCtrl, KeyMods{.ctrl = true}, true, 0x11, 0, false, true, false},
        {"Alt down", key::LeftAlt, KeyMods{.leftAlt = true}, true, 0x12, 0, false, false, true},
        {"a release has no character", 'a', KeyMods{}, false, 'A', 0, false, false, false},
        {"Caps Lock does not change the letter", 'b', KeyMods{}, true, 'B', 'b', false, false,
         false},
    };
    for (const auto& c : cases) {
        auto ev = zp::KeyInput(c.key, c.mod, c.down);
        ASSERT_TRUE(ev.has_value()) << c.what;
        EXPECT_EQ(ev->type, c.down ? T::KeyDown : T::KeyUp) << c.what;
        EXPECT_EQ(ev->vk, c.vk) << c.what;
        EXPECT_EQ(ev->ch, c.ch) << c.what;
        EXPECT_EQ(ev->shift, c.shift) << c.what;
        EXPECT_EQ(ev->ctrl, c.ctrl) << c.what;
        EXPECT_EQ(ev->alt, c.alt) << c.what;
    }
}

TEST(LiveKeys, KeysTheOldKeyboardLackedGiveNoInput) {
    for (KeyCode key : std::initializer_list<KeyCode>{key::CapsLock, key::Keypad5, key::Windows,
                                                      key::F13, kNoKey})
        EXPECT_FALSE(zp::KeyInput(key, KeyMods{}, true).has_value()) << key;
}

// The keypad as the old keyboard driver gave it: with NumLock the digits and the point are
// VK_NUMPAD0..9 and VK_DECIMAL with their characters; without, the cursor keys printed on
// them. The operators are the same either way.
TEST(LiveKeys, KeypadFollowsNumLock) {
    struct Case {
        KeyCode key;
        KeyMods mod;
        uint16_t vk;
        uint8_t ch;
    } cases[] = {
        {key::Keypad0, KeyMods{.numLock = true}, 0x60, '0'},
        {key::Keypad7, KeyMods{.numLock = true}, 0x67, '7'},
        {key::Keypad9, KeyMods{.numLock = true}, 0x69, '9'},
        {key::KeypadPeriod, KeyMods{.numLock = true}, 0x6E, '.'},
        {key::KeypadMultiply, KeyMods{.numLock = true}, 0x6A, '*'},
        {key::KeypadPlus, KeyMods{}, 0x6B, '+'},
        {key::KeypadMinus, KeyMods{}, 0x6D, '-'},
        {key::KeypadDivide, KeyMods{.numLock = true}, 0x6F, '/'},
        {key::Keypad7, KeyMods{}, VK_HOME, 0},
        {key::Keypad8, KeyMods{}, VK_UP, 0},
        {key::Keypad3, KeyMods{}, VK_NEXT, 0},
        {key::Keypad0, KeyMods{}, VK_INSERT, 0},
        {key::KeypadPeriod, KeyMods{}, VK_DELETE, 0},
        {key::Keypad1, KeyMods{.shift = true, .numLock = true}, 0x61, '1'},
    };
    for (const auto& c : cases) {
        auto ev = zp::KeyInput(c.key, c.mod, true);
        ASSERT_TRUE(ev.has_value()) << c.key;
        EXPECT_EQ(ev->vk, c.vk) << c.key;
        EXPECT_EQ(ev->ch, c.ch) << c.key;
    }
    EXPECT_FALSE(zp::KeyInput(key::Keypad5, KeyMods{}, true).has_value()) << "5 without NumLock";
}

// The character a key makes on the user's layout wins over the US one: Shift+2 on a German
// keyboard types '"', AltGr+Q '@'; a character outside the ANSI set types nothing. Keys whose
// character the layout gives no text for (Ctrl+letter, Enter) keep the US one.
TEST(LiveKeys, TheLayoutsCharacterWins) {
    auto quote = zp::KeyInput('2', KeyMods{.shift = true}, true, zp::AnsiOfUtf8("\""));
    ASSERT_TRUE(quote);
    EXPECT_EQ(quote->vk, '2');
    EXPECT_EQ(quote->ch, '"');
    EXPECT_EQ(zp::KeyInput('q', KeyMods{.rightAlt = true}, true, zp::AnsiOfUtf8("@"))->ch, '@');
    EXPECT_EQ(zp::KeyInput('c', KeyMods{.ctrl = true}, true)->ch, 3);
    struct Text {
        const char* utf8;
        uint8_t ansi;
    } texts[] = {
        {"a", 'a'},
        {"\xC3\xA4", 0xE4} /* a-umlaut */,
        {"\xE2\x82\xAC", 0x80} /* euro */,
        {"\xC5\x93", 0x9C} /* oe */,
        {"\xE2\x98\x83", 0} /* snowman */,
        {"ab", 0},
        {"\xC3", 0} /* cut short */,
        {"", 0},
    };
    for (const auto& t : texts) EXPECT_EQ(zp::AnsiOfUtf8(t.utf8), t.ansi) << t.utf8;
}

// Keys as the faces report them on the US, German and French layouts (key, place, modifiers
// and the text the layout typed, as seen under X11), and the virtual key and character the
// module gets: the period's VK_OEM_* keys of each layout, AltGr as Ctrl+Alt with WM_CHAR
// text, dead keys with no character and the letter after them with the accented one, and a
// character kept even on a key without a virtual key.
TEST(LiveKeys, EveryLayoutsKeysTypeTheirCharacters) {
    constexpr KeyCode kDead = kNoKey;
    struct Case {
        const char* what;
        KeyCode key;
        KeyPlace place;
        KeyMods mod;
        const char* text;  // UTF-8; nullptr: the layout gave no text
        uint16_t vk;
        uint8_t ch;
        bool ctrl = false, alt = false;
    } cases[] = {
        {"us: semicolon", ';', KeyPlace::Semicolon, KeyMods{}, ";", 0xBA, ';'},
        {"us: shifted quote", '\'', KeyPlace::Apostrophe, KeyMods{.shift = true}, "\"", 0xDE, '"'},
        {"us: right Alt+S stays Alt (a mnemonic)", 's', zp::LetterPlace('S'),
         KeyMods{.rightAlt = true}, "s", 'S', 's', false, true},
        {"us: Alt+Shift+S stays Alt", 's', zp::LetterPlace('S'),
         KeyMods{.shift = true, .rightAlt = true}, "S", 'S', 'S', false, true},
        {"de: u-umlaut", 0xFC, KeyPlace::LeftBracket, KeyMods{}, "\xC3\xBC", 0xBA, 0xFC},
        {"de: capital U-umlaut", 0xFC, KeyPlace::LeftBracket, KeyMods{.shift = true}, "\xC3\x9C",
         0xBA, 0xDC},
        {"de: o-umlaut", 0xF6, KeyPlace::Semicolon, KeyMods{}, "\xC3\xB6", 0xC0, 0xF6},
        {"de: a-umlaut", 0xE4, KeyPlace::Apostrophe, KeyMods{}, "\xC3\xA4", 0xDE, 0xE4},
        {"de: sharp s", 0xDF, KeyPlace::Minus, KeyMods{}, "\xC3\x9F", 0xDB, 0xDF},
        {"de: hash", '#', KeyPlace::Backslash, KeyMods{}, "#", 0xBF, '#'},
        {"de: less-than on the extra key", '<', KeyPlace::NonUsBackslash, KeyMods{}, "<", 0xE2,
         '<'},
        {"de: Y where the US Z is", 'y', zp::LetterPlace('Z'), KeyMods{}, "y", 'Y', 'y'},
        {"de: AltGr+Q is @, as Ctrl+Alt", 'q', zp::LetterPlace('Q'), KeyMods{.rightAlt = true}, "@",
         'Q', '@', true, true},
        {"de: AltGr+E is the euro", 'e', zp::LetterPlace('E'), KeyMods{.rightAlt = true},
         "\xE2\x82\xAC", 'E', 0x80, true, true},
        {"de: AltGr with no text stays Alt", 0xE4, KeyPlace::Apostrophe, KeyMods{.rightAlt = true},
         nullptr, 0xDE, 0, false, true},
        {"de: dead circumflex", kDead, KeyPlace::Grave, KeyMods{}, nullptr, 0xDC, 0},
        {"de: dead acute", kDead, KeyPlace::Equals, KeyMods{}, nullptr, 0xDD, 0},
        {"de: the letter after a dead key", 'e', zp::LetterPlace('E'), KeyMods{}, "\xC3\xAA", 'E',
         0xEA},
        {"fr: A where the US Q is", 'a', zp::LetterPlace('Q'), KeyMods{}, "a", 'A', 'a'},
        {"fr: e-acute on the 2 key", '2', zp::DigitPlace('2'), KeyMods{}, "\xC3\xA9", '2', 0xE9},
        {"fr: semicolon where the US comma is", ';', KeyPlace::Comma, KeyMods{}, ";", 0xBE, ';'},
        {"fr: comma where the US M is", ',', zp::LetterPlace('M'), KeyMods{}, ",", 0xBC, ','},
        {"fr: colon", ':', KeyPlace::Period, KeyMods{}, ":", 0xBF, ':'},
        {"fr: exclamation mark", '!', KeyPlace::Slash, KeyMods{}, "!", 0xDF, '!'},
        {"fr: u-grave", 0xF9, KeyPlace::Apostrophe, KeyMods{}, "\xC3\xB9", 0xC0, 0xF9},
        {"fr: closing parenthesis", ')', KeyPlace::Minus, KeyMods{}, ")", 0xDB, ')'},
        {"fr: superscript two", 0xB2, KeyPlace::Grave, KeyMods{}, "\xC2\xB2", 0xDE, 0xB2},
        {"fr: asterisk", '*', KeyPlace::Backslash, KeyMods{}, "*", 0xDC, '*'},
        {"fr: dead circumflex", kDead, KeyPlace::LeftBracket, KeyMods{}, nullptr, 0xDD, 0},
        {"fr: AltGr+0 is @", '0', zp::DigitPlace('0'), KeyMods{.rightAlt = true}, "@", '0', '@',
         true, true},
        {"other layout: a letter of the key's own place", 0xE5, KeyPlace::LeftBracket, KeyMods{},
         "\xC3\xA5", 0xDB, 0xE5},
        {"other script: the US letter of its place, no character outside ANSI", 0x444,
         zp::LetterPlace('A'), KeyMods{}, "\xD1\x84", 'A', 0},
        {"a key the face cannot name keeps its character", kDead, KeyPlace::Unknown, KeyMods{},
         "\xC3\xBC", 0, 0xFC},
    };
    for (const auto& c : cases) {
        std::optional<uint8_t> typed;
        if (c.text) typed = zp::AnsiOfUtf8(c.text);
        auto ev = zp::KeyInput(c.key, c.mod, true, typed, c.place);
        ASSERT_TRUE(ev.has_value()) << c.what;
        EXPECT_EQ(ev->vk, c.vk) << c.what;
        EXPECT_EQ(ev->ch, c.ch) << c.what;
        EXPECT_EQ(ev->ctrl, c.ctrl) << c.what;
        EXPECT_EQ(ev->alt, c.alt) << c.what;
        auto up = zp::KeyInput(c.key, KeyMods{}, false, std::nullopt, c.place);
        EXPECT_EQ(up.has_value(), c.vk != 0) << c.what << ": release";
    }
}

// An input method's text that comes on its own: each ANSI character a press (with the
// character) and a release, the virtual key of its unshifted key where the tables have one,
// no modifiers (so WM_CHAR, not an Alt shortcut); characters outside the ANSI set left out.
TEST(LiveKeys, AnInputMethodsTextTypesEachCharacter) {
    using T = InputEvent::Type;
    struct Press {
        uint16_t vk;
        uint8_t ch;
    };
    struct Case {
        const char* what;
        const char* utf8;
        std::vector<Press> presses;
    } cases[] = {
        {"a letter composed from a dead key", "\xC3\xBC", {{0xBA, 0xFC}}},
        {"an accented letter no key makes", "\xC3\xAA", {{0, 0xEA}}},
        {"a committed word", "Ab1", {{'A', 'A'}, {'B', 'b'}, {'1', '1'}}},
        {"the euro sign", "\xE2\x82\xAC", {{0, 0x80}}},
        {"a character outside the ANSI set between two inside it",
         "a\xE2\x98\x83z",
         {{'A', 'a'}, {'Z', 'z'}}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        const auto events = zp::TextInput(c.utf8);
        ASSERT_EQ(events.size(), 2 * c.presses.size()) << c.what;
        for (size_t i = 0; i < c.presses.size(); ++i) {
            const InputEvent& down = events[2 * i];
            const InputEvent& up = events[2 * i + 1];
            EXPECT_EQ(down.type, T::KeyDown) << c.what << " " << i;
            EXPECT_EQ(up.type, T::KeyUp) << c.what << " " << i;
            EXPECT_EQ(down.vk, c.presses[i].vk) << c.what << " " << i;
            EXPECT_EQ(up.vk, c.presses[i].vk) << c.what << " " << i;
            EXPECT_EQ(down.ch, c.presses[i].ch) << c.what << " " << i;
            EXPECT_EQ(up.ch, 0) << c.what << " " << i;
            EXPECT_FALSE(down.shift || down.ctrl || down.alt) << c.what << " " << i;
        }
    }
    EXPECT_TRUE(zp::TextInput(nullptr).empty());
}

TEST(LiveKeys, PositionsClampToTheScreen) {
    EXPECT_EQ(zp::ClampToScreen(-5, 640), 0);
    EXPECT_EQ(zp::ClampToScreen(639, 640), 639);
    EXPECT_EQ(zp::ClampToScreen(700, 640), 639);
}

// Xlib's key symbols (the one a key makes unshifted), key codes and state in the shared
// terms: Latin-1 and Unicode symbols their character in lower case, dead keys none, the keypad
// by either of its symbols, AltGr's key as the right Alt, and the main block's places from
// the key code (PC scan code plus 8, as evdev and the older servers number them).
TEST(LiveXKeys, XKeysInTheSharedTerms) {
    const struct {
        unsigned long sym;
        KeyCode key;
    } syms[] = {
        {XK_a, 'a'},
        {XK_A, 'a'},
        {XK_udiaeresis, 0xFC},
        {XK_Udiaeresis, 0xFC},
        {XK_multiply, 0xD7},
        {XK_twosuperior, 0xB2},
        {XK_semicolon, ';'},
        {XK_space, ' '},
        {0x01000444 /* Cyrillic ef as Unicode */, 0x444},
        {XK_Cyrillic_ef, zp::kOtherKey},
        {XK_dead_circumflex, kNoKey},
        {XK_dead_diaeresis, kNoKey},
        {NoSymbol, kNoKey},
        {XK_Return, key::Return},
        {XK_KP_Enter, key::KeypadEnter},
        {XK_ISO_Left_Tab, key::Tab},
        {XK_KP_Home, key::Keypad7},
        {XK_KP_7, key::Keypad7},
        {XK_KP_Delete, key::KeypadPeriod},
        {XK_ISO_Level3_Shift, key::RightAlt},
        {XK_Super_L, key::Windows},
        {XK_F12, key::F12},
        {XK_Num_Lock, key::Unlisted},
        {0x1008FF14 /* a media key */, key::Unlisted},
    };
    for (const auto& c : syms) EXPECT_EQ(zp::KeyOfKeysym(c.sym), c.key) << std::hex << c.sym;
    const struct {
        unsigned keycode;
        KeyPlace place;
    } places[] = {
        {10, zp::DigitPlace('1')},      {19, KeyPlace::Digit0},
        {20, KeyPlace::Minus},          {21, KeyPlace::Equals},
        {24, zp::LetterPlace('Q')},     {33, zp::LetterPlace('P')},
        {34, KeyPlace::LeftBracket},    {35, KeyPlace::RightBracket},
        {38, zp::LetterPlace('A')},     {47, KeyPlace::Semicolon},
        {48, KeyPlace::Apostrophe},     {49, KeyPlace::Grave},
        {51, KeyPlace::Backslash},      {52, zp::LetterPlace('Z')},
        {58, zp::LetterPlace('M')},     {59, KeyPlace::Comma},
        {60, KeyPlace::Period},         {61, KeyPlace::Slash},
        {94, KeyPlace::NonUsBackslash}, {36, KeyPlace::Unknown} /* Return */,
        {0, KeyPlace::Unknown},         {255, KeyPlace::Unknown},
    };
    for (const auto& c : places) EXPECT_EQ(zp::PlaceOfKeycode(c.keycode), c.place) << c.keycode;
}

// The state X gives is the one before the event: a modifier key's own press counts it held,
// its release not; AltGr is the state's third-level bit, Alt its Alt bit, whichever side.
TEST(LiveXKeys, ModifiersFromTheState) {
    const zp::XModifierBits bits{Mod1Mask, Mod5Mask, Mod2Mask};
    const KeyMods plain = zp::ModsOfState(ShiftMask | Mod2Mask, bits);
    EXPECT_TRUE(plain.shift && plain.numLock);
    EXPECT_FALSE(plain.ctrl || plain.leftAlt || plain.altGr);
    EXPECT_TRUE(zp::ModsOfState(Mod5Mask, bits).altGr);
    EXPECT_TRUE(zp::ModsOfState(Mod1Mask, bits).leftAlt);
    EXPECT_TRUE(zp::ModsOfState(0, bits, key::LeftShift, true).shift);
    EXPECT_FALSE(zp::ModsOfState(ShiftMask, bits, key::RightShift, false).shift);
    EXPECT_TRUE(zp::ModsOfState(0, bits, key::RightCtrl, true).ctrl);
    EXPECT_FALSE(zp::ModsOfState(Mod5Mask, bits, key::RightAlt, false).altGr);
    // A server with no third-level shift: no state bit means AltGr.
    EXPECT_FALSE(zp::ModsOfState(Mod5Mask, zp::XModifierBits{Mod1Mask, 0, 0}).altGr);
    // So typed, AltGr+Q on a German layout is '@' with Ctrl and Alt, Alt+S on a US one Alt.
    auto at = zp::KeyInput('q', zp::ModsOfState(Mod5Mask, bits), true, zp::TypedOf("@"));
    ASSERT_TRUE(at);
    EXPECT_TRUE(at->ctrl && at->alt);
    EXPECT_EQ(at->ch, '@');
    auto alt = zp::KeyInput('s', zp::ModsOfState(Mod1Mask, bits), true, zp::TypedOf("s"));
    ASSERT_TRUE(alt);
    EXPECT_TRUE(alt->alt && !alt->ctrl);
}

// The text an input method gives for a press: one ANSI character, 0 outside the set, and no
// text at all for control characters, whose character the shared rules make.
TEST(LiveXKeys, TypedText) {
    EXPECT_EQ(zp::TypedOf("a"), uint8_t{'a'});
    EXPECT_EQ(zp::TypedOf("\xC3\xBC"), uint8_t{0xFC});
    EXPECT_EQ(zp::TypedOf("\xE2\x98\x83"), uint8_t{0});
    for (const char* control : {"\r", "\x1b", "\x03", "\x7f", ""})
        EXPECT_FALSE(zp::TypedOf(control).has_value()) << int(control[0]);
}

}  // namespace

#endif  // ZANDREL_HAVE_LIVE

#ifdef ZANDREL_HAVE_SDL2

#include <SDL_mouse.h>

#include "host/live_sdl_keys.h"

namespace {

// SDL's key codes, scan codes and modifiers in the shared terms: characters as they are,
// named keys by name, a dead key (the unknown scan code's key code) as no key, and keys the
// old keyboard lacked as unlisted.
TEST(LiveSdlKeys, SdlKeysInTheSharedTerms) {
    const struct {
        SDL_Keycode sdl;
        zp::KeyCode key;
    } keys[] = {
        {SDLK_a, 'a'},
        {SDLK_SEMICOLON, ';'},
        {SDLK_SPACE, ' '},
        {0xFC, 0xFC},
        {SDLK_RETURN, zp::key::Return},
        {SDLK_ESCAPE, zp::key::Escape},
        {SDLK_DELETE, zp::key::Delete},
        {SDLK_KP_7, zp::key::Keypad7},
        {SDLK_RALT, zp::key::RightAlt},
        {SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_UNKNOWN), zp::kNoKey},
        {SDLK_UNKNOWN, zp::kNoKey},
        {SDLK_AUDIOPLAY, zp::key::Unlisted},
    };
    for (const auto& k : keys) EXPECT_EQ(zp::KeyOfSdl(k.sdl), k.key) << k.sdl;
    EXPECT_EQ(zp::PlaceOfSdl(SDL_SCANCODE_Q), zp::LetterPlace('Q'));
    EXPECT_EQ(zp::PlaceOfSdl(SDL_SCANCODE_NONUSBACKSLASH), zp::KeyPlace::NonUsBackslash);
    const zp::KeyMods m = zp::ModsOfSdl(KMOD_LSHIFT | KMOD_RALT | KMOD_NUM);
    EXPECT_TRUE(m.shift && m.rightAlt && m.numLock);
    EXPECT_FALSE(m.ctrl || m.leftAlt || m.altGr);
    EXPECT_TRUE(zp::ModsOfSdl(KMOD_MODE).altGr);
    EXPECT_TRUE(zp::ModsOfSdl(KMOD_RCTRL).ctrl);
    EXPECT_TRUE(zp::ModsOfSdl(KMOD_LALT).leftAlt);
}

TEST(LiveSdlKeys, Buttons) {
    EXPECT_EQ(zp::ButtonOf(SDL_BUTTON_LEFT), 0);
    EXPECT_EQ(zp::ButtonOf(SDL_BUTTON_RIGHT), 1);
    EXPECT_EQ(zp::ButtonOf(SDL_BUTTON_MIDDLE), 2);
    EXPECT_FALSE(zp::ButtonOf(SDL_BUTTON_X1).has_value());
}

}  // namespace

#endif  // ZANDREL_HAVE_SDL2
