// web.cpp — the web face's side of the page: the functions the page provides (page.js,
// Module.zandrelPage) are called through EM_JS, and nothing else in the platform knows a
// browser is there.
#include "host/web.h"

#include <emscripten.h>

#include <algorithm>
#include <fstream>

#include "core/system.h"
#include "gdi/gdi.h"
#include "host/desktop.h"
#include "host/host_options.h"
#include "sound/sound.h"
#include "user/user.h"
#include "win16.h"

// clang-format off
EM_JS(void, zw_wait, (double ms), {
    Asyncify.handleSleep(function(wakeUp) { Module.zandrelPage.sleep(ms, wakeUp); });
});
// The page puts the fonts file among the instance's files (host/web_fonts.cpp), fetching it
// the first time, and wakes the program when it is there or cannot come.
EM_JS(void, zw_fetch_fonts, (), {
    Asyncify.handleSleep(function(wakeUp) { Module.zandrelPage.fetchFonts(wakeUp); });
});
EM_JS(int, zw_take_input, (int32_t* out, int maxRecords), {
    return Module.zandrelPage.takeInput(HEAP32, out >> 2, maxRecords);
});
// The page reads the rectangle's bytes where they lie in the instance's memory, without a copy.
EM_JS(void, zw_draw, (const uint8_t* rgba, int left, int top, int width, int height), {
    Module.zandrelPage.draw(HEAPU8.buffer, rgba, left, top, width, height);
});
EM_JS(void, zw_show_pointer, (int shown), { Module.zandrelPage.showPointer(shown !== 0); });
EM_JS(int, zw_pointer, (int32_t* xy), {
    var p = Module.zandrelPage.pointer();
    if (!p) return 0;
    HEAP32[xy >> 2] = p[0];
    HEAP32[(xy >> 2) + 1] = p[1];
    return 1;
});
// The samples stay where they are for the whole run (the player keeps one copy of each
// sound), so the page reads them there, once per sound, and knows a sound again by where
// they lie.
EM_JS(void, zw_sound_start, (const char* name, const uint8_t* samples, int bytes, int rate,
                             int bits, int channels, int loop), {
    Module.zandrelPage.soundStart(UTF8ToString(name), HEAPU8.buffer, samples, bytes, rate, bits,
                                  channels, loop !== 0);
});
EM_JS(void, zw_sound_stop, (), { Module.zandrelPage.soundStop(); });
EM_JS(void, zw_ended, (int code), { Module.zandrelPage.ended(code); });
// clang-format on

