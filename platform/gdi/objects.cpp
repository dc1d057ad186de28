// objects.cpp — the drawing subsystem's tables: the GDI objects (stock ones made at the
// start), the DC records and the rules of selecting objects into DCs, with the calls of the
// API that make, select, describe and delete them.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/system.h"
#include "gdi/gdi.h"
#include "gdi/gdi_internal.h"

namespace zp {

// ------------------------------------------------------------------ the state

namespace {

// Marks the brush stock before Add sees it, so selection counts, the leak count in Hold and
// DeleteObject all pass it over. A hollow brush still carries an rgb, but BrushColor returns false
// before reading it.
std::unique_ptr<BrushObject> StockBrush(uint32_t rgb, bool hollow = false) {
    auto b = std::make_unique<BrushObject>();
    b->stock = true;
    b->rgb = rgb;
    b->hollow = hollow;
    return b;
}

// Stock pens skip CreatePen and its width rules. Width 0 keeps the line at one pixel even when a
// mapping such as 10:1 would widen a pen of width 1 to ten.
std::unique_ptr<PenObject> StockPen(int style, uint32_t rgb) {
    auto p = std::make_unique<PenObject>();
    p->stock = true;
    p->style = style;
    p->width = 0;  // one pixel whatever the mapping
    p->rgb = rgb;
    return p;
}

// Sets the em size and the bold and mono flags; underline and strikeOut keep their false defaults.
std::unique_ptr<FontObject> StockFont(int em, bool bold, bool mono) {
    auto f = std::make_unique<FontObject>();
    f->stock = true;
    f->spec.emPixels = em;
    f->spec.bold = bold;
    f->spec.mono = mono;
    return f;
}

// Stock object indices.
constexpr int kOemFixedFont = 10, kAnsiFixedFont = 11, kAnsiVarFont = 12, kSystemFont = 13,
              kDeviceDefaultFont = 14, kSystemFixedFont = 16;

}  // namespace

// Fills the stock table through Add, like other objects, so stock handles resolve by the same
// lookups. NewDc reads BLACK_PEN, WHITE_BRUSH and kSystemFont from it, so the table must be
// complete before the first DC is made. A slot stays 0 when no object is assigned to it or Add
// fails, and GetStockObject then refuses that index.
GdiState::GdiState(System& s, Gdi& g) : sys(s), gdi(g), handles(s.handles()) {
    stock[WHITE_BRUSH] = Add(StockBrush(0xFFFFFF));
    stock[LTGRAY_BRUSH] = Add(StockBrush(0xC0C0C0));
    stock[GRAY_BRUSH] = Add(StockBrush(0x808080));
    stock[DKGRAY_BRUSH] = Add(StockBrush(0x404040));
    stock[BLACK_BRUSH] = Add(StockBrush(0x000000));
    stock[NULL_BRUSH] = Add(StockBrush(0, true));
    stock[WHITE_PEN] = Add(StockPen(PS_SOLID, 0xFFFFFF));
    stock[BLACK_PEN] = Add(StockPen(PS_SOLID, 0x000000));
    stock[NULL_PEN] = Add(StockPen(PS_NULL, 0));
    // The system font: a bold sans serif with a 16-pixel cell (a 14-pixel em), as the
    // era's VGA system font; the variable font is the 8-point dialog face.
    stock[kSystemFont] = Add(StockFont(14, true, false));
    // Two indices share one handle here, so the object is stored and freed once.
    stock[kDeviceDefaultFont] = stock[kSystemFont];
    stock[kAnsiVarFont] = Add(StockFont(11, false, false));
    stock[kOemFixedFont] = Add(StockFont(12, false, true));
    stock[kAnsiFixedFont] = stock[kOemFixedFont];
    stock[kSystemFixedFont] = Add(StockFont(14, false, true));
    // Kept outside the stock array, so GetStockObject cannot return it; a program meets it only as
    // the bitmap of a memory DC.
    auto bm = std::make_unique<BitmapObject>(1, 1, 0, true, 1);
    bm->stock = true;
    stockBitmap = Add(std::move(bm));
}

// The handle table belongs to the system and holds raw pointers to these records, so the entries
// must go before the members that own the memory are destroyed. Spare DC records have handle 0 and
// no entry to remove.
GdiState::~GdiState() {
    for (auto& dc : dcStore)
        if (dc->handle) sys.handles().Remove(dc->handle);
    for (auto& [h, obj] : objects) sys.handles().Remove(h);
}

// Ownership ends up in `objects`, while the handle table keeps a plain pointer. Moving the
// unique_ptr into the map does not move the object, so that pointer stays valid. When no handle is
// free, obj is destroyed on return and the caller gets 0.
uint16_t GdiState::Add(std::unique_ptr<GdiObject> obj) {
    uint16_t h = sys.handles().Add(obj->kind, obj.get());
    if (!h) {
        sys.trace().Diag("no free handle for a %s", KindName(obj->kind));
        return 0;
    }
    objects.emplace(h, std::move(obj));
    return h;
}

// Takes the handle out of the table first, so no lookup can reach the object once erase destroys
// it. It checks neither stock nor selections; DeleteObject does that before calling.
void GdiState::Free(uint16_t h) {
    sys.handles().Remove(h);
    objects.erase(h);
}

void GdiState::BadDc(HDC h, const char* api) const { sys.trace().Diag("%s: bad DC %04X", api, h); }

// Reuses the last spare record or makes one. dcStore owns records through unique_ptr, so the raw
// pointers in spareDcs and the handle table survive growth of the vector. Stock pen, brush and
// font are written straight into the slots without counting, which DropDc relies on. The bitmap
// slot stays 0; a memory DC needs its caller to fill it before anything draws.
DeviceContext* GdiState::NewDc(DeviceContext::Type type) {
    if (spareDcs.empty()) {
        dcStore.push_back(std::make_unique<DeviceContext>());
        spareDcs.push_back(dcStore.back().get());
    }
    DeviceContext* dc = spareDcs.back();
    // The record leaves spareDcs only after a handle is obtained, so a full table leaves it
    // waiting for the next call and liveDcs unchanged.
    uint16_t h = sys.handles().Add(Kind::DC, dc);
    if (!h) {
        sys.trace().Diag("no free handle for a dc");
        return nullptr;
    }
    spareDcs.pop_back();
    ++liveDcs;
    // A fresh state; the clip list keeps its storage for the next user.
    std::vector<RECT> clips = std::move(dc->clips);
    clips.clear();
    *dc = DeviceContext{};
    dc->clips = std::move(clips);
    dc->handle = h;
    dc->type = type;
    dc->pen = stock[BLACK_PEN];
    dc->brush = stock[WHITE_BRUSH];
    dc->font = stock[kSystemFont];
    return dc;
}

// Undoes the counts made by SelectInto, so that objects left selected can be deleted afterwards.
// The reference must be to a record in dcStore, since its address goes back to spareDcs.
void GdiState::DropDc(DeviceContext& dc) {
    // What NewDc put in (stock objects, never counted) needs no lookup.
    const HGDIOBJ held[] = {dc.pen, dc.brush, dc.font, dc.bitmap};
    const HGDIOBJ initial[] = {stock[BLACK_PEN], stock[WHITE_BRUSH], stock[kSystemFont],
                               stockBitmap};
    // The two arrays run in the same order: pen, brush, font, bitmap. A stock object other than
    // the initial one, say a white pen, does reach the lookup, but its count is 0 and the test
    // below keeps it from going negative.
    for (size_t i = 0; i < std::size(held); ++i) {
        if (held[i] == initial[i]) continue;
        if (GdiObject* obj = Any(held[i])) {
            if (obj->selections > 0) --obj->selections;
            if (obj->kind == Kind::Bitmap) static_cast<BitmapObject*>(obj)->selectedInto = 0;
        }
    }
    handles.Remove(dc.handle);
    // Handle 0 marks the record as spare, and the destructor reads it that way.
    dc.handle = 0;
    --liveDcs;
    spareDcs.push_back(&dc);
}

// `now` must be the lookup of obj. The old count falls before the new one rises, so selecting the
// same brush again goes 1, 0, 1 and ends unchanged. A bitmap's selectedInto is left to the caller.
GdiObject* GdiState::SelectInto(HGDIOBJ* slot, HGDIOBJ obj, GdiObject* now) {
    GdiObject* old = Any(*slot);
    // Stock objects are shared by the system and never counted.
    if (old && !old->stock && old->selections > 0) --old->selections;
    if (now && !now->stock) ++now->selections;
    *slot = obj;
    return old;
}

// The offset is added to device coordinates to reach the surface: with a screen origin of (100,
// 50), device (3, 4) is pixel (103, 54). A bitmap has no offset.
Surface& GdiState::Target(const DeviceContext& dc, int* ox, int* oy) const {
    if (dc.type == DeviceContext::Type::Screen) {
        *ox = dc.origin.x, *oy = dc.origin.y;
        return gdi.Screen().surface();
    }
    // The lookup holds because DeleteObject refuses a bitmap while a DC has it selected.
    auto* bm = Get<BitmapObject>(dc.bitmap, Kind::Bitmap);
    assert(bm && "a memory DC always holds a bitmap");
    *ox = 0, *oy = 0;
    return bm->surface;
}

// Screen clips are in screen coordinates, which are also the surface's, so they pass unchanged. A
// bitmap gets one rectangle covering all of it and no framebuffer, as nothing need be reported.
// Canvas cannot be copied, so it is built directly in the caller's object.
Canvas GdiState::CanvasFor(DeviceContext& dc) {
    int ox, oy;
    Surface& s = Target(dc, &ox, &oy);
    if (dc.type == DeviceContext::Type::Screen) return Canvas(s, &gdi.Screen(), ox, oy, dc.clips);
    const RECT whole{0, 0, static_cast<SHORT>(s.Width()), static_cast<SHORT>(s.Height())};
    return Canvas(s, nullptr, 0, 0, std::span<const RECT>(&whole, 1));
}

bool GdiState::TargetMono(const DeviceContext& dc) const {
    if (dc.type == DeviceContext::Type::Screen) return false;
    auto* bm = Get<BitmapObject>(dc.bitmap, Kind::Bitmap);
    return bm && bm->surface.Mono();
}

// The small values are tested before any handle lookup: 6 means system colour 5, not handle 6. On
// false *rgb is left untouched; a hollow brush returns false without a diag, since it is valid and
// simply paints nothing.
bool GdiState::BrushColor(HBRUSH br, uint32_t* rgb, const char* api) const {
    // Values 1..21 stand for a system colour (its index plus one), as class backgrounds do.
    if (br >= 1 && br <= COLOR_BTNHIGHLIGHT + 1) {
        *rgb = PixelFromColorRef(::GetSysColor(static_cast<SHORT>(br - 1)));
        return true;
    }
    auto* b = Get<BrushObject>(br, Kind::Brush);
    if (!b) {
        if (api) sys.trace().Diag("%s: bad brush %04X", api, br);
        return false;
    }
    if (b->hollow) return false;
    *rgb = b->rgb;
    return true;
}

// ------------------------------------------------------------------ Gdi, for the other layers

Gdi::Gdi(System& sys)
    : sys_(sys),
      screen_(std::make_unique<Framebuffer>(sys.config().screenWidth, sys.config().screenHeight)),
      state_(std::make_unique<GdiState>(sys, *this)) {}

// Defined where GdiState is a complete type, which destroying state_ requires.
Gdi::~Gdi() = default;

// Adds to the totals already in h instead of resetting them. Icons and cursors are left out by
// kind, and stock objects by their flag.
void Gdi::Hold(Holdings& h) const {
    h.dcs += state_->liveDcs;
    for (const auto& [handle, obj] : state_->objects) {
        if (obj->stock) continue;
        if (obj->kind == Kind::Bitmap || obj->kind == Kind::Brush || obj->kind == Kind::Pen ||
            obj->kind == Kind::Font)
            ++h.gdiObjects;
    }
}

// Points off the screen read as 0, the same value as a black pixel.
uint32_t Gdi::ScreenPixel(int x, int y) const {
    if (!screen_->surface().Contains(x, y)) return 0;
    return screen_->Pixel(x, y);
}

// Copies the clip list with assign, which can reuse the storage NewDc kept in the record.
HDC Gdi::CreateWindowDC(HWND owner, POINT originOnScreen,
                        const std::vector<RECT>& clipScreenRects) {
    DeviceContext* dc = state_->NewDc(DeviceContext::Type::Screen);
    if (!dc) return 0;
    dc->owner = owner;
    dc->origin = originOnScreen;
    dc->clips.assign(clipScreenRects.begin(), clipScreenRects.end());
    return dc->handle;
}

// Passes no call name, so a bad handle is answered with 0 and no diag. A DC of the whole screen
// also gives 0, as its owner is 0.
HWND Gdi::DcWindow(HDC hdc) const {
    DeviceContext* dc = state_->Dc(hdc, nullptr);
    return dc && dc->type == DeviceContext::Type::Screen ? dc->owner : 0;
}

bool Gdi::SetDcClip(HDC hdc, std::vector<RECT> clipScreenRects) {
    DeviceContext* dc = state_->Dc(hdc, "SetDcClip");
    if (!dc || dc->type != DeviceContext::Type::Screen) return false;
    dc->clips = std::move(clipScreenRects);
    return true;
}

// The limit is checked before the surface is allocated, and it keeps both sides within the SHORT
// that GetObject and CanvasFor narrow them to. A depth of 1 makes a monochrome surface; other
// depths make a colour one and are only recorded.
HBITMAP Gdi::CreateBitmap32(int width, int height, uint32_t fill, int bitsPerPixel) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        sys_.trace().Diag("CreateBitmap: bad size %dx%d", width, height);
        return 0;
    }
    return state_->Add(
        std::make_unique<BitmapObject>(width, height, fill, bitsPerPixel == 1, bitsPerPixel));
}

