// fonts_file.cpp — reading the fonts file (fonts_file.h), every count and offset checked
// against the file's length before the set points anywhere.
#include "gdi/fonts_file.h"

#include <cstring>

#include "core/bytes.h"

namespace zp {

namespace {

// Packed record sizes: a face is one flag byte and six 32-bit fields, 25 bytes; a glyph is five
// 16-bit fields, a 32-bit offset and a flag byte, 15 bytes. Read steps by these, not by sizeof,
// because the structs in memory may be padded.
constexpr size_t kFaceBytes = 1 + 6 * 4, kGlyphBytes = 5 * 2 + 4 + 1;
constexpr uint32_t kMaxSizes = 4096;              // far more than any bake has
constexpr uint32_t kMaxBits = 64u * 1024 * 1024;  // so are 64 MB of glyph rows
constexpr int kMaxEm = 400, kMaxGlyphSide = 2048;

}  // namespace

std::unique_ptr<FontFile> FontFile::Read(std::string_view bytes, std::string& why) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    constexpr size_t kHead = sizeof kFontFileMagic + 8;
    if (n < kHead || std::memcmp(p, kFontFileMagic, sizeof kFontFileMagic) != 0) {
        why = "not a fonts file";
        return nullptr;
    }
    const uint32_t sizeCount = GetU32(p + 8), bitBytes = GetU32(p + 12);
    // Capping both counts first keeps the sum below small: 4096 sizes take 4096 * 256 * 15 =
    // 15,728,640 glyph bytes, and the bit store adds at most 67,108,864, so it fits even a 32-bit
    // size_t.
    if (sizeCount > kMaxSizes || bitBytes > kMaxBits) {
        why = "more sizes or glyph rows than a fonts file holds";
        return nullptr;
    }
    const size_t want = kHead + kFaceFiles * kFaceBytes + sizeCount * 4u +
                        static_cast<size_t>(sizeCount) * 256 * kGlyphBytes + bitBytes;
    // The length must match exactly. From here on `at` steps through the records without further
    // bounds checks, because their total is known to end where the buffer does.
    if (n != want) {
        why = "the file is " + std::to_string(n) + " bytes, its counts say " + std::to_string(want);
        return nullptr;
    }
    std::unique_ptr<FontFile> f(new FontFile);
    const uint8_t* at = p + kHead;
    struct FaceRange {
        uint32_t first, count;
    } ranges[kFaceFiles];
    bool present[kFaceFiles];
    for (int k = 0; k < kFaceFiles; ++k, at += kFaceBytes) {
        BakedFace& face = f->faces_[k];
        face.ascUnits = static_cast<int32_t>(GetU32(at + 1));
        face.descUnits = static_cast<int32_t>(GetU32(at + 5));
        face.unitsPerEm = static_cast<int32_t>(GetU32(at + 9));
        face.lineGap = static_cast<int32_t>(GetU32(at + 13));
        ranges[k] = {GetU32(at + 17), GetU32(at + 21)};
        present[k] = at[0] == 1;
        if (at[0] > 1) {
            why = "face " + std::to_string(k) + ": a present flag of " + std::to_string(at[0]);
            return nullptr;
        }
        // The range test subtracts instead of adding: with 20 sizes, first 10 and count 0xFFFFFFFF
        // would add up to 9 in 32 bits and pass, while 20 - 10 = 10 refuses it. An absent face is
        // not tested, as its range is not used.
        if (present[k] && (ranges[k].count == 0 || ranges[k].first > sizeCount ||
                           ranges[k].count > sizeCount - ranges[k].first || face.ascUnits < 0 ||
                           face.descUnits < 0 || face.unitsPerEm <= 0 || face.lineGap < 0)) {
            why = "face " + std::to_string(k) + ": sizes or metrics out of range";
            return nullptr;
        }
    }
    // Both vectors get their final length before anything points into them; growing one later
    // could move its elements and leave the pointers in sizes_ or faces_ dangling.
    f->glyphs_.resize(static_cast<size_t>(sizeCount) * 256);
    f->sizes_.resize(sizeCount);
    for (uint32_t i = 0; i < sizeCount; ++i, at += 4) {
        const auto em = static_cast<int32_t>(GetU32(at));
        if (em < 1 || em > kMaxEm) {
            why = "size " + std::to_string(i) + ": an em of " + std::to_string(em);
            return nullptr;
        }
        f->sizes_[i] = BakedSize{em, f->glyphs_.data() + static_cast<size_t>(i) * 256};
    }
    for (size_t i = 0; i < f->glyphs_.size(); ++i, at += kGlyphBytes) {
        BakedGlyph& g = f->glyphs_[i];
        g.advance = static_cast<int16_t>(GetU16(at));
        g.left = static_cast<int16_t>(GetU16(at + 2));
        g.top = static_cast<int16_t>(GetU16(at + 4));
        g.width = GetU16(at + 6);
        g.height = GetU16(at + 8);
        g.bits = GetU32(at + 10);
        g.missing = at[14];
        // Each row is padded to whole bytes: a glyph 9 wide and 12 high takes 2 * 12 = 24 bytes.
        // The 64-bit type keeps offset plus rows from wrapping in the test below.
        const uint64_t rows = static_cast<uint64_t>(g.height) * ((g.width + 7u) / 8u);
        if (g.missing > 1 || g.width > kMaxGlyphSide || g.height > kMaxGlyphSide ||
            (!g.missing && g.bits + rows > bitBytes)) {
            why = "glyph " + std::to_string(i % 256) + " of size " + std::to_string(i / 256) +
                  ": its ink lies outside the file";
            return nullptr;
        }
    }
    f->bits_.assign(at, at + bitBytes);
    // A set always has a bit store to point at, even an empty one.
    if (f->bits_.empty()) f->bits_.push_back(0);
    // The faces are linked last, from the ranges checked above. An absent face becomes a null
    // entry in the set, which is what users of the set test for.
    for (int k = 0; k < kFaceFiles; ++k) {
        f->faces_[k].sizes = present[k] ? f->sizes_.data() + ranges[k].first : nullptr;
        f->faces_[k].sizeCount = present[k] ? static_cast<int>(ranges[k].count) : 0;
        f->set_.faces[k] = present[k] ? &f->faces_[k] : nullptr;
    }
    f->set_.bits = f->bits_.data();
    return f;
}

}  // namespace zp
