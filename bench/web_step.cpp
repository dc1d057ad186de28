// web_step.cpp — the saver's animation step timed inside the web build, for the browser
// tests' comparison with the native step (bench/zandrel_bench.cpp, BM_MoveImage_640x480).
// The page calls it on an instance whose main never ran (page.js, ?bench=step).
#include <emscripten.h>

#include <memory>

#include "core/system.h"
#include "frame/skeleton.h"
#include "resources/zandrel_resources.h"
#include "saver/bouncer.h"

// Microseconds per MoveImage on a full-screen saver window of 640x480, over `steps` steps
// after a warm-up of 100; a negative value when the saver window could not be made.
extern "C" EMSCRIPTEN_KEEPALIVE double zandrel_step_bench(int steps) {
    zp::Config c;
    c.screenWidth = 640;
    c.screenHeight = 480;
    c.settingsDir = "/bench-settings";
    auto sys = std::make_unique<zp::System>(c, &ZandrelResources());
    hMainInstance = sys->moduleInstance();
    LoadString(hMainInstance, 1007, szAppName, sizeof(szAppName));
    if (!AppInit(hMainInstance, 0, SW_SHOWNORMAL, szAppName)) return -1;
    for (int i = 0; i < 100; ++i) MoveImage(hMainWindow);
    const double start = emscripten_get_now();
    for (int i = 0; i < steps; ++i) MoveImage(hMainWindow);
    const double us = (emscripten_get_now() - start) * 1000.0 / steps;
    DestroyWindow(hMainWindow);
    return us;
}
