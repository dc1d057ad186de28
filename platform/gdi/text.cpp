// text.cpp — fonts and text: the baked bitmap faces at their sizes, font metrics, and the
// text calls (CreateFont, GetTextMetrics, GetTextExtent, TextOut, DrawText). Without baked
// faces text is drawn as boxes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/system.h"
#include "gdi/gdi.h"
#include "gdi/gdi_internal.h"

namespace zp {

// ------------------------------------------------------------------ baked fonts

const BakedSize* NearestSize(const BakedFace& face, int em) {
    // The strict comparison keeps the earlier entry on a tie: with sizes 10 and 12 listed in that
    // order, an em of 11 gets 10. Null comes back only for a face with no sizes.
    const BakedSize* best = nullptr;
    for (int i = 0; i < face.sizeCount; ++i) {
        const BakedSize& s = face.sizes[i];
        if (!best || std::abs(s.em - em) < std::abs(best->em - em)) best = &s;
    }
    return best;
}

// ------------------------------------------------------------------ FontLibrary

const BakedFace* FontLibrary::FaceFor(const FontSpec& s) const {
    // The result may be null for a face the set does not have, so the loop at the end tests each
    // candidate.
    auto face = [this](FaceFile f) { return Set().faces[static_cast<int>(f)]; };
    const BakedFace* order[3];
    // Monospaced text ignores italic, as there is no slanted candidate for it.
    if (s.mono) {
        order[0] = face(s.bold ? FaceFile::MonoBold : FaceFile::MonoRegular);
        order[1] = face(FaceFile::MonoRegular);
    } else if (s.bold && s.italic) {
        order[0] = face(FaceFile::SansBoldItalic);
        order[1] = face(FaceFile::SansBold);
    } else if (s.bold) {
        order[0] = face(FaceFile::SansBold);
        order[1] = face(FaceFile::SansRegular);
    } else if (s.italic) {
        order[0] = face(FaceFile::SansItalic);
        order[1] = face(FaceFile::SansRegular);
    } else {
        order[0] = order[1] = face(FaceFile::SansRegular);
    }
    // The last resort is the same for every style, so monospaced text with no monospaced face
    // comes out proportional rather than as boxes.
    order[2] = face(FaceFile::SansRegular);
    for (const BakedFace* p : order)
        if (p && p->sizeCount > 0) return p;
    // Null is a usable answer: Choose then leaves the size unset and GlyphFor draws boxes.
    return nullptr;
}

// Turns a requested spec into what can be served. The em starts as the clamped request and ends as
// the size of the bitmaps found, while without a face it stays as requested.
FontLibrary::Choice FontLibrary::Choose(const FontSpec& spec) const {
    Choice c;
    c.em = std::clamp(spec.emPixels, 1, 400);
    // Below 14 pixels the bold outlines hint down to one-pixel stems and look regular; the
    // era's bold at those sizes had two-pixel stems, which double striking gives.
    FontSpec fileSpec = spec;
    // The test uses the requested em, not the served one: bold at 13 takes the regular file and is
    // struck twice, bold at 14 takes the bold file.
    if (spec.bold && c.em < 14) {
        fileSpec.bold = false;
        c.synthBold = true;
    }
    c.face = FaceFor(fileSpec);
    if (c.face) {
        // FaceFor returns only faces with at least one size, so the result can be dereferenced on
        // the next line.
        c.size = NearestSize(*c.face, c.em);
        c.em = c.size->em;
    }
    return c;
}

// Faces are cached under the spec as requested, so two ems served by the same baked size still get
// an entry each. The map holds pointers, so a returned reference is not moved by later insertions.
FontFace& FontLibrary::Face(const FontSpec& spec) {
    auto it = faces_.find(spec);
    if (it != faces_.end()) return *it->second;
    auto f = std::make_unique<FontFace>();
    Choice c = Choose(spec);
    f->em = c.em;
    f->synthBold = c.synthBold;
    f->baked = c.size;
    const BakedFace* face = c.face;
    // The reference is taken before the pointer is moved into the map, since f is null afterwards.
    FontFace& ref = *f;
    faces_.emplace(spec, std::move(f));
    // This needs em, synthBold and baked already set, because it measures letters through
    // GlyphFor, which unpacks each glyph once and keeps the result.
    ComputeMetrics(ref, face);
    return ref;
}

void FontLibrary::ComputeMetrics(FontFace& f, const BakedFace* face) {
    if (face) {
        // The cell is the face's Windows ascent and descent scaled to the size, each rounded
        // up, as the old platform's rasteriser sized its cells.
        f.ascUnits = face->ascUnits;
        f.descUnits = face->descUnits;
        f.unitsPerEm = face->unitsPerEm;
        f.externalLeading =
            static_cast<int>(std::lround(static_cast<double>(face->lineGap) * f.em / f.unitsPerEm));
    }
    // Taking off 1e-9 before rounding up keeps floating-point noise from adding a row:
    // 12.0000000001 gives 12, while 12.3 still gives 13. The ascent must be known before the first
    // GlyphFor call below, as the height of a box glyph comes from it.
    f.ascent = static_cast<int>(std::ceil(f.ascUnits * f.em / f.unitsPerEm - 1e-9));
    f.descent = static_cast<int>(std::ceil(f.descUnits * f.em / f.unitsPerEm - 1e-9));
    f.height = f.ascent + f.descent;
    // The part of the cell beyond the em: ascent 15 and descent 4 at em 16 leave 3. A cell smaller
    // than its em counts as 0.
    f.internalLeading = std::max(0, f.height - f.em);
    int sum = 0;
    for (unsigned char c = 'A'; c <= 'Z'; ++c) sum += GlyphFor(f, c).advance;
    for (unsigned char c = 'a'; c <= 'z'; ++c) sum += GlyphFor(f, c).advance;
    // Adding 26, half of 52, rounds to the nearest pixel: a sum of 338 gives 7, a sum of 337 gives
    // 6.
    f.aveCharWidth = (sum + 26) / 52;
    f.maxCharWidth = 0;
    // The counter is an int because an unsigned char would wrap from 0xFF to 0 and the loop would
    // not end.
    for (int c = 0x20; c <= 0xFF; ++c)
        f.maxCharWidth =
            std::max(f.maxCharWidth, GlyphFor(f, static_cast<unsigned char>(c)).advance);
}

int FontFace::CellFor(int emPixels) const {
    // Computes the cell height for any em without building a face of that size, as the unit values
    // do not depend on it. The rounding must stay the same as in ComputeMetrics, or CreateFont
    // would choose by a height that the face does not have.
    return static_cast<int>(std::ceil(ascUnits * emPixels / unitsPerEm - 1e-9)) +
           static_cast<int>(std::ceil(descUnits * emPixels / unitsPerEm - 1e-9));
}

// Unpacks a glyph on first use and returns the stored one from then on. Changes to em, ascent or
// synthBold after that do not reach glyphs already unpacked.
const Glyph& FontLibrary::GlyphFor(FontFace& f, unsigned char ansi) {
    Glyph& g = f.glyphs[ansi];
    if (f.unpacked[ansi]) return g;
    f.unpacked[ansi] = true;
    const BakedGlyph* b = f.baked ? &f.baked->glyphs[ansi] : nullptr;
    if (b && !b->missing) {
        g.advance = b->advance;
        g.left = b->left;
        g.top = b->top;
        g.width = b->width;
        g.height = b->height;
        // The ink is one byte a pixel, row after row with no padding, so pixel (x, y) is at y *
        // width + x.
        g.ink.assign(static_cast<size_t>(g.width) * g.height, 0);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                g.ink[static_cast<size_t>(y) * g.width + x] = GlyphInk(Set(), *b, x, y);
        // Double striking combines each pixel with its left neighbour, which makes the bitmap one
        // column wider: a row 101 becomes 1111. The advance grows by one too, so that the gap to
        // the next character is kept.
        if (f.synthBold) {
            g.advance += 1;
            if (g.width > 0) {
                std::vector<uint8_t> wide(static_cast<size_t>(g.width + 1) * g.height, 0);
                for (int y = 0; y < g.height; ++y)
                    for (int x = 0; x <= g.width; ++x) {
                        // The range tests cover the added column: the last x has no pixel of its
                        // own and the first has no left neighbour.
                        bool a = x < g.width && g.ink[static_cast<size_t>(y) * g.width + x];
                        bool l = x > 0 && g.ink[static_cast<size_t>(y) * g.width + x - 1];
                        wide[static_cast<size_t>(y) * (g.width + 1) + x] = a || l;
                    }
                g.ink = std::move(wide);
                g.width += 1;
            }
        }
    } else if (ansi != ' ') {
        // No face: a hollow box per character, as tall as a capital.
        g.advance = std::max(3, (f.em + 1) / 2);
        // One pixel less than the advance keeps neighbouring boxes apart: em 11 gives an advance
        // of 6 and a box 5 wide.
        g.width = g.advance - 1;
        g.height = std::max(2, f.ascent * 3 / 4);
        g.left = 0;
        // With the top equal to the height, the box stands on the baseline.
        g.top = g.height;
        g.ink.assign(static_cast<size_t>(g.width) * g.height, 0);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if (x == 0 || y == 0 || x == g.width - 1 || y == g.height - 1)
                    g.ink[static_cast<size_t>(y) * g.width + x] = 1;
    } else {
        // A blank without a baked glyph has no ink but advances as far as a box does.
        g.advance = std::max(3, (f.em + 1) / 2);
    }
    return g;
}

// ------------------------------------------------------------------ drawing helpers

int TextWidth(FontLibrary& lib, FontFace& f, std::string_view s) {
    // The sum of the advances, which is also how RasterText moves its pen, so measured and drawn
    // widths agree. The unsigned loop variable makes characters above 0x7F index 128 to 255
    // instead of going negative.
    int w = 0;
    for (unsigned char c : s) w += lib.GlyphFor(f, c).advance;
    return w;
}

void RasterText(Canvas& c, FontLibrary& lib, FontFace& f, const FontObject* font, int x, int y,
                std::string_view s, uint32_t rgb, const std::vector<int>& underlineAt) {
    // The y passed in is the top of the cell, so the baseline lies one ascent below it.
    int baseline = y + f.ascent;
    // The underline goes one row below the baseline when the descent has room. With a descent of 1
    // the baseline row is the last row of the cell, so the line is drawn there.
    int underRow = baseline + (f.descent >= 2 ? 1 : 0);
    int pen = x;
    for (size_t i = 0; i < s.size(); ++i) {
        // The glyph's top counts upwards from the baseline, so bitmap row 0 lands at baseline -
        // top. Its left offset shifts the ink but not the pen.
        const Glyph& g = lib.GlyphFor(f, static_cast<unsigned char>(s[i]));
        for (int j = 0; j < g.height; ++j)
            for (int k = 0; k < g.width; ++k)
                if (g.ink[static_cast<size_t>(j) * g.width + k])
                    c.Put(pen + g.left + k, baseline - g.top + j, rgb);
        bool under = (font && font->underline) ||
                     std::find(underlineAt.begin(), underlineAt.end(), static_cast<int>(i)) !=
                         underlineAt.end();
        // The line spans the whole advance, not just the ink, so underlined neighbours join
        // without gaps, and blanks are underlined too.
        if (under) c.FillRect(pen, underRow, pen + g.advance, underRow + 1, rgb);
        if (font && font->strikeOut) {
            // The strike runs a third of the ascent above the baseline: 4 rows up for an ascent of
            // 12, and at least 1.
            int row = baseline - std::max(1, f.ascent / 3);
            c.FillRect(pen, row, pen + g.advance, row + 1, rgb);
        }
        pen += g.advance;
    }
}

// ------------------------------------------------------------------ the state

FontFace& GdiState::FaceOf(const DeviceContext& dc, const FontObject** fontOut) {
    // A handle that does not resolve to a font falls back to stock entry 13, which must therefore
    // exist, as the result is dereferenced below. The fallback is also what fontOut receives.
    auto* font = Get<FontObject>(dc.font, Kind::Font);
    if (!font) font = Get<FontObject>(stock[13], Kind::Font);
    if (fontOut) *fontOut = font;
    return fonts.Face(font->spec);
}

}  // namespace zp

