// fonts.h — the font cache of the drawing subsystem: what a font asks for, and the baked
// bitmap face and size that serve it. Shared by the files of platform/gdi (and the drawn
// desktop) only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "gdi/baked_fonts.h"

namespace zp {

// What a font was asked for, reduced to what selects a face file and a size.
struct FontSpec {
    int emPixels = 11;  // character (em) height in pixels
    bool bold = false;
    bool italic = false;
    bool mono = false;  // fixed pitch
    auto operator<=>(const FontSpec&) const = default;
};

struct Glyph {
    int advance = 0;        // pixels to the next pen position
    int left = 0, top = 0;  // bitmap offset from the pen position on the baseline (top up)
    int width = 0, height = 0;
    std::vector<uint8_t> ink;  // width*height, 1 where the glyph has ink
};

// One baked face at one pixel size, with its metrics and unpacked glyphs. Without baked
// fonts (baked == nullptr) glyphs are plain boxes.
struct FontFace {
    const BakedSize* baked = nullptr;
    int em = 0;
    bool synthBold = false;  // small bold sizes: the regular face struck twice, one pixel apart
    int ascent = 0, descent = 0, height = 0, internalLeading = 0, externalLeading = 0;
    int aveCharWidth = 0, maxCharWidth = 0;
    double ascUnits = 0.9, descUnits = 0.2, unitsPerEm = 1;  // unscaled cell, for other sizes
    // The cell height this face would have at another em size.
    int CellFor(int emPixels) const;
    std::array<Glyph, 256> glyphs;  // by ANSI character code, unpacked on first use
    std::array<bool, 256> unpacked{};
};

class FontLibrary {
public:
    // Serves the program's text fonts (TextFonts), asked for when a face is first needed.
    FontLibrary() = default;
    // Serves fonts from a baked set.
    explicit FontLibrary(const BakedFontSet& set) : set_(&set) {}
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;
    // The cached face for a spec (never nullptr; a face of boxes when nothing was baked).
    // A size that was not baked is served by the nearest baked one.
    FontFace& Face(const FontSpec& spec);
    const Glyph& GlyphFor(FontFace& f, unsigned char ansi);
    // The em size a spec is served at (its baked size nearest to the one asked for).
    int ServedEm(const FontSpec& spec) const { return Choose(spec).em; }
    // True when face files were found when the fonts were baked.
    bool HasFiles() const { return Set().faces[0] != nullptr; }

private:
    struct Choice {
        const BakedFace* face = nullptr;
        const BakedSize* size = nullptr;
        int em = 0;
        bool synthBold = false;
    };
    Choice Choose(const FontSpec& spec) const;
    const BakedFace* FaceFor(const FontSpec& spec) const;
    void ComputeMetrics(FontFace& f, const BakedFace* face);
    const BakedFontSet& Set() const {
        if (!set_) set_ = &TextFonts();
        return *set_;
    }
    mutable const BakedFontSet* set_ = nullptr;  // until a face is first needed
    std::map<FontSpec, std::unique_ptr<FontFace>> faces_;
};

}  // namespace zp
