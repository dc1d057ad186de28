// live_present_test.cpp — where the live window puts the screen: whole-number scales where the
// window is large enough, scaled down to fit where it is not, and window positions mapped back.
#include <gtest/gtest.h>

#include <vector>

#ifdef ZANDREL_HAVE_LIVE
#include "host/live_place.h"

namespace {

struct PlaceCase {
    int sw, sh, ww, wh;
    int x, y, w, h;
};

TEST(LivePlacement, WholeNumberScalesCentredAndSmallWindowsScaledDown) {
    const PlaceCase cases[] = {
        {640, 480, 640, 480, 0, 0, 640, 480},        // one to one
        {640, 480, 1920, 1080, 320, 60, 1280, 960},  // twice, not 2.25 times
        {640, 480, 1279, 959, 319, 239, 640, 480},   // just short of twice: once
        {640, 480, 1000, 480, 180, 0, 640, 480},     // wider: bars at the sides
        {160, 120, 100, 75, 0, 0, 100, 75},          // a small preview window: scaled down
        {160, 120, 100, 100, 0, 12, 100, 75},        // scaled down, keeping the shape
        {640, 480, 1, 1, 0, 0, 1, 1},                // never empty
    };
    for (const auto& c : cases) {
        const zp::Placement p = zp::PlaceScreen(c.sw, c.sh, c.ww, c.wh);
        EXPECT_EQ((std::vector<int>{p.x, p.y, p.w, p.h}), (std::vector<int>{c.x, c.y, c.w, c.h}))
            << c.sw << "x" << c.sh << " in " << c.ww << "x" << c.wh;
    }
}

// A window position back in screen pixels: through the scale, the bars clamped to the
// nearest edge; with no placement, the window is the screen.
TEST(LivePlacement, WindowPositionsMapBackToTheScreen) {
    const zp::Placement twice = zp::PlaceScreen(640, 480, 1920, 1080);  // 320,60 1280x960
    const zp::Placement none{};
    const struct {
        const zp::Placement* p;
        int wx, wy, sx, sy;
    } cases[] = {
        {&twice, 320, 60, 0, 0}, {&twice, 321, 61, 0, 0},        {&twice, 322, 62, 1, 1},
        {&twice, 10, 10, 0, 0},  {&twice, 1919, 1079, 639, 479}, {&none, 700, -3, 639, 0},
        {&none, 5, 6, 5, 6},
    };
    for (const auto& c : cases) {
        int sx = -1, sy = -1;
        zp::WindowToScreen(*c.p, 640, 480, c.wx, c.wy, &sx, &sy);
        EXPECT_EQ((std::vector<int>{sx, sy}), (std::vector<int>{c.sx, c.sy}))
            << c.wx << "," << c.wy;
    }
}

}  // namespace

#endif  // ZANDREL_HAVE_LIVE