namespace zp {

namespace {

constexpr int kMaxRecordsPerWait = 256;

// The picture dropped on the page, as the page leaves it in the instance's files: width and
// height as 32-bit little-endian numbers, then RGBA bytes row by row. Empty when there is
// none or it is damaged.
std::vector<uint32_t> DroppedPicture(int width, int height) {
    std::ifstream f("/zandrel/desktop.rgba", std::ios::binary);
    uint8_t head[8];
    if (!f || !f.read(reinterpret_cast<char*>(head), 8)) return {};
    auto le32 = [&](int at) {
        return static_cast<uint32_t>(head[at]) | static_cast<uint32_t>(head[at + 1]) << 8 |
               static_cast<uint32_t>(head[at + 2]) << 16 |
               static_cast<uint32_t>(head[at + 3]) << 24;
    };
    const uint32_t pw = le32(0), ph = le32(4);
    if (pw == 0 || ph == 0 || pw > 4096 || ph > 4096) return {};
    std::vector<uint8_t> rgba(static_cast<size_t>(pw) * ph * 4);
    if (!f.read(reinterpret_cast<char*>(rgba.data()), static_cast<std::streamsize>(rgba.size())))
        return {};
    std::vector<uint32_t> px(static_cast<size_t>(pw) * ph);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<uint32_t>(rgba[i * 4]) << 16 |
                static_cast<uint32_t>(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
    return PlaceDesktopPicture(px.data(), static_cast<int>(pw), static_cast<int>(ph), width,
                               height);
}

}  // namespace

WebBackend::~WebBackend() {
    if (sys_) sys_->sound().SetSink(nullptr);
}

void WebBackend::Attach(System& sys) {
    sys_ = &sys;
    const Framebuffer& fb = sys.gdi().Screen();
    std::vector<uint32_t> picture = DroppedPicture(fb.Width(), fb.Height());
    if (!picture.empty()) ShowDesktop(sys, std::move(picture));
    // The changed rectangle's bytes always lie at one address, so the page can keep its view
    // of them from one frame to the next.
    rgba_.reserve(static_cast<size_t>(fb.Width()) * fb.Height() * 4);
    startMs_ = emscripten_get_now() - sys.Now();
    sys.sound().SetSink([](const SoundPlayer::Segment* playing) {
        if (playing && playing->samples && !playing->samples->empty())
            zw_sound_start(playing->name.c_str(), playing->samples->data(),
                           static_cast<int>(playing->samples->size()),
                           static_cast<int>(playing->rate), playing->bits, playing->channels,
                           playing->loop ? 1 : 0);
        else
            zw_sound_stop();
    });
    // The saver measures movement from where the pointer is when it starts.
    int32_t xy[2];
    const Framebuffer& screen = sys.gdi().Screen();
    if (zw_pointer(xy))
        SetCursorPos(static_cast<SHORT>(std::clamp(xy[0], 0, screen.Width() - 1)),
                     static_cast<SHORT>(std::clamp(xy[1], 0, screen.Height() - 1)));
    // The desktop is on the screen before the module starts, as a display shows what it holds
    // as soon as it holds it: the page has a picture while the module opens its window
    // (which leaves the desktop as it is until the saver's first tick).
    Present(sys);
}

uint32_t WebBackend::PageNow() const {
    const double ms = emscripten_get_now() - startMs_;
    return static_cast<uint32_t>(std::clamp(ms, 0.0, static_cast<double>(UINT32_MAX - 1)));
}

void WebBackend::Wait(System& sys, uint32_t untilMs, std::vector<InputEvent>& out) {
    const Framebuffer& screen = sys.gdi().Screen();
    records_.resize(static_cast<size_t>(kMaxRecordsPerWait) * kWebInputWords);
    for (;;) {
        const uint32_t now = std::max(sys.Now(), PageNow());
        sys.SetNow(now);
        const int n = zw_take_input(records_.data(), kMaxRecordsPerWait);
        for (int i = 0; i < n; ++i)
            if (auto ev = DecodeWebInput(&records_[static_cast<size_t>(i) * kWebInputWords],
                                         screen.Width(), screen.Height()))
                out.push_back(*ev);
        if (!out.empty() && !fontsAsked_) {
            // Input may open a dialog (the saver's password prompt): its fonts come first.
            fontsAsked_ = true;
            zw_fetch_fonts();
        }
        if (!out.empty() || now >= untilMs) return;
        // No timer: sleep until input wakes the page (a minute at a time).
        zw_wait(std::min<double>(untilMs - now, 60000.0));
    }
}

void WebBackend::Present(System& sys) {
    Framebuffer& screen = sys.gdi().Screen();
    if (screen.Version() != shownVersion_) {
        shownVersion_ = screen.Version();
        if (dirtyWatch_ < 0) dirtyWatch_ = screen.WatchDirty();
        RECT r = screen.TakeDirtyRect(dirtyWatch_);
        if (!shownOnce_)
            r = RECT{0, 0, static_cast<SHORT>(screen.Width()), static_cast<SHORT>(screen.Height())};
        shownOnce_ = true;
        if (r.right > r.left && r.bottom > r.top) {
            RectToRgba(screen.Pixels(), screen.Width(), r.left, r.top, r.right, r.bottom, rgba_);
            zw_draw(rgba_.data(), r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
    }
    const int shown = sys.user().CurrentCursor() ? 1 : 0;
    if (shown != cursorShown_) {
        zw_show_pointer(shown);
        cursorShown_ = shown;
    }
}

int WebBackend::Finish(System& sys, int exitCode) {
    sys.sound().SetSink(nullptr);
    zw_sound_stop();
    zw_ended(exitCode);
    return exitCode;
}

}  // namespace zp

// The desktop a run starts over, width by height pixels, as RGBA bytes row by row: the
// picture dropped on the page, placed as a run places it, else the drawn default. The page
// shows it while no run is on, from an instance whose main does not run (or has ended). The
// bytes stay at the address given until the next call; null for a size no screen can have.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* zandrel_desktop_rgba(int width, int height) {
    static std::vector<uint8_t> rgba;
    if (width < zp::kMinScreenSide || height < zp::kMinScreenSide || width > zp::kMaxScreenSide ||
        height > zp::kMaxScreenSide)
        return nullptr;
    std::vector<uint32_t> px = zp::DroppedPicture(width, height);
    if (px.empty()) {
        px.assign(static_cast<size_t>(width) * height, zp::kDesktopColour);
        zp::DrawDefaultDesktop(px.data(), width, height);
    }
    zp::RectToRgba(px.data(), width, 0, 0, width, height, rgba);
    return rgba.data();
}
