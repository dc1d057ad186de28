// res_api.cpp — the resource calls of win16.h: FindResource .. LoadString, LoadBitmap,
// LoadIcon and LoadCursor, on the current system's Resources.
#include <algorithm>
#include <cstring>

#include "core/system.h"
#include "gdi/gdi.h"
#include "res/resources.h"
#include "win16.h"

namespace {

using zp::Sys;

// Resources belong to the module instance; any other instance has none.
bool IsModule(HINSTANCE h, const char* call) {
    if (h != 0 && h == Sys().moduleInstance()) return true;
    Sys().trace().Diag("%s: 0x%04X is not the module instance", call, h);
    return false;
}

}  // namespace

HRSRC FindResource(HINSTANCE hInstance, LPCSTR lpName, LPCSTR lpType) {
    if (!IsModule(hInstance, "FindResource")) return 0;
    if (!lpName || !lpType) {
        Sys().trace().Diag("FindResource: null name or type");
        return 0;
    }
    return Sys().res().FindHandle(lpName, lpType);
}

HGLOBAL LoadResource(HINSTANCE hInstance, HRSRC hResInfo) {
    if (!IsModule(hInstance, "LoadResource")) return 0;
    return Sys().res().Load(hResInfo);
}

LPSTR LockResource(HGLOBAL hResData) {
    // The image is read-only; the platform's type says LPSTR, callers must not write.
    return reinterpret_cast<LPSTR>(const_cast<uint8_t*>(Sys().res().Lock(hResData)));
}

BOOL GlobalUnlock(HGLOBAL hMem) { return Sys().res().Unlock(hMem); }

BOOL FreeResource(HGLOBAL hResData) { return Sys().res().Free(hResData); }

DWORD SizeofResource(HINSTANCE hInstance, HRSRC hResInfo) {
    if (!IsModule(hInstance, "SizeofResource")) return 0;
    return Sys().res().SizeOf(hResInfo);
}

int LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int nBufferMax) {
    if (!IsModule(hInstance, "LoadString")) return 0;
    if (!lpBuffer || nBufferMax <= 0) return 0;
    auto text = Sys().res().FindString(uID);
    if (!text) return 0;
    size_t n = std::min(text->size(), static_cast<size_t>(nBufferMax - 1));
    std::memcpy(lpBuffer, text->data(), n);
    lpBuffer[n] = '\0';
    return static_cast<int>(n);
}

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
