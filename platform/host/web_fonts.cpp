// web_fonts.cpp — the web build's text fonts: the fonts file (gdi/fonts_file.h) that the page
// puts among the instance's files before the first dialog (Setup's at its start, the
// saver's password prompt at its first input: WebBackend::Wait), read when text is first
// needed. Text asked for before the file has come, or from a damaged file, is drawn as boxes
// and said on the page's console as an error.
#include <emscripten.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "gdi/baked_fonts.h"
#include "gdi/fonts_file.h"

// clang-format off
EM_JS(void, zw_console_error, (const char* text), { console.error(UTF8ToString(text)); });
// clang-format on

namespace zp {

namespace {

constexpr const char* kFontsPath = "/zandrel/fonts.bin";

std::unique_ptr<FontFile> ReadFontsFile() {
    std::ifstream in(kFontsPath, std::ios::binary);
    std::string why =
        "it is not there (the page could not fetch it, or text was needed before "
        "the page was asked for it)";
    if (in) {
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (auto file = FontFile::Read(bytes.str(), why)) return file;
    }
    zw_console_error(("zandrel: the fonts file " + std::string(kFontsPath) +
                      " cannot be used: " + why + "; text is drawn as boxes")
                         .c_str());
    return nullptr;
}

}  // namespace

const BakedFontSet& TextFonts() {
    static const std::unique_ptr<FontFile> file = ReadFontsFile();
    static const uint8_t kNoBits = 0;
    static const BakedFontSet kNone{{}, &kNoBits};
    return file ? file->Set() : kNone;
}

}  // namespace zp
