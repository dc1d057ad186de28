// script_test.cpp — the input script: every event kind, key names and
// modifiers, typed characters, and refused lines with their numbers.
#include "host/script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "win16.h"

namespace {

using zp::InputEvent;
using zp::ParseScript;
using zp::ScriptEvent;
using K = ScriptEvent::Kind;

// Binary mode keeps the bytes as they are on disk, line ends included. A file that cannot be
// opened gives an empty string and no error here, so a wrong path first shows up in the caller's
// checks.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(HostScript, ParsesEveryEventKind) {
    auto r = ParseScript(ReadFile(ZANDREL_TESTDATA "/host/every_event.txt"), 640, 480);
    ASSERT_TRUE(r.ok) << r.errorLine << ": " << r.error;
    // An ASSERT, because the lines below index up to e[13] and must not run on a shorter list.
    ASSERT_EQ(r.events.size(), 14u);
    const auto& e = r.events;
    EXPECT_EQ(e[0].kind, K::Wait);
    EXPECT_EQ(e[0].ms, 250u);
    EXPECT_EQ(e[0].line, 3);
    EXPECT_EQ(e[1].kind, K::Move);
    EXPECT_EQ(e[1].x, 10);
    EXPECT_EQ(e[1].y, 20);
    EXPECT_EQ(e[2].kind, K::Press);
    EXPECT_EQ(e[2].button, 0);
    EXPECT_EQ(e[3].kind, K::Release);
    EXPECT_EQ(e[3].button, 1);
    EXPECT_EQ(e[4].kind, K::Click);
    EXPECT_EQ(e[4].button, 2);
    EXPECT_EQ(e[5].kind, K::Key);
    // The virtual-key code of a letter is its capital's ASCII code, so 'A' here says nothing about
    // Shift; the flags carry that.
    EXPECT_EQ(e[5].vk, 'A');
    EXPECT_FALSE(e[5].shift || e[5].ctrl || e[5].alt);
    EXPECT_EQ(e[6].vk, VK_TAB);
    EXPECT_TRUE(e[6].shift);
    EXPECT_FALSE(e[6].ctrl);
    EXPECT_EQ(e[7].vk, VK_DELETE);
    EXPECT_TRUE(e[7].ctrl && e[7].alt && !e[7].shift);
    EXPECT_EQ(e[8].vk, VK_MENU);
    // When the modifier key is itself the key, it goes into vk and its flag stays clear. KeyStroke
    // sets the flag later, on the key-down it makes.
    EXPECT_FALSE(e[8].alt);
    EXPECT_EQ(e[9].vk, VK_F12);
    EXPECT_EQ(e[10].kind, K::Type);
    EXPECT_EQ(e[10].text, "Hi there!");
    EXPECT_EQ(e[11].kind, K::ClickItem);
    EXPECT_EQ(e[11].id, 1);
    // The id must compare equal to 65535, the top of the accepted range, so the field has to be
    // wider than a signed 16-bit number.
    EXPECT_EQ(e[12].id, 0xFFFF);
    EXPECT_EQ(e[13].ms, 0u);
    EXPECT_EQ(e[13].line, 16);
}

// A type line may hold a password, so Describe gives only the length of its text. The other kinds
// come back in the script's own words.
TEST(HostScript, DescribesEventsWithoutTypedText) {
    auto r = ParseScript("key shift+tab\ntype Secret 7\nclick right\nmove 1 2\n", 640, 480);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(zp::Describe(r.events[0]), "key shift+tab");
    // Six letters, the blank and the digit make 8: the blank inside the text counts.
    EXPECT_EQ(zp::Describe(r.events[1]), "type (8 chars)");
    EXPECT_EQ(zp::Describe(r.events[2]), "click right");
    EXPECT_EQ(zp::Describe(r.events[3]), "move 1 2");
}

TEST(HostScript, TypeKeepsTheRestOfTheLine) {
    // Only the first blank after the word separates it from the text. The second blank and the one
    // at the end are typed, while the carriage return goes with the line end.
    auto r = ParseScript("type  two blanks \r\n", 640, 480);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.events[0].text, " two blanks ");
}

// Positions count from 1 at the start of the text, after "type ": the a is character 1, so
// whatever is wrong after it is character 2.
const char kNotAnsi2[] =
    "type: character 2 of the text is not an ANSI (Windows-1252) character, or not UTF-8";
const char kNotAnsi4[] =
    "type: character 4 of the text is not an ANSI (Windows-1252) character, or not UTF-8";

