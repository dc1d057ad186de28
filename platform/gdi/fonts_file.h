// fonts_file.h — the fonts file: the whole baked font set as one file, which the web page
// fetches when the program first needs text (tools/mkfonts writes it). Little-endian:
//   the 8 bytes of kFontFileMagic;
//   u32 the number of sizes, u32 the bytes of the bit store;
//   per face file, in FaceFile order: u8 present (0 or 1), i32 ascent, descent, units per
//     em and line gap (font units), u32 its first size, u32 its number of sizes;
//   per size: i32 its em;
//   per size, 256 glyphs: i16 advance, left, top, u16 width, height, u32 offset of the
//     first row in the bit store, u8 missing (0 or 1);
//   the bit store.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gdi/baked_fonts.h"

namespace zp {

inline constexpr char kFontFileMagic[8] = {'Z', 'F', 'O', 'N', 'T', 'S', '1', '\n'};

// A font set read from a fonts file; it owns what the set points into.
class FontFile {
public:
    // The set in `bytes`; nullptr, with the reason in `why`, when they are not a whole,
    // consistent fonts file.
    static std::unique_ptr<FontFile> Read(std::string_view bytes, std::string& why);
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    const BakedFontSet& Set() const { return set_; }

private:
    FontFile() = default;
    std::vector<uint8_t> bits_;
    std::vector<BakedGlyph> glyphs_;
    std::vector<BakedSize> sizes_;
    BakedFace faces_[kFaceFiles]{};
    BakedFontSet set_{};
};

}  // namespace zp
