// iconpng.cpp — `zandrel-iconpng FILE.png [SIZE]` writes the program's icon (the module's icon
// resource, as the platform reads it) as an RGBA PNG for the desktop's menus, at its own size
// or at SIZE pixels square (a whole-number scaling of it).
#include <charconv>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "core/system.h"
#include "host/program_icon.h"
#include "media/png_file.h"
#include "resources/zandrel_resources.h"

int main(int argc, char** argv) {
    int size = 0;
    bool usage = argc != 2 && argc != 3;
    if (argc == 3) {
        const char* end = argv[2] + std::strlen(argv[2]);
        auto [p, ec] = std::from_chars(argv[2], end, size);
        usage = ec != std::errc{} || p != end || size < 1 || size > 1024;
    }
    if (usage) {
        std::cerr << "usage: zandrel-iconpng FILE.png [SIZE]  (SIZE 1 to 1024)\n";
        return 2;
    }
    zp::System sys(zp::Config{}, &ZandrelResources());
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    if (!zp::ProgramIconPixels(sys, argb, width, height)) {
        std::cerr << "zandrel-iconpng: the resources have no usable program icon\n";
        return 1;
    }
    if (size && size != width) {
        if (width != height) {
            std::cerr << "zandrel-iconpng: the icon is not square (" << width << "x" << height
                      << ")\n";
            return 1;
        }
        argb = zp::ScaleSquareArgb(argb, width, size);
        width = height = size;
    }
    std::string why;
    if (!zp::WritePng(argv[1], argb.data(), width, height, &why, true)) {
        std::cerr << "zandrel-iconpng: " << why << "\n";
        return 1;
    }
    return 0;
}