using namespace zp;  // the drawing subsystem's own types, for the calls of the API below

// ------------------------------------------------------------------ the calls of the API

HFONT CreateFont(SHORT height, SHORT, SHORT, SHORT, SHORT weight, BYTE italic, BYTE underline,
                 BYTE strikeOut, BYTE, BYTE, BYTE, BYTE, BYTE, LPCSTR face) {
    // The unnamed parameters have no effect on the font: only height, weight, the three style
    // flags and the face name are used.
    GdiState& g = CurrentGdiState();
    std::string name = face ? face : "";
    std::string lower;
    for (char ch : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    auto f = std::make_unique<FontObject>();
    // Fixed-pitch face names map to the monospaced face; every other name ("Helv",
    // "MS Sans Serif", "System", "Arial"...) to the sans serif one.
    f->spec.mono = lower.find("courier") != std::string::npos || lower == "terminal" ||
                   lower == "fixedsys" || lower.find("fixed") != std::string::npos;
    // Weight 0 leaves the choice to the font, and only "system" is then bold.
    f->spec.bold = weight >= 600 || (weight == 0 && lower == "system");
    f->spec.italic = italic != 0;
    f->underline = underline != 0;
    f->strikeOut = strikeOut != 0;
    // A negative height is the em itself: -11 asks for 11 pixels.
    if (height < 0) {
        f->spec.emPixels = -height;
    } else if (height > 0) {
        // A positive height is the cell height: take the largest em whose cell fits in it.
        FontSpec probe = f->spec;
        // This probe is fetched for its unit values, which CellFor scales to the ems tried below.
        probe.emPixels = height;
        const FontFace& face = g.fonts.Face(probe);
        // Sizes that were not baked are served by the nearest baked one, whose cell must fit.
        int em = std::max<int>(1, height);
        // Measures the em that would really be served. With baked sizes 11 and 16 and a height of
        // 16 whose em-16 cell is too tall, 15 and 14 still map to 16, and 13 is the first to map
        // to 11.
        auto cellAt = [&](int e) {
            probe.emPixels = e;
            return face.CellFor(g.fonts.ServedEm(probe));
        };
        while (em > 1 && cellAt(em) > height) --em;
        f->spec.emPixels = em;
    } else {
        f->spec.emPixels = lower == "system" ? 14 : 11;
    }
    // The limits match those in Choose. They matter chiefly for negative heights, where -1000
    // becomes 400.
    f->spec.emPixels = std::clamp(f->spec.emPixels, 1, 400);
    return g.Add(std::move(f));
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "GetTextMetrics");
    if (!dc || !tm) return FALSE;
    FontFace& f = g.FaceOf(*dc);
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

DWORD GetTextExtent(HDC hdc, LPCSTR s, SHORT n) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "GetTextExtent");
    if (!dc) return 0;
    FontFace& f = g.FaceOf(*dc);
    // Text that is null or has a negative count is measured as empty, so the result has width 0
    // but still carries the cell height.
    if (!s || n < 0) n = 0;
    int w = TextWidth(g.fonts, f, std::string_view(s ? s : "", static_cast<size_t>(n)));
    // The width is in the low word and the height in the high word: 100 by 16 gives 0x00100064.
    return static_cast<DWORD>(MAKELONG(w, f.height));
}

