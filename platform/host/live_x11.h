// live_x11.h — what the live face asks of the X display itself, before SDL covers it: the
// picture the screen shows (the root window's image), and whether a window manager runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zp {

struct X11Screen {
    bool opened = false;          // the display named by DISPLAY could be opened
    bool windowManager = false;   // a window manager announces itself on the root window
    std::vector<uint32_t> image;  // 0x00RRGGBB, row-major; empty when not read or not readable
    int width = 0, height = 0;    // the root window's size
    // The part of the root window the image holds: imageWidth×imageHeight at imageX, imageY.
    int imageX = 0, imageY = 0, imageWidth = 0, imageHeight = 0;
    std::string why;  // when the image was asked for and is empty: what went wrong
};

// Makes an X protocol error a failed request instead of the end of the program, for every
// connection of the process (SDL's own handler passes on the errors it does not know).
// Call before any other thread uses Xlib.
void QuietXErrors();

// Opens the display, looks at its root window and, with wantImage, reads the root window's
// image (through shared memory where the server allows): the whole of it, or with a part's
// size given only what a window of that size centred on the screen covers. Never throws;
// may run on a thread of its own, on its own connection. Call QuietXErrors first.
X11Screen ReadX11Screen(bool wantImage, int partWidth = 0, int partHeight = 0);

}  // namespace zp
