// baked_fonts.h — the bitmap fonts the platform draws with. tools/mkfonts renders them at
// build time from the build machine's outline faces and links them into the program as
// data, as the era shipped its bitmap fonts: the running program reads no outline font (the
// web build reads them from a fonts file of the same bitmaps, fonts_file.h).
#pragma once

#include <cstdint>

namespace zp {

// The face files a font can come from; a face missing at build time has no sizes.
enum class FaceFile : uint8_t {
    SansRegular,
    SansBold,
    SansItalic,
    SansBoldItalic,
    MonoRegular,
    MonoBold,
};
constexpr int kFaceFiles = 6;

// One character at one size: its ink as rows of bits (most significant bit leftmost, each
// row padded to whole bytes) at `bits` in the set's bit store.
struct BakedGlyph {
    int16_t advance;    // pixels to the next pen position
    int16_t left, top;  // ink offset from the pen position on the baseline (top up)
    uint16_t width, height;
    uint32_t bits;    // offset of the first row in BakedFontSet::bits
    uint8_t missing;  // 1: the face could not render this character
};

// A face at one pixel (em) size: one glyph per ANSI character code 0..255.
struct BakedSize {
    int em;
    const BakedGlyph* glyphs;  // 256 entries
};

// A face file: its cell and leading in font units (to size any em) and its baked sizes,
// in increasing em order.
struct BakedFace {
    int32_t ascUnits, descUnits, unitsPerEm, lineGap;
    const BakedSize* sizes;
    int sizeCount;
};

struct BakedFontSet {
    const BakedFace* faces[kFaceFiles];  // nullptr: the face file was not found at build time
    const uint8_t* bits;
};

// The fonts linked into this program (made by tools/mkfonts): every baked size, but in the
// web build, which links only the drawn desktop's labels' sizes (kDesktopTextEm).
const BakedFontSet& BakedFonts();

// The fonts text is drawn with: the linked ones, but in the web build, where they come from
// the fonts file the page fetches when text is first needed (fonts_file.h,
// host/web_fonts.cpp), read on the first call.
const BakedFontSet& TextFonts();

// The em of the sans serif regular and bold the drawn desktop's labels are written in.
constexpr int kDesktopTextEm = 12;

// The baked size nearest to `em` (the smaller one on a tie); nullptr for a face without sizes.
const BakedSize* NearestSize(const BakedFace& face, int em);

// Whether glyph pixel (x, y) (0,0 = top-left of its ink) has ink.
inline bool GlyphInk(const BakedFontSet& set, const BakedGlyph& g, int x, int y) {
    const uint8_t* row = set.bits + g.bits + static_cast<uint32_t>(y) * ((g.width + 7u) / 8u);
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

}  // namespace zp
