// text.cpp — fonts and text: finding the face files, rendering monochrome glyphs through
// FreeType, font metrics, and the text calls (CreateFont, GetTextMetrics, GetTextExtent,
// TextOut, DrawText). Without any face file text is drawn as boxes.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "core/system.h"
#include "gdi/gdi.h"
#include "gdi/gdi_internal.h"

#ifndef ZANDREL_FONT_DIRS
#define ZANDREL_FONT_DIRS ""
#endif

namespace zp {

namespace {

// The ANSI code page's characters 0x80..0x9F (0 where it has none); 0xA0..0xFF are Latin-1.
constexpr uint16_t kAnsi80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

uint32_t Unicode(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) return kAnsi80[c - 0x80] ? kAnsi80[c - 0x80] : 0xFFFD;
    return c;
}

std::string FindFont(const std::vector<std::string>& dirs,
                     std::initializer_list<const char*> names) {
    for (const char* n : names)
        for (const auto& d : dirs) {
            std::error_code ec;
            std::filesystem::path p = std::filesystem::path(d) / n;
            if (std::filesystem::is_regular_file(p, ec)) return p.string();
        }
    return {};
}

}  // namespace

// ------------------------------------------------------------------ FontLibrary

FontLibrary::FontLibrary(const char* fontDirs) {
    std::vector<std::string> dirs;
    std::stringstream ss(fontDirs ? fontDirs : ZANDREL_FONT_DIRS);
    for (std::string d; std::getline(ss, d, ':');)
        if (!d.empty()) dirs.push_back(d);
    if (FT_Init_FreeType(&lib_) != 0) {
        lib_ = nullptr;
        return;
    }
    sansRegular_ = FindFont(dirs, {"LiberationSans-Regular.ttf", "DejaVuSans.ttf"});
    sansBold_ = FindFont(dirs, {"LiberationSans-Bold.ttf", "DejaVuSans-Bold.ttf"});
    sansItalic_ = FindFont(dirs, {"LiberationSans-Italic.ttf", "DejaVuSans-Oblique.ttf"});
    sansBoldItalic_ =
        FindFont(dirs, {"LiberationSans-BoldItalic.ttf", "DejaVuSans-BoldOblique.ttf"});
    monoRegular_ = FindFont(dirs, {"LiberationMono-Regular.ttf", "DejaVuSansMono.ttf"});
    monoBold_ = FindFont(dirs, {"LiberationMono-Bold.ttf", "DejaVuSansMono-Bold.ttf"});
}

FontLibrary::~FontLibrary() {
    for (auto& [spec, f] : faces_)
        if (f->face) FT_Done_Face(f->face);
    faces_.clear();
    if (lib_) FT_Done_FreeType(lib_);
}

std::string FontLibrary::FileFor(const FontSpec& s) const {
    const std::string* order[4];
    if (s.mono) {
        order[0] = s.bold ? &monoBold_ : &monoRegular_;
        order[1] = &monoRegular_;
    } else if (s.bold && s.italic) {
        order[0] = &sansBoldItalic_;
        order[1] = &sansBold_;
    } else if (s.bold) {
        order[0] = &sansBold_;
        order[1] = &sansRegular_;
    } else if (s.italic) {
        order[0] = &sansItalic_;
        order[1] = &sansRegular_;
    } else {
        order[0] = order[1] = &sansRegular_;
    }
    order[2] = &sansRegular_;
    order[3] = &sansRegular_;
    for (const std::string* p : order)
        if (!p->empty()) return *p;
    return {};
}

FontFace& FontLibrary::Face(const FontSpec& spec) {
    auto it = faces_.find(spec);
    if (it != faces_.end()) return *it->second;
    auto f = std::make_unique<FontFace>();
    f->em = std::clamp(spec.emPixels, 1, 400);
    // Below 14 pixels the bold outlines hint down to one-pixel stems and look regular; the
    // era's bold at those sizes had two-pixel stems, which double striking gives.
    FontSpec fileSpec = spec;
    if (spec.bold && f->em < 14) {
        fileSpec.bold = false;
        f->synthBold = true;
    }
    std::string file = FileFor(fileSpec);
    if (lib_ && !file.empty()) {
        if (FT_New_Face(lib_, file.c_str(), 0, &f->face) != 0) {
            f->face = nullptr;
        } else if (FT_Set_Pixel_Sizes(f->face, 0, static_cast<FT_UInt>(f->em)) != 0) {
            FT_Done_Face(f->face);
            f->face = nullptr;
        }
    }
    FontFace& ref = *f;
    faces_.emplace(spec, std::move(f));
    ComputeMetrics(ref);
    return ref;
}

