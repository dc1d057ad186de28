// mkfonts.cpp — bakes the platform's bitmap fonts: `mkfonts <output.cpp> <dir>[:<dir>...]`.
//
// Finds the sans serif and monospaced face files in the folders (the first folder holding a
// name wins, names in order of preference), renders every ANSI character at every baked
// size as a monochrome bitmap through FreeType, and writes a C++ source defining
// zp::BakedFonts() and zp::TextFonts() (platform/gdi/baked_fonts.h). The output is the same
// on every run.
//
// `mkfonts <output.cpp> <dir>[:<dir>...] <fonts file>` (the web build) writes the whole set
// to the fonts file instead (platform/gdi/fonts_file.h), which the page fetches when text is
// first needed, and links only the sizes the drawn desktop's labels use.
// Without any face file it writes an empty set (the program then draws text as boxes) and
// says so on stderr.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "gdi/baked_fonts.h"
#include "gdi/fonts_file.h"

namespace {

// The baked pixel (em) sizes: every size a dialog, a menu or a caption of the era used, and
// a few larger ones; a font asked for at another size gets the nearest of these.
std::vector<int> BakedSizes() {
    std::vector<int> s;
    for (int em = 6; em <= 32; ++em) s.push_back(em);
    for (int em : {36, 40, 48}) s.push_back(em);
    return s;
}

// In zp::FaceFile order.
const std::vector<std::vector<const char*>> kFaceNames = {
    {"LiberationSans-Regular.ttf", "DejaVuSans.ttf"},
    {"LiberationSans-Bold.ttf", "DejaVuSans-Bold.ttf"},
    {"LiberationSans-Italic.ttf", "DejaVuSans-Oblique.ttf"},
    {"LiberationSans-BoldItalic.ttf", "DejaVuSans-BoldOblique.ttf"},
    {"LiberationMono-Regular.ttf", "DejaVuSansMono.ttf"},
    {"LiberationMono-Bold.ttf", "DejaVuSansMono-Bold.ttf"},
};

// The ANSI code page's characters 0x80..0x9F (0 where it has none); 0xA0..0xFF are Latin-1.
constexpr uint16_t kAnsi80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

uint32_t Unicode(int c) {
    if (c >= 0x80 && c < 0xA0) return kAnsi80[c - 0x80] ? kAnsi80[c - 0x80] : 0xFFFD;
    return static_cast<uint32_t>(c);
}

std::string FindFont(const std::vector<std::string>& dirs, const std::vector<const char*>& names) {
    for (const char* n : names)
        for (const auto& d : dirs) {
            std::error_code ec;
            std::filesystem::path p = std::filesystem::path(d) / n;
            if (std::filesystem::is_regular_file(p, ec)) return p.string();
        }
    return {};
}

struct Glyph {
    int advance = 0, left = 0, top = 0, width = 0, height = 0;
    uint32_t bits = 0;
    bool missing = false;
};

class Baker {
public:
    std::vector<uint8_t> bits;
    std::vector<Glyph> glyphs;

    // Renders the 256 characters of `face` at `em`, appending them to glyphs and bits.
    void Bake(FT_Face face, int em) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em));
        for (int c = 0; c < 256; ++c) {
            Glyph g;
            if (FT_Load_Char(face, Unicode(c),
                             FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
                g.missing = true;
                glyphs.push_back(g);
                continue;
            }
            FT_GlyphSlot slot = face->glyph;
            if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
                FT_Render_Glyph(slot, FT_RENDER_MODE_MONO);
            g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            const FT_Bitmap& bm = slot->bitmap;
            g.bits = static_cast<uint32_t>(bits.size());
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO && bm.buffer) {
                g.width = static_cast<int>(bm.width);
                g.height = static_cast<int>(bm.rows);
                size_t rowBytes = (bm.width + 7) / 8;
                for (unsigned y = 0; y < bm.rows; ++y) {
                    const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
                    for (size_t k = 0; k < rowBytes; ++k) {
                        // Bits past the width are cleared, so equal glyphs give equal bytes.
                        int valid = static_cast<int>(std::min<size_t>(8, bm.width - k * 8));
                        bits.push_back(static_cast<uint8_t>(row[k] & (0xFF00 >> valid)));
                    }
                }
            }
            glyphs.push_back(g);
        }
    }
};

