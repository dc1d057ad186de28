// gdi.h — the drawing subsystem as the other subsystems (windows, resources, dialogs, the
// host) see it: surfaces, the screen and its watchers, and class Gdi. The drawing calls of
// the API are declared in win16.h and defined in this folder's files.
//
// Sections: Surface, ScreenWatcher and Framebuffer, class Gdi (DCs for windows, bitmaps
// from resources, icons, text, save bits, accounting).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/pixel_block.h"
#include "win16.h"

namespace zp {

class System;
struct Holdings;

// A plane of 32-bit 0x00RRGGBB pixels, row-major. A monochrome plane keeps only black and
// white: every colour written to it becomes one of the two (see Surface::Put).
class Surface {
public:
    // Every pixel reads as fill (as this plane keeps it). A fill kept as 0 costs nothing until
    // a pixel is written; `whole` says the owner will soon write every pixel itself, from the
    // first to the last.
    Surface(int width, int height, uint32_t fill = 0, bool mono = false, bool whole = false);
    // A copy would share the serial number: surfaces are moved, never copied.
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    Surface(Surface&&) = default;
    Surface& operator=(Surface&&) = default;
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Mono() const { return mono_; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // Unchecked access; callers clip first.
    uint32_t Get(int x, int y) const { return px_.data()[static_cast<size_t>(y) * width_ + x]; }
    void Put(int x, int y, uint32_t rgb) {
        written_ = true;
        px_.data()[static_cast<size_t>(y) * width_ + x] = Stored(rgb);
    }
    // The value this surface keeps for a colour: monochrome planes keep black or white.
    uint32_t Stored(uint32_t rgb) const;
    const uint32_t* Pixels() const { return px_.data(); }
    // For writing: the pixels count as changed (see PixelsVersion).
    uint32_t* MutablePixels() {
        written_ = true;
        return px_.data();
    }
    // The number of this surface: no other surface of the run, before or since, has it.
    uint64_t Serial() const { return serial_; }
    // A version of the pixels: it is greater than the one an earlier call gave when they may
    // have been written since, and the same when they were not.
    uint64_t PixelsVersion() const {
        if (written_) ++version_, written_ = false;
        return version_;
    }

private:
    int width_, height_;
    bool mono_;
    PixelBlock px_;
    uint64_t serial_;
    mutable uint64_t version_ = 0;
    mutable bool written_ = false;  // written since PixelsVersion last looked
};

// Told of every change of the screen as it is made: a recorder or a live window works on what
// changed without comparing whole screens. Rectangles are half-open, within the screen and
// never empty. The screen says how a rectangle changed when the drawing call knew it (one
// colour, or a copy from another surface); by default that is only a change.
class ScreenWatcher {
public:
    virtual ~ScreenWatcher() = default;
    // Pixels in [l,r)×[t,b) changed in a way not told.
    virtual void Changed(int l, int t, int r, int b) = 0;
    // [l,r)×[t,b) was filled with one colour, as the screen keeps it.
    virtual void Filled(int l, int t, int r, int b, uint32_t /*stored*/) { Changed(l, t, r, b); }
    // [l,r)×[t,b) was copied from `from`, whose pixel (sx, sy) landed at (l, t).
    virtual void Copied(int l, int t, int r, int b, const Surface& /*from*/, int /*sx*/,
                        int /*sy*/) {
        Changed(l, t, r, b);
    }
};

// The simplest watcher: the union of the rectangles changed since it was last taken.
class ChangedArea : public ScreenWatcher {
public:
    void Changed(int l, int t, int r, int b) override;
    // The union (an empty RECT when nothing changed), and starts a new one.
    RECT Take();

private:
    int l_ = 0, t_ = 0, r_ = 0, b_ = 0;  // empty when r_ <= l_
};

// The screen. Besides its pixels it keeps a version number that grows with every drawing
// operation that touched it, and tells each of its watchers what changed, as it changes.
//
// A write may be put off (WriteLater): it is made before anything next reads or draws on the
// pixels, through any of the calls below, and never when nothing does (saved bits put back
// as the program ends need no copy of the whole screen).
class Framebuffer {
public:
    Framebuffer(int width, int height);
    ~Framebuffer();
    int Width() const { return surface_.Width(); }
    int Height() const { return surface_.Height(); }
    uint32_t Pixel(int x, int y) const { return Settled().Get(x, y); }
    const uint32_t* Pixels() const { return Settled().Pixels(); }
    Surface& surface() {
        MakeWrites();
        return surface_;
    }
    const Surface& surface() const { return Settled(); }
    // Puts off a write of the pixels (given the screen's pixels, row-major) until they are next
    // read or drawn on. The caller tells the watchers of the change (MarkDirty): as far as
    // anyone can see, the pixels are written now. Nothing may hold the pixels meanwhile (a
    // canvas lives for one drawing call, and the drawing calls never reach the window
    // manager, which puts saved bits back).
    void WriteLater(std::function<void(uint32_t*)> write);
    // Fills the whole screen with one 0x00RRGGBB colour.
    void Fill(uint32_t rgb);
    // Copies a w×h image (0x00RRGGBB, row-major) to the top-left corner, clipped to the screen.
    void Load(const uint32_t* rgb, int w, int h);
    // Lets draw paint the whole screen in place, without a second screen-sized buffer: it gets
    // the Width() × Height() 0x00RRGGBB pixels, row-major. Marks the whole screen changed.
    template <class Draw>
    void Paint(Draw&& draw) {
        draw(surface().MutablePixels());
        MarkDirty(0, 0, Width(), Height());
    }
    // Notes that pixels in [left,right)×[top,bottom) changed (clipped to the screen).
    void MarkDirty(int left, int top, int right, int bottom);
    // The same for [l,r)×[t,b), already within the screen, with how: filled with one stored
    // colour, or copied from a surface whose pixel (sx, sy) landed at (l, t).
    void MarkFilled(int l, int t, int r, int b, uint32_t stored);
    void MarkCopied(int l, int t, int r, int b, const Surface& from, int sx, int sy);
    uint64_t Version() const { return version_; }
    // Adds a watcher, told of the changes from now on for as long as the screen lives.
    void Watch(std::unique_ptr<ScreenWatcher> watcher);
    // A new ChangedArea watcher, known by the number returned.
    int WatchDirty();
    // What the ChangedArea watcher numbered `watcher` took up (an empty RECT when nothing
    // changed, or for an unknown number), and starts it anew.
    RECT TakeDirtyRect(int watcher);

private:
    // Makes the writes put off, in the order they were asked for.
    void MakeWrites();
    // The surface with every write made: the writes put off change no pixel as seen from
    // outside, so a reader that holds the screen as const may have them made.
    const Surface& Settled() const {
        const_cast<Framebuffer*>(this)->MakeWrites();
        return surface_;
    }
    Surface surface_;
    std::vector<std::function<void(uint32_t*)>> writesPutOff_;
    uint64_t version_ = 0;
    std::vector<std::unique_ptr<ScreenWatcher>> watchers_;
    std::vector<ChangedArea*> areas_;  // the ChangedArea watchers, by their number
};

// Colour conversions between the platform's COLORREF (0x00BBGGRR) and pixels (0x00RRGGBB).
inline uint32_t PixelFromColorRef(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF ColorRefFromPixel(uint32_t p) {
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

struct GdiState;

class Gdi {
public:
    explicit Gdi(System& sys);
    ~Gdi();
    Gdi(const Gdi&) = delete;
    Gdi& operator=(const Gdi&) = delete;

    // Adds the live DCs (dcs) and the live non-stock bitmaps, brushes, pens and fonts
    // (gdiObjects). Icons, cursors and stock objects are shared and never counted.
    void Hold(Holdings& h) const;

    // ------------------------------------------------------------ the screen
    Framebuffer& Screen() { return *screen_; }
    const Framebuffer& Screen() const { return *screen_; }
    void FillScreen(uint32_t rgb) { screen_->Fill(rgb); }
    // Reads one screen pixel as 0x00RRGGBB; 0 outside the screen.
    uint32_t ScreenPixel(int x, int y) const;

    // ------------------------------------------------------------ device contexts
    // A DC that draws on the screen for window `owner` (0 for the whole screen): device
    // (0,0) is originOnScreen, and drawing is clipped to clipScreenRects (screen coordinates).
    // Made for GetDC and BeginPaint by the window manager, which knows the window's geometry;
    // released by ReleaseDC(owner, hdc).
    // The rectangles are copied into the DC's own list, whose storage is reused from DC to DC.
    HDC CreateWindowDC(HWND owner, POINT originOnScreen, const std::vector<RECT>& clipScreenRects);
    // The window a screen DC draws for (0 for a memory DC, the screen or a bad handle).
    HWND DcWindow(HDC hdc) const;
    // Replaces the clip rectangles (screen coordinates) of a screen DC; false for other DCs.
    bool SetDcClip(HDC hdc, std::vector<RECT> clipScreenRects);

    // ------------------------------------------------------------ bitmaps, icons, cursors
    // A bitmap from a packed DIB (BITMAPINFOHEADER + palette + bits) or a .bmp file image
    // ("BM" + 14-byte header). 1, 4, 8 and 24 bits per pixel, uncompressed, at most 4096 on
    // a side. Every size and offset is checked: a damaged image gives 0 and a diag line.
    HBITMAP CreateBitmapFromDib(const uint8_t* data, size_t size);
    // A new bitmap of the given size filled with 0x00RRGGBB `fill`; 0 for a bad size.
    HBITMAP CreateBitmap32(int width, int height, uint32_t fill, int bitsPerPixel = 32);
    // The palette a DIB bitmap was loaded with (0x00RRGGBB entries); empty for others.
    const std::vector<uint32_t>* BitmapPalette(HBITMAP hbm) const;
    // The bitmap's pixels (read-only), nullptr for a bad handle.
    const Surface* BitmapSurface(HBITMAP hbm) const;
    // An icon from a .ico file image (ICONDIR, entries, DIB with XOR and AND masks; the
    // 32×32 16-colour entry is preferred) or from a single icon image (a DIB whose height
    // holds both masks). 0 and a diag line when damaged. Icons are not counted as leaks.
    HICON CreateIconFromImage(const uint8_t* data, size_t size);
    // The same for a cursor (.cur image; the hot spot comes from the directory entry).
    HCURSOR CreateCursorFromImage(const uint8_t* data, size_t size);
    // The system's own icons, drawn by code, 32×32: IDI_APPLICATION 32512, IDI_HAND 32513,
    // IDI_QUESTION 32514, IDI_EXCLAMATION 32515, IDI_ASTERISK 32516. 0 for other ids.
    // The same handle is given on every call.
    HICON SystemIcon(WORD id);
    // The system cursors: IDC_ARROW 32512, IDC_IBEAM 32513, IDC_WAIT 32514. 0 otherwise.
    HCURSOR SystemCursor(WORD id);
    // An icon's (or cursor's) pixels as 0xAARRGGBB, row-major: opaque where its mask puts the
    // image, clear where it leaves the screen showing. false for a bad handle.
    bool IconArgb(HANDLE iconOrCursor, std::vector<uint32_t>* argb, int* width, int* height) const;
    // The hot spot of a cursor (0,0 for icons); false for a bad handle.
    bool CursorHotSpot(HCURSOR hc, POINT* hot) const;
    // Draws an icon or a cursor with its mask at screen position (x, y), clipped to the screen;
    // for a host that wants the pointer painted into a frame copy. false for a bad handle.
    bool DrawIconOnSurface(Surface& target, int x, int y, HANDLE iconOrCursor) const;

    // ------------------------------------------------------------ text
    // Dialog base units of a font (0 = the system font): bx = width of "A".."Z","a".."z" / 52
    // rounded, by = character cell height. false for a bad handle (then 0s).
    bool DialogBaseUnits(HFONT font, int* bx, int* by);
    // True when a font file was found; without one text is drawn as boxes.
    bool HasFontFiles() const;

    // ------------------------------------------------------------ save bits (CS_SAVEBITS)
    // Keeps a copy of the screen pixels under screenRect (clipped); returns its id (> 0).
    // Copied row by row; a row equal to the one above it is kept once, so a desktop of
    // plain areas costs little beside the screen. Saving the rectangle saved last again, on a
    // screen that has not changed since, shares those pixels (no copy).
    int SaveBits(const RECT& screenRect);
    // Paints the screen's rows from top to bottom and keeps them as saved pixels as
    // SaveBits(whole screen) would, in one pass: paint(pixels, top, bottom, rowChanges) gets
    // the screen's pixels (row-major) and paints every pixel of rows [top, bottom), a band
    // small enough to be compared while it is still in the processor's cache. It sets
    // rowChanges[y] (one entry a screen row, all 0 at first) for each row y of the band that
    // may differ from the row above: a row it leaves at 0 is taken to be the same as the row
    // above without comparing them. The screen is told it changed. Returns the saved
    // pixels' id.
    using ScreenPainter = std::function<void(uint32_t*, int, int, uint8_t*)>;
    int PaintAndSaveScreen(const ScreenPainter& paint);
    // Puts the saved pixels back and forgets them; false for an unknown id.
    bool RestoreBits(int id);
    // Puts back the saved pixels inside screenRect and keeps them; false for an unknown id.
    bool PutBackBits(int id, const RECT& screenRect);
    // Forgets saved pixels without putting them back.
    void DiscardBits(int id);

    // ------------------------------------------------------------ the state
    // The objects, DCs and saved pixels, for the drawing calls (gdi_internal.h).
    GdiState& state() { return *state_; }

private:
    // Saves the pixels under rect (within the screen), painting them first, a band of rows
    // at a time, when paint is given.
    int SaveRows(const RECT& rect, const ScreenPainter* paint);
    System& sys_;
    std::unique_ptr<Framebuffer> screen_;
    std::unique_ptr<GdiState> state_;
};

}  // namespace zp
