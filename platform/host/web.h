// web.h — the web face: the module in a browser page, built with emscripten. The screen is
// drawn into the page's canvas, the page queues the pointer and the keys, the clock is the
// page's, and sound plays through Web Audio. The page (web/page.js) provides the few
// functions web.cpp calls; what passes between them is plain data (web_io.h).
#pragma once

#include <cstdint>
#include <vector>

#include "core/backend.h"
#include "host/web_io.h"

namespace zp {

class WebBackend : public Backend {
public:
    WebBackend() = default;
    ~WebBackend() override;
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    // Joins the system before the module runs: shows the picture dropped on the page as the
    // desktop (when there is one), follows the sound player, puts the emulated pointer where
    // the page last saw the real one over the canvas, starts the clock at sys.Now().
    void Attach(System& sys);

    // Yields to the browser until untilMs on the page's clock, or until the page has queued
    // input (which wakes it at once); the clock is then the page's time. Before the first
    // input goes to the module, the page is asked for the fonts file (web_fonts.cpp).
    void Wait(System& sys, uint32_t untilMs, std::vector<InputEvent>& out) override;
    // Draws what changed on the screen into the canvas (the screen's own account of it, whole
    // the first time), and hides the page's pointer over it while the module's cursor is none.
    void Present(System& sys) override;
    // Silences the sound and tells the page the run has ended, with its exit code.
    int Finish(System& sys, int exitCode) override;

private:
    uint32_t PageNow() const;

    System* sys_ = nullptr;
    double startMs_ = 0;
    uint64_t shownVersion_ = UINT64_MAX;
    bool shownOnce_ = false;
    int dirtyWatch_ = -1;  // this face's watch on the screen's changed areas
    std::vector<uint8_t> rgba_;
    std::vector<int32_t> records_;
    int cursorShown_ = -1;     // -1 unknown, 0 hidden, 1 shown
    bool fontsAsked_ = false;  // the page was asked for the fonts file
};

}  // namespace zp
