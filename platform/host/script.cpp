// script.cpp — parsing the headless input script and turning its key events
// into host input.
#include "host/script.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "kernel/text.h"
#include "win16.h"

namespace zp {

namespace {

// Parses the input script into events and expands key events into the single presses and releases
// a host receives. ParseScript goes line by line, and the first bad line fails the whole script.
// KeyStroke and TypeCharacter both send their keys through KeyPresser, which tracks the held
// modifiers and asks KeyCharacter what character each press gives. The tables are read in both
// directions: kKeyNames from name to key and back, kShiftedDigits and kOemKeys from key to
// character and from character to key.
constexpr uint32_t kMaxWaitMs = 86400000;
constexpr uint64_t kMaxScriptMs = 1000000000;  // all waits together: about 11 days

struct KeyName {
    const char* name;
    uint16_t vk;
};

// Names of the keys that are not letters or digits; the first name of a key
// is the one used to describe it.
constexpr KeyName kKeyNames[] = {
    {"f1", 0x70},         {"f2", 0x71},           {"f3", 0x72},          {"f4", 0x73},
    {"f5", 0x74},         {"f6", 0x75},           {"f7", 0x76},          {"f8", 0x77},
    {"f9", 0x78},         {"f10", 0x79},          {"f11", 0x7A},         {"f12", 0x7B},
    {"enter", VK_RETURN}, {"escape", VK_ESCAPE},  {"esc", VK_ESCAPE},    {"tab", VK_TAB},
    {"space", VK_SPACE},  {"backspace", VK_BACK}, {"delete", VK_DELETE}, {"insert", VK_INSERT},
    {"home", VK_HOME},    {"end", VK_END},        {"pageup", VK_PRIOR},  {"pagedown", VK_NEXT},
    {"left", VK_LEFT},    {"right", VK_RIGHT},    {"up", VK_UP},         {"down", VK_DOWN},
    {"shift", VK_SHIFT},  {"ctrl", VK_CONTROL},   {"alt", VK_MENU},
};

// The punctuation keys of the US layout: key, its character, and with shift.
struct OemKey {
    uint16_t vk;
    char plain, shifted;
};
constexpr OemKey kOemKeys[] = {
    {0xBA, ';', ':'},  {0xBB, '=', '+'}, {0xBC, ',', '<'},  {0xBD, '-', '_'},
    {0xBE, '.', '>'},  {0xBF, '/', '?'}, {0xC0, '`', '~'},  {0xDB, '[', '{'},
    {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'},
};
// Indexed by the digit itself: entry 0 is ')' and entry 2 is '@'.
constexpr const char* kShiftedDigits = ")!@#$%^&*(";

// The whole string must be a decimal number: "5ms" fails because p stops before e, and "+5" fails
// because from_chars takes no plus sign. On failure out may already have been changed, so callers
// use it only after true.
bool ParseInt(const std::string& s, long lo, long hi, long& out) {
    if (s.empty() || s.size() > 10) return false;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && out >= lo && out <= hi;
}

// Names must come in lower case, so ParseScript lowers the text first. Letter and digit keys have
// the codes of their upper-case ASCII characters: "a" gives 0x41. On false vk is left as it was.
bool LookupKey(const std::string& name, uint16_t& vk) {
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        vk = static_cast<uint16_t>('A' + (name[0] - 'a'));
        return true;
    }
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        vk = static_cast<uint16_t>(name[0]);
        return true;
    }
    for (const auto& k : kKeyNames) {
        if (name == k.name) {
            vk = k.vk;
            return true;
        }
    }
    return false;
}

std::string NameOfKey(uint16_t vk) {
    if (vk >= 'A' && vk <= 'Z') return std::string(1, static_cast<char>(vk - 'A' + 'a'));
    if (vk >= '0' && vk <= '9') return std::string(1, static_cast<char>(vk));
    for (const auto& k : kKeyNames)
        if (k.vk == vk) return k.name;
    return "0x" + std::to_string(vk);
}

bool IsModifier(uint16_t vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU; }

const char* ButtonName(uint8_t b) { return b == 0 ? "left" : b == 1 ? "right" : "middle"; }

bool ParseButton(const std::string& s, uint8_t& b) {
    std::string l = AnsiLowerText(s);
    if (l == "left")
        b = 0;
    else if (l == "right")
        b = 1;
    else if (l == "middle")
        b = 2;
    else
        return false;
    return true;
}

// Any run of blanks separates two words, so extra blanks between arguments do no harm and a blank
// string gives no words.
std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Presses and releases keys while keeping track of the modifiers held.
class KeyPresser {
public:
    explicit KeyPresser(std::vector<InputEvent>& out) : out_(out) {}
    // The modifier state is set before the event is made, so the press of Shift itself already
    // says shift is held, and its release in Up says it no longer is.
    void Down(uint16_t vk) {
        Set(vk, true);
        InputEvent e = Make(InputEvent::Type::KeyDown, vk);
        // A modifier gives no character of its own; any other key gets the one that fits the
        // modifiers pressed so far, which is why they must go down first.
        e.ch = IsModifier(vk) ? 0 : KeyCharacter(vk, shift_, ctrl_, alt_);
        out_.push_back(e);
    }
    void Up(uint16_t vk) {
        Set(vk, false);
        out_.push_back(Make(InputEvent::Type::KeyUp, vk));
    }

private:
    void Set(uint16_t vk, bool down) {
        if (vk == VK_SHIFT) shift_ = down;
        if (vk == VK_CONTROL) ctrl_ = down;
        if (vk == VK_MENU) alt_ = down;
    }
    InputEvent Make(InputEvent::Type t, uint16_t vk) const {
        InputEvent e;
        e.type = t;
        e.vk = vk;
        e.shift = shift_;
        e.ctrl = ctrl_;
        e.alt = alt_;
        return e;
    }
    // A reference: the caller's vector must outlive the presser.
    std::vector<InputEvent>& out_;
    bool shift_ = false, ctrl_ = false, alt_ = false;
};

}  // namespace