// The pointer refers into the bitmap object and lasts only until that is freed. A bitmap made by
// CreateBitmap32 has an empty palette, which differs from the nullptr of a bad handle.
const std::vector<uint32_t>* Gdi::BitmapPalette(HBITMAP hbm) const {
    auto* bm = state_->Get<BitmapObject>(hbm, Kind::Bitmap);
    return bm ? &bm->palette : nullptr;
}

const Surface* Gdi::BitmapSurface(HBITMAP hbm) const {
    auto* bm = state_->Get<BitmapObject>(hbm, Kind::Bitmap);
    return bm ? &bm->surface : nullptr;
}

}  // namespace zp

using zp::BitmapObject;
using zp::BrushObject;
using zp::CurrentGdiState;
using zp::DeviceContext;
using zp::GdiObject;
using zp::GdiState;
using zp::Kind;
using zp::PenObject;
using zp::PixelFromColorRef;

// ------------------------------------------------------------------ the calls of the API

SHORT ReleaseDC(HWND hwnd, HDC hdc) {
    // The window must match the one given to CreateWindowDC; a whole-screen DC is released with
    // window 0. On a mismatch the DC stays live.
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "ReleaseDC");
    if (!dc) return 0;
    if (dc->type != DeviceContext::Type::Screen || dc->owner != hwnd) {
        g.sys.trace().Diag("ReleaseDC: DC %04X is not a DC of window %04X", hdc, hwnd);
        return 0;
    }
    g.DropDc(*dc);
    return 1;
}

