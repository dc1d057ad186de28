// live_xlib.h — what the live face's Xlib files share: the failed-request flag the process's
// X error handler sets (QuietXErrors), and turning an image the server sent into pixels.
// Included only by the files that talk Xlib themselves (live_x11.cpp, live_getimage.cpp).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace zp {

// Clears, and then tells, whether a request made on this thread since failed.
void ClearXFailure();
bool XFailed();

// img (width×height, its colour masks given, since an image of a pixmap carries none) as
// 0x00RRGGBB pixels, row-major. False when the masks are not a true-colour visual's.
bool ImagePixels(XImage* img, int width, int height, unsigned long red, unsigned long green,
                 unsigned long blue, std::vector<uint32_t>& out);
// The same into rows of out, `stride` pixels apart.
bool ImageRows(XImage* img, int width, int rows, unsigned long red, unsigned long green,
               unsigned long blue, uint32_t* out, size_t stride);

}  // namespace zp