void FontLibrary::ComputeMetrics(FontFace& f) {
    if (f.face) {
        // The cell is the face's Windows ascent and descent scaled to the size, each rounded
        // up, as the old platform's rasteriser sized its cells.
        double scale = static_cast<double>(f.em) / f.face->units_per_EM;
        double asc = f.face->ascender, desc = -f.face->descender, gap = 0;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f.face, FT_SFNT_OS2))) {
            if (os2->usWinAscent + os2->usWinDescent > 0) {
                asc = os2->usWinAscent;
                desc = os2->usWinDescent;
            }
        }
        if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f.face, FT_SFNT_HHEA)))
            gap = std::max<double>(0, hhea->Line_Gap);
        f.ascUnits = asc;
        f.descUnits = desc;
        f.unitsPerEm = f.face->units_per_EM;
        f.externalLeading = static_cast<int>(std::lround(gap * scale));
    }
    f.ascent = static_cast<int>(std::ceil(f.ascUnits * f.em / f.unitsPerEm - 1e-9));
    f.descent = static_cast<int>(std::ceil(f.descUnits * f.em / f.unitsPerEm - 1e-9));
    f.height = f.ascent + f.descent;
    f.internalLeading = std::max(0, f.height - f.em);
    int sum = 0;
    for (unsigned char c = 'A'; c <= 'Z'; ++c) sum += GlyphFor(f, c).advance;
    for (unsigned char c = 'a'; c <= 'z'; ++c) sum += GlyphFor(f, c).advance;
    f.aveCharWidth = (sum + 26) / 52;
    f.maxCharWidth = 0;
    for (int c = 0x20; c <= 0xFF; ++c)
        f.maxCharWidth =
            std::max(f.maxCharWidth, GlyphFor(f, static_cast<unsigned char>(c)).advance);
}

int FontFace::CellFor(int emPixels) const {
    return static_cast<int>(std::ceil(ascUnits * emPixels / unitsPerEm - 1e-9)) +
           static_cast<int>(std::ceil(descUnits * emPixels / unitsPerEm - 1e-9));
}