// The given DC is only checked, and nothing is copied from it; 0 is accepted too.
HDC CreateCompatibleDC(HDC hdc) {
    GdiState& g = CurrentGdiState();
    if (hdc != 0 && !g.Dc(hdc, "CreateCompatibleDC")) return 0;
    DeviceContext* dc = g.NewDc(DeviceContext::Type::Memory);
    if (!dc) return 0;
    // A fresh memory DC holds the shared 1×1 monochrome bitmap.
    dc->bitmap = g.stockBitmap;
    return dc->handle;
}

BOOL DeleteDC(HDC hdc) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "DeleteDC");
    if (!dc) return FALSE;
    if (dc->type != DeviceContext::Type::Memory) {
        g.sys.trace().Diag("DeleteDC: DC %04X came from GetDC; release it with ReleaseDC", hdc);
        return FALSE;
    }
    // The bitmap still selected is let go here, so it can be selected elsewhere or deleted.
    g.DropDc(*dc);
    return TRUE;
}

// Returns the handle that was in the slot, so a caller can put it back later; 0 means failure and
// leaves the DC as it was. The object's kind picks the slot.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "SelectObject");
    if (!dc) return 0;
    GdiObject* o = g.Any(obj);
    if (!o) {
        g.sys.trace().Diag("SelectObject: bad object %04X", obj);
        return 0;
    }
    switch (o->kind) {
        case Kind::Bitmap: {
            auto* bm = static_cast<BitmapObject*>(o);
            if (dc->type != DeviceContext::Type::Memory) {
                g.sys.trace().Diag("SelectObject: bitmap %04X into a screen DC", obj);
                return 0;
            }
            // Must come before the next test: a bitmap already in this DC has selectedInto set and
            // would otherwise be refused.
            if (obj == dc->bitmap) return obj;
            // A bitmap may be in one DC at a time; the stock one is exempt, as every fresh memory
            // DC shares it.
            if (!bm->stock && bm->selectedInto != 0) {
                g.sys.trace().Diag("SelectObject: bitmap %04X is selected into DC %04X", obj,
                                   bm->selectedInto);
                return 0;
            }
            // Read before SelectInto overwrites the slot.
            HBITMAP old = dc->bitmap;
            // A bitmap slot holds only bitmaps.
            if (GdiObject* ob = g.SelectInto(&dc->bitmap, obj, o))
                static_cast<BitmapObject*>(ob)->selectedInto = 0;
            if (!bm->stock) bm->selectedInto = hdc;
            return old;
        }
        case Kind::Brush: {
            HBRUSH old = dc->brush;
            g.SelectInto(&dc->brush, obj, o);
            return old;
        }
        case Kind::Pen: {
            HPEN old = dc->pen;
            g.SelectInto(&dc->pen, obj, o);
            return old;
        }
        case Kind::Font: {
            HFONT old = dc->font;
            g.SelectInto(&dc->font, obj, o);
            return old;
        }
        default:
            return 0;
    }
}