// Limits are tried just past their edge: 86400000 ms is 24 hours, so 86400001 is refused, and on a
// screen 640 wide the last X is 639, so 640 is refused.
TEST(HostScript, RefusedLinesGiveTheirNumber) {
    struct Case {
        // The literal for U+4E2D is split before its b because a hex escape takes in every hex
        // digit that follows; unsplit, \xADb would be read as one value too large for a char.
        const char* script;
        int line;
        // Compared word for word, so rewording a message in the parser means changing it here as
        // well.
        const char* error;
    } cases[] = {
        {"jump 3", 1,
         "unknown event \"jump\" (known: wait, move, press, release, click, key, "
         "type, click-item)"},
        {"# ok\n\nwait", 3, "wait needs one number of milliseconds, 0 to 86400000"},
        {"wait -5", 1, "wait needs one number of milliseconds, 0 to 86400000"},
        {"wait 10ms", 1, "wait needs one number of milliseconds, 0 to 86400000"},
        {"wait 86400001", 1, "wait needs one number of milliseconds, 0 to 86400000"},
        {"wait 100 200", 1, "wait needs one number of milliseconds, 0 to 86400000"},
        {"move 1 2 3", 1, "move needs X and Y inside the 640x480 screen"},
        {"click left right", 1, "click needs a button: left, right or middle"},
        {"move 640 0", 1, "move needs X and Y inside the 640x480 screen"},
        {"move 0 -1", 1, "move needs X and Y inside the 640x480 screen"},
        {"move 5", 1, "move needs X and Y inside the 640x480 screen"},
        {"click", 1, "click needs a button: left, right or middle"},
        {"press both", 1, "press needs a button: left, right or middle"},
        {"key", 1, "key needs one key name, with shift+, ctrl+ or alt+ before it"},
        {"key a b", 1, "key needs one key name, with shift+, ctrl+ or alt+ before it"},
        {"key f13", 1, "key: unknown key name \"f13\""},
        {"key shift+", 1, "key: unknown key name \"\""},
        {"key a+b", 1, "key: \"a\" is not shift, ctrl or alt"},
        {"key alt+alt+x", 1, "key: \"alt\" given twice"},
        {"key shift+shift", 1, "key: a modifier held with itself"},
        {"type", 1, "type needs the text to type"},
        {"type ", 1, "type needs the text to type"},
        // A Latin-1 byte is not UTF-8; a character outside ANSI has no ANSI character.
        {"type caf\xE9", 1, kNotAnsi4},
        {"wait 1\ntype a\xE4\xB8\xAD"
         "b",
         2, kNotAnsi2},                            // U+4E2D
        {"type a\xF0\x9F\x98\x80", 1, kNotAnsi2},  // U+1F600, four bytes
        {"type a\xE2\x82", 1, kNotAnsi2},          // cut short
        {"type a\xC1\xA9", 1, kNotAnsi2},          // an overlong ')'
        {"type a\xED\xA0\x80", 1, kNotAnsi2},      // a surrogate
        {"type a\xC2\x81", 1, kNotAnsi2},          // U+0081, which 1252 leaves out
        {"type a\tb", 1, "type: character 2 of the text has no key (a control character)"},
        // A mistyped type line may hold a password: it is not repeated, nor lower-cased.
        {"typeSECRETPW", 1,
         "unknown event: the line begins with \"type\" but has no blank after it (its text "
         "is not shown)"},
        {"  TYPE:Hunter2", 1,
         "unknown event: the line begins with \"type\" but has no blank after it (its text "
         "is not shown)"},
        {"click-item", 1, "click-item needs a control id, -32768 to 65535"},
        {"click-item 65536", 1, "click-item needs a control id, -32768 to 65535"},
    };
    for (const auto& c : cases) {
        auto r = ParseScript(c.script, 640, 480);
        EXPECT_FALSE(r.ok) << c.script;
        EXPECT_EQ(r.errorLine, c.line) << c.script;
        EXPECT_EQ(r.error, c.error) << c.script;
        // A refused script gives no events at all, even when lines before the fault were good, as
        // with the "wait 1" ahead of the bad type line.
        EXPECT_TRUE(r.events.empty());
    }
}

TEST(HostScript, WaitsMayNotAddUpBeyondTheLimit) {
    std::string s;
    for (int i = 0; i < 12; ++i) s += "wait 86400000\n";
    auto r = ParseScript(s, 640, 480);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorLine, 12);
}

