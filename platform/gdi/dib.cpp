// dib.cpp — reading device-independent bitmaps, icon and cursor images from resource bytes.
// Everything here comes from outside the platform, so every size and offset is checked before
// it is used; damaged input is refused with a reason, never read out of bounds.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "core/bytes.h"
#include "gdi/gdi_internal.h"

namespace zp {

namespace {

// Decodes uncompressed bitmap bytes into top-down 0x00RRGGBB pixels and builds icon and cursor
// objects from them. ParseIconImage finds the image inside an icon directory or a cursor resource,
// then hands that slice to ParseDib with a height divisor of 2, since an icon counts its colour
// rows and its one-bit mask rows in one doubled height. ParseDib goes in a fixed order, header,
// palette, offsets, pixels, mask, because each stage relies on sizes the earlier ones have
// bounded. The first refusal ends the work, its reason passed back through Fail.
constexpr int kMaxSide = 4096;

// Gives false so that a check can refuse and return in one statement; why may be null when the
// caller wants no reason.
bool Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

}  // namespace

// On a refusal out may already hold a new palette, a size or some rows, so it counts only when the
// result is true. If andMask is given, a one-bit mask must follow the colour bits; it comes back
// as one byte a pixel, in the same row order as the pixels.
bool ParseDib(const uint8_t* data, size_t size, int heightDivisor, DibImage* out,
              std::vector<uint8_t>* andMask, std::string* why) {
    if (!data) return Fail(why, "no data");
    size_t bitsOffsetFromFile = 0;
    // A .bmp file image: skip its 14-byte header, keeping the offset of the bits it gives.
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        // 26 bytes hold the file header and the smallest info header, so the offset field at byte
        // 10 can be read.
        if (size < 14 + 12) return Fail(why, "file header truncated");
        uint32_t off = GetU32(data + 10);
        if (off != 0) {
            if (off < 14 || off > size) return Fail(why, "bits offset outside the image");
            // Rebased because data moves on by 14 below: a file offset of 62 becomes 48, which is
            // a 40-byte header and two 4-byte palette entries.
            bitsOffsetFromFile = off - 14;
        }
        data += 14;
        size -= 14;
    }
    if (size < 4) return Fail(why, "header truncated");
    uint32_t hdrSize = GetU32(data);
    int width, height, planes, bpp;
    uint32_t compression = 0, clrUsed = 0;
    size_t palEntrySize;
    if (hdrSize == 12) {  // the older core header: 16-bit sizes, three-byte palette entries
        if (size < 12) return Fail(why, "header truncated");
        width = GetU16(data + 4);
        // Read as signed so that a negative height can mean top-down here too: 0xFFE0 is -32, an
        // image of 32 rows.
        height = static_cast<int16_t>(GetU16(data + 6));
        planes = GetU16(data + 8);
        bpp = GetU16(data + 10);
        palEntrySize = 3;
    } else if (hdrSize >= 40 && hdrSize <= 1024) {
        // With hdrSize at least 40, this also covers every field read below, the last ending at
        // byte 36.
        if (size < hdrSize) return Fail(why, "header truncated");
        width = static_cast<int32_t>(GetU32(data + 4));
        height = static_cast<int32_t>(GetU32(data + 8));
        planes = GetU16(data + 12);
        bpp = GetU16(data + 14);
        compression = GetU32(data + 16);
        clrUsed = GetU32(data + 32);
        palEntrySize = 4;
    } else {
        return Fail(why, "unknown header size " + std::to_string(hdrSize));
    }
    bool topDown = height < 0;
    if (height == INT32_MIN) return Fail(why, "bad height");  // has no positive counterpart
    if (topDown) height = -height;
    if (planes != 1) return Fail(why, "planes must be 1");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24)
        return Fail(why, "unsupported bits per pixel " + std::to_string(bpp));
    if (compression != 0) return Fail(why, "compressed bitmaps are not supported");
    // Done after the sign is gone and before the size limit, so the limit applies to the picture
    // alone: a stored height of 64 gives 32 rows.
    if (heightDivisor > 1) {
        if (height % heightDivisor != 0) return Fail(why, "icon height is not a mask pair");
        height /= heightDivisor;
    }
    // These limits also keep the products below small: 4096x4096 at 24 bits is 12288 bytes a row
    // and 50331648 in all, which fits a 32-bit size_t.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return Fail(why, "bad size " + std::to_string(width) + "x" + std::to_string(height));

    size_t palCount = 0;
    if (bpp <= 8) {
        size_t maxCount = size_t{1} << bpp;
        if (clrUsed > maxCount) return Fail(why, "palette larger than the depth allows");
        // A count of zero stands for the full table: 16 entries at 4 bits, 256 at 8.
        palCount = clrUsed ? clrUsed : maxCount;
    } else if (clrUsed > 256) {
        return Fail(why, "bad palette count");
    }
    size_t palSkip = bpp <= 8 ? 0 : clrUsed;  // a true-colour image may carry an unused table
    size_t palBytes = (palCount + palSkip) * palEntrySize;
    // Both counts are at most 256 by now, so the sum cannot wrap.
    if (hdrSize + palBytes > size) return Fail(why, "palette truncated");
    out->palette.clear();
    for (size_t i = 0; i < palCount; ++i) {
        const uint8_t* e = data + hdrSize + i * palEntrySize;  // B, G, R (, 0)
        out->palette.push_back(static_cast<uint32_t>(e[2]) << 16 |
                               static_cast<uint32_t>(e[1]) << 8 | e[0]);
    }

    // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 * 4 = 32
    // bytes, two of them padding.
    size_t stride = (static_cast<size_t>(width) * bpp + 31) / 32 * 4;
    size_t bitsOffset = bitsOffsetFromFile ? bitsOffsetFromFile : hdrSize + palBytes;
    if (bitsOffset < hdrSize) return Fail(why, "bits overlap the header");
    size_t xorBytes = stride * height;
    // Compared by subtraction, after bitsOffset is known to lie within size, so neither side can
    // wrap.
    if (bitsOffset > size || xorBytes > size - bitsOffset) return Fail(why, "bits truncated");
    size_t maskStride = (static_cast<size_t>(width) + 31) / 32 * 4;
    if (andMask) {
        size_t maskBytes = maskStride * height;
        if (maskBytes > size - bitsOffset - xorBytes) return Fail(why, "mask truncated");
    }

    out->width = width;
    out->height = height;
    out->bitsPerPixel = bpp;
    out->pixels.resize(static_cast<size_t>(width) * height);
    // The palette padded to every index the depth can name, an index past the real palette
    // giving a value no pixel has (top byte set): one test a row finds the damage.
    constexpr uint32_t kPastPalette = 0xFF000000;
    uint32_t lut[256];
    // With 10 palette entries at 4 bits, index 12 reads 0xFF000000 here; real entries have a zero
    // top byte, so ORing a row cannot hide it.
    std::fill(std::begin(lut), std::end(lut), kPastPalette);
    for (size_t i = 0; i < palCount && i < 256; ++i) lut[i] = out->palette[i];
    for (int row = 0; row < height; ++row) {
        const uint8_t* src = data + bitsOffset + stride * row;
        int y = topDown ? row : height - 1 - row;  // rows are stored bottom-up
        uint32_t* dst = out->pixels.data() + static_cast<size_t>(y) * width;
        // Stays zero for 24-bit rows, which have no palette to overrun.
        uint32_t seen = 0;  // every pixel of the row ORed
        int x = 0;
        switch (bpp) {
            case 24:
                for (; x < width; ++x) {
                    const uint8_t* p = src + x * 3;
                    dst[x] =
                        static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
                }
                break;
            case 8:
                for (; x < width; ++x) seen |= dst[x] = lut[src[x]];
                break;
            case 4:
                // The high half of each byte is the left pixel. At width 5 this loop does pixels 0
                // to 3, and the line after it takes pixel 4 from the high half of byte 2.
                for (; x + 1 < width; x += 2) {
                    seen |= dst[x] = lut[src[x / 2] >> 4];
                    seen |= dst[x + 1] = lut[src[x / 2] & 0x0F];
                }
                if (x < width) seen |= dst[x] = lut[src[x / 2] >> 4];
                break;
            default:  // 1
                // Pixel 10 is in byte 1, shifted right by 7 - 2 = 5.
                for (; x < width; ++x) seen |= dst[x] = lut[(src[x / 8] >> (7 - x % 8)) & 1];
        }
        if (seen & kPastPalette) return Fail(why, "pixel refers past the palette");
    }
    if (andMask) {
        andMask->assign(static_cast<size_t>(width) * height, 0);
        // The mask starts right after the padded colour rows and has its own stride, one bit a
        // pixel whatever the colour depth.
        const uint8_t* base = data + bitsOffset + xorBytes;
        for (int row = 0; row < height; ++row) {
            const uint8_t* src = base + maskStride * row;
            int y = topDown ? row : height - 1 - row;
            for (int x = 0; x < width; ++x)
                (*andMask)[static_cast<size_t>(y) * width + x] = (src[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    return true;
}

// Accepts a directory of images, a cursor resource or a bare bitmap, told apart by the leading
// bytes; null on refusal, with the reason in why.
std::unique_ptr<IconObject> ParseIconImage(const uint8_t* data, size_t size, Kind k,
                                           std::string* why) {
    if (!data || size < 6) {
        Fail(why, "image truncated");
        return nullptr;
    }
    const uint8_t* dib = data;
    size_t dibSize = size;
    POINT hot{0, 0};
    uint16_t reserved = GetU16(data), type = GetU16(data + 2), count = GetU16(data + 4);
    if (reserved == 0 && (type == 1 || type == 2) && count >= 1) {
        // A directory: pick the 32×32 16-colour entry, else any 32×32 one, else the first.
        if (6 + static_cast<size_t>(count) * 16 > size) {
            Fail(why, "icon directory truncated");
            return nullptr;
        }
        int best = 0, bestScore = -1;
        for (int i = 0; i < count; ++i) {
            const uint8_t* e = data + 6 + i * 16;
            // The directory has one byte for each side, so 0 stands for 256.
            int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
            bool sixteen = e[2] == 16 || (type == 1 && GetU16(e + 6) == 4);
            // Size outweighs colour: 32x32 in 16 colours scores 3, any other 32x32 scores 2, 16
            // colours at another size 1. The strict comparison keeps the earliest of equals.
            int score = (w == 32 && h == 32 ? 2 : 0) + (sixteen ? 1 : 0);
            if (score > bestScore) best = i, bestScore = score;
        }
        const uint8_t* e = data + 6 + best * 16;
        uint32_t bytes = GetU32(e + 8), offset = GetU32(e + 12);
        // The offset is tested first so that size - offset cannot wrap; 40 bytes is the least that
        // holds the longer header.
        if (offset > size || bytes > size - offset || bytes < 40) {
            Fail(why, "icon entry outside the image");
            return nullptr;
        }
        if (type == 2)
            hot = POINT{static_cast<SHORT>(GetU16(e + 4)), static_cast<SHORT>(GetU16(e + 6))};
        dib = data + offset;
        dibSize = bytes;
    } else if (k == Kind::Cursor && size >= 8 && GetU32(data) != 40 && GetU32(data + 4) == 40) {
        // A cursor resource: the hot spot, then the image.
        hot = POINT{static_cast<SHORT>(GetU16(data)), static_cast<SHORT>(GetU16(data + 2))};
        dib = data + 4;
        dibSize = size - 4;
    }
    // Tested before ParseDib, which would only report an unknown header size.
    if (dibSize >= 8 && std::memcmp(dib, "\x89PNG", 4) == 0) {
        Fail(why, "compressed icon images are not supported");
        return nullptr;
    }
    DibImage img;
    std::vector<uint8_t> mask;
    if (!ParseDib(dib, dibSize, 2, &img, &mask, why)) return nullptr;
    if (img.width > 256 || img.height > 256) {
        Fail(why, "icon too large");
        return nullptr;
    }
    auto icon = std::make_unique<IconObject>(k, img.width, img.height);
    // The image is 0x00RRGGBB already, as a colour surface keeps it.
    std::copy(img.pixels.begin(), img.pixels.end(), icon->image.MutablePixels());
    icon->mask = std::move(mask);
    // A hot spot outside the picture falls back to 0 on that axis alone; the other coordinate is
    // kept.
    if (hot.x < 0 || hot.x >= img.width) hot.x = 0;
    if (hot.y < 0 || hot.y >= img.height) hot.y = 0;
    icon->hot = hot;
    return icon;
}

}  // namespace zp
