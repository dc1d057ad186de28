// headless.cpp — the headless face: virtual clock and scripted input.
#include "host/headless.h"

#include <algorithm>

#include "core/system.h"
#include "user/user.h"
#include "win16.h"

namespace zp {

// Plays a script against a virtual clock. The constructor turns waits into absolute times, Wait
// moves the clock to the next script line or to untilMs, and DeliverNext turns that line into
// input events. next_ and typed_ hold the place in the script between calls. A line that yields no
// input is passed over within the same Wait.
HeadlessBackend::HeadlessBackend(std::vector<ScriptEvent> script, std::ostream& err) : err_(err) {
    uint32_t at = 0;
    for (auto& e : script) {
        if (e.kind == ScriptEvent::Kind::Wait) {
            // Waits add up and are not stored: wait 100, click, wait 50 gives a click at 100 and a
            // script end of 150.
            at += e.ms;
            continue;
        }
        script_.push_back({at, std::move(e)});
    }
    scriptEnd_ = at;
}

HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::Wait(System& sys, uint32_t untilMs, std::vector<InputEvent>& out) {
    for (;;) {
        const uint32_t nextScript = next_ < script_.size() ? script_[next_].at : UINT32_MAX;
        // The clock never runs backwards. At 500 with untilMs 800, a line due at 650 moves it to
        // 650, while one due at 400 is delivered late, at 500.
        const uint32_t t = std::max(sys.Now(), std::min(untilMs, nextScript));
        sys.SetNow(t);
        // When a line is due exactly at untilMs, the input still goes out in this call.
        if (nextScript <= t) {
            if (DeliverNext(sys, out)) return;
            continue;  // nothing came of that line; look again
        }
        return;  // untilMs reached
    }
}

bool HeadlessBackend::DeliverNext(System& sys, std::vector<InputEvent>& out) {
    using K = ScriptEvent::Kind;
    const ScriptEvent& e = script_[next_].event;
    auto pointerAt = [](InputEvent::Type type, POINT pt, uint8_t button) {
        InputEvent ev;
        ev.type = type;
        ev.x = pt.x;
        ev.y = pt.y;
        ev.button = button;
        return ev;
    };
    // A line typing "ab" takes two calls: next_ moves on only after the last character, and the
    // trace is written only before the first.
    if (e.kind == K::Type) {
        if (typed_ == 0) sys.trace().Line("script line %d: %s", e.line, Describe(e).c_str());
        std::vector<InputEvent> keys = TypeCharacter(e.text[typed_]);
        out.insert(out.end(), keys.begin(), keys.end());
        if (++typed_ >= e.text.size()) {
            typed_ = 0;
            ++next_;
        }
        return true;
    }
    // Moving on before the switch means a line that fails is not tried again, so the loop in Wait
    // gets past it.
    ++next_;
    switch (e.kind) {
        case K::Move: {
            POINT pt{static_cast<SHORT>(e.x), static_cast<SHORT>(e.y)};
            out.push_back(pointerAt(InputEvent::Type::MouseMove, pt, 0));
            break;
        }
        case K::Press:
        case K::Release:
        case K::Click: {
            // Buttons act where the cursor is now, so a script moves the pointer first. A click
            // passes both tests below and gives down, then up.
            POINT pt = sys.user().CursorPos();
            if (e.kind != K::Release)
                out.push_back(pointerAt(InputEvent::Type::ButtonDown, pt, e.button));
            if (e.kind != K::Press)
                out.push_back(pointerAt(InputEvent::Type::ButtonUp, pt, e.button));
            break;
        }
        case K::Key: {
            std::vector<InputEvent> keys = KeyStroke(e);
            out.insert(out.end(), keys.begin(), keys.end());
            break;
        }
        case K::ClickItem: {
            POINT pt{};
            // A missing control is reported to both the trace and err_, and the script carries on
            // with its next line.
            if (!sys.user().ControlCenter(static_cast<SHORT>(e.id), &pt)) {
                sys.trace().Line("script error line %d: no control %d", e.line,
                                 static_cast<SHORT>(e.id));
                err_ << "zandrel: script error line " << e.line << ": no control "
                     << static_cast<SHORT>(e.id) << "\n";
                return false;
            }
            sys.trace().Line("script line %d: %s at %d,%d", e.line, Describe(e).c_str(), pt.x,
                             pt.y);
            out.push_back(pointerAt(InputEvent::Type::MouseMove, pt, 0));
            out.push_back(pointerAt(InputEvent::Type::ButtonDown, pt, 0));
            out.push_back(pointerAt(InputEvent::Type::ButtonUp, pt, 0));
            // Returns here because the trace line above, with the position found, replaces the
            // common one below.
            return true;
        }
        default:
            return false;
    }
    sys.trace().Line("script line %d: %s", e.line, Describe(e).c_str());
    return true;
}

}  // namespace zp
