// live_getimage.h — the picture XScreenSaver's helper gives, as the daemon's own image hacks
// get theirs: `xscreensaver-getimage WINDOW PIXMAP` paints a pixmap the size of the window
// with what the user's ~/.xscreensaver allows (the desktop, grabbed; a picture from the
// image folder), and the saver starts over it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zp {

// How long the helper may take before it is ended and the drawn desktop used instead.
inline constexpr uint32_t kHelperTimeoutMs = 3000;

struct HelperPicture {
    std::vector<uint32_t> image;  // 0x00RRGGBB, row-major; empty when none
    int width = 0, height = 0;
    // When there is no image: why, for one line on stderr; empty when the user's settings
    // allow no picture (the helper then paints colour bars, which are nobody's desktop).
    std::string why;
};

// The helper's picture for window: found on PATH (else in XScreenSaver's hack folder), run
// with its own folder first on PATH (it starts its fellow helpers from there) in a process
// group of its own, given timeoutMs and then ended with everything it started, and its
// pixmap read back. stopped is asked while it runs: once it says true (the run is ending),
// the helper is ended at once and there is no picture. Never throws; runs on a thread of its
// own, on its own connection. Call QuietXErrors first.
HelperPicture PictureFromHelper(uint64_t window, uint32_t timeoutMs, std::function<bool()> stopped);

}  // namespace zp
