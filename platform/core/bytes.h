// bytes.h — little-endian byte order, the order of every binary format the system reads and
// writes: resource images, bitmaps, icons and wave files. Header-only, so that the build
// tools (zrc, mkassets) and the tests share it without linking the platform.
//
// Get reads a value at a pointer, Set writes one in place, Put appends one to a byte buffer
// (std::vector<uint8_t> or std::string). None of them checks a size: the caller has.
#pragma once

#include <cstdint>

namespace zp {

inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(GetU16(p)) | (static_cast<uint32_t>(GetU16(p + 2)) << 16);
}

inline void SetU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void SetU32(uint8_t* p, uint32_t v) {
    SetU16(p, static_cast<uint16_t>(v));
    SetU16(p + 2, static_cast<uint16_t>(v >> 16));
}

template <class Buffer>
void PutU16(Buffer& out, uint16_t v) {
    using Byte = typename Buffer::value_type;
    out.push_back(static_cast<Byte>(v & 0xFF));
    out.push_back(static_cast<Byte>(v >> 8));
}
template <class Buffer>
void PutU32(Buffer& out, uint32_t v) {
    PutU16(out, static_cast<uint16_t>(v & 0xFFFF));
    PutU16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace zp
