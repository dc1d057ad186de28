// images.cpp — bitmaps, icons and cursors made from images (the module's resources, the
// system's own), and what the hosts read of icons and cursors to show a pointer.
#include <string>

#include "core/system.h"
#include "gdi/gdi.h"
#include "gdi/gdi_internal.h"

namespace zp {

HBITMAP Gdi::CreateBitmapFromDib(const uint8_t* data, size_t size) {
    DibImage img;
    std::string why;
    if (!ParseDib(data, size, 1, &img, nullptr, &why)) {
        sys_.trace().Diag("bitmap image refused: %s", why.c_str());
        return 0;
    }
    auto bm = std::make_unique<BitmapObject>(img.width, img.height, 0, false, img.bitsPerPixel);
    // The image is 0x00RRGGBB already, as a colour surface keeps it.
    std::copy(img.pixels.begin(), img.pixels.end(), bm->surface.MutablePixels());
    bm->palette = std::move(img.palette);
    return state_->Add(std::move(bm));
}

namespace {

// An icon or a cursor from an image, kept as long as the module (as resource icons live):
// not counted as a leak. 0 and a diag line naming `what` when the image is damaged.
HANDLE AddIconImage(GdiState& state, const uint8_t* data, size_t size, Kind kind,
                    const char* what) {
    std::string why;
    auto icon = ParseIconImage(data, size, kind, &why);
    if (!icon) {
        state.sys.trace().Diag("%s image refused: %s", what, why.c_str());
        return 0;
    }
    icon->stock = true;
    return state.Add(std::move(icon));
}

}  // namespace

HICON Gdi::CreateIconFromImage(const uint8_t* data, size_t size) {
    return AddIconImage(*state_, data, size, Kind::Icon, "icon");
}

HCURSOR Gdi::CreateCursorFromImage(const uint8_t* data, size_t size) {
    return AddIconImage(*state_, data, size, Kind::Cursor, "cursor");
}

HICON Gdi::SystemIcon(WORD id) {
    auto it = state_->systemIcons.find(id);
    if (it != state_->systemIcons.end()) return it->second;
    auto icon = MakeSystemIcon(id);
    if (!icon) return 0;
    icon->stock = true;
    HANDLE h = state_->Add(std::move(icon));
    if (h) state_->systemIcons[id] = h;
    return h;
}

HCURSOR Gdi::SystemCursor(WORD id) {
    auto it = state_->systemCursors.find(id);
    if (it != state_->systemCursors.end()) return it->second;
    auto cur = MakeSystemCursor(id);
    if (!cur) return 0;
    cur->stock = true;
    HANDLE h = state_->Add(std::move(cur));
    if (h) state_->systemCursors[id] = h;
    return h;
}

bool Gdi::IconArgb(HANDLE iconOrCursor, std::vector<uint32_t>* argb, int* width,
                   int* height) const {
    const IconObject* icon = state_->Get<IconObject>(iconOrCursor, Kind::Icon);
    if (!icon) icon = state_->Get<IconObject>(iconOrCursor, Kind::Cursor);
    if (!icon) return false;
    const Surface& img = icon->image;
    *width = img.Width();
    *height = img.Height();
    argb->assign(static_cast<size_t>(img.Width()) * img.Height(), 0);
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            const size_t i = static_cast<size_t>(y) * img.Width() + x;
            const uint32_t rgb = img.Get(x, y) & 0xFFFFFF;
            // A kept screen pixel with a black image is a hole; with any other colour the
            // screen would be inverted there, which a picture can only show as that colour.
            if (icon->mask[i] == 0 || rgb != 0) (*argb)[i] = 0xFF000000u | rgb;
        }
    return true;
}

bool Gdi::CursorHotSpot(HCURSOR hc, POINT* hot) const {
    if (auto* c = state_->Get<IconObject>(hc, Kind::Cursor)) {
        *hot = c->hot;
        return true;
    }
    if (state_->Get<IconObject>(hc, Kind::Icon)) {
        *hot = POINT{0, 0};
        return true;
    }
    return false;
}

bool Gdi::DrawIconOnSurface(Surface& target, int x, int y, HANDLE iconOrCursor) const {
    auto* icon = state_->Get<IconObject>(iconOrCursor, Kind::Icon);
    if (!icon) icon = state_->Get<IconObject>(iconOrCursor, Kind::Cursor);
    if (!icon) return false;
    const RECT whole{0, 0, static_cast<SHORT>(target.Width()), static_cast<SHORT>(target.Height())};
    Canvas c(target, nullptr, 0, 0, std::span<const RECT>(&whole, 1));
    ApplyIcon(c, *icon, x, y);
    return true;
}

}  // namespace zp
