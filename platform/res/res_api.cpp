// res_api.cpp — the resource calls of win16.h: FindResource .. LoadString, on the current
// system's Resources. LoadBitmap, LoadIcon and LoadCursor make GDI objects: gdi/loaders.cpp.
#include <algorithm>
#include <cstring>

#include "core/system.h"
#include "res/resources.h"
#include "win16.h"

namespace {

using zp::Sys;

bool IsModule(HINSTANCE h, const char* call) { return Sys().res().IsModule(h, call); }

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
