// live_test.cpp — the live face: SDL keys and buttons to host input, the audio
// mixer, and the backend itself on SDL's dummy display (no real window needed). The sound
// device's tests are in live_audio_test.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "core/bytes.h"
#include "host/live_mixer.h"

namespace {

using zp::LiveMixer;
using zp::SoundPlayer;

SoundPlayer::Segment MakeSegment(std::vector<uint8_t> bytes, uint32_t rate, uint16_t bits,
                                 uint16_t channels, bool loop = false) {
    SoundPlayer::Segment s;
    s.name = "test";
    s.rate = rate;
    s.bits = bits;
    s.channels = channels;
    s.loop = loop;
    s.samples = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    return s;
}

std::vector<int16_t> Take(LiveMixer& m, size_t n) {
    std::vector<int16_t> out(n, 12345);
    m.Fill(out.data(), n);
    return out;
}

TEST(LiveMixer, EightBitAtHalfTheRateIsWidenedAndRepeated) {
    LiveMixer m(22050);
    m.Start(MakeSegment({128, 255, 0}, 11025, 8, 1));
    EXPECT_TRUE(m.Playing());
    // Each source sample lasts two output samples; then silence, and the sound is over.
    EXPECT_EQ(Take(m, 8), (std::vector<int16_t>{0, 0, 127 * 256, 127 * 256, -32768, -32768, 0, 0}));
    EXPECT_FALSE(m.Playing());
    EXPECT_EQ(Take(m, 2), (std::vector<int16_t>{0, 0}));
}

TEST(LiveMixer, SixteenBitStereoIsAveraged) {
    LiveMixer m(22050);
    // Frames (1000, 3000) and (-2000, -4000), little-endian.
    const int16_t v[] = {1000, 3000, -2000, -4000};
    std::vector<uint8_t> bytes;
    for (int16_t x : v) zp::PutU16(bytes, static_cast<uint16_t>(x));
    m.Start(MakeSegment(bytes, 22050, 16, 2));
    EXPECT_EQ(Take(m, 3), (std::vector<int16_t>{2000, -3000, 0}));
}

TEST(LiveMixer, LoopRepeatsUntilStoppedAndAStartCutsTheSoundBefore) {
    LiveMixer m(22050);
    m.Start(MakeSegment({138, 118}, 22050, 8, 1, true));
    EXPECT_EQ(Take(m, 5), (std::vector<int16_t>{2560, -2560, 2560, -2560, 2560}));
    // A new start plays the new sound from its first sample.
    m.Start(MakeSegment({158, 98, 128}, 22050, 8, 1));
    EXPECT_EQ(Take(m, 2), (std::vector<int16_t>{7680, -7680}));
    m.Stop();
    EXPECT_FALSE(m.Playing());
    EXPECT_EQ(Take(m, 2), (std::vector<int16_t>{0, 0}));
}

TEST(LiveMixer, AStartPartWayPlaysFromThere) {
    // A device that opened late starts the sound where its time line has reached.
    LiveMixer m(22050);
    m.Start(MakeSegment({158, 98}, 11025, 8, 1), 1);
    EXPECT_EQ(Take(m, 4), (std::vector<int16_t>{7680, -7680, -7680, 0}));
    m.Start(MakeSegment({158, 98}, 11025, 8, 1), 4);  // past its end: over at once
    EXPECT_EQ(Take(m, 1), (std::vector<int16_t>{0}));
    EXPECT_FALSE(m.Playing());
}

TEST(LiveMixer, SegmentsWithoutPlayableSamplesAreSilent) {
    struct Case {
        const char* what;
        SoundPlayer::Segment s;
    } cases[] = {
        {"no whole frame", MakeSegment({1}, 22050, 16, 1)},
        {"no rate", MakeSegment({200, 200}, 0, 8, 1)},
        {"no channels", MakeSegment({200, 200}, 22050, 8, 0)},
        {"odd sample size", MakeSegment({200, 200, 200}, 22050, 24, 1)},
    };
    for (const auto& c : cases) {
        LiveMixer m(22050);
        m.Start(c.s);
        EXPECT_FALSE(m.Playing()) << c.what;
        EXPECT_EQ(Take(m, 2), (std::vector<int16_t>{0, 0})) << c.what;
    }
}

}  // namespace