struct FaceOut {
    bool present = false;
    long asc = 0, desc = 0, upem = 1, gap = 0;
    std::vector<int> sizes;  // indexes into Baked::sizeEms, in increasing em order
};

// Everything baked: the faces, each size's 256 glyphs (size i's are glyphs[256 i ...]) and
// the bit store the glyphs point into.
struct Baked {
    std::vector<FaceOut> faces;
    std::vector<int> sizeEms;
    std::vector<Glyph> glyphs;
    std::vector<uint8_t> bits;
};

// The part of a bake whose (face, em) pairs `keep` accepts, with a bit store of its own.
template <typename Keep>
Baked Subset(const Baked& all, Keep keep) {
    Baked out;
    out.faces.resize(all.faces.size());
    for (size_t k = 0; k < all.faces.size(); ++k) {
        const FaceOut& f = all.faces[k];
        FaceOut& o = out.faces[k];
        o = f;
        o.sizes.clear();
        if (!f.present) continue;
        for (int i : f.sizes) {
            if (!keep(k, all.sizeEms[static_cast<size_t>(i)])) continue;
            o.sizes.push_back(static_cast<int>(out.sizeEms.size()));
            out.sizeEms.push_back(all.sizeEms[static_cast<size_t>(i)]);
            for (int c = 0; c < 256; ++c) {
                Glyph g = all.glyphs[static_cast<size_t>(i) * 256 + static_cast<size_t>(c)];
                const size_t n = static_cast<size_t>(g.height) * ((g.width + 7) / 8);
                const uint32_t from = g.bits;
                g.bits = static_cast<uint32_t>(out.bits.size());
                out.bits.insert(out.bits.end(), all.bits.begin() + from,
                                all.bits.begin() + from + static_cast<ptrdiff_t>(n));
                out.glyphs.push_back(g);
            }
        }
        o.present = !o.sizes.empty();
    }
    return out;
}

// The C++ source defining zp::BakedFonts() (and zp::TextFonts(), when the program draws its
// text from the linked fonts rather than from a fonts file).
std::string Source(Baked b, bool textFontsToo) {
    std::ostringstream o;
    o << "// Generated by tools/mkfonts from the face files found at build time. Do not edit.\n"
         "#include \"gdi/baked_fonts.h\"\n\nnamespace zp {\nnamespace {\n\n"
         "const uint8_t kBits[] = {";
    if (b.bits.empty()) b.bits.push_back(0);
    for (size_t i = 0; i < b.bits.size(); ++i)
        o << (i % 32 == 0 ? "\n" : "") << static_cast<int>(b.bits[i]) << ',';
    o << "\n};\n\n";
    o << "const BakedGlyph kGlyphs[] = {\n";
    if (b.glyphs.empty()) o << "{0, 0, 0, 0, 0, 0, 1},\n";
    for (const Glyph& g : b.glyphs)
        o << '{' << g.advance << ',' << g.left << ',' << g.top << ',' << g.width << ',' << g.height
          << ',' << g.bits << ',' << (g.missing ? 1 : 0) << "},\n";
    o << "};\n\nconst BakedSize kSizes[] = {\n";
    if (b.sizeEms.empty()) o << "{0, kGlyphs},\n";
    for (size_t i = 0; i < b.sizeEms.size(); ++i)
        o << '{' << b.sizeEms[i] << ", kGlyphs + " << i * 256 << "},\n";
    o << "};\n\n";
    for (size_t k = 0; k < b.faces.size(); ++k)
        if (b.faces[k].present)
            o << "const BakedFace kFace" << k << " = {" << b.faces[k].asc << ", " << b.faces[k].desc
              << ", " << b.faces[k].upem << ", " << b.faces[k].gap << ", kSizes + "
              << b.faces[k].sizes.front() << ", " << b.faces[k].sizes.size() << "};\n";
    o << "\n}  // namespace\n\nconst BakedFontSet& BakedFonts() {\n"
         "    static const BakedFontSet kSet = {{";
    for (size_t k = 0; k < b.faces.size(); ++k)
        o << (k ? ", " : "") << (b.faces[k].present ? "&kFace" + std::to_string(k) : "nullptr");
    o << "}, kBits};\n    return kSet;\n}\n";
    if (textFontsToo) o << "\nconst BakedFontSet& TextFonts() { return BakedFonts(); }\n";
    o << "\n}  // namespace zp\n";
    return o.str();
}

