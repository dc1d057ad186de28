// ansi_case.h — the ANSI character set's upper and lower case of one byte: ASCII letters,
// the accented letters of 0xC0–0xFE (but × and ÷), and the four pairs Š/š, Œ/œ, Ž/ž, Ÿ/ÿ.
// Header-only, so that the resource compiler folds resource names exactly as the loader and
// lstrcmpi do.
#pragma once

#include <cstdint>

namespace zp {

// The upper-case form of one ANSI byte.
constexpr uint8_t AnsiUpperByte(uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint8_t>(c - 0x20);
    switch (c) {
        case 0x9A:
            return 0x8A;
        case 0x9C:
            return 0x8C;
        case 0x9E:
            return 0x8E;
        case 0xFF:
            return 0x9F;
        default:
            return c;
    }
}

// The lower-case form of one ANSI byte.
constexpr uint8_t AnsiLowerByte(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 0x20);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<uint8_t>(c + 0x20);
    switch (c) {
        case 0x8A:
            return 0x9A;
        case 0x8C:
            return 0x9C;
        case 0x8E:
            return 0x9E;
        case 0x9F:
            return 0xFF;
        default:
            return c;
    }
}

}  // namespace zp