#ifdef ZANDREL_HAVE_SDL2

#include <SDL.h>

#include "core/system.h"
#include "host/faces.h"
#include "host/live_keys.h"
#include "resources/zandrel_resources.h"
#include "win16.h"

namespace {

using zp::InputEvent;

TEST(LiveKeys, KeysBecomeVirtualKeysWithTheirCharacters) {
    using T = InputEvent::Type;
    struct Case {
        const char* what;
        SDL_Keycode key;
        uint16_t mod;
        bool down;
        uint16_t vk;
        uint8_t ch;
        bool shift, ctrl, alt;
    } cases[] = {
        {"letter", SDLK_a, KMOD_NONE, true, 'A', 'a', false, false, false},
        {"capital with shift", SDLK_z, KMOD_LSHIFT, true, 'Z', 'Z', true, false, false},
        {"right shift counts", SDLK_q, KMOD_RSHIFT, true, 'Q', 'Q', true, false, false},
        {"ctrl+letter is a control character", SDLK_c, KMOD_LCTRL, true, 'C', 3, false, true,
         false},
        {"alt keeps the character", SDLK_s, KMOD_RALT, true, 'S', 's', false, false, true},
        {"digit", SDLK_7, KMOD_NONE, true, '7', '7', false, false, false},
        {"shifted digit", SDLK_1, KMOD_LSHIFT, true, '1', '!', true, false, false},
        // The layout's text gives a punctuation key its character (below); without it, it
        // makes none, as a dead key does.
        {"punctuation without text", SDLK_SEMICOLON, KMOD_NONE, true, 0xBA, 0, false, false, false},
        {"shifted punctuation without text", SDLK_SLASH, KMOD_LSHIFT, true, 0xBF, 0, true, false,
         false},
        {"F1", SDLK_F1, KMOD_NONE, true, 0x70, 0, false, false, false},
        {"F12", SDLK_F12, KMOD_NONE, true, 0x7B, 0, false, false, false},
        {"Enter", SDLK_RETURN, KMOD_NONE, true, 0x0D, '\r', false, false, false},
        {"keypad Enter", SDLK_KP_ENTER, KMOD_NONE, true, 0x0D, '\r', false, false, false},
        {"Escape", SDLK_ESCAPE, KMOD_NONE, true, 0x1B, 0x1B, false, false, false},
        {"Tab", SDLK_TAB, KMOD_NONE, true, 0x09, '\t', false, false, false},
        {"shift+Tab", SDLK_TAB, KMOD_LSHIFT, true, 0x09, '\t', true, false, false},
        {"Backspace", SDLK_BACKSPACE, KMOD_NONE, true, 0x08, 0x08, false, false, false},
        {"Space", SDLK_SPACE, KMOD_NONE, true, 0x20, ' ', false, false, false},
        {"Left", SDLK_LEFT, KMOD_NONE, true, 0x25, 0, false, false, false},
        {"Up", SDLK_UP, KMOD_NONE, true, 0x26, 0, false, false, false},
        {"Right", SDLK_RIGHT, KMOD_NONE, true, 0x27, 0, false, false, false},
        {"Down", SDLK_DOWN, KMOD_NONE, true, 0x28, 0, false, false, false},
        {"Page Up", SDLK_PAGEUP, KMOD_NONE, true, 0x21, 0, false, false, false},
        {"Page Down", SDLK_PAGEDOWN, KMOD_NONE, true, 0x22, 0, false, false, false},
        {"End", SDLK_END, KMOD_NONE, true, 0x23, 0, false, false, false},
        {"Home", SDLK_HOME, KMOD_NONE, true, 0x24, 0, false, false, false},
        {"Insert", SDLK_INSERT, KMOD_NONE, true, 0x2D, 0, false, false, false},
        {"Delete", SDLK_DELETE, KMOD_NONE, true, 0x2E, 0, false, false, false},
        // SDL counts a modifier as held in its own press and not in its release.
        {"Shift down", SDLK_LSHIFT, KMOD_LSHIFT, true, 0x10, 0, true, false, false},
        {"Shift up", SDLK_RSHIFT, KMOD_NONE, false, 0x10, 0, false, false, false},
        {"Ctrl down", SDLK_RCTRL, KMOD_RCTRL, true, 0x11, 0, false, true, false},
        {"Alt down", SDLK_LALT, KMOD_LALT, true, 0x12, 0, false, false, true},
        {"a release has no character", SDLK_a, KMOD_NONE, false, 'A', 0, false, false, false},
        {"Caps Lock does not change the letter", SDLK_b, KMOD_CAPS, true, 'B', 'b', false, false,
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
    for (SDL_Keycode key : {SDLK_CAPSLOCK, SDLK_KP_5, SDLK_LGUI, SDLK_F13, SDLK_UNKNOWN})
        EXPECT_FALSE(zp::KeyInput(key, KMOD_NONE, true).has_value()) << key;
}

// The keypad as the old keyboard driver gave it: with NumLock the digits and the point are
// VK_NUMPAD0..9 and VK_DECIMAL with their characters; without, the cursor keys printed on
// them. The operators are the same either way.
TEST(LiveKeys, KeypadFollowsNumLock) {
    struct Case {
        SDL_Keycode key;
        uint16_t mod;
        uint16_t vk;
        uint8_t ch;
    } cases[] = {
        {SDLK_KP_0, KMOD_NUM, 0x60, '0'},          {SDLK_KP_7, KMOD_NUM, 0x67, '7'},
        {SDLK_KP_9, KMOD_NUM, 0x69, '9'},          {SDLK_KP_PERIOD, KMOD_NUM, 0x6E, '.'},
        {SDLK_KP_MULTIPLY, KMOD_NUM, 0x6A, '*'},   {SDLK_KP_PLUS, KMOD_NONE, 0x6B, '+'},
        {SDLK_KP_MINUS, KMOD_NONE, 0x6D, '-'},     {SDLK_KP_DIVIDE, KMOD_NUM, 0x6F, '/'},
        {SDLK_KP_7, KMOD_NONE, VK_HOME, 0},        {SDLK_KP_8, KMOD_NONE, VK_UP, 0},
        {SDLK_KP_3, KMOD_NONE, VK_NEXT, 0},        {SDLK_KP_0, KMOD_NONE, VK_INSERT, 0},
        {SDLK_KP_PERIOD, KMOD_NONE, VK_DELETE, 0}, {SDLK_KP_1, KMOD_NUM | KMOD_LSHIFT, 0x61, '1'},
    };
    for (const auto& c : cases) {
        auto ev = zp::KeyInput(c.key, c.mod, true);
        ASSERT_TRUE(ev.has_value()) << c.key << " mod " << c.mod;
        EXPECT_EQ(ev->vk, c.vk) << c.key << " mod " << c.mod;
        EXPECT_EQ(ev->ch, c.ch) << c.key << " mod " << c.mod;
    }
    EXPECT_FALSE(zp::KeyInput(SDLK_KP_5, KMOD_NONE, true).has_value()) << "5 without NumLock";
}

// The character a key makes on the user's layout wins over the US one: Shift+2 on a German
// keyboard types '"', AltGr+Q '@'; a character outside the ANSI set types nothing. Keys whose
// character SDL gives no text for (Ctrl+letter, Enter) keep the US one.
TEST(LiveKeys, TheLayoutsCharacterWins) {
    auto quote = zp::KeyInput(SDLK_2, KMOD_LSHIFT, true, zp::AnsiOfUtf8("\""));
    ASSERT_TRUE(quote);
    EXPECT_EQ(quote->vk, '2');
    EXPECT_EQ(quote->ch, '"');
    EXPECT_EQ(zp::KeyInput(SDLK_q, KMOD_RALT, true, zp::AnsiOfUtf8("@"))->ch, '@');
    EXPECT_EQ(zp::KeyInput(SDLK_c, KMOD_LCTRL, true)->ch, 3);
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

// Keys as SDL reports them on the US, German and French layouts (key code, place, modifiers
// and the text the layout typed, as seen under X11), and the virtual key and character the
// module gets: the period's VK_OEM_* keys of each layout, AltGr as Ctrl+Alt with WM_CHAR
// text, dead keys with no character and the letter after them with the accented one, and a
// character kept even on a key without a virtual key.
TEST(LiveKeys, EveryLayoutsKeysTypeTheirCharacters) {
    constexpr SDL_Keycode kDead = SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_UNKNOWN);
    struct Case {
        const char* what;
        SDL_Keycode key;
        SDL_Scancode place;
        uint16_t mod;
        const char* text;  // UTF-8; nullptr: SDL gave no text
        uint16_t vk;
        uint8_t ch;
        bool ctrl = false, alt = false;
    } cases[] = {
        {"us: semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, KMOD_NONE, ";", 0xBA, ';'},
        {"us: shifted quote", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, KMOD_LSHIFT, "\"", 0xDE, '"'},
        {"us: right Alt+S stays Alt (a mnemonic)", SDLK_s, SDL_SCANCODE_S, KMOD_RALT, "s", 'S', 's',
         false, true},
        {"us: Alt+Shift+S stays Alt", SDLK_s, SDL_SCANCODE_S, KMOD_RALT | KMOD_LSHIFT, "S", 'S',
         'S', false, true},
        {"de: u-umlaut", 0xFC, SDL_SCANCODE_LEFTBRACKET, KMOD_NONE, "\xC3\xBC", 0xBA, 0xFC},
        {"de: capital U-umlaut", 0xFC, SDL_SCANCODE_LEFTBRACKET, KMOD_LSHIFT, "\xC3\x9C", 0xBA,
         0xDC},
        {"de: o-umlaut", 0xF6, SDL_SCANCODE_SEMICOLON, KMOD_NONE, "\xC3\xB6", 0xC0, 0xF6},
        {"de: a-umlaut", 0xE4, SDL_SCANCODE_APOSTROPHE, KMOD_NONE, "\xC3\xA4", 0xDE, 0xE4},
        {"de: sharp s", 0xDF, SDL_SCANCODE_MINUS, KMOD_NONE, "\xC3\x9F", 0xDB, 0xDF},
        {"de: hash", SDLK_HASH, SDL_SCANCODE_BACKSLASH, KMOD_NONE, "#", 0xBF, '#'},
        {"de: less-than on the extra key", SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, KMOD_NONE, "<",
         0xE2, '<'},
        {"de: Y where the US Z is", SDLK_y, SDL_SCANCODE_Z, KMOD_NONE, "y", 'Y', 'y'},
        {"de: AltGr+Q is @, as Ctrl+Alt", SDLK_q, SDL_SCANCODE_Q, KMOD_RALT, "@", 'Q', '@', true,
         true},
        {"de: AltGr+E is the euro", SDLK_e, SDL_SCANCODE_E, KMOD_RALT, "\xE2\x82\xAC", 'E', 0x80,
         true, true},
        {"de: AltGr with no text stays Alt", 0xE4, SDL_SCANCODE_APOSTROPHE, KMOD_RALT, nullptr,
         0xDE, 0, false, true},
        {"de: dead circumflex", kDead, SDL_SCANCODE_GRAVE, KMOD_NONE, nullptr, 0xDC, 0},
        {"de: dead acute", kDead, SDL_SCANCODE_EQUALS, KMOD_NONE, nullptr, 0xDD, 0},
        {"de: the letter after a dead key", SDLK_e, SDL_SCANCODE_E, KMOD_NONE, "\xC3\xAA", 'E',
         0xEA},
        {"fr: A where the US Q is", SDLK_a, SDL_SCANCODE_Q, KMOD_NONE, "a", 'A', 'a'},
        {"fr: e-acute on the 2 key", SDLK_2, SDL_SCANCODE_2, KMOD_NONE, "\xC3\xA9", '2', 0xE9},
        {"fr: semicolon where the US comma is", SDLK_SEMICOLON, SDL_SCANCODE_COMMA, KMOD_NONE, ";",
         0xBE, ';'},
        {"fr: comma where the US M is", SDLK_COMMA, SDL_SCANCODE_M, KMOD_NONE, ",", 0xBC, ','},
        {"fr: colon", SDLK_COLON, SDL_SCANCODE_PERIOD, KMOD_NONE, ":", 0xBF, ':'},
        {"fr: exclamation mark", SDLK_EXCLAIM, SDL_SCANCODE_SLASH, KMOD_NONE, "!", 0xDF, '!'},
        {"fr: u-grave", 0xF9, SDL_SCANCODE_APOSTROPHE, KMOD_NONE, "\xC3\xB9", 0xC0, 0xF9},
        {"fr: closing parenthesis", SDLK_RIGHTPAREN, SDL_SCANCODE_MINUS, KMOD_NONE, ")", 0xDB, ')'},
        {"fr: superscript two", 0xB2, SDL_SCANCODE_GRAVE, KMOD_NONE, "\xC2\xB2", 0xDE, 0xB2},
        {"fr: asterisk", SDLK_ASTERISK, SDL_SCANCODE_BACKSLASH, KMOD_NONE, "*", 0xDC, '*'},
        {"fr: dead circumflex", kDead, SDL_SCANCODE_LEFTBRACKET, KMOD_NONE, nullptr, 0xDD, 0},
        {"fr: AltGr+0 is @", SDLK_0, SDL_SCANCODE_0, KMOD_RALT, "@", '0', '@', true, true},
        {"other layout: a letter of the key's own place", 0xE5, SDL_SCANCODE_LEFTBRACKET, KMOD_NONE,
         "\xC3\xA5", 0xDB, 0xE5},
        {"other script: the US letter of its place, no character outside ANSI", 0x444,
         SDL_SCANCODE_A, KMOD_NONE, "\xD1\x84", 'A', 0},
        {"a key SDL does not know keeps its character", kDead, SDL_SCANCODE_UNKNOWN, KMOD_NONE,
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
        auto up = zp::KeyInput(c.key, KMOD_NONE, false, std::nullopt, c.place);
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

TEST(LiveKeys, ButtonsAndPositions) {
    EXPECT_EQ(zp::ButtonOf(SDL_BUTTON_LEFT), 0);
    EXPECT_EQ(zp::ButtonOf(SDL_BUTTON_RIGHT), 1);
    EXPECT_EQ(zp::ButtonOf(SDL_BUTTON_MIDDLE), 2);
    EXPECT_FALSE(zp::ButtonOf(SDL_BUTTON_X1).has_value());
    EXPECT_EQ(zp::ClampToScreen(-5, 640), 0);
    EXPECT_EQ(zp::ClampToScreen(639, 640), 639);
    EXPECT_EQ(zp::ClampToScreen(700, 640), 639);
}

// The backend on SDL's dummy display: a window nobody sees, the real clock, pushed events.
class LiveBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // The live face as a run opens it: through the factory, with the watchdog around it.
    std::unique_ptr<zp::System> Start(zp::HostOptions opts) {
        opts.backend = zp::BackendKind::Live;
        opts.backendChosen = true;
        zp::Config c;
        c.screenWidth = 320;
        c.screenHeight = 200;
        c.settingsDir = ::testing::TempDir();
        auto live = zp::OpenFace(opts, c, {}, out_, err_);
        if (!live) {
            ADD_FAILURE() << err_.str();
            return nullptr;
        }
        EXPECT_EQ(c.screenWidth, 320);
        EXPECT_EQ(c.screenHeight, 200);
        auto sys = std::make_unique<zp::System>(c, &ZandrelResources());
        live->Attach(*sys);
        live_ = live.get();
        sys->SetBackend(std::move(live));
        return sys;
    }
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

    std::ostringstream out_, err_;
    zp::Backend* live_ = nullptr;
};

TEST_F(LiveBackendTest, WaitsOnTheRealClockAndDeliversWindowInput) {
    auto sys = Start({});
    ASSERT_TRUE(sys);
    std::vector<InputEvent> in;
    live_->Wait(*sys, 30, in);
    EXPECT_TRUE(in.empty());
    EXPECT_GE(sys->Now(), 30u);

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_a;
    key.key.keysym.mod = KMOD_LSHIFT;
    Push(key);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 500;  // beyond the screen: the nearest edge
    motion.motion.y = 20;
    Push(motion);
    SDL_Event side{};
    side.type = SDL_MOUSEBUTTONDOWN;
    side.button.button = SDL_BUTTON_X1;  // no such button on the old mouse
    Push(side);
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_RIGHT;
    press.button.x = 10;
    press.button.y = 11;
    Push(press);
    live_->Wait(*sys, UINT32_MAX, in);
    ASSERT_EQ(in.size(), 3u);
    EXPECT_EQ(in[0].type, InputEvent::Type::KeyDown);
    EXPECT_EQ(in[0].vk, 'A');
    EXPECT_EQ(in[0].ch, 'A');
    EXPECT_EQ(in[1].type, InputEvent::Type::MouseMove);
    EXPECT_EQ(in[1].x, 319);
    EXPECT_EQ(in[1].y, 20);
    EXPECT_EQ(in[2].type, InputEvent::Type::ButtonDown);
    EXPECT_EQ(in[2].button, 1);
    EXPECT_EQ(in[2].x, 10);
    EXPECT_EQ(in[2].y, 11);
    live_->Present(*sys);
}

TEST_F(LiveBackendTest, ClosingTheWindowStopsTheRunAtOnce) {
    auto sys = Start({});
    ASSERT_TRUE(sys);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    std::vector<InputEvent> in;
    try {
        live_->Wait(*sys, UINT32_MAX, in);
        ADD_FAILURE() << "the wait went on after the window was closed";
    } catch (const zp::ForcedStop& stop) {
        EXPECT_EQ(stop.exitCode, 0);
    }
    ASSERT_FALSE(sys->trace().Lines().empty());
    EXPECT_NE(sys->trace().Lines().back().find("stopped: the window was closed"),
              std::string::npos);
}

TEST_F(LiveBackendTest, PressesEscapeOnlyWhenSecondsAreGiven) {
    zp::HostOptions opts;
    opts.seconds = 0;
    opts.secondsGiven = true;
    auto sys = Start(opts);
    ASSERT_TRUE(sys);
    std::vector<InputEvent> in;
    live_->Wait(*sys, UINT32_MAX, in);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0].type, InputEvent::Type::KeyDown);
    EXPECT_EQ(in[0].vk, VK_ESCAPE);
    EXPECT_EQ(in[1].type, InputEvent::Type::KeyUp);

    // Without ZANDREL_SECONDS the run waits for a person: only the timer ends this wait.
    zp::HostOptions plain;
    plain.seconds = 0;
    sys.reset();
    sys = Start(plain);
    ASSERT_TRUE(sys);
    in.clear();
    live_->Wait(*sys, 20, in);
    EXPECT_TRUE(in.empty());
}

}  // namespace

#endif  // ZANDREL_HAVE_SDL2