TEST(HostScript, TypedCharactersUseShiftForCapitalsAndSymbols) {
    struct Case {
        char c;
        uint16_t vk;
        bool shift;
    } cases[] = {{'a', 'A', false}, {'Z', 'Z', true},       {'7', '7', false},
                 {'!', '1', true},  {' ', VK_SPACE, false}, {'-', 0xBD, false},
                 {'_', 0xBD, true}, {'"', 0xDE, true},      {'~', 0xC0, true}};
    for (const auto& c : cases) {
        auto keys = zp::TypeCharacter(c.c);
        // Without Shift the events are key down and key up. With it they are Shift down, key down,
        // key up, Shift up, which is why the key's own events move from indexes 0 and 1 to 1 and
        // 2.
        ASSERT_EQ(keys.size(), c.shift ? 4u : 2u) << c.c;
        const InputEvent& down = keys[c.shift ? 1 : 0];
        EXPECT_EQ(down.type, InputEvent::Type::KeyDown);
        EXPECT_EQ(down.vk, c.vk) << c.c;
        EXPECT_EQ(down.ch, static_cast<uint8_t>(c.c)) << c.c;
        EXPECT_EQ(down.shift, c.shift) << c.c;
        EXPECT_EQ(keys[c.shift ? 2 : 1].type, InputEvent::Type::KeyUp);
        if (c.shift) {
            EXPECT_EQ(keys[0].vk, VK_SHIFT);
            EXPECT_EQ(keys[3].vk, VK_SHIFT);
            EXPECT_EQ(keys[3].type, InputEvent::Type::KeyUp);
            // The flag tells the state after the event, so it is already clear on Shift's own
            // release.
            EXPECT_FALSE(keys[3].shift);
        }
    }
    // A control character yields no events; ParseScript refuses it earlier with "has no key".
    EXPECT_TRUE(zp::TypeCharacter('\t').empty());
    // The upper half of ANSI, which the US layout lacks, on a key of its own, without Shift.
    for (char c : {'\x80', '\xC9', '\xE9', '\xFF'}) {
        auto keys = zp::TypeCharacter(c);
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].type, InputEvent::Type::KeyDown);
        EXPECT_EQ(keys[0].vk, zp::kVkOtherLayout);
        // The cast matters where char is signed: '\xE9' would otherwise compare as -23 instead of
        // 233.
        EXPECT_EQ(keys[0].ch, static_cast<uint8_t>(c));
        EXPECT_FALSE(keys[0].shift);
        EXPECT_EQ(keys[1].type, InputEvent::Type::KeyUp);
        EXPECT_EQ(keys[1].vk, zp::kVkOtherLayout);
    }
}

// A type line is UTF-8 in the file and types its ANSI (Windows-1252) characters, those of
// 0x80 to 0x9F included.
TEST(HostScript, TypeTakesUtf8AndTypesAnsi) {
    const struct {
        const char* line;
        // The expected ANSI bytes, one for each character, so size() is also the count Describe
        // must report: "caf\xC3\xA9" has five bytes in the script but four here.
        std::string typed;
    } cases[] = {
        {"type caf\xC3\xA9", "caf\xE9"},                    // é
        {"type \xC3\x89T\xC3\x89", "\xC9T\xC9"},            // ÉTÉ
        {"type \xE2\x82\xAC 5", "\x80 5"},                  // the euro sign
        {"type \xC5\x92uvre \xC5\xB8", "\x8Cuvre \x9F"},    // Œuvre Ÿ
        {"type \xC2\xA0\xC2\xBD\xC3\xBF", "\xA0\xBD\xFF"},  // no-break space, ½, ÿ
    };
    for (const auto& c : cases) {
        auto r = ParseScript(c.line, 640, 480);
        ASSERT_TRUE(r.ok) << c.line << ": " << r.error;
        ASSERT_EQ(r.events.size(), 1u);
        EXPECT_EQ(r.events[0].text, c.typed) << c.line;
        EXPECT_EQ(zp::Describe(r.events[0]), "type (" + std::to_string(c.typed.size()) + " chars)");
    }
}

TEST(HostScript, KeyStrokeHoldsModifiersAroundTheKey) {
    // The last line has no line end and must still give an event.
    auto r = ParseScript("key alt+s\nkey ctrl+c\nkey enter\nkey alt", 640, 480);
    ASSERT_TRUE(r.ok);
    auto alt = zp::KeyStroke(r.events[0]);
    ASSERT_EQ(alt.size(), 4u);
    EXPECT_EQ(alt[0].vk, VK_MENU);
    EXPECT_EQ(alt[1].vk, 'S');
    EXPECT_TRUE(alt[1].alt);
    // The code is the capital's, but the character stays small because Shift is not held.
    EXPECT_EQ(alt[1].ch, 's');
    EXPECT_EQ(alt[3].vk, VK_MENU);
    EXPECT_EQ(alt[3].type, InputEvent::Type::KeyUp);
    auto ctrl = zp::KeyStroke(r.events[1]);
    // c is the third letter, hence 3.
    EXPECT_EQ(ctrl[1].ch, 3);  // ctrl+c makes the control character
    auto enter = zp::KeyStroke(r.events[2]);
    ASSERT_EQ(enter.size(), 2u);
    EXPECT_EQ(enter[0].ch, '\r');
    auto bare = zp::KeyStroke(r.events[3]);
    ASSERT_EQ(bare.size(), 2u);
    EXPECT_EQ(bare[0].vk, VK_MENU);
    // The parsed event has its alt flag clear, yet the key-down reports Alt as held and the key-up
    // as released, with no character.
    EXPECT_TRUE(bare[0].alt);
    EXPECT_EQ(bare[0].ch, 0);
    EXPECT_FALSE(bare[1].alt);
}

}  // namespace
