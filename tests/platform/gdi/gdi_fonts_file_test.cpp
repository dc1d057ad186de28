// The fonts file the web page fetches (fonts_file.h): it holds the linked set bit for bit,
// and a damaged file is refused with its reason, never read past its end.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/bytes.h"
#include "gdi/baked_fonts.h"
#include "gdi/fonts_file.h"

namespace ztest {
namespace {

// Loads the fonts file named at build time into a string and checks the parser in both directions.
// The intact bytes must parse into a set equal to the one linked into the program, and copies with
// one deliberate fault each must give a null result and a reason that names the fault. A file that
// can't be opened yields an empty string here, so it shows up as a refusal by the parser.
std::string FontsFileBytes() {
    std::ifstream f(ZANDREL_FONTS_FILE, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(GdiFontsFile, HoldsEveryLinkedGlyphBitForBit) {
    std::string why;
    const std::string bytes = FontsFileBytes();
    auto file = zp::FontFile::Read(bytes, why);
    ASSERT_NE(file, nullptr) << why;
    const zp::BakedFontSet& want = zp::BakedFonts();
    const zp::BakedFontSet& got = file->Set();
    ASSERT_NE(want.faces[0], nullptr) << "no face was baked: nothing to compare";
    for (int k = 0; k < zp::kFaceFiles; ++k) {
        SCOPED_TRACE("face " + std::to_string(k));
        // Presence must agree before the skip below, so past it both pointers can be dereferenced.
        ASSERT_EQ(got.faces[k] != nullptr, want.faces[k] != nullptr);
        if (!want.faces[k]) continue;
        const zp::BakedFace &a = *want.faces[k], &b = *got.faces[k];
        EXPECT_EQ(b.ascUnits, a.ascUnits);
        EXPECT_EQ(b.descUnits, a.descUnits);
        EXPECT_EQ(b.unitsPerEm, a.unitsPerEm);
        EXPECT_EQ(b.lineGap, a.lineGap);
        // Has to stop the test on a mismatch, since the loop indexes both size tables by the
        // linked set's count.
        ASSERT_EQ(b.sizeCount, a.sizeCount);
        for (int i = 0; i < a.sizeCount; ++i) {
            ASSERT_EQ(b.sizes[i].em, a.sizes[i].em);
            for (int c = 0; c < 256; ++c) {
                const zp::BakedGlyph &ga = a.sizes[i].glyphs[c], &gb = b.sizes[i].glyphs[c];
                ASSERT_EQ(gb.advance, ga.advance) << "em " << a.sizes[i].em << " char " << c;
                ASSERT_EQ(gb.left, ga.left);
                ASSERT_EQ(gb.top, ga.top);
                // Width and height must match before the ink is compared, because the pixel loops
                // use the linked glyph's bounds for both glyphs.
                ASSERT_EQ(gb.width, ga.width);
                ASSERT_EQ(gb.height, ga.height);
                ASSERT_EQ(gb.missing, ga.missing);
                for (int y = 0; y < ga.height; ++y)
                    for (int x = 0; x < ga.width; ++x)
                        ASSERT_EQ(zp::GlyphInk(got, gb, x, y), zp::GlyphInk(want, ga, x, y))
                            << "em " << a.sizes[i].em << " char " << c << " at " << x << "," << y;
            }
        }
    }
}

// Where the parts of a fonts file begin (fonts_file.h).
constexpr size_t kFaces = 16, kFaceBytes = 25, kSizes = kFaces + zp::kFaceFiles * kFaceBytes;
// Glyph records follow the size table, which has 4 bytes per size, and take 15 bytes each. The
// index runs on across sizes, 256 to a size, so 'W' is glyph 87 of size 0 and 300 is glyph 44 of
// size 1. The size count is read from the file itself at offset 8, so call this while that count
// is still intact.
size_t GlyphAt(const std::string& f, size_t i) {
    return kSizes + 4 * zp::GetU32(reinterpret_cast<const uint8_t*>(f.data()) + 8) + 15 * i;
}
// Overwrites four bytes in place, so the length stays the same; the caller must keep the offset
// inside the string.
void Put32(std::string& f, size_t at, uint32_t v) {
    zp::SetU32(reinterpret_cast<uint8_t*>(f.data()) + at, v);
}

TEST(GdiFontsFile, ADamagedFileIsRefusedWithItsReason) {
    const std::string good = FontsFileBytes();
    // Glyph 300 exists only if there are at least two sizes; the edits below write at computed
    // offsets without checking them.
    ASSERT_GT(good.size(), GlyphAt(good, 300));
    struct Case {
        const char* what;
        // Edits a private copy of the good bytes in place.
        std::function<void(std::string&)> damage;
        const char* reason;  // a part of the reason given
    } cases[] = {
        {"empty", [](std::string& f) { f.clear(); }, "not a fonts file"},
        {"another magic", [](std::string& f) { f[6] = '2'; }, "not a fonts file"},
        {"a byte short", [](std::string& f) { f.pop_back(); }, "its counts say"},
        {"a byte over", [](std::string& f) { f.push_back(0); }, "its counts say"},
        {"half of it", [](std::string& f) { f.resize(f.size() / 2); }, "its counts say"},
        {"sizes beyond reason", [](std::string& f) { Put32(f, 8, 0xFFFFFFFFu); }, "more sizes"},
        {"a bit store beyond reason", [](std::string& f) { Put32(f, 12, 0x7FFFFFFFu); },
         "more sizes"},
        {"a face's sizes past the last",
         [](std::string& f) {
             // The file's own size count is the smallest number past the last valid size index,
             // which makes this a test of the exact boundary.
             Put32(f, kFaces + 17, zp::GetU32(reinterpret_cast<const uint8_t*>(f.data()) + 8));
         },
         "face 0"},
        {"a face present twice over", [](std::string& f) { f[kFaces] = 2; }, "present flag"},
        {"a face of no units", [](std::string& f) { Put32(f, kFaces + 9, 0); }, "face 0"},
        {"an em of 0", [](std::string& f) { Put32(f, kSizes, 0); }, "an em of 0"},
        {"a glyph's ink past the store",
         [](std::string& f) { Put32(f, GlyphAt(f, 'W') + 10, 0xFFFFFF00u); }, "glyph 87"},
        {"a glyph of a vast width",
         [](std::string& f) {
             // The width is a 16-bit field 6 bytes into the record, and 60000 still fits it, so
             // the value arrives at the parser unwrapped.
             zp::SetU16(reinterpret_cast<uint8_t*>(f.data()) + GlyphAt(f, 300) + 6, 60000);
         },
         "glyph 44 of size 1"},
    };
    // Every case starts from a fresh copy, so faults don't add up and the reason belongs to this
    // one alone.
    for (const Case& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        std::string why;
        EXPECT_EQ(zp::FontFile::Read(bytes, why), nullptr) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

}  // namespace
}  // namespace ztest