uint8_t KeyCharacter(uint16_t vk, bool shift, bool ctrl, bool alt) {
    (void)alt;  // Alt keeps the character; the message that carries it differs
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl is tested before Shift, so Ctrl+C and Ctrl+Shift+C both give 'C' - 'A' + 1 = 3, the
        // ASCII control code.
        if (ctrl) return static_cast<uint8_t>(vk - 'A' + 1);
        return static_cast<uint8_t>(shift ? vk : vk - 'A' + 'a');
    }
    // With Ctrl held, only these four keys beside the letters give a character; digits,
    // punctuation and Tab give 0. Enter changes from '\r' to '\n' and Backspace from 0x08 to 0x7F.
    if (ctrl) {
        if (vk == VK_RETURN) return '\n';
        if (vk == VK_BACK) return 0x7F;
        if (vk == VK_ESCAPE) return 0x1B;
        if (vk == VK_SPACE) return ' ';
        return 0;
    }
    if (vk >= '0' && vk <= '9') return static_cast<uint8_t>(shift ? kShiftedDigits[vk - '0'] : vk);
    for (const auto& k : kOemKeys)
        if (k.vk == vk) return static_cast<uint8_t>(shift ? k.shifted : k.plain);
    switch (vk) {
        case VK_SPACE:
            return ' ';
        case VK_RETURN:
            return '\r';
        case VK_ESCAPE:
            return 0x1B;
        case VK_TAB:
            return '\t';
        case VK_BACK:
            return 0x08;
        default:
            return 0;
    }
}

// The reverse of KeyCharacter: finds the key, and whether Shift is needed, for one ANSI character.
// 'A' gives four events: Shift down, A down, A up, Shift up. An empty result means no key types
// it, which ParseScript relies on to refuse the character.
std::vector<InputEvent> TypeCharacter(char c) {
    uint16_t vk = 0;
    bool shift = false;
    // The cast matters where char is signed: there the upper half would be negative and never
    // reach 0x80.
    if (static_cast<uint8_t>(c) >= 0x80) {
        // The US layout has no key for the upper half of ANSI: such a character comes on a
        // key of its own, as the layout that has it would give it.
        InputEvent e;
        e.type = InputEvent::Type::KeyDown;
        e.vk = kVkOtherLayout;
        e.ch = static_cast<uint8_t>(c);
        // The press is copied into the vector before e is reused for the release, which carries no
        // character.
        std::vector<InputEvent> out{e};
        e.type = InputEvent::Type::KeyUp;
        e.ch = 0;
        out.push_back(e);
        return out;
    }
    if (c >= 'a' && c <= 'z') {
        vk = static_cast<uint16_t>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
        vk = static_cast<uint16_t>(c);
        shift = true;
    } else if (c >= '0' && c <= '9') {
        vk = static_cast<uint16_t>(c);
    } else if (c == ' ') {
        vk = VK_SPACE;
    } else {
        // No character stands in both tables or twice in one, so the scans need not stop at a
        // match. '@' is found at 2 and becomes the key '2' with Shift; '+' becomes 0xBB with
        // Shift.
        for (int d = 0; d < 10; ++d)
            if (kShiftedDigits[d] == c) vk = static_cast<uint16_t>('0' + d), shift = true;
        for (const auto& k : kOemKeys) {
            if (k.plain == c) vk = k.vk;
            if (k.shifted == c) vk = k.vk, shift = true;
        }
    }
    std::vector<InputEvent> out;
    // No key was found. Tab ends here too: KeyCharacter can give it, but this function has no
    // entry for it.
    if (vk == 0) return out;
    KeyPresser p(out);
    if (shift) p.Down(VK_SHIFT);
    p.Down(vk);
    p.Up(vk);
    if (shift) p.Up(VK_SHIFT);
    return out;
}

