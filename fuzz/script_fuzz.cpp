// script_fuzz.cpp — the input-script reader on random text.
//
// Oracle: a script either parses, with every event inside its documented range (a move on
// the screen, a wait of at most a day and all waits together at most 10^9 ms, a text of
// printable characters that every one can be typed, a key that makes key strokes), or it is
// refused with one line naming a line of the script. A parsed script written out again line
// by line parses to the same events, and the trace's description of a `type` line never
// carries its text.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/script.h"
#include "kernel/text.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

const char* Button(uint8_t b) { return b == 0 ? "left" : b == 1 ? "right" : "middle"; }

// One event as a script line; a key event keeps its own line's words.
std::string Render(const zp::ScriptEvent& e, const std::vector<std::string>& lines) {
    using K = zp::ScriptEvent::Kind;
    switch (e.kind) {
        case K::Wait:
            return "wait " + std::to_string(e.ms);
        case K::Move:
            return "move " + std::to_string(e.x) + " " + std::to_string(e.y);
        case K::Press:
            return std::string("press ") + Button(e.button);
        case K::Release:
            return std::string("release ") + Button(e.button);
        case K::Click:
            return std::string("click ") + Button(e.button);
        case K::Type:
            return "type " + zp::Utf8OfAnsiText(e.text);
        case K::ClickItem:
            return "click-item " + std::to_string(static_cast<int16_t>(e.id));
        case K::Key:
            return lines[static_cast<size_t>(e.line - 1)];
    }
    return {};
}

bool SameEvent(const zp::ScriptEvent& a, const zp::ScriptEvent& b) {
    return a.kind == b.kind && a.ms == b.ms && a.x == b.x && a.y == b.y && a.button == b.button &&
           a.vk == b.vk && a.shift == b.shift && a.ctrl == b.ctrl && a.alt == b.alt &&
           a.text == b.text && a.id == b.id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (size_t p = 0; p <= text.size();) {
        size_t nl = text.find('\n', p);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(p, nl - p));
        p = nl + 1;
    }
    const zp::ScriptResult r = zp::ParseScript(text, kWidth, kHeight);
    if (!r.ok) {
        ZFUZZ_CHECK(!r.error.empty(), "a refusal without a reason");
        ZFUZZ_CHECK(r.error.find('\n') == std::string::npos, "a refusal of more than one line");
        ZFUZZ_CHECK(r.errorLine >= 1 && r.errorLine <= static_cast<int>(lines.size()) + 1,
                    "a refusal names line " + std::to_string(r.errorLine));
        return 0;
    }
    uint64_t total = 0;
    std::string again;
    for (const zp::ScriptEvent& e : r.events) {
        using K = zp::ScriptEvent::Kind;
        ZFUZZ_CHECK(e.line >= 1 && e.line <= static_cast<int>(lines.size()));
        switch (e.kind) {
            case K::Wait:
                ZFUZZ_CHECK(e.ms <= 86400000u, "a wait of " + std::to_string(e.ms));
                total += e.ms;
                break;
            case K::Move:
                ZFUZZ_CHECK(e.x >= 0 && e.x < kWidth && e.y >= 0 && e.y < kHeight,
                            "a move off the screen");
                break;
            case K::Press:
            case K::Release:
            case K::Click:
                ZFUZZ_CHECK(e.button <= 2);
                break;
            case K::Type: {
                // ANSI (Windows-1252) characters: printable ASCII and the upper half.
                for (char c : e.text) {
                    const auto u = static_cast<unsigned char>(c);
                    ZFUZZ_CHECK(u >= 0x20 && u != 0x7F, "an unprintable character to type");
                    ZFUZZ_CHECK(!zp::TypeCharacter(c).empty(), "a character no key makes");
                }
                // The description may depend on the text's length only.
                zp::ScriptEvent other = e;
                for (char& c : other.text) c = c == 'q' ? 'z' : 'q';
                ZFUZZ_CHECK(zp::Describe(e) == zp::Describe(other), "the trace shows typed text");
                break;
            }
            case K::Key:
                ZFUZZ_CHECK(!zp::KeyStroke(e).empty(), "a key without strokes");
                break;
            case K::ClickItem:
                break;
        }
        again += Render(e, lines) + "\n";
    }
    ZFUZZ_CHECK(total <= 1000000000u, "waits of " + std::to_string(total) + " ms in all");
    const zp::ScriptResult r2 = zp::ParseScript(again, kWidth, kHeight);
    ZFUZZ_CHECK(r2.ok, "a parsed script written out again is refused: " + r2.error);
    ZFUZZ_CHECK(r2.events.size() == r.events.size(), "written out again, another event count");
    for (size_t i = 0; i < r.events.size(); ++i)
        ZFUZZ_CHECK(SameEvent(r.events[i], r2.events[i]),
                    "event " + std::to_string(i + 1) + " differs when written out again");
    return 0;
}