BOOL DeleteObject(HGDIOBJ obj) {
    GdiState& g = CurrentGdiState();
    GdiObject* o = g.Any(obj);
    if (!o) {
        g.sys.trace().Diag("DeleteObject: bad object %04X", obj);
        return FALSE;
    }
    // Stock objects belong to the system: deleting one is allowed and does nothing.
    if (o->stock) return TRUE;
    // DC slots keep handles, not ownership, so freeing a selected object would leave a slot naming
    // nothing. The caller must first select something else or drop the DC.
    if (o->selections > 0) {
        g.sys.trace().Diag("DeleteObject: %s %04X is still selected into a DC", KindName(o->kind),
                           obj);
        return FALSE;
    }
    g.Free(obj);
    return TRUE;
}

HGDIOBJ GetStockObject(SHORT index) {
    GdiState& g = CurrentGdiState();
    if (index < 0 || index >= static_cast<SHORT>(std::size(g.stock)) || g.stock[index] == 0) {
        g.sys.trace().Diag("GetStockObject: no stock object %d", index);
        return 0;
    }
    return g.stock[index];
}

// Row bytes round up to 16-bit words: a monochrome row 17 pixels wide gives (17 + 15) / 16 * 2 =
// 4. The return value is the number of bytes written, so a short cb yields a truncated record and
// cb itself.
SHORT GetObject(HGDIOBJ obj, SHORT cb, LPVOID out) {
    GdiState& g = CurrentGdiState();
    auto* bm = g.Get<BitmapObject>(obj, Kind::Bitmap);
    if (!bm) {
        if (g.Any(obj))
            g.sys.trace().Diag("GetObject: only bitmaps are described (%04X)", obj);
        else
            g.sys.trace().Diag("GetObject: bad object %04X", obj);
        return 0;
    }
    if (cb <= 0 || !out) return 0;
    BITMAP b{};
    b.bmType = 0;
    b.bmWidth = static_cast<SHORT>(bm->surface.Width());
    b.bmHeight = static_cast<SHORT>(bm->surface.Height());
    // Rows of device bitmaps are whole words, as the platform kept them.
    b.bmWidthBytes = static_cast<SHORT>((bm->surface.Width() * bm->bitsPerPixel + 15) / 16 * 2);
    b.bmPlanes = 1;
    b.bmBitsPixel = static_cast<BYTE>(bm->bitsPerPixel);
    b.bmBits = nullptr;
    // The whole record, the common case, is a copy of known size (no library call).
    if (static_cast<size_t>(cb) >= sizeof b) {
        std::memcpy(out, &b, sizeof b);
        return static_cast<SHORT>(sizeof b);
    }
    std::memcpy(out, &b, static_cast<size_t>(cb));
    return cb;
}

