// desktop_test.cpp — the drawn default desktop.
#include "host/desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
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
        // Drawn a band of rows at a time (as the screen is painted, each band compared as soon
        // as it is drawn), each band must be whole when drawn: bands of one row, bands that
        // cut through the texts and the icons, a band reaching past the bottom. A row not
        // noted as changed is saved as the row above it without a look: it must be.
        for (const int band : {1, 7, 16, 300}) {
            std::vector<uint32_t> banded(black.size(), 0xFF00FF);
            std::vector<uint8_t> changes(static_cast<size_t>(h), 0);
            for (int top = 0; top < h; top += band) {
                zp::DrawDefaultDesktopRows(banded.data(), w, h, top, top + band, changes.data());
                const long from = static_cast<long>(top) * w,
                           to = static_cast<long>(std::min(h, top + band)) * w;
                ASSERT_TRUE(
                    std::equal(banded.begin() + from, banded.begin() + to, black.begin() + from))
                    << w << "x" << h << ", band " << band << " at " << top;
            }
            for (int y = 1; y < h; ++y) {
                if (changes[static_cast<size_t>(y)]) continue;
                ASSERT_TRUE(std::equal(black.begin() + static_cast<long>(y) * w,
                                       black.begin() + static_cast<long>(y + 1) * w,
                                       black.begin() + static_cast<long>(y - 1) * w))
                    << w << "x" << h << ", band " << band << ": row " << y;
            }
            if (h >= 480) {
                EXPECT_LT(std::count(changes.begin(), changes.end(), 1), h / 2)
                    << w << "x" << h << ": most rows are noted as the one above";
            }
            EXPECT_TRUE(ztest::SameBytes(banded, black)) << w << "x" << h << ", band " << band;
        }
        EXPECT_EQ(black[0], zp::kDesktopColour) << w << "x" << h;
        if (w >= 640) {
            EXPECT_NE(std::count(black.begin(), black.end(), 0x000080u), 0) << "a navy caption";
            EXPECT_EQ(black[static_cast<size_t>(h - 1) * w + w - 1], zp::kDesktopColour);
        }
    }
}

// The drawn desktop is one of our own: none of the texts it shows is the name of a real
// product or of one of its programs.
TEST(HostDesktop, DrawnDesktopCarriesNoRealProductNames) {
    const char* const kProducts[] = {
        "Program Manager", "File Manager",     "Print Manager", "Control Panel", "MS-DOS",
        "DOS Prompt",      "Windows",          "Microsoft",     "Notepad",       "Paintbrush",
        "Cardfile",        "Clipboard Viewer", "Solitaire",     "Minesweeper",   "PIF Editor"};
    std::vector<uint32_t> px(640 * 480);
    std::vector<std::string> texts;
    zp::DrawDefaultDesktop(px.data(), 640, 480, &texts);
    ASSERT_GE(texts.size(), 10u) << "captions, menu and labels";
    for (const std::string& t : texts) {
        EXPECT_FALSE(t.empty());
        std::string upper = t;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        for (const char* name : kProducts) {
            std::string n = name;
            for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_EQ(upper.find(n), std::string::npos) << "\"" << t << "\" names " << name;
        }
    }
}

}  // namespace
