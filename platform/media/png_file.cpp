// png_file.cpp — PNG writing and reading with libpng's simplified API.
#include "media/png_file.h"

#include <png.h>

#include <cstdio>

namespace zp {

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string* error, bool withAlpha) {
    auto fail = [&](const std::string& m) {
        if (error) *error = "cannot write " + path + ": " + m;
        return false;
    };
    const size_t channels = withAlpha ? 4 : 3;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * channels);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        uint8_t* p = &rgb[i * channels];
        p[0] = static_cast<uint8_t>(pixels[i] >> 16);
        p[1] = static_cast<uint8_t>(pixels[i] >> 8);
        p[2] = static_cast<uint8_t>(pixels[i]);
        if (withAlpha) p[3] = static_cast<uint8_t>(pixels[i] >> 24);
    }
    // Written through our own FILE, so that a failing close (a full disk) is seen too.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail("cannot open it");
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(width);
    img.height = static_cast<png_uint_32>(height);
    img.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const bool encoded = png_image_write_to_stdio(
        &img, f, 0, rgb.data(), static_cast<png_int_32>(width * channels), nullptr);
    const std::string message = img.message;
    png_image_free(&img);
    const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
    const bool closed = std::fclose(f) == 0;
    if (!encoded) return fail(message.empty() ? "the PNG encoder failed" : message);
    if (!flushed || !closed) return fail("the data did not reach the disk");
    return true;
}

namespace {

// The rest of a read whose header libpng has taken (begun is its answer).
bool FinishRead(png_image& img, bool begun, const std::string& name, std::vector<uint32_t>& pixels,
                int& width, int& height, std::string* error) {
    auto fail = [&](const std::string& m) {
        if (error) *error = name + ": " + m;
        return false;
    };
    if (!begun) {
        std::string m = img.message;
        png_image_free(&img);
        return fail(m.empty() ? "cannot read" : m);
    }
    if (img.width == 0 || img.height == 0 || img.width > 4096 || img.height > 4096) {
        png_image_free(&img);
        return fail("picture size " + std::to_string(img.width) + "x" + std::to_string(img.height) +
                    " is outside 1..4096");
    }
    width = static_cast<int>(img.width);
    height = static_cast<int>(img.height);
    if (!(img.format & PNG_FORMAT_FLAG_ALPHA)) {
        // Opaque: decoded straight into the pixel words (B, G, R, A in memory is 0xAARRGGBB).
        img.format = PNG_FORMAT_BGRA;
        pixels.assign(static_cast<size_t>(width) * height, 0);
        if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
            std::string m = img.message;
            png_image_free(&img);
            pixels.clear();
            return fail(m.empty() ? "damaged picture" : m);
        }
        for (uint32_t& p : pixels) p &= 0xFFFFFF;
        return true;
    }
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) {
        std::string m = img.message;
        png_image_free(&img);
        return fail(m.empty() ? "damaged picture" : m);
    }
    width = static_cast<int>(img.width);
    height = static_cast<int>(img.height);
    pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(rgb[i * 3]) << 16 |
                    static_cast<uint32_t>(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return true;
}

}  // namespace

bool ReadPng(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height,
             std::string* error) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    bool begun = png_image_begin_read_from_file(&img, path.c_str()) != 0;
    return FinishRead(img, begun, path, pixels, width, height, error);
}

bool DecodePng(const void* data, size_t size, const std::string& name,
               std::vector<uint32_t>& pixels, int& width, int& height, std::string* error) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    bool begun = png_image_begin_read_from_memory(&img, data, size) != 0;
    return FinishRead(img, begun, name, pixels, width, height, error);
}

}  // namespace zp
