// program_icon_test.cpp — the program's icon at the sizes the desktop's menus ask for.
#include "host/program_icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/system.h"
#include "resources/zandrel_resources.h"

namespace {

TEST(ProgramIcon, ScalingByWholeNumbersKeepsColoursAndClearPixels) {
    // A 2x2 picture: opaque red, opaque blue, clear (its colour bits must not show), opaque
    // white. Halving averages a block; tripling then halving (2 to 3) keeps the corners and
    // mixes the pixels between them; a clear pixel adds no colour to its neighbours.
    const std::vector<uint32_t> quad = {0xFFFF0000, 0xFF0000FF, 0x0000FF00, 0xFFFFFFFF};
    struct Case {
        const char* what;
        int to;
        size_t index;
        uint32_t pixel;
    } cases[] = {
        {"halved: three opaque of four, red, blue and white averaged", 1, 0, 0xBFAA55AA},
        {"same size: the picture itself", 2, 2, 0x0000FF00},
        {"2 to 3: the top left corner is red alone", 3, 0, 0xFFFF0000},
        {"2 to 3: the top middle mixes red and blue", 3, 1, 0xFF800080},
        {"2 to 3: the bottom left is the clear pixel", 3, 6, 0x00000000},
        {"2 to 3: the middle left takes red only from beside the clear pixel", 3, 3, 0x80FF0000},
        {"2 to 3: the bottom right corner is white alone", 3, 8, 0xFFFFFFFF},
        {"doubled: each pixel repeated", 4, 5, 0xFFFF0000},
    };
    for (const auto& c : cases) {
        const auto out = zp::ScaleSquareArgb(quad, 2, c.to);
        ASSERT_EQ(out.size(), static_cast<size_t>(c.to) * c.to) << c.what;
        EXPECT_EQ(out[c.index], c.pixel) << c.what << std::hex << " got " << out[c.index];
    }
    EXPECT_TRUE(zp::ScaleSquareArgb(quad, 3, 6).empty()) << "fewer pixels than the side says";
    EXPECT_TRUE(zp::ScaleSquareArgb(quad, 2, 0).empty()) << "no size";
}

TEST(ProgramIcon, TheModulesIconGivesTheMenuSizes) {
    zp::System sys(zp::Config{}, &ZandrelResources());
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    ASSERT_TRUE(zp::ProgramIconPixels(sys, argb, w, h));
    ASSERT_EQ(w, 32);
    ASSERT_EQ(h, 32);
    // The corners of the 48-pixel icon each lie on one pixel of the 32-pixel one.
    const auto big = zp::ScaleSquareArgb(argb, 32, 48);
    const auto small = zp::ScaleSquareArgb(argb, 32, 16);
    ASSERT_EQ(big.size(), 48u * 48u);
    ASSERT_EQ(small.size(), 16u * 16u);
    EXPECT_EQ(big[0], argb[0]);
    EXPECT_EQ(big[48 * 48 - 1], argb[32 * 32 - 1]);
    // The icon is not all clear at either size.
    auto opaque = [](const std::vector<uint32_t>& px) {
        size_t n = 0;
        for (uint32_t p : px) n += (p >> 24) == 0xFF;
        return n;
    };
    EXPECT_GT(opaque(small), 16u * 16u / 4);
    EXPECT_GT(opaque(big), 48u * 48u / 4);
}

}  // namespace
