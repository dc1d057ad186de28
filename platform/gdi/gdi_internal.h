// gdi_internal.h — the drawing subsystem's objects, device contexts, canvas and state,
// shared by the files of platform/gdi and by nothing else.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/handles.h"
#include "core/system.h"
#include "gdi/fonts.h"
#include "gdi/gdi.h"

namespace zp {

// ------------------------------------------------------------------ objects

struct GdiObject {
    explicit GdiObject(Kind k) : kind(k) {}
    virtual ~GdiObject() = default;
    Kind kind;
    bool stock = false;  // shared by the system: never freed, never counted
    int selections = 0;  // number of DCs that hold it selected now
};

struct BitmapObject : GdiObject {
    BitmapObject(int w, int h, uint32_t fill, bool mono, int bpp)
        : GdiObject(Kind::Bitmap), surface(w, h, fill, mono), bitsPerPixel(bpp) {}
    Surface surface;
    int bitsPerPixel;
    std::vector<uint32_t> palette;  // 0x00RRGGBB, as loaded from a DIB
    HDC selectedInto = 0;           // the memory DC holding it (never set for the stock bitmap)
};

struct BrushObject : GdiObject {
    BrushObject() : GdiObject(Kind::Brush) {}
    bool hollow = false;
    uint32_t rgb = 0;
};

struct PenObject : GdiObject {
    PenObject() : GdiObject(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;  // logical units, scaled by the mapping; 0 is one pixel whatever the mapping
    uint32_t rgb = 0;
};

struct FontObject : GdiObject {
    FontObject() : GdiObject(Kind::Font) {}
    FontSpec spec;
    bool underline = false;
    bool strikeOut = false;
};

// An icon or a cursor: a colour image applied with XOR over a mask applied with AND.
struct IconObject : GdiObject {
    IconObject(Kind k, int w, int h)
        : GdiObject(k), image(w, h, 0), mask(static_cast<size_t>(w) * h, 1) {}
    Surface image;              // XOR image, 0x00RRGGBB
    std::vector<uint8_t> mask;  // 1: keep the screen pixel (then XORed), 0: replace it
    POINT hot{0, 0};
};

// ------------------------------------------------------------------ device contexts

struct DeviceContext {
    enum class Type { Screen, Memory };
    HDC handle = 0;  // 0 while the record waits in the spare list
    Type type = Type::Screen;
    HWND owner = 0;           // screen DCs: the window (0: the whole screen)
    POINT origin{0, 0};       // screen DCs: device (0,0) on the screen
    std::vector<RECT> clips;  // screen DCs: visible parts, screen coordinates
    HBITMAP bitmap = 0;       // memory DCs: the selected bitmap
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    int mapMode = MM_TEXT;
    int wox = 0, woy = 0, wex = 1, wey = 1;  // window origin and extent
    int vox = 0, voy = 0, vex = 1, vey = 1;  // viewport origin and extent
    int fillMode = ALTERNATE;
    COLORREF textColor = 0x000000;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int curX = 0, curY = 0;  // current position, logical
};

// Logical to device: D = (L − windowOrg) × viewportExt / windowExt + viewportOrg, the
// quotient rounded half away from zero. (*unsure* how the old platform rounded here; half
// away from zero keeps mirrored mappings symmetric.)
inline int RoundDiv(int64_t num, int64_t den) {
    assert(den != 0);
    if (den < 0) num = -num, den = -den;
    int64_t q = num >= 0 ? (2 * num + den) / (2 * den) : -((2 * -num + den) / (2 * den));
    return static_cast<int>(std::clamp<int64_t>(q, INT32_MIN / 2, INT32_MAX / 2));
}
// Equal extents (MM_TEXT always) scale by one: only the origins move the point.
inline int MapX(const DeviceContext& dc, int lx) {
    if (dc.vex == dc.wex) return lx - dc.wox + dc.vox;
    return RoundDiv(static_cast<int64_t>(lx - dc.wox) * dc.vex, dc.wex) + dc.vox;
}
inline int MapY(const DeviceContext& dc, int ly) {
    if (dc.vey == dc.wey) return ly - dc.woy + dc.voy;
    return RoundDiv(static_cast<int64_t>(ly - dc.woy) * dc.vey, dc.wey) + dc.voy;
}
// A logical length along x (for pen widths): |len × vex / wex|.
inline int MapLength(const DeviceContext& dc, int len) {
    int d = RoundDiv(static_cast<int64_t>(len) * dc.vex, dc.wex);
    return d < 0 ? -d : d;
}

// A short list of rectangles kept in place: a canvas on a window that nothing covers has
// one, and making, copying or narrowing it then allocates nothing. Longer lists go to the
// heap.
class ClipRects {
public:
    ClipRects() = default;
    explicit ClipRects(std::span<const RECT> rects) {
        for (const RECT& r : rects) push_back(r);
    }
    void push_back(const RECT& r) {
        if (n_ < kInPlace) {
            inPlace_[n_++] = r;
            return;
        }
        if (n_ == kInPlace) more_.assign(inPlace_.begin(), inPlace_.end());
        more_.push_back(r);
        ++n_;
    }
    void clear() {
        n_ = 0;
        more_.clear();
    }
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    const RECT* begin() const { return n_ <= kInPlace ? inPlace_.data() : more_.data(); }
    const RECT* end() const { return begin() + n_; }

private:
    static constexpr size_t kInPlace = 4;
    std::array<RECT, kInPlace> inPlace_{};
    size_t n_ = 0;
    std::vector<RECT> more_;
};

// The pixels one drawing operation may touch: a surface, the offset of device (0,0) on it
// and the visible rectangles in surface coordinates. Writes outside them are dropped.
// When the surface is the screen, fills and copies are reported to the framebuffer as they are
// done, with what they wrote; other writes (pixel by pixel) as one area when the canvas goes
// away.
class Canvas {
public:
    Canvas(Surface& s, Framebuffer* fb, int ox, int oy, std::span<const RECT> clips);
    Canvas(Surface& s, Framebuffer* fb, int ox, int oy, std::initializer_list<RECT> clips)
        : Canvas(s, fb, ox, oy, std::span<const RECT>(clips.begin(), clips.size())) {}
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Device-coordinate access.
    bool Visible(int dx, int dy) const;
    void Put(int dx, int dy, uint32_t rgb) {
        if (Visible(dx, dy)) PutSurface(dx + ox_, dy + oy_, rgb);
    }
    uint32_t Get(int dx, int dy) const { return surface_.Get(dx + ox_, dy + oy_); }
    // Fills [l,r)×[t,b) (device) with a colour, or inverts it.
    void FillRect(int l, int t, int r, int b, uint32_t rgb);
    void InvertRect(int l, int t, int r, int b);
    // Copies the dw × dh pixels of src whose top-left is (sx, sy) (src surface coordinates)
    // to device (dx, dy), row by row; pixels outside src or the visible area are left alone.
    // src must be another surface of the same kind (colour or monochrome).
    void CopyFrom(const Surface& src, int sx, int sy, int dx, int dy, int dw, int dh);
    // Narrows the visible area to [l,r)×[t,b) (device).
    void Restrict(int l, int t, int r, int b);
    // The visible rectangles in device coordinates.
    ClipRects DeviceClips() const;
    Surface& surface() { return surface_; }
    int OffsetX() const { return ox_; }
    int OffsetY() const { return oy_; }

private:
    void PutSurface(int sx, int sy, uint32_t rgb);
    Surface& surface_;
    Framebuffer* fb_;
    int ox_, oy_;
    ClipRects clips_;
    int bl_ = 0, bt_ = 0, br_ = 0, bb_ = 0;  // bounds of the pixels put one by one
    bool wrote_ = false;
};

// ------------------------------------------------------------------ rasteriser (raster.cpp)

struct DPoint {
    int x, y;
};
// A line from p0 to p1, leaving out p1 (Bresenham); width > 1 stamps a square of that side.
// `dashPhase` carries a dash pattern across consecutive segments.
void RasterLine(Canvas& c, DPoint p0, DPoint p1, const PenObject& pen, int width, uint32_t bk,
                bool opaqueBk, int* dashPhase);
// Fills the pixels inside a polygon by the fill mode. Pixel (x, y) is inside when the point
// (x, y) is: points on a left or top edge count, those on a right or bottom edge do not.
void RasterPolygonFill(Canvas& c, const std::vector<DPoint>& pts, int fillMode, uint32_t rgb);

// ------------------------------------------------------------------ the subsystem's state

// Screen pixels under a rectangle as they were; shared by the saves of one unchanged screen.
struct SavedPixels {
    RECT rect;                    // screen coordinates, clipped
    uint64_t version = 0;         // the screen's Version() when they were taken
    PixelBlock rows;              // the distinct rows, each rect width long
    std::vector<uint32_t> rowAt;  // for each row of rect, the index of its row in rows
};

// The drawing subsystem's state: its objects and DCs (all under the system's handle table),
// the stock objects, the system's icons and cursors, saved screen pixels and the fonts.
struct GdiState {
    GdiState(System& s, Gdi& g);
    ~GdiState();

