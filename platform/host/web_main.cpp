// web_main.cpp — the web build's start-up: the host settings from the environment the page
// gives the instance (page.js), the emulated system, the desktop (the drawn one, or the
// picture the page dropped in /zandrel/desktop.rgba), the web face, the run.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/system.h"
#include "gdi/gdi.h"
#include "host/config.h"
#include "host/desktop.h"
#include "host/web.h"
#include "resources/zandrel_resources.h"
#include "win16.h"

namespace {

// The page's dropped picture: width and height as 32-bit little-endian numbers, then the
// pixels as RGBA bytes, row by row. Empty when there is none or it is damaged.
std::vector<uint32_t> DroppedPicture(int width, int height) {
    std::ifstream f("/zandrel/desktop.rgba", std::ios::binary);
    if (!f) return {};
    uint8_t head[8];
    if (!f.read(reinterpret_cast<char*>(head), 8)) return {};
    const uint32_t pw = head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24;
    const uint32_t ph = head[4] | head[5] << 8 | head[6] << 16 | static_cast<uint32_t>(head[7]) << 24;
    if (pw == 0 || ph == 0 || pw > 4096 || ph > 4096) return {};
    std::vector<uint8_t> rgba(static_cast<size_t>(pw) * ph * 4);
    if (!f.read(reinterpret_cast<char*>(rgba.data()), static_cast<std::streamsize>(rgba.size())))
        return {};
    std::vector<uint32_t> px(static_cast<size_t>(pw) * ph);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<uint32_t>(rgba[i * 4]) << 16 | rgba[i * 4 + 1] << 8 | rgba[i * 4 + 2];
    return zp::PlaceDesktopPicture(px.data(), static_cast<int>(pw), static_cast<int>(ph), width,
                                   height);
}

}  // namespace

int main(int argc, char** argv) {
    std::string cmdLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) cmdLine += ' ';
        cmdLine += argv[i];
    }
    zp::ConfigResult setup = zp::ParseEnvironment(zp::ReadProcessEnvironment(), false);
    std::istringstream warnings(setup.warnings);
    for (std::string w; std::getline(warnings, w);) std::cerr << "zandrel: " << w << "\n";
    if (!setup.ok) {
        std::cerr << "zandrel: " << setup.error << "\n";
        return 2;
    }
    zp::Config& config = setup.setup.config;
    const zp::HostOptions& opts = setup.setup.options;
    if (!config.settingsDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(config.settingsDir, ec);
    }

    zp::System sys(config, &ZandrelResources());
    zp::ShowDesktop(sys, DroppedPicture(config.screenWidth, config.screenHeight));
    auto backend = std::make_unique<zp::WebBackend>();
    backend->Attach(sys);
    sys.SetBackend(std::move(backend));

    if (!opts.tracePath.empty() && !sys.trace().OpenFile(opts.tracePath))
        std::cerr << "zandrel: cannot write the trace file " << opts.tracePath << "\n";
    sys.trace().Line("start %s", zp::Trace::Quote(cmdLine).c_str());
    std::vector<char> line(cmdLine.begin(), cmdLine.end());
    line.push_back('\0');
    const int code = WINMAIN(sys.moduleInstance(), 0, line.data(), SW_SHOWNORMAL);
    sys.trace().Line("exit %d", code);
    sys.backend().Finish(sys, code);
    // main has been resumed by the page (it waited), so returning would not end the
    // instance: exit does, and the page hears of it.
    std::exit(code);
}
