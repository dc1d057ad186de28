// res_format.h — the binary formats of the compiled resource image and of dialog templates.
//
// Shared by the resource compiler (tools/rc), which writes them, and Resources, which reads
// them; it depends on the standard library and core/bytes.h only, so the compiler can use it
// without the platform. Every integer is little-endian.
//
// Image:
//   header   "ZRES"  u16 version (kResourceVersion)  u16 reserved (0)  u32 entryCount
//   entries  entryCount × { u32 type  u32 name  u32 dataOffset  u32 dataSize }
//            a type or name below 0x10000 is an integer id; with kRefIsName set, the low 31
//            bits are the image offset of a zero-terminated upper-case name (1..255 chars)
//   then     names and data, anywhere inside the image
// What each resource type holds:
//   RT_STRING (6)        one entry per text, named by its id; the text without a terminator
//   RT_BITMAP (2)        a packed device-independent bitmap (the .bmp file without its
//                        14-byte file header: info header, palette, pixels)
//   RT_GROUP_ICON (14)   the complete .ico file image
//   RT_GROUP_CURSOR (12) the complete .cur file image
//   RT_DIALOG (5)        a dialog template, see SerializeDialog below
//   any other type       the named file's bytes unchanged (e.g. "WAVE": a RIFF file image)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/bytes.h"

namespace zp {

// The compiled resource image as linked into the program.
struct ResourceImage {
    const uint8_t* data;
    size_t size;
};

// One control of a dialog template, in dialog units relative to the dialog's client area.
struct DialogItemTemplate {
    int16_t id;
    std::string className;  // "button", "edit", "static", or a registered class such as "cpArrow"
    std::string text;
    uint32_t style;  // complete: WS_CHILD | WS_VISIBLE and the statement's default styles included
    int16_t x, y, cx, cy;
};

// A dialog template as the dialog manager builds a dialog from it.
struct DialogTemplate {
    uint32_t style;
    int16_t x, y, cx, cy;
    std::string caption;
    std::string fontFace;
    int16_t fontPoints;                     // 0 when the template has no FONT
    std::vector<DialogItemTemplate> items;  // in template order
};

inline constexpr char kResourceMagic[4] = {'Z', 'R', 'E', 'S'};
inline constexpr uint16_t kResourceVersion = 1;
inline constexpr size_t kImageHeaderSize = 12;
inline constexpr size_t kImageEntrySize = 16;
inline constexpr uint32_t kRefIsName = 0x80000000u;
inline constexpr size_t kMaxResourceName = 255;
inline constexpr size_t kMaxStringLength = 255;  // texts of the string table

inline constexpr uint16_t kTypeBitmap = 2;
inline constexpr uint16_t kTypeDialog = 5;
inline constexpr uint16_t kTypeString = 6;
inline constexpr uint16_t kTypeGroupCursor = 12;
inline constexpr uint16_t kTypeGroupIcon = 14;

// A bounds-checked reader: every Get fails (and stays failed) once the data runs out.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    bool AtEnd() const { return pos_ == bytes_.size(); }
    uint16_t U16() {
        if (!Need(2)) return 0;
        uint16_t v = GetU16(bytes_.data() + pos_);
        pos_ += 2;
        return v;
    }
    uint32_t U32() {
        if (!Need(4)) return 0;
        uint32_t v = GetU32(bytes_.data() + pos_);
        pos_ += 4;
        return v;
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    // A u16 length followed by that many bytes.
    std::string Str() {
        size_t n = U16();
        if (!Need(n)) return {};
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
        pos_ += n;
        return s;
    }

private:
    bool Need(size_t n) {
        if (!ok_ || bytes_.size() - pos_ < n) {
            ok_ = false;
            return false;
        }
        return true;
    }
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    bool ok_ = true;
};

inline void PutStr(std::vector<uint8_t>& out, const std::string& s) {
    PutU16(out, static_cast<uint16_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// ---- dialog templates
//
//   "ZDLG"  u32 style  i16 x y cx cy  i16 fontPoints  u16 itemCount  str caption  str fontFace
//   itemCount × { i16 id  u32 style  i16 x y cx cy  str className  str text }
// where str is a u16 length and the bytes (no terminator). Nothing may follow the last item.
inline constexpr char kDialogMagic[4] = {'Z', 'D', 'L', 'G'};

// The stored form of a template. Texts longer than 65535 bytes are not representable; the
// compiler rejects them first.
inline std::vector<uint8_t> SerializeDialog(const DialogTemplate& d) {
    std::vector<uint8_t> out(kDialogMagic, kDialogMagic + 4);
    PutU32(out, d.style);
    for (int16_t v : {d.x, d.y, d.cx, d.cy, d.fontPoints}) PutU16(out, static_cast<uint16_t>(v));
    PutU16(out, static_cast<uint16_t>(d.items.size()));
    PutStr(out, d.caption);
    PutStr(out, d.fontFace);
    for (const DialogItemTemplate& it : d.items) {
        PutU16(out, static_cast<uint16_t>(it.id));
        PutU32(out, it.style);
        for (int16_t v : {it.x, it.y, it.cx, it.cy}) PutU16(out, static_cast<uint16_t>(v));
        PutStr(out, it.className);
        PutStr(out, it.text);
    }
    return out;
}

// The template read back; nullopt when the bytes are not a complete, well-formed template.
inline std::optional<DialogTemplate> ParseDialog(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kDialogMagic, 4) != 0) return std::nullopt;
    ByteReader r(bytes.subspan(4));
    DialogTemplate d{};
    d.style = r.U32();
    d.x = r.I16();
    d.y = r.I16();
    d.cx = r.I16();
    d.cy = r.I16();
    d.fontPoints = r.I16();
    size_t count = r.U16();
    d.caption = r.Str();
    d.fontFace = r.Str();
    for (size_t i = 0; i < count && r.ok(); ++i) {
        DialogItemTemplate it{};
        it.id = r.I16();
        it.style = r.U32();
        it.x = r.I16();
        it.y = r.I16();
        it.cx = r.I16();
        it.cy = r.I16();
        it.className = r.Str();
        it.text = r.Str();
        if (it.className.empty()) return std::nullopt;
        d.items.push_back(std::move(it));
    }
    if (!r.ok() || !r.AtEnd() || d.fontPoints < 0) return std::nullopt;
    return d;
}

}  // namespace zp
