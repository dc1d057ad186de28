// recorder.cpp — the recordings of a run and the check of the trace file.
#include "host/recorder.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/system.h"
#include "gdi/gdi.h"
#include "host/drawn_area.h"
#include "kernel/text.h"
#include "res/resources.h"
#include "sound/sound.h"
#include "user/user.h"
#include "win16.h"

namespace zp {

namespace {

bool EndsWithPng(const std::string& p) {
    if (p.size() < 4) return false;
    return AnsiEqualNoCase(p.substr(p.size() - 4), ".png");
}

}  // namespace

Recorder::Recorder(HostOptions opts, std::ostream& out, std::ostream& err)
    : opts_(std::move(opts)), out_(out), err_(err) {
    wantPng_ = !opts_.recordPath.empty() && EndsWithPng(opts_.recordPath);
}

Recorder::~Recorder() { StopWatchingHides(); }

void Recorder::StopWatchingHides() {
    // The backend (and this recorder with it) goes before the window manager does.
    if (hideWatched_) hideWatched_->user().SetHideWatcher(nullptr);
    hideWatched_ = nullptr;
}

void Recorder::Present(System& sys) {
    if (opts_.recordPath.empty()) return;
    Framebuffer& screen = sys.gdi().Screen();
    // Both recordings work on what changed since they last looked.
    if (!watch_) watch_ = &WatchHowDrawn(screen);
    if (!wantPng_) {
        if (!gif_)
            gif_ = std::make_unique<GifRecorder>(screen.Width(), screen.Height(), opts_.recordPath);
        if (!how_) {
            how_ = std::make_unique<DrawnArea>();
            lastHow_ = std::make_unique<DrawnArea>();
        }
        const RECT d = watch_->Take(*how_);
        const PixelRect area{d.left, d.top, d.right, d.bottom};
        // An area drawn as one was before (the saver's step) is written again from what was
        // coded then, without a look at its pixels.
        if (!lastDescribed_ || !how_->SameAs(*lastHow_)) {
            drawnAs_.clear();
            lastDescribed_ = how_->DescribeInto(d, drawnAs_);  // nothing when it cannot say
        }
        std::swap(how_, lastHow_);
        gif_->Offer(screen.Pixels(), sys.Now(), area, drawnAs_);
        return;
    }
    // The PNG shows the screen just before the saver's window went away: the window
    // manager tells us then (the copy is taken once, not each tick). Until a saver window
    // shows (a run that never shows one), the last screen before the end: the copy is
    // kept up to date by the rectangle that changed.
    if (!hideWatched_) {
        hideWatched_ = &sys;
        sys.user().SetHideWatcher([this, &sys](HWND h) {
            if (!sawSaver_ || h != saverWindow_.Window()) return;
            // Coded at once (tens of KiB) rather than copied (a screen's worth) and coded at
            // the end; a failure is told then.
            const Framebuffer& fb = sys.gdi().Screen();
            saverEndOk_ =
                EncodePng(fb.Pixels(), fb.Width(), fb.Height(), saverEndPng_, &saverEndWhy_);
            saverEndTaken_ = true;
        });
    }
    // Keeps saverWindow_ on the saver window shown now, if any.
    if (saverWindow_.Shown(sys)) sawSaver_ = true;
    if (sawSaver_) return;  // from the first frame with a saver up, only its going away matters
    const int w = screen.Width();
    DrawnArea unused;
    const RECT d = watch_->Take(unused);
    if (snapshot_.empty()) {
        snapshot_.assign(screen.Pixels(),
                         screen.Pixels() + static_cast<size_t>(w) * screen.Height());
        return;
    }
    for (int y = d.top; y < d.bottom; ++y) {
        const size_t at = static_cast<size_t>(y) * w + d.left;
        std::copy_n(screen.Pixels() + at, d.right - d.left, snapshot_.data() + at);
    }
}

bool Recorder::Finish(System& sys) {
    StopWatchingHides();
    if (opts_.atEnd) opts_.atEnd(sys);
    bool ok = true;
    const Framebuffer& screen = sys.gdi().Screen();
    std::string why;
    if (!opts_.recordPath.empty()) {
        if (wantPng_) {
            // A saver that never went away (a forced stop) ends on the screen as it is.
            const bool useCopy = !sawSaver_ && !snapshot_.empty();
            const uint32_t* px = useCopy ? snapshot_.data() : screen.Pixels();
            bool written;
            if (sawSaver_ && saverEndTaken_) {
                written = saverEndOk_ ? WritePngBytes(opts_.recordPath, saverEndPng_, &why) : false;
                if (!saverEndOk_) why = "cannot write " + opts_.recordPath + ": " + saverEndWhy_;
            } else {
                written = WritePng(opts_.recordPath, px, screen.Width(), screen.Height(), &why);
            }
            if (written) {
                out_ << "recording written to " << opts_.recordPath << " (" << screen.Width() << "x"
                     << screen.Height() << ")\n";
            } else {
                err_ << "zandrel: " << why << "\n";
                ok = false;
            }
        } else {
            if (!gif_) {
                gif_ = std::make_unique<GifRecorder>(screen.Width(), screen.Height(),
                                                     opts_.recordPath);
                gif_->Offer(screen.Pixels(), sys.Now());
            }
            if (gif_->Write(opts_.recordPath, sys.Now(), &why)) {
                out_ << "recording written to " << opts_.recordPath << " (" << gif_->frames()
                     << " frames)\n";
            } else {
                err_ << "zandrel: recording " << opts_.recordPath << ": " << why << "\n";
                ok = false;
            }
        }
    }
    if (!opts_.audioPath.empty()) {
        std::string wavWhy;
        if (sys.sound().WriteWav(opts_.audioPath, sys.Now(), &wavWhy)) {
            out_ << "sound written to " << opts_.audioPath << " (" << sys.Now() << " ms)\n";
        } else {
            err_ << "zandrel: cannot write the sound to " << opts_.audioPath << " (" << wavWhy
                 << ")\n";
            ok = false;
        }
    }
    if (!opts_.tracePath.empty() && !sys.trace().FileWritten()) {
        // A trace with lines missing is not left behind (the program made the file).
        std::remove(opts_.tracePath.c_str());
        err_ << "zandrel: cannot write the trace file " << opts_.tracePath << " ("
             << sys.trace().FileError() << ")\n";
        ok = false;
    }
    return ok;
}

}  // namespace zp
