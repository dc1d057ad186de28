// gdi_test_util.h — a small-screen fixture for drawing tests and picture comparison against
// character maps; a mismatch writes the actual and expected pictures as PNG files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/system.h"
#include "gdi/gdi.h"
#include "media/png_file.h"
#include "support/fixture.h"
#include "win16.h"

namespace ztest {

class GdiTest : public PlatformTest {
protected:
    void Configure(zp::Config& c) override {
        c.screenWidth = 64;
        c.screenHeight = 48;
    }
    zp::Gdi& gdi() { return sys().gdi(); }
    uint32_t Px(int x, int y) { return gdi().ScreenPixel(x, y); }
    // A screen DC for a pretend window at `origin`, clipped to `clip` (screen coordinates).
    HDC WindowDc(HWND owner, POINT origin, RECT clip) {
        return gdi().CreateWindowDC(owner, origin, {clip});
    }
    bool HasDiag(const std::string& part) {
        for (const auto& l : sys().trace().Events())
            if (l.rfind("diag", 0) == 0 && l.find(part) != std::string::npos) return true;
        return false;
    }
};

inline bool WritePngFile(const std::string& path, const std::vector<uint32_t>& px, int w, int h) {
    return zp::WritePng(path, px.data(), w, h, nullptr);
}

// Compares a region of a surface with a character map: each character names a colour in
// `legend`; '?' matches anything. On a mismatch both pictures are written as PNG files under
// tests/testdata/gdi/failures/ (named after the test) and the actual map is printed.
inline ::testing::AssertionResult MatchesPicture(const zp::Surface& s, int x0, int y0,
                                                 const std::vector<std::string>& rows,
                                                 const std::map<char, uint32_t>& legend) {
    int h = static_cast<int>(rows.size()), w = h ? static_cast<int>(rows[0].size()) : 0;
    std::vector<uint32_t> actual(static_cast<size_t>(w) * h), expected(actual.size());
    std::string actualMap;
    bool same = true;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t a = s.Contains(x0 + x, y0 + y) ? s.Get(x0 + x, y0 + y) : 0xFF00FF;
            char want = x < static_cast<int>(rows[y].size()) ? rows[y][x] : '?';
            char got = '#';
            for (const auto& [ch, rgb] : legend)
                if (rgb == a) got = ch;
            actualMap += got;
            actual[static_cast<size_t>(y) * w + x] = a;
            auto it = legend.find(want);
            expected[static_cast<size_t>(y) * w + x] = it == legend.end() ? 0x808080 : it->second;
            if (want != '?' && (it == legend.end() || it->second != a)) same = false;
        }
        actualMap += '\n';
    }
    if (same) return ::testing::AssertionSuccess();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir = std::filesystem::path(ZANDREL_TESTDATA) / "gdi" / "failures";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string base = (dir / (std::string(info->test_suite_name()) + "." + info->name())).string();
    WritePngFile(base + ".actual.png", actual, w, h);
    WritePngFile(base + ".expected.png", expected, w, h);
    return ::testing::AssertionFailure()
           << "picture differs (written to " << base << ".actual.png); actual:\n"
           << actualMap;
}

}  // namespace ztest