BOOL TextOut(HDC hdc, SHORT x, SHORT y, LPCSTR s, SHORT n) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "TextOut");
    if (!dc) return FALSE;
    // A null pointer is accepted with a count of 0, which draws nothing and succeeds.
    if (n < 0 || (!s && n > 0)) {
        g.sys.trace().Diag("TextOut: bad text (count %d)", n);
        return FALSE;
    }
    const FontObject* font = nullptr;
    FontFace& f = g.FaceOf(*dc, &font);
    std::string_view text(s ? s : "", static_cast<size_t>(n));
    // Only the origin is mapped to device coordinates; the glyph bitmaps keep their pixel size.
    int dx = MapX(*dc, x), dy = MapY(*dc, y);
    auto c = g.CanvasFor(*dc);
    // The background must be filled before the glyphs, or it would cover them.
    if (dc->bkMode == OPAQUE) {
        int w = TextWidth(g.fonts, f, text);
        c.FillRect(dx, dy, dx + w, dy + f.height, PixelFromColorRef(dc->bkColor));
    }
    RasterText(c, g.fonts, f, font, dx, dy, text, PixelFromColorRef(dc->textColor), {});
    return TRUE;
}

namespace {

// One output line with the mnemonic marks already taken out, so its text can be measured and drawn
// as it is.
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
            // The index is recorded before the character is appended, so the current length is its
            // position: "Save &As" gives "Save As" with 5 underlined.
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
            // At least one blank is added, then more up to a multiple of 8: "ab" and a tab give 8
            // characters, and a tab at column 8 leads to 16.
            do out += ' ';
            while (out.size() % 8 != 0);
        } else {
            out += ch;
        }
    }
    return out;
}