    System& sys;
    Gdi& gdi;
    HandleTable& handles;  // the system's
    std::unordered_map<uint16_t, std::unique_ptr<GdiObject>> objects;
    // Every DC record ever made; released ones wait in spareDcs and are handed out again
    // (under a fresh handle), so a GetDC/ReleaseDC pair a tick allocates nothing.
    std::vector<std::unique_ptr<DeviceContext>> dcStore;
    std::vector<DeviceContext*> spareDcs;
    int liveDcs = 0;
    HGDIOBJ stock[17] = {};
    HBITMAP stockBitmap = 0;  // the 1×1 monochrome bitmap of a fresh memory DC
    std::map<WORD, HANDLE> systemIcons, systemCursors;
    std::map<int, std::shared_ptr<const SavedPixels>> saved;
    std::weak_ptr<const SavedPixels> lastSaved;  // the newest pixels taken from the screen
    int nextSaveId = 1;
    FontLibrary fonts;

    // Keeps an object under a new handle; 0 (and a diag) when the handle table is full.
    uint16_t Add(std::unique_ptr<GdiObject> obj);
    void Free(uint16_t h);
    // The lookups below are one read of the handle table each, inline: a drawing call makes
    // several.
    // Any bitmap, brush, pen or font.
    GdiObject* Any(HGDIOBJ h) const {
        Kind k;
        void* p;
        if (!handles.KindOf(h, &k, &p)) return nullptr;
        if (k != Kind::Bitmap && k != Kind::Brush && k != Kind::Pen && k != Kind::Font)
            return nullptr;
        return static_cast<GdiObject*>(p);
    }
    template <class T>
    T* Get(uint16_t h, Kind k) const {
        return static_cast<T*>(static_cast<GdiObject*>(Find(h, k)));
    }
    void* Find(uint16_t h, Kind k) const { return handles.Find(h, k); }
    // The DC of h; nullptr, with a diag naming `api` (when given), for a bad handle.
    DeviceContext* Dc(HDC h, const char* api) const {
        auto* dc = static_cast<DeviceContext*>(Find(h, Kind::DC));
        if (!dc && api) BadDc(h, api);
        return dc;
    }
    void BadDc(HDC h, const char* api) const;
    // A DC record in its initial state (type set, stock pen, brush and font selected) under
    // a new handle; nullptr (and a diag) when the handle table is full.
    DeviceContext* NewDc(DeviceContext::Type type);
    // Puts obj (already looked up: `now`, nullptr when it is not an object) into a DC slot,
    // moving the selection count from the slot's old object, which it returns (nullptr when
    // the slot held none).
    GdiObject* SelectInto(HGDIOBJ* slot, HGDIOBJ obj, GdiObject* now);
    // Releases the selections of a live DC and frees its handle; the record waits for reuse.
    void DropDc(DeviceContext& dc);
    // The surface a DC draws on (the screen or its selected bitmap) and where its device
    // (0,0) lies on it: what a copy reads from a source DC, without making a canvas.
    Surface& Target(const DeviceContext& dc, int* ox, int* oy) const;
    // A canvas for the DC's current target (screen or selected bitmap).
    Canvas CanvasFor(DeviceContext& dc);
    // The colour of a brush or a system-colour brush value (1..21); false for the hollow
    // brush or a bad handle (bad handles add a diag for `api`).
    bool BrushColor(HBRUSH br, uint32_t* rgb, const char* api) const;
    FontFace& FaceOf(const DeviceContext& dc, const FontObject** fontOut = nullptr);
    bool TargetMono(const DeviceContext& dc) const;
};

// The drawing state of the current system: what the calls of the API work on.
inline GdiState& CurrentGdiState() { return Sys().gdi().state(); }

// Parsers (dib.cpp). Each returns false for damaged input, never reading out of bounds.
struct DibImage {
    int width = 0, height = 0, bitsPerPixel = 0;
    std::vector<uint32_t> pixels;   // top-down, 0x00RRGGBB
    std::vector<uint32_t> palette;  // 0x00RRGGBB
};
// Parses a packed DIB; `heightDivisor` is 2 for icon images whose height covers both masks,
// and then the AND mask that follows the colour bits is returned in andMask (top-down).
bool ParseDib(const uint8_t* data, size_t size, int heightDivisor, DibImage* out,
              std::vector<uint8_t>* andMask, std::string* why);
// Parses an .ico/.cur file image or a single icon DIB into an icon object of kind k.
std::unique_ptr<IconObject> ParseIconImage(const uint8_t* data, size_t size, Kind k,
                                           std::string* why);
// Draws the system icons and cursors (sysicons.cpp); nullptr for an unknown id.
std::unique_ptr<IconObject> MakeSystemIcon(WORD id);
std::unique_ptr<IconObject> MakeSystemCursor(WORD id);
// Applies an icon at surface position (x, y) through a visibility test.
void ApplyIcon(Canvas& c, const IconObject& icon, int dx, int dy);

// Text (text.cpp): one line of ANSI text at device (x, y) = top-left of its cell.
// `underlineAt` marks characters to underline (byte indices into s), besides a font underline.
int TextWidth(FontLibrary& lib, FontFace& f, std::string_view s);
void RasterText(Canvas& c, FontLibrary& lib, FontFace& f, const FontObject* font, int x, int y,
                std::string_view s, uint32_t rgb, const std::vector<int>& underlineAt);

}  // namespace zp
