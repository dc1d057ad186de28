// pictures_none.cpp — the picture files of a build without libpng and giflib (the web build):
// no recording of the screen and no desktop picture file. The settings refuse ZANDREL_RECORD
// and ZANDREL_DESKTOP there before a run (PictureFilesBuilt), so these only say why.
#include "host/gif_recorder.h"
#include "media/png_file.h"

namespace zp {

namespace {

bool NoPictures(std::string* error) {
    if (error) *error = "this build has no picture files (no libpng, no giflib)";
    return false;
}

}  // namespace

bool PictureFilesBuilt() { return false; }

bool WritePng(const std::string&, const uint32_t*, int, int, std::string* error, bool) {
    return NoPictures(error);
}

bool EncodePng(const uint32_t*, int, int, std::vector<uint8_t>&, std::string* error) {
    return NoPictures(error);
}

bool WritePngBytes(const std::string&, const std::vector<uint8_t>&, std::string* error) {
    return NoPictures(error);
}

bool ReadPng(const std::string&, std::vector<uint32_t>&, int&, int&, std::string* error) {
    return NoPictures(error);
}

bool DecodePng(const void*, size_t, const std::string&, std::vector<uint32_t>&, int&, int&,
               std::string* error) {
    return NoPictures(error);
}

bool DecodePngInto(const void*, size_t, const std::string&, uint32_t*, int, int,
                   std::string* error) {
    return NoPictures(error);
}

// The recording's parts, none of which this build has.
struct GifChunk {};
class GifFileWriter {};
class GifFrameCache {};
class GifFrameCoder {};
GifRecorder::GifRecorder(int width, int height, std::string, size_t)
    : w_(width), h_(height), tilesW_(0) {}
GifRecorder::~GifRecorder() = default;
void GifRecorder::Offer(const uint32_t*, uint32_t, const PixelRect&, std::span<const uint64_t>) {}
void GifRecorder::Drain() {}
bool GifRecorder::Write(const std::string&, uint32_t, std::string* error) {
    return NoPictures(error);
}

}  // namespace zp