// A screen DC gives 32 bits per pixel. The new bitmap starts filled with 0 and is not selected
// into hdc; sizes of zero or less are refused by CreateBitmap32.
HBITMAP CreateCompatibleBitmap(HDC hdc, SHORT w, SHORT h) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "CreateCompatibleBitmap");
    if (!dc) return 0;
    int bpp = 32;
    // Compatible with a memory DC means the format of its bitmap: a fresh memory DC gives a
    // monochrome bitmap, as on the old platform.
    if (dc->type == DeviceContext::Type::Memory)
        if (auto* bm = g.Get<BitmapObject>(dc->bitmap, Kind::Bitmap))
            bpp = bm->surface.Mono() ? 1 : bm->bitsPerPixel;
    return g.gdi.CreateBitmap32(w, h, 0, bpp);
}

HBRUSH CreateSolidBrush(COLORREF c) {
    GdiState& g = CurrentGdiState();
    auto b = std::make_unique<BrushObject>();
    // The mask drops the top byte of the COLORREF, leaving only its three colour bytes.
    b->rgb = PixelFromColorRef(c & 0xFFFFFF);
    return g.Add(std::move(b));
}

// Styles 3, 4 and 6 pass the check but are stored as PS_SOLID. A dashed pen of width 5 becomes
// width 1, while a solid pen of width -5 becomes 0, which draws one pixel wide under any mapping.
HPEN CreatePen(SHORT style, SHORT width, COLORREF c) {
    GdiState& g = CurrentGdiState();
    if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL &&
        style != 3 && style != 4 && style != 6) {
        g.sys.trace().Diag("CreatePen: bad style %d", style);
        return 0;
    }
    auto p = std::make_unique<PenObject>();
    // Styled pens are one pixel wide, as on the old platform; other styles draw solid here.
    p->style = (style == PS_DASH || style == PS_DOT || style == PS_NULL) ? style : PS_SOLID;
    p->width = (p->style == PS_DASH || p->style == PS_DOT) ? 1 : std::max<int>(width, 0);
    p->rgb = PixelFromColorRef(c & 0xFFFFFF);
    return g.Add(std::move(p));
}