const Glyph& FontLibrary::GlyphFor(FontFace& f, unsigned char ansi) {
    uint32_t cp = Unicode(ansi);
    auto it = f.glyphs.find(cp);
    if (it != f.glyphs.end()) return it->second;
    Glyph g;
    if (f.face &&
        FT_Load_Char(f.face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
        FT_GlyphSlot slot = f.face->glyph;
        if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
            FT_Render_Glyph(slot, FT_RENDER_MODE_MONO);
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO && bm.buffer) {
            g.width = static_cast<int>(bm.width);
            g.height = static_cast<int>(bm.rows);
            g.ink.assign(static_cast<size_t>(g.width) * g.height, 0);
            for (int y = 0; y < g.height; ++y) {
                const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
                for (int x = 0; x < g.width; ++x)
                    g.ink[static_cast<size_t>(y) * g.width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
            }
        }
        if (f.synthBold) {
            g.advance += 1;
            if (g.width > 0) {
                std::vector<uint8_t> wide(static_cast<size_t>(g.width + 1) * g.height, 0);
                for (int y = 0; y < g.height; ++y)
                    for (int x = 0; x <= g.width; ++x) {
                        bool a = x < g.width && g.ink[static_cast<size_t>(y) * g.width + x];
                        bool b = x > 0 && g.ink[static_cast<size_t>(y) * g.width + x - 1];
                        wide[static_cast<size_t>(y) * (g.width + 1) + x] = a || b;
                    }
                g.ink = std::move(wide);
                g.width += 1;
            }
        }
    } else if (ansi != ' ') {
        // No face: a hollow box per character, as tall as a capital.
        g.advance = std::max(3, (f.em + 1) / 2);
        g.width = g.advance - 1;
        g.height = std::max(2, f.ascent * 3 / 4);
        g.left = 0;
        g.top = g.height;
        g.ink.assign(static_cast<size_t>(g.width) * g.height, 0);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if (x == 0 || y == 0 || x == g.width - 1 || y == g.height - 1)
                    g.ink[static_cast<size_t>(y) * g.width + x] = 1;
    } else {
        g.advance = std::max(3, (f.em + 1) / 2);
    }
    return f.glyphs.emplace(cp, std::move(g)).first->second;
}

// ------------------------------------------------------------------ drawing helpers

int TextWidth(FontLibrary& lib, FontFace& f, std::string_view s) {
    int w = 0;
    for (unsigned char c : s) w += lib.GlyphFor(f, c).advance;
    return w;
}

void RasterText(Canvas& c, FontLibrary& lib, FontFace& f, const FontObject* font, int x, int y,
                std::string_view s, uint32_t rgb, const std::vector<int>& underlineAt) {
    int baseline = y + f.ascent;
    int underRow = baseline + (f.descent >= 2 ? 1 : 0);
    int pen = x;
    for (size_t i = 0; i < s.size(); ++i) {
        const Glyph& g = lib.GlyphFor(f, static_cast<unsigned char>(s[i]));
        for (int j = 0; j < g.height; ++j)
            for (int k = 0; k < g.width; ++k)
                if (g.ink[static_cast<size_t>(j) * g.width + k])
                    c.Put(pen + g.left + k, baseline - g.top + j, rgb);
        bool under = (font && font->underline) ||
                     std::find(underlineAt.begin(), underlineAt.end(), static_cast<int>(i)) !=
                         underlineAt.end();
        if (under) c.FillRect(pen, underRow, pen + g.advance, underRow + 1, rgb);
        if (font && font->strikeOut) {
            int row = baseline - std::max(1, f.ascent / 3);
            c.FillRect(pen, row, pen + g.advance, row + 1, rgb);
        }
        pen += g.advance;
    }
}

// ------------------------------------------------------------------ Impl

FontFace& Gdi::Impl::FaceOf(const DeviceContext& dc, const FontObject** fontOut) {
    auto* font = Get<FontObject>(dc.font, Kind::Font);
    if (!font) font = Get<FontObject>(stock[13], Kind::Font);
    if (fontOut) *fontOut = font;
    return fonts.Face(font->spec);
}

// ------------------------------------------------------------------ API

HFONT Gdi::ApiCreateFont(SHORT height, SHORT, SHORT weight, BYTE italic, BYTE underline,
                         BYTE strikeOut, LPCSTR face) {
    std::string name = face ? face : "";
    std::string lower;
    for (char ch : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    auto f = std::make_unique<FontObject>();
    // Fixed-pitch face names map to the monospaced face; every other name ("Helv",
    // "MS Sans Serif", "System", "Arial"...) to the sans serif one.
    f->spec.mono = lower.find("courier") != std::string::npos || lower == "terminal" ||
                   lower == "fixedsys" || lower.find("fixed") != std::string::npos;
    f->spec.bold = weight >= 600 || (weight == 0 && lower == "system");
    f->spec.italic = italic != 0;
    f->underline = underline != 0;
    f->strikeOut = strikeOut != 0;
    if (height < 0) {
        f->spec.emPixels = -height;
    } else if (height > 0) {
        // A positive height is the cell height: take the largest em whose cell fits in it.
        FontSpec probe = f->spec;
        probe.emPixels = height;
        const FontFace& face = impl_->fonts.Face(probe);
        int em = std::max<int>(1, height);
        while (em > 1 && face.CellFor(em) > height) --em;
        f->spec.emPixels = em;
    } else {
        f->spec.emPixels = lower == "system" ? 14 : 11;
    }
    f->spec.emPixels = std::clamp(f->spec.emPixels, 1, 400);
    return impl_->Add(std::move(f));
}

BOOL Gdi::ApiGetTextMetrics(HDC hdc, LPTEXTMETRIC tm) {
    DeviceContext* dc = impl_->Dc(hdc, "GetTextMetrics");
    if (!dc || !tm) return FALSE;
    FontFace& f = impl_->FaceOf(*dc);
    tm->tmHeight = static_cast<SHORT>(f.height);
    tm->tmAscent = static_cast<SHORT>(f.ascent);
    tm->tmDescent = static_cast<SHORT>(f.descent);
    tm->tmInternalLeading = static_cast<SHORT>(f.internalLeading);
    tm->tmExternalLeading = static_cast<SHORT>(f.externalLeading);
    // The average width follows the dialog base unit rule: the 52 letters' width / 52.
    tm->tmAveCharWidth = static_cast<SHORT>(f.aveCharWidth);
    tm->tmMaxCharWidth = static_cast<SHORT>(f.maxCharWidth);
    return TRUE;
}

DWORD Gdi::ApiGetTextExtent(HDC hdc, LPCSTR s, SHORT n) {
    DeviceContext* dc = impl_->Dc(hdc, "GetTextExtent");
    if (!dc) return 0;
    FontFace& f = impl_->FaceOf(*dc);
    if (!s || n < 0) n = 0;
    int w = TextWidth(impl_->fonts, f, std::string_view(s ? s : "", static_cast<size_t>(n)));
    return static_cast<DWORD>(MAKELONG(w, f.height));
}

BOOL Gdi::ApiTextOut(HDC hdc, SHORT x, SHORT y, LPCSTR s, SHORT n) {
    DeviceContext* dc = impl_->Dc(hdc, "TextOut");
    if (!dc) return FALSE;
    if (n < 0 || (!s && n > 0)) {
        sys_.trace().Diag("TextOut: bad text (count %d)", n);
        return FALSE;
    }
    const FontObject* font = nullptr;
    FontFace& f = impl_->FaceOf(*dc, &font);
    std::string_view text(s ? s : "", static_cast<size_t>(n));
    int dx = MapX(*dc, x), dy = MapY(*dc, y);
    auto c = impl_->CanvasFor(*dc);
    if (dc->bkMode == OPAQUE) {
        int w = TextWidth(impl_->fonts, f, text);
        c.FillRect(dx, dy, dx + w, dy + f.height, PixelFromColorRef(dc->bkColor));
    }
    RasterText(c, impl_->fonts, f, font, dx, dy, text, PixelFromColorRef(dc->textColor), {});
    return TRUE;
}

namespace {

struct TextLine {
    std::string text;
    std::vector<int> underline;  // indices into text
};

// Removes the mnemonic marks: "&x" underlines x, "&&" is a literal '&', a final '&' is dropped.
TextLine StripPrefix(std::string_view raw, bool noPrefix) {
    TextLine line;
    for (size_t i = 0; i < raw.size(); ++i) {
        char ch = raw[i];
        if (!noPrefix && ch == '&') {
            if (i + 1 >= raw.size()) break;
            ++i;
            if (raw[i] != '&') line.underline.push_back(static_cast<int>(line.text.size()));
            line.text += raw[i];
            continue;
        }
        line.text += ch;
    }
    return line;
}

std::string ExpandTabs(std::string_view s) {
    std::string out;
    for (char ch : s) {
        if (ch == '\t') {
            do out += ' ';
            while (out.size() % 8 != 0);
        } else {
            out += ch;
        }
    }
    return out;
}

TextLine Slice(const TextLine& l, size_t from, size_t to) {
    TextLine out;
    out.text = l.text.substr(from, to - from);
    for (int u : l.underline)
        if (u >= static_cast<int>(from) && u < static_cast<int>(to))
            out.underline.push_back(u - static_cast<int>(from));
    return out;
}

}  // namespace

SHORT Gdi::ApiDrawText(HDC hdc, LPCSTR s, SHORT n, LPRECT rc, UINT format) {
    DeviceContext* dc = impl_->Dc(hdc, "DrawText");
    if (!dc) return 0;
    if (!rc) {
        sys_.trace().Diag("DrawText: no rectangle");
        return 0;
    }
    if (!s) s = "";
    size_t len = n < 0 ? std::strlen(s) : static_cast<size_t>(n);
    std::string_view raw(s, len);
    std::string expanded = (format & DT_EXPANDTABS) ? ExpandTabs(raw) : std::string(raw);
    const FontObject* font = nullptr;
    FontFace& f = impl_->FaceOf(*dc, &font);
    FontLibrary& lib = impl_->fonts;
    bool single = format & DT_SINGLELINE;

    // Split into lines at '\n' (dropping a '\r' before it), then wrap at blanks.
    std::vector<TextLine> lines;
    std::vector<std::string> paragraphs;
    if (single) {
        paragraphs.push_back(expanded);
    } else {
        std::string cur;
        for (size_t i = 0; i < expanded.size(); ++i) {
            char ch = expanded[i];
            if (ch == '\r' && i + 1 < expanded.size() && expanded[i + 1] == '\n') continue;
            if (ch == '\n' || ch == '\r') {
                paragraphs.push_back(cur);
                cur.clear();
            } else {
                cur += ch;
            }
        }
        paragraphs.push_back(cur);
    }
    int boxWidth = rc->right - rc->left;
    for (const std::string& p : paragraphs) {
        TextLine whole = StripPrefix(p, format & DT_NOPREFIX);
        if (single || !(format & DT_WORDBREAK)) {
            lines.push_back(std::move(whole));
            continue;
        }
        size_t start = 0;
        const std::string& t = whole.text;
        while (true) {
            // Take words while they fit; a word wider than the box stands on its own line.
            size_t end = start, lastFit = std::string::npos;
            while (end <= t.size()) {
                size_t wordEnd = t.find(' ', end);
                if (wordEnd == std::string::npos) wordEnd = t.size();
                int w = TextWidth(lib, f, std::string_view(t).substr(start, wordEnd - start));
                if (w > boxWidth && lastFit != std::string::npos) break;
                lastFit = wordEnd;
                if (wordEnd >= t.size()) break;
                end = wordEnd + 1;
            }
            if (lastFit == std::string::npos) lastFit = t.size();
            lines.push_back(Slice(whole, start, lastFit));
            size_t next = lastFit;
            while (next < t.size() && t[next] == ' ') ++next;
            if (next >= t.size()) break;
            start = next;
        }
    }

    int lineHeight = f.height;  // lines follow one another cell by cell, no external leading
    int total = static_cast<int>(lines.size()) * lineHeight;
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const TextLine& l : lines) widest = std::max(widest, TextWidth(lib, f, l.text));
        rc->right = static_cast<SHORT>(rc->left + widest);
        rc->bottom = static_cast<SHORT>(rc->top + total);
        return static_cast<SHORT>(total);
    }

    int left = MapX(*dc, rc->left), right = MapX(*dc, rc->right);
    int top = MapY(*dc, rc->top), bottom = MapY(*dc, rc->bottom);
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    int y = top;
    if (single && (format & DT_VCENTER))
        y = top + (bottom - top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        y = bottom - lineHeight;
    auto c = impl_->CanvasFor(*dc);
    if (!(format & DT_NOCLIP)) c.Restrict(left, top, right, bottom);
    uint32_t ink = PixelFromColorRef(dc->textColor), bk = PixelFromColorRef(dc->bkColor);
    for (const TextLine& l : lines) {
        int w = TextWidth(lib, f, l.text);
        int x = left;
        if (format & DT_CENTER)
            x = left + (right - left - w) / 2;
        else if (format & DT_RIGHT)
            x = right - w;
        if (dc->bkMode == OPAQUE) c.FillRect(x, y, x + w, y + lineHeight, bk);
        RasterText(c, lib, f, font, x, y, l.text, ink, l.underline);
        y += lineHeight;
    }
    return static_cast<SHORT>(total);
}

bool Gdi::DialogBaseUnits(HFONT font, int* bx, int* by) {
    *bx = *by = 0;
    auto* fo = font ? impl_->Get<FontObject>(font, Kind::Font)
                    : impl_->Get<FontObject>(impl_->stock[13], Kind::Font);
    if (!fo) {
        sys_.trace().Diag("DialogBaseUnits: bad font %04X", font);
        return false;
    }
    FontFace& f = impl_->fonts.Face(fo->spec);
    *bx = f.aveCharWidth;
    *by = f.height;
    return true;
}

}  // namespace zp
