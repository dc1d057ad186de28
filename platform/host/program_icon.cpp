// program_icon.cpp — the module's icon resource as pixels.
#include "host/program_icon.h"

#include <numeric>

#include "core/system.h"
#include "gdi/gdi.h"
#include "res/resources.h"
#include "win16.h"

namespace zp {

// Reads the module's icon resource as 0xAARRGGBB pixels and resizes square pictures. Data runs
// from the group-icon entry to its raw bytes, to an icon handle, to the caller's buffer; a failed
// step gives false and a missing entry ends it before anything is made. The resizer stands apart:
// it takes plain pixels and needs no System.
bool ProgramIconPixels(System& sys, std::vector<uint32_t>& argb, int& width, int& height) {
    auto index = sys.res().Lookup(MAKEINTRESOURCE(kProgramIconId), RT_GROUP_ICON);
    if (!index) return false;
    auto bytes = sys.res().Bytes(*index);
    const HICON icon = sys.gdi().CreateIconFromImage(bytes.data(), bytes.size());
    return icon && sys.gdi().IconArgb(icon, &argb, &width, &height);
}

std::vector<uint32_t> ScaleSquareArgb(const std::vector<uint32_t>& argb, int from, int to) {
    if (from <= 0 || to <= 0 || argb.size() != static_cast<size_t>(from) * from) return {};
    if (from == to) return argb;
    // For 32 to 48, g is 16, so up is 3 and down is 2.
    const int g = std::gcd(from, to), up = to / g, down = from / g;
    const auto at = [&](int x, int y) { return argb[static_cast<size_t>(y) * from + x]; };
    std::vector<uint32_t> out(static_cast<size_t>(to) * to);
    const uint64_t count = static_cast<uint64_t>(down) * down;
    for (int y = 0; y < to; ++y)
        for (int x = 0; x < to; ++x) {
            // The block of the repeated picture under this pixel, read from the original.
            uint64_t a = 0, r = 0, gr = 0, b = 0;  // wide: a large block would overflow
            for (int dy = 0; dy < down; ++dy)
                for (int dx = 0; dx < down; ++dx) {
                    // The enlarged picture is never built: dividing by up maps its coordinates
                    // back. With 32 to 48, output x=1 covers enlarged columns 2 and 3, which are
                    // source columns 0 and 1.
                    const uint32_t p = at((x * down + dx) / up, (y * down + dy) / up);
                    const uint32_t pa = p >> 24;
                    a += pa;
                    r += (p >> 16 & 0xFF) * pa;
                    gr += (p >> 8 & 0xFF) * pa;
                    b += (p & 0xFF) * pa;
                }
            uint64_t px = 0;
            if (a) {
                const uint64_t half = a / 2;
                // Alpha is averaged over the whole block, but colour is divided by the summed
                // alpha.
                px = ((a + count / 2) / count) << 24 | ((r + half) / a) << 16 |
                     ((gr + half) / a) << 8 | ((b + half) / a);
            }
            out[static_cast<size_t>(y) * to + x] = static_cast<uint32_t>(px);
        }
    return out;
}

}  // namespace zp
