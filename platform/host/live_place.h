// live_place.h — where the emulated screen goes in a live window of another size: at the
// largest whole-number scale that fits, centred with black bars, or scaled down to fit where
// the window is smaller than the screen; and a window position back in screen pixels.
#pragma once

namespace zp {

// Where a screen of sw×sh pixels goes in a window of ww×wh: the destination rectangle's
// origin and size. At least 1×1 for any positive sizes.
struct Placement {
    int x = 0, y = 0, w = 0, h = 0;
};
Placement PlaceScreen(int sw, int sh, int ww, int wh);

// The screen pixel under window position wx, wy for a screen of sw×sh placed at p, clamped to
// the screen (the bars belong to their nearest edge). With an empty placement the window is
// taken as the screen.
void WindowToScreen(const Placement& p, int sw, int sh, int wx, int wy, int* sx, int* sy);

}  // namespace zp
