// png_fuzz.cpp — the PNG reader (the desktop picture) on random files.
//
// Oracle: a refused file says why; an accepted picture is 1..4096 a side with one pixel
// for each, and written out as PNG and read again it gives the same pixels.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "media/png_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in = (zfuzz::ScratchDir() / "in.png").string();
    const std::string out = (zfuzz::ScratchDir() / "out.png").string();
    {
        std::ofstream f(in, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    std::string why;
    if (!zp::ReadPng(in, px, w, h, &why)) {
        ZFUZZ_CHECK(!why.empty(), "a refusal without a reason");
        return 0;
    }
    ZFUZZ_CHECK(w >= 1 && w <= 4096 && h >= 1 && h <= 4096,
                std::to_string(w) + "x" + std::to_string(h));
    ZFUZZ_CHECK(px.size() == static_cast<size_t>(w) * h, "pixels for another size");
    ZFUZZ_CHECK(zp::WritePng(out, px.data(), w, h, &why), "the picture cannot be written: " + why);
    std::vector<uint32_t> back;
    int w2 = 0, h2 = 0;
    ZFUZZ_CHECK(zp::ReadPng(out, back, w2, h2, &why),
                "the picture written again is refused: " + why);
    ZFUZZ_CHECK(w2 == w && h2 == h && back == px, "the picture written again reads back otherwise");
    return 0;
}
