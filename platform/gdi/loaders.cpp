// loaders.cpp — LoadBitmap, LoadIcon and LoadCursor: GDI objects made from the module's
// resources (or the system's own icons and cursors for instance 0).
#include <cstdint>

#include "core/system.h"
#include "gdi/gdi.h"
#include "res/resources.h"
#include "win16.h"

namespace {

using zp::Sys;

bool IsModule(HINSTANCE h, const char* call) { return Sys().res().IsModule(h, call); }

}  // namespace

HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR lpBitmapName) {
    // The system's own bitmaps (instance 0) are not provided.
    if (!IsModule(hInstance, "LoadBitmap") || !lpBitmapName) return 0;
    auto bytes = Sys().res().Find(lpBitmapName, RT_BITMAP);
    if (!bytes) return 0;
    return Sys().gdi().CreateBitmapFromDib(bytes->data(), bytes->size());
}

HICON LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName) {
    if (!lpIconName) return 0;
    if (hInstance == 0) {
        if (!IS_INTRESOURCE(lpIconName)) return 0;
        return Sys().gdi().SystemIcon(static_cast<WORD>(reinterpret_cast<uintptr_t>(lpIconName)));
    }
    if (!IsModule(hInstance, "LoadIcon")) return 0;
    zp::Resources& res = Sys().res();
    auto index = res.Lookup(lpIconName, RT_GROUP_ICON);
    if (!index) return 0;
    // One icon per resource for the whole run, as the platform shared it.
    if (HICON cached = res.CachedIcon(*index)) return cached;
    auto bytes = res.Bytes(*index);
    HICON icon = Sys().gdi().CreateIconFromImage(bytes.data(), bytes.size());
    if (icon) res.CacheIcon(*index, icon);
    return icon;
}

HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName) {
    if (!lpCursorName) return 0;
    if (hInstance == 0) {
        if (!IS_INTRESOURCE(lpCursorName)) return 0;
        return Sys().gdi().SystemCursor(
            static_cast<WORD>(reinterpret_cast<uintptr_t>(lpCursorName)));
    }
    if (!IsModule(hInstance, "LoadCursor")) return 0;
    zp::Resources& res = Sys().res();
    auto index = res.Lookup(lpCursorName, MAKEINTRESOURCE(zp::kTypeGroupCursor));
    if (!index) return 0;
    if (HICON cached = res.CachedIcon(*index)) return cached;
    auto bytes = res.Bytes(*index);
    HCURSOR cursor = Sys().gdi().CreateCursorFromImage(bytes.data(), bytes.size());
    if (cursor) res.CacheIcon(*index, cursor);
    return cursor;
}
