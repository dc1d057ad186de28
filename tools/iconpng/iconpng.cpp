// iconpng.cpp — `zandrel-iconpng FILE.png` writes the program's icon (the module's icon
// resource, as the platform reads it) as an RGBA PNG, for the desktop's menus.
#include <iostream>
#include <string>
#include <vector>

#include "core/system.h"
#include "host/program_icon.h"
#include "media/png_file.h"
#include "resources/zandrel_resources.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zandrel-iconpng FILE.png\n";
        return 2;
    }
    zp::System sys(zp::Config{}, &ZandrelResources());
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    if (!zp::ProgramIconPixels(sys, argb, width, height)) {
        std::cerr << "zandrel-iconpng: the resources have no usable program icon\n";
        return 1;
    }
    std::string why;
    if (!zp::WritePng(argv[1], argb.data(), width, height, &why, true)) {
        std::cerr << "zandrel-iconpng: " << why << "\n";
        return 1;
    }
    return 0;
}