// Modifiers go down before the key and come up after it in reverse order, so ctrl+a gives Ctrl
// down, A down, A up, Ctrl up. The key's own events therefore carry every modifier asked for.
std::vector<InputEvent> KeyStroke(const ScriptEvent& e) {
    std::vector<InputEvent> out;
    KeyPresser p(out);
    if (e.shift) p.Down(VK_SHIFT);
    if (e.ctrl) p.Down(VK_CONTROL);
    if (e.alt) p.Down(VK_MENU);
    p.Down(e.vk);
    p.Up(e.vk);
    if (e.alt) p.Up(VK_MENU);
    if (e.ctrl) p.Up(VK_CONTROL);
    if (e.shift) p.Up(VK_SHIFT);
    return out;
}

// Built as a script event so that it takes the same path as the script line "key escape".
std::vector<InputEvent> EscapeStroke() {
    ScriptEvent e;
    e.kind = ScriptEvent::Kind::Key;
    e.vk = VK_ESCAPE;
    return KeyStroke(e);
}

std::string Describe(const ScriptEvent& e) {
    using K = ScriptEvent::Kind;
    switch (e.kind) {
        case K::Wait:
            return "wait " + std::to_string(e.ms);
        case K::Move:
            return "move " + std::to_string(e.x) + " " + std::to_string(e.y);
        case K::Press:
            return std::string("press ") + ButtonName(e.button);
        case K::Release:
            return std::string("release ") + ButtonName(e.button);
        case K::Click:
            return std::string("click ") + ButtonName(e.button);
        case K::Key: {
            std::string s = "key ";
            // The order is fixed, whatever the script wrote: "alt+shift+a" is described as "key
            // shift+alt+a".
            if (e.shift) s += "shift+";
            if (e.ctrl) s += "ctrl+";
            if (e.alt) s += "alt+";
            return s + NameOfKey(e.vk);
        }
        case K::Type:
            // Only the length is told, because typed text may hold a password.
            return "type (" + std::to_string(e.text.size()) + " chars)";
        case K::ClickItem:
            return "click-item " + std::to_string(e.id);
    }
    return "?";
}

