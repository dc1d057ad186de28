// res_fuzz.cpp — the resource image loader on random images.
//
// Input: the image bytes. Oracle: a damaged image behaves as an empty one; in a valid one
// every resource's bytes lie inside the image, a resource found by its own name and type is
// that resource, a locked resource gives its bytes and size, and loading every bitmap, icon,
// dialog and text and letting it go again leaves nothing held.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/system.h"
#include "fuzz_support.h"
#include "res/resources.h"
#include "win16.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so a read past the image is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const zp::ResourceImage image{bytes.data(), bytes.size()};
    zp::System sys(zp::Config{}, &image);
    zp::Resources& res = sys.res();
    const HINSTANCE inst = sys.moduleInstance();
    if (!res.valid()) ZFUZZ_CHECK(res.count() == 0, "a refused image still has resources");

    const LPCSTR types[] = {RT_BITMAP, RT_DIALOG, RT_STRING, RT_GROUP_ICON, "WAVE"};
    std::vector<HGDIOBJ> made;
    for (size_t i = 0; i < res.count() && i < 64; ++i) {
        std::span<const uint8_t> b = res.Bytes(i);
        ZFUZZ_CHECK(b.empty() || (b.data() >= bytes.data() &&
                                  b.data() + b.size() <= bytes.data() + bytes.size()),
                    "resource " + std::to_string(i) + " lies outside the image");
        const std::string name = res.NameOf(i);
        for (LPCSTR type : types) {
            HRSRC info = FindResource(inst, name.c_str(), type);
            if (!info) continue;
            auto index = res.IndexOf(info);
            ZFUZZ_CHECK(index.has_value(), "a found resource without an index");
            ZFUZZ_CHECK(res.NameOf(*index) == name, "found another name than asked for");
            HGLOBAL h = LoadResource(inst, info);
            ZFUZZ_CHECK(h != 0, "a found resource does not load");
            const char* p = LockResource(h);
            const DWORD n = SizeofResource(inst, info);
            std::span<const uint8_t> rb = res.Bytes(*index);
            ZFUZZ_CHECK(n == rb.size(), "SizeofResource differs from the resource's size");
            ZFUZZ_CHECK(n == 0 || (p && std::memcmp(p, rb.data(), n) == 0),
                        "a locked resource shows other bytes");
            GlobalUnlock(h);
            FreeResource(h);
        }
        if (HBITMAP bm = LoadBitmap(inst, name.c_str())) made.push_back(bm);
        (void)LoadIcon(inst, name.c_str());
        (void)LoadCursor(inst, name.c_str());
        (void)res.FindDialog(name.c_str());
        if (name.size() > 1 && name[0] == '#') {
            char text[300] = {};
            const UINT id = static_cast<UINT>(std::atoi(name.c_str() + 1));
            int got = LoadString(inst, id, text, sizeof text);
            ZFUZZ_CHECK(got >= 0 && got < static_cast<int>(sizeof text) && text[got] == 0,
                        "LoadString gave " + std::to_string(got));
            auto s = res.FindString(id);
            if (s) ZFUZZ_CHECK(s->size() <= 255, "a text of more than 255 characters");
        }
    }
    for (HGDIOBJ o : made) ZFUZZ_CHECK(DeleteObject(o), "a loaded bitmap does not delete");
    zp::Holdings held = sys.Held();
    ZFUZZ_CHECK(held.resourcesLoaded == 0 && held.resourceLocks == 0 && held.dcs == 0,
                held.Describe());
    return 0;
}
