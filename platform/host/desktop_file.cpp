// desktop_file.cpp — the desktop a native run starts over: the PNG file the settings name,
// else the drawn one.
#include <string>

#include "core/file_read.h"
#include "core/system.h"
#include "gdi/gdi.h"
#include "host/desktop.h"
#include "media/png_file.h"

namespace zp {

void PrepareDesktop(System& sys, std::ostream& err) {
    Framebuffer& screen = sys.gdi().Screen();
    const int w = screen.Width(), h = screen.Height();
    std::vector<uint32_t> desktop;
    const std::string& path = sys.config().desktopPng;
    if (!path.empty()) {
        std::vector<uint32_t> png;
        int pw = 0, ph = 0;
        std::string why;
        FileRead file = ReadRegularFile(path, kMaxPictureBytes);
        if (!file.ok()) why = path + ": " + file.why;
        // A picture of the screen's size goes straight onto the screen.
        bool onScreen = false;
        if (file.ok())
            screen.Paint([&](uint32_t* px) {
                onScreen =
                    DecodePngInto(file.bytes.data(), file.bytes.size(), path, px, w, h, &why);
            });
        if (onScreen) {
            KeepScreenAsDesktop(sys);
            return;
        }
        if (!why.empty() ||
            !DecodePng(file.bytes.data(), file.bytes.size(), path, png, pw, ph, &why))
            err << "zandrel: desktop picture " << why << "; drawing the default desktop\n";
        else if (pw == w && ph == h)
            desktop = std::move(png);  // the screen's size, with alpha
        else
            desktop = PlaceDesktopPicture(png.data(), pw, ph, w, h);
    }
    ShowDesktop(sys, std::move(desktop));
}

}  // namespace zp