ScriptResult ParseScript(const std::string& text, int screenWidth, int screenHeight) {
    ScriptResult r;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    uint64_t totalMs = 0;
    // Each error leaves through here. The events parsed so far are dropped, so a caller never gets
    // half a script, and lineNo is captured by reference to name the line being read.
    auto fail = [&](std::string what) {
        r.ok = false;
        r.events.clear();
        r.errorLine = lineNo;
        r.error = std::move(what);
        return r;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        // getline cuts at '\n' only, so a file with CRLF line ends would leave '\r' on the last
        // argument or in the typed text.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        size_t start = raw.find_first_not_of(" \t");
        if (start == std::string::npos || raw[start] == '#') continue;
        size_t cmdEnd = raw.find_first_of(" \t", start);
        std::string cmd = AnsiLowerText(
            raw.substr(start, cmdEnd == std::string::npos ? std::string::npos : cmdEnd - start));
        ScriptEvent e;
        e.line = lineNo;
        // Handled before the line is split into words, since splitting would lose blanks that are
        // to be typed: "type" followed by two blanks and "a" types a blank and then "a".
        if (cmd == "type") {
            // The text is everything after the one blank that follows the word.
            if (cmdEnd == std::string::npos || cmdEnd + 1 >= raw.size())
                return fail("type needs the text to type");
            e.kind = ScriptEvent::Kind::Type;
            // UTF-8 in the file, the ANSI (Windows-1252) characters typed.
            size_t bad = 0;
            if (!AnsiOfUtf8Text(raw.substr(cmdEnd + 1), &e.text, &bad))
                return fail("type: character " + std::to_string(bad) +
                            " of the text is not an ANSI (Windows-1252) character, or not "
                            "UTF-8");
            // Tried out now, with the events thrown away, so that a character without a key is an
            // error on its line and not a silent gap during the run. The position told counts from
            // 1.
            for (size_t i = 0; i < e.text.size(); ++i) {
                if (TypeCharacter(e.text[i]).empty())
                    return fail("type: character " + std::to_string(i + 1) +
                                " of the text has no key (a control character)");
            }
            r.events.push_back(std::move(e));
            continue;
        }
        std::vector<std::string> args =
            Words(cmdEnd == std::string::npos ? std::string() : raw.substr(cmdEnd));
        if (cmd == "wait") {
            long ms = 0;
            if (args.size() != 1 || !ParseInt(args[0], 0, kMaxWaitMs, ms))
                return fail("wait needs one number of milliseconds, 0 to " +
                            std::to_string(kMaxWaitMs));
            e.kind = ScriptEvent::Kind::Wait;
            e.ms = static_cast<uint32_t>(ms);
            // Summed in 64 bits and checked after each wait, so the total cannot wrap. Eleven
            // waits of the longest length make 950400000 and pass; a twelfth makes 1036800000 and
            // fails.
            totalMs += e.ms;
            if (totalMs > kMaxScriptMs)
                return fail("the waits add up to more than " + std::to_string(kMaxScriptMs) +
                            " ms");
        } else if (cmd == "move") {
            long x = 0, y = 0;
            // The last valid pixel is one less than the size: on a screen 640 wide, X runs from 0
            // to 639.
            if (args.size() != 2 || !ParseInt(args[0], 0, screenWidth - 1, x) ||
                !ParseInt(args[1], 0, screenHeight - 1, y))
                return fail("move needs X and Y inside the " + std::to_string(screenWidth) + "x" +
                            std::to_string(screenHeight) + " screen");
            e.kind = ScriptEvent::Kind::Move;
            e.x = static_cast<int>(x);
            e.y = static_cast<int>(y);
        } else if (cmd == "press" || cmd == "release" || cmd == "click") {
            if (args.size() != 1 || !ParseButton(args[0], e.button))
                return fail(cmd + " needs a button: left, right or middle");
            e.kind = cmd == "press"     ? ScriptEvent::Kind::Press
                     : cmd == "release" ? ScriptEvent::Kind::Release
                                        : ScriptEvent::Kind::Click;
        } else if (cmd == "key") {
            if (args.size() != 1)
                return fail("key needs one key name, with shift+, ctrl+ or alt+ before it");
            e.kind = ScriptEvent::Kind::Key;
            std::string spec = AnsiLowerText(args[0]);
            std::vector<std::string> parts;
            size_t from = 0;
            // Splits at each '+': "ctrl+shift+f4" gives three parts. A '+' at either end or two
            // together leave an empty part, which LookupKey refuses as unknown.
            for (;;) {
                size_t plus = spec.find('+', from);
                parts.push_back(spec.substr(from, plus == std::string::npos ? plus : plus - from));
                if (plus == std::string::npos) break;
                from = plus + 1;
            }
            for (size_t i = 0; i < parts.size(); ++i) {
                uint16_t vk = 0;
                if (!LookupKey(parts[i], vk))
                    return fail("key: unknown key name \"" + parts[i] + "\"");
                // The last part is the key to strike and may be a modifier itself, so "key shift"
                // is valid. The parts before it must be modifiers, each given once.
                if (i + 1 == parts.size()) {
                    e.vk = vk;
                    break;
                }
                bool* flag = vk == VK_SHIFT     ? &e.shift
                             : vk == VK_CONTROL ? &e.ctrl
                             : vk == VK_MENU    ? &e.alt
                                                : nullptr;
                if (!flag) return fail("key: \"" + parts[i] + "\" is not shift, ctrl or alt");
                if (*flag) return fail("key: \"" + parts[i] + "\" given twice");
                *flag = true;
            }
            // With "shift+shift" the first part sets the flag and the last becomes the key, which
            // passes the checks above; KeyStroke would then press Shift twice.
            if ((e.vk == VK_SHIFT && e.shift) || (e.vk == VK_CONTROL && e.ctrl) ||
                (e.vk == VK_MENU && e.alt))
                return fail("key: a modifier held with itself");
        } else if (cmd == "click-item") {
            long id = 0;
            // A 16-bit id may be written signed or unsigned: -1 and 65535 both become 0xFFFF in
            // the cast below.
            if (args.size() != 1 || !ParseInt(args[0], -32768, 65535, id))
                return fail("click-item needs a control id, -32768 to 65535");
            e.kind = ScriptEvent::Kind::ClickItem;
            e.id = static_cast<uint16_t>(id);
        } else if (cmd.rfind("type", 0) == 0) {
            // A mistyped type line (no blank after the word) may hold a password: its text
            // is not repeated.
            return fail(
                "unknown event: the line begins with \"type\" but has no blank after it "
                "(its text is not shown)");
        } else {
            return fail("unknown event \"" + cmd +
                        "\" (known: wait, move, press, release, click, key, type, click-item)");
        }
        r.events.push_back(std::move(e));
    }
    // A script that is empty or holds only blank lines and '#' lines is valid and has no events.
    r.ok = true;
    return r;
}

}  // namespace zp