// Copies the range from (included) to to (excluded) and shifts its marks: index 7 in a slice
// starting at 5 becomes 2.
TextLine Slice(const TextLine& l, size_t from, size_t to) {
    TextLine out;
    out.text = l.text.substr(from, to - from);
    for (int u : l.underline)
        if (u >= static_cast<int>(from) && u < static_cast<int>(to))
            out.underline.push_back(u - static_cast<int>(from));
    return out;
}

}  // namespace

// Tabs are expanded first, then the text is split into paragraphs, stripped of marks and wrapped.
// The resulting lines are either measured into rc or drawn, and both ways return their total
// height.
SHORT DrawText(HDC hdc, LPCSTR s, SHORT n, LPRECT rc, UINT format) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "DrawText");
    if (!dc) return 0;
    if (!rc) {
        g.sys.trace().Diag("DrawText: no rectangle");
        return 0;
    }
    if (!s) s = "";
    // A negative count means the text runs to its terminating zero.
    size_t len = n < 0 ? std::strlen(s) : static_cast<size_t>(n);
    std::string_view raw(s, len);
    std::string expanded = (format & DT_EXPANDTABS) ? ExpandTabs(raw) : std::string(raw);
    const FontObject* font = nullptr;
    FontFace& f = g.FaceOf(*dc, &font);
    FontLibrary& lib = g.fonts;
    // Single-line mode turns off both splitting and wrapping, even when DT_WORDBREAK is set.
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
            // Skipping this '\r' makes a "\r\n" pair one break; a '\r' on its own still breaks the
            // line below.
            if (ch == '\r' && i + 1 < expanded.size() && expanded[i + 1] == '\n') continue;
            if (ch == '\n' || ch == '\r') {
                paragraphs.push_back(cur);
                cur.clear();
            } else {
                cur += ch;
            }
        }
        // The remainder is added even when empty, so "a\n" makes two lines and empty text makes
        // one.
        paragraphs.push_back(cur);
    }
    int boxWidth = rc->right - rc->left;
    for (const std::string& p : paragraphs) {
        // The marks go before wrapping, so that an '&' takes no width when words are fitted.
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
            // Each round measures from the line's start to the end of one more word. At 10 pixels
            // a character and a box of 50, "ab cd ef" tries 20, 50 and 80, so the line is "ab cd"
            // and the next starts at "ef".
            while (end <= t.size()) {
                size_t wordEnd = t.find(' ', end);
                if (wordEnd == std::string::npos) wordEnd = t.size();
                int w = TextWidth(lib, f, std::string_view(t).substr(start, wordEnd - start));
                // The first word is accepted whatever its width, which guarantees that each line
                // moves forward.
                if (w > boxWidth && lastFit != std::string::npos) break;
                lastFit = wordEnd;
                if (wordEnd >= t.size()) break;
                end = wordEnd + 1;
            }
            if (lastFit == std::string::npos) lastFit = t.size();
            lines.push_back(Slice(whole, start, lastFit));
            // The blanks at a break belong to neither line, and blanks at the end of a paragraph
            // do not start another one.
            size_t next = lastFit;
            while (next < t.size() && t[next] == ' ') ++next;
            if (next >= t.size()) break;
            start = next;
        }
    }

    int lineHeight = f.height;  // lines follow one another cell by cell, no external leading
    int total = static_cast<int>(lines.size()) * lineHeight;
    // Measuring draws nothing and keeps left and top: three lines of 16 put bottom at top + 48.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const TextLine& l : lines) widest = std::max(widest, TextWidth(lib, f, l.text));
        rc->right = static_cast<SHORT>(rc->left + widest);
        rc->bottom = static_cast<SHORT>(rc->top + total);
        return static_cast<SHORT>(total);
    }

    int left = MapX(*dc, rc->left), right = MapX(*dc, rc->right);
    int top = MapY(*dc, rc->top), bottom = MapY(*dc, rc->bottom);
    // Mapping can reverse an axis, while the alignment and clipping below need left <= right and
    // top <= bottom.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    int y = top;
    // Vertical placement applies to single lines only, and DT_VCENTER wins over DT_BOTTOM. A
    // 16-row line in a box from 10 to 40 starts at 17.
    if (single && (format & DT_VCENTER))
        y = top + (bottom - top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        y = bottom - lineHeight;
    auto c = g.CanvasFor(*dc);
    if (!(format & DT_NOCLIP)) c.Restrict(left, top, right, bottom);
    uint32_t ink = PixelFromColorRef(dc->textColor), bk = PixelFromColorRef(dc->bkColor);
    for (const TextLine& l : lines) {
        int w = TextWidth(lib, f, l.text);
        int x = left;
        // Centring 40 pixels of text in a box from 20 to 120 starts at 50. A line wider than the
        // box starts left of it and is cut by the clip unless DT_NOCLIP is set.
        if (format & DT_CENTER)
            x = left + (right - left - w) / 2;
        else if (format & DT_RIGHT)
            x = right - w;
        // The fill covers just the line's own width, so the rest of the box keeps what was there.
        if (dc->bkMode == OPAQUE) c.FillRect(x, y, x + w, y + lineHeight, bk);
        RasterText(c, lib, f, font, x, y, l.text, ink, l.underline);
        y += lineHeight;
    }
    return static_cast<SHORT>(total);
}

namespace zp {

// ------------------------------------------------------------------ for the other subsystems

bool Gdi::DialogBaseUnits(HFONT font, int* bx, int* by) {
    *bx = *by = 0;
    // No handle selects stock entry 13, but a wrong one is an error here, unlike in FaceOf, and
    // leaves both results at 0.
    auto* fo = font ? state_->Get<FontObject>(font, Kind::Font)
                    : state_->Get<FontObject>(state_->stock[13], Kind::Font);
    if (!fo) {
        sys_.trace().Diag("DialogBaseUnits: bad font %04X", font);
        return false;
    }
    FontFace& f = state_->fonts.Face(fo->spec);
    *bx = f.aveCharWidth;
    *by = f.height;
    return true;
}

bool Gdi::HasFontFiles() const { return state_->fonts.HasFiles(); }

}  // namespace zp
