// dib_fuzz.cpp — the DIB reader (bitmaps and .bmp file images) on random bytes.
//
// Oracle: a refused image says why; an accepted one has a size within 1..4096 a side and
// one pixel for each, and written out again as a 24-bit DIB it reads back to the same
// pixels. A bitmap made from it has that size, deletes, and leaves no GDI object held.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/system.h"
#include "fuzz_support.h"
#include "gdi/gdi.h"
#include "gdi/gdi_internal.h"
#include "win16.h"

namespace {

// A bottom-up 24-bit packed DIB of the pixels.
std::vector<uint8_t> Dib24(const zp::DibImage& d) {
    std::vector<uint8_t> o;
    const uint32_t stride = (static_cast<uint32_t>(d.width) * 3 + 3) & ~3u;
    zp::PutU32(o, 40);
    zp::PutU32(o, static_cast<uint32_t>(d.width));
    zp::PutU32(o, static_cast<uint32_t>(d.height));
    zp::PutU16(o, 1);
    zp::PutU16(o, 24);
    zp::PutU32(o, 0);
    zp::PutU32(o, stride * static_cast<uint32_t>(d.height));
    for (int i = 0; i < 4; ++i) zp::PutU32(o, 0);
    for (int y = d.height - 1; y >= 0; --y) {
        for (int x = 0; x < d.width; ++x) {
            uint32_t p = d.pixels[static_cast<size_t>(y) * d.width + x];
            o.push_back(uint8_t(p));
            o.push_back(uint8_t(p >> 8));
            o.push_back(uint8_t(p >> 16));
        }
        for (uint32_t pad = static_cast<uint32_t>(d.width) * 3; pad < stride; ++pad) o.push_back(0);
    }
    return o;
}

zp::System& TheSystem() {
    static auto sys = std::make_unique<zp::System>(zp::Config{}, nullptr);
    return *sys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    for (int divisor : {1, 2}) {
        zp::DibImage img;
        std::vector<uint8_t> mask;
        std::string why;
        if (!zp::ParseDib(bytes.data(), bytes.size(), divisor, &img, divisor == 2 ? &mask : nullptr,
                          &why)) {
            ZFUZZ_CHECK(!why.empty(), "a refusal without a reason");
            continue;
        }
        ZFUZZ_CHECK(img.width >= 1 && img.width <= 4096 && img.height >= 1 && img.height <= 4096,
                    std::to_string(img.width) + "x" + std::to_string(img.height));
        ZFUZZ_CHECK(img.pixels.size() == static_cast<size_t>(img.width) * img.height,
                    "pixels for another size");
        ZFUZZ_CHECK(img.palette.size() <= 256,
                    "a palette of " + std::to_string(img.palette.size()));
        if (divisor == 2) continue;
        for (uint32_t& p : img.pixels) p &= 0xFFFFFF;
        const std::vector<uint8_t> again = Dib24(img);
        zp::DibImage back;
        ZFUZZ_CHECK(zp::ParseDib(again.data(), again.size(), 1, &back, nullptr, &why),
                    "the image written as 24 bits is refused: " + why);
        ZFUZZ_CHECK(
            back.width == img.width && back.height == img.height && back.pixels == img.pixels,
            "the image written as 24 bits reads back otherwise");
    }
    zp::System& sys = TheSystem();
    HBITMAP bm = sys.gdi().CreateBitmapFromDib(bytes.data(), bytes.size());
    if (bm) {
        BITMAP info{};
        ZFUZZ_CHECK(GetObject(bm, sizeof info, &info) > 0, "GetObject of a new bitmap fails");
        zp::DibImage img;
        std::string why;
        if (zp::ParseDib(bytes.data(), bytes.size(), 1, &img, nullptr, &why))
            ZFUZZ_CHECK(info.bmWidth == img.width && info.bmHeight == img.height,
                        "the bitmap has another size than its image");
        ZFUZZ_CHECK(DeleteObject(bm), "a new bitmap does not delete");
    }
    ZFUZZ_CHECK(sys.Held().gdiObjects == 0, sys.Held().Describe());
    sys.trace().Clear();
    return 0;
}
