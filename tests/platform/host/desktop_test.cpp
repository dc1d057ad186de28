// desktop_test.cpp — the drawn default desktop.
#include "host/desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>
#include "support/same_bytes.h"

namespace {

TEST(HostDesktop, DrawnDesktopPaintsEveryPixelWhateverWasThere) {
    // Each area is painted once, the windows leaving holes in what lies under them: a hole
    // left unpainted would show the screen's old content. Drawn over black and over white
    // the desktop must come out the same, at the usual sizes and at the small ones where the
    // windows run off the screen.
    const int sizes[][2] = {{640, 480}, {1920, 1080}, {320, 200}, {100, 60}, {2000, 300}};
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        std::vector<uint32_t> black(static_cast<size_t>(w) * h, 0), white(black.size(), 0xFFFFFF);
        zp::DrawDefaultDesktop(black.data(), w, h);
        zp::DrawDefaultDesktop(white.data(), w, h);
        EXPECT_TRUE(ztest::SameBytes(black, white)) << w << "x" << h;
        EXPECT_EQ(black[0], zp::kDesktopColour) << w << "x" << h;
        if (w >= 640) {
            EXPECT_NE(std::count(black.begin(), black.end(), 0x000080u), 0) << "a navy caption";
            EXPECT_EQ(black[static_cast<size_t>(h - 1) * w + w - 1], zp::kDesktopColour);
        }
    }
}

}  // namespace
