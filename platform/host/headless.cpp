// headless.cpp — the headless backend: virtual clock, scripted input, automatic
// Escape, forced stop and the recordings.
#include "host/headless.h"

#include <algorithm>
#include <cctype>

#include "core/system.h"
#include "gdi/gdi.h"
#include "sound/sound.h"
#include "user/user.h"
#include "win16.h"

namespace zp {

namespace {
constexpr const char* kSaverClass = "WindowsScreenSaverClass";

bool EndsWithPng(const std::string& p) {
    if (p.size() < 4) return false;
    std::string e = p.substr(p.size() - 4);
    for (auto& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e == ".png";
}
}  // namespace

HeadlessBackend::HeadlessBackend(std::vector<ScriptEvent> script, HostOptions opts,
                                 std::ostream& out, std::ostream& err)
    : opts_(std::move(opts)), out_(out), err_(err) {
    uint32_t at = 0;
    for (auto& e : script) {
        if (e.kind == ScriptEvent::Kind::Wait) {
            at += e.ms;
            continue;
        }
        script_.push_back({at, std::move(e)});
    }
    escapeAt_ = at + opts_.seconds * 1000;
    wantPng_ = !opts_.recordPath.empty() && EndsWithPng(opts_.recordPath);
}

HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::Wait(System& sys, uint32_t untilMs, std::vector<InputEvent>& out) {
    for (;;) {
        const uint32_t now = sys.Now();
        const uint32_t nextScript = next_ < script_.size() ? script_[next_].at : UINT32_MAX;
        const uint32_t deadline = escapeSent_ ? stopAt_ : escapeAt_;
        uint32_t t = std::max(now, std::min({untilMs, nextScript, deadline}));
        sys.SetNow(t);
        if (escapeSent_ && t >= stopAt_) {
            sys.trace().Line("stopped: the module did not end in time");
            err_ << "zandrel: the module did not end " << kStopGraceMs / 1000
                 << " s after Escape; stopped\n";
            throw ForcedStop{3};
        }
        if (nextScript <= t) {
            if (DeliverNext(sys, out)) return;
            continue;  // nothing came of that line; look again
        }
        if (!escapeSent_ && t >= escapeAt_) {
            sys.trace().Line("escape (auto)");
            for (const InputEvent& ev : EscapeStroke()) out.push_back(ev);
            escapeSent_ = true;
            stopAt_ = t + kStopGraceMs;
            return;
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
            return true;
        }
        default:
            return false;
    }
    sys.trace().Line("script line %d: %s", e.line, Describe(e).c_str());
    return true;
}

bool HeadlessBackend::SaverWindowShown(System& sys) {
    User& user = sys.user();
    if (saverWindow_ && user.ClassName(saverWindow_) == kSaverClass) return true;
    saverWindow_ = 0;
    HWND active = user.ActiveWindow();
    if (!active) return false;
    // Walk the top-level windows, topmost first.
    for (HWND w = GetWindow(user.TopLevelOf(active), GW_HWNDFIRST); w;
         w = GetWindow(w, GW_HWNDNEXT)) {
        if (user.ClassName(w) == kSaverClass && IsWindowVisible(w)) {
            saverWindow_ = w;
            return true;
        }
    }
    return false;
}

void HeadlessBackend::Present(System& sys) {
    if (opts_.recordPath.empty()) return;
    const Framebuffer& screen = sys.gdi().Screen();
    if (!wantPng_) {
        if (!gif_) gif_ = std::make_unique<GifRecorder>(screen.Width(), screen.Height());
        gif_->Offer(screen.Pixels(), sys.Now());
        return;
    }
    // The PNG shows the screen as it was last while a saver window was up; in
    // a run that never shows one, the last screen before the end.
    bool saver = SaverWindowShown(sys);
    if (saver) sawSaver_ = true;
    if (saver || !sawSaver_)
        snapshot_.assign(screen.Pixels(),
                         screen.Pixels() + static_cast<size_t>(screen.Width()) * screen.Height());
}

void HeadlessBackend::Finish(System& sys, int exitCode) {
    (void)exitCode;
    if (opts_.atEnd) opts_.atEnd(sys);
    const Framebuffer& screen = sys.gdi().Screen();
    std::string why;
    if (!opts_.recordPath.empty()) {
        if (wantPng_) {
            const uint32_t* px = snapshot_.empty() ? screen.Pixels() : snapshot_.data();
            if (WritePng(opts_.recordPath, px, screen.Width(), screen.Height(), &why)) {
                out_ << "recording written to " << opts_.recordPath << " (" << screen.Width() << "x"
                     << screen.Height() << ")\n";
            } else {
                err_ << "zandrel: " << why << "\n";
                recordingsOk_ = false;
            }
        } else {
            if (!gif_) {
                gif_ = std::make_unique<GifRecorder>(screen.Width(), screen.Height());
                gif_->Offer(screen.Pixels(), sys.Now());
            }
            if (gif_->Write(opts_.recordPath, sys.Now(), &why)) {
                out_ << "recording written to " << opts_.recordPath << " (" << gif_->frames()
                     << " frames)\n";
            } else {
                err_ << "zandrel: recording " << opts_.recordPath << ": " << why << "\n";
                recordingsOk_ = false;
            }
        }
    }
    if (!opts_.audioPath.empty()) {
        if (sys.sound().WriteWav(opts_.audioPath, sys.Now())) {
            out_ << "sound written to " << opts_.audioPath << " (" << sys.Now() << " ms)\n";
        } else {
            err_ << "zandrel: cannot write the sound to " << opts_.audioPath << "\n";
            recordingsOk_ = false;
        }
    }
}

}  // namespace zp