void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& out, uint32_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The fonts file (its layout in platform/gdi/fonts_file.h).
std::string File(const Baked& b) {
    std::string out(zp::kFontFileMagic, sizeof zp::kFontFileMagic);
    Put32(out, static_cast<uint32_t>(b.sizeEms.size()));
    Put32(out, static_cast<uint32_t>(b.bits.size()));
    for (const FaceOut& f : b.faces) {
        out.push_back(f.present ? 1 : 0);
        Put32(out, static_cast<uint32_t>(f.asc));
        Put32(out, static_cast<uint32_t>(f.desc));
        Put32(out, static_cast<uint32_t>(f.upem));
        Put32(out, static_cast<uint32_t>(f.gap));
        Put32(out, f.present ? static_cast<uint32_t>(f.sizes.front()) : 0);
        Put32(out, static_cast<uint32_t>(f.sizes.size()));
    }
    for (int em : b.sizeEms) Put32(out, static_cast<uint32_t>(em));
    for (const Glyph& g : b.glyphs) {
        Put16(out, static_cast<uint16_t>(g.advance));
        Put16(out, static_cast<uint16_t>(g.left));
        Put16(out, static_cast<uint16_t>(g.top));
        Put16(out, static_cast<uint16_t>(g.width));
        Put16(out, static_cast<uint16_t>(g.height));
        Put32(out, g.bits);
        out.push_back(g.missing ? 1 : 0);
    }
    out.append(b.bits.begin(), b.bits.end());
    return out;
}

// Writes `text` to `path` unless the file holds it already, so that nothing rebuilds
// needlessly.
bool WriteIfChanged(const char* path, const std::string& text) {
    {
        std::ifstream old(path, std::ios::binary);
        std::ostringstream prev;
        if (old) prev << old.rdbuf();
        if (old && prev.str() == text) return true;
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) {
        std::cerr << "mkfonts: cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: mkfonts <output.cpp> <dir>[:<dir>...] [<fonts file>]\n";
        return 2;
    }
    std::vector<std::string> dirs;
    std::stringstream ss(argv[2]);
    for (std::string d; std::getline(ss, d, ':');)
        if (!d.empty()) dirs.push_back(d);

    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        std::cerr << "mkfonts: FreeType could not start\n";
        return 1;
    }
    const std::vector<int> sizes = BakedSizes();
    Baker baker;
    Baked all;
    all.faces.resize(kFaceNames.size());
    int found = 0;
    for (size_t k = 0; k < kFaceNames.size(); ++k) {
        std::string file = FindFont(dirs, kFaceNames[k]);
        FT_Face face = nullptr;
        if (file.empty() || FT_New_Face(lib, file.c_str(), 0, &face) != 0) continue;
        FaceOut& out = all.faces[k];
        out.present = true;
        ++found;
        // The cell is the face's Windows ascent and descent, as the old platform's rasteriser
        // sized its cells; the leading is the horizontal header's line gap.
        out.asc = face->ascender;
        out.desc = -face->descender;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)))
            if (os2->usWinAscent + os2->usWinDescent > 0) {
                out.asc = os2->usWinAscent;
                out.desc = os2->usWinDescent;
            }
        if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA)))
            out.gap = std::max<long>(0, hhea->Line_Gap);
        out.upem = face->units_per_EM;
        for (int em : sizes) {
            baker.Bake(face, em);
            out.sizes.push_back(static_cast<int>(all.sizeEms.size()));
            all.sizeEms.push_back(em);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    all.glyphs = std::move(baker.glyphs);
    all.bits = std::move(baker.bits);
    if (found == 0)
        std::cerr << "mkfonts: no face file in " << argv[2]
                  << "; text will be drawn as boxes (install fonts-liberation2)\n";

    if (argc == 3) return WriteIfChanged(argv[1], Source(all, true)) ? 0 : 1;
    // With a fonts file: the whole set goes there, and the program links only what the drawn
    // desktop's labels use, to draw a desktop before the file has come.
    const Baked linked = Subset(all, [](size_t face, int em) {
        return (face == static_cast<size_t>(zp::FaceFile::SansRegular) ||
                face == static_cast<size_t>(zp::FaceFile::SansBold)) &&
               em == zp::kDesktopTextEm;
    });
    return WriteIfChanged(argv[1], Source(linked, false)) && WriteIfChanged(argv[3], File(all)) ? 0
                                                                                                : 1;
}
