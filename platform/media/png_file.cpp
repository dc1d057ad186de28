// png_file.cpp — PNG writing (libpng's own API, for its filter and compression) and reading
// (libpng's simplified API).
#include "media/png_file.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zp {

namespace {

// The rows of an RGB (withAlpha: RGBA) or palette PNG, converted one at a time into row
// (width * 3 or 4 bytes); message gets libpng's error (kMessageBytes). libpng reports an
// error by a jump back to its setjmp, so nothing here has a destructor to skip (the palette
// is the caller's).
constexpr size_t kMessageBytes = 128;

// Where the run of pixels equal to v that starts at p[i] ends (at most n). Eight at a time
// first, which the compiler does in a few wide compares.
size_t RunEnd(const uint32_t* p, size_t i, size_t n, uint32_t v) {
    for (; i + 8 <= n; i += 8) {
        uint32_t differ = 0;
        for (int k = 0; k < 8; ++k) differ |= p[i + k] ^ v;
        if (differ) break;
    }
    while (i < n && p[i] == v) ++i;
    return i;
}

// The colours of a picture that has at most 256 of them, and a way from each to its place
// among them. Runs of one colour (most of a flat screen) are passed over a block at a time.
class SmallPalette {
public:
    // False when pixels (n of them) hold more than 256 colours.
    bool Build(const uint32_t* pixels, size_t n) {
        for (size_t i = 0; i < n; i = RunEnd(pixels, i, n, pixels[i])) {
            if (Find(pixels[i]) < 0) {
                if (colours_.size() == 256) return false;
                Slot& s = slots_[Probe(pixels[i])];
                s = Slot{pixels[i], static_cast<uint8_t>(colours_.size()), true};
                colours_.push_back(pixels[i]);
            }
        }
        return true;
    }
    const std::vector<uint32_t>& Colours() const { return colours_; }
    // The places of n pixels, every one of them among the colours.
    void Map(const uint32_t* pixels, int n, uint8_t* out) const {
        const size_t count = static_cast<size_t>(std::max(n, 0));
        for (size_t x = 0; x < count;) {
            const size_t end = RunEnd(pixels, x, count, pixels[x]);
            std::memset(out + x, Find(pixels[x]), end - x);
            x = end;
        }
    }

private:
    struct Slot {
        uint32_t rgb = 0;
        uint8_t index = 0;
        bool used = false;
    };
    static constexpr size_t kSlots = 1024;  // a quarter full at most
    size_t Probe(uint32_t rgb) const {
        size_t i = (rgb * 2654435761u) >> 22;
        while (slots_[i].used && slots_[i].rgb != rgb) i = (i + 1) % kSlots;
        return i;
    }
    int Find(uint32_t rgb) const {
        const Slot& s = slots_[Probe(rgb)];
        return s.used ? s.index : -1;
    }
    std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
    std::vector<uint32_t> colours_;
};

// The bytes go to f, or (f null) to the end of *mem. A picture without alpha of at most 256
// colours (a flat screen) is written with a palette: a third of the bytes to filter and
// compress, and the same pixels read back.
bool EncodeRows(std::FILE* f, std::vector<uint8_t>* mem, const uint32_t* pixels, int width,
                int height, bool withAlpha, uint8_t* row, SmallPalette* palette, char* message) {
    png_structp png = png_create_write_struct(
        PNG_LIBPNG_VER_STRING, message,
        [](png_structp p, png_const_charp m) {
            auto* out = static_cast<char*>(png_get_error_ptr(p));
            std::snprintf(out, kMessageBytes, "%s", m);
            png_longjmp(p, 1);
        },
        [](png_structp, png_const_charp) {});
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (f) {
        png_init_io(png, f);
    } else {
        png_set_write_fn(
            png, mem,
            [](png_structp p, png_bytep bytes, png_size_t n) {
                auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
                out->insert(out->end(), bytes, bytes + n);
            },
            [](png_structp) {});
    }
    const bool indexed =
        !withAlpha && palette->Build(pixels, static_cast<size_t>(width) * std::max(height, 0));
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 indexed     ? PNG_COLOR_TYPE_PALETTE
                 : withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA
                             : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        png_color entries[256];
        const std::vector<uint32_t>& colours = palette->Colours();
        for (size_t i = 0; i < colours.size(); ++i)
            entries[i] = png_color{static_cast<png_byte>(colours[i] >> 16),
                                   static_cast<png_byte>(colours[i] >> 8),
                                   static_cast<png_byte>(colours[i])};
        png_set_PLTE(png, info, entries, static_cast<int>(colours.size()));
    }
    // The screens written are flat colours with rows repeated: "up" makes a row like the one
    // above all zeros and run-length coding takes each run at once. At 1920x1080 that is a
    // quarter of the time of zlib's default search and its filter choice, for a file 1.2 to 1.7
    // times as big (tens of KiB); a photograph for a desktop compresses less.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    const int channels = withAlpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        const uint32_t* src = pixels + static_cast<size_t>(y) * width;
        if (indexed) {
            palette->Map(src, width, row);
            png_write_row(png, row);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            uint8_t* p = row + x * channels;
            p[0] = static_cast<uint8_t>(src[x] >> 16);
            p[1] = static_cast<uint8_t>(src[x] >> 8);
            p[2] = static_cast<uint8_t>(src[x]);
            if (withAlpha) p[3] = static_cast<uint8_t>(src[x] >> 24);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string* error, bool withAlpha) {
    auto fail = [&](const std::string& m) {
        if (error) *error = "cannot write " + path + ": " + m;
        return false;
    };
    const size_t channels = withAlpha ? 4 : 3;
    std::vector<uint8_t> row(static_cast<size_t>(width) * channels);
    // Written through our own FILE, so that a failing close (a full disk) is seen too.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail("cannot open it");
    char message[kMessageBytes] = "";
    SmallPalette palette;
    const bool encoded =
        EncodeRows(f, nullptr, pixels, width, height, withAlpha, row.data(), &palette, message);
    const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
    const bool closed = std::fclose(f) == 0;
    // A picture that is not whole is not left behind.
    if (!encoded || !flushed || !closed) std::remove(path.c_str());
    if (!encoded) return fail(message[0] ? message : "the PNG encoder failed");
    if (!flushed || !closed) return fail("the data did not reach the disk");
    return true;
}

bool EncodePng(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& out,
               std::string* error) {
    out.clear();
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    char message[kMessageBytes] = "";
    SmallPalette palette;
    if (EncodeRows(nullptr, &out, pixels, width, height, false, row.data(), &palette, message))
        return true;
    out.clear();
    if (error) *error = message[0] ? message : "the PNG encoder failed";
    return false;
}

bool WritePngBytes(const std::string& path, const std::vector<uint8_t>& png, std::string* error) {
    auto fail = [&](const std::string& m) {
        if (error) *error = "cannot write " + path + ": " + m;
        return false;
    };
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail("cannot open it");
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
    const bool closed = std::fclose(f) == 0;
    if (!written || !flushed || !closed) {
        std::remove(path.c_str());  // a picture that is not whole is not left behind
        return fail("the data did not reach the disk");
    }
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

bool DecodePngInto(const void* data, size_t size, const std::string& name, uint32_t* dest,
                   int width, int height, std::string* error) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size)) {
        if (error) *error = name + ": " + (img.message[0] ? img.message : "cannot read");
        png_image_free(&img);
        return false;
    }
    if (img.width != static_cast<png_uint_32>(width) ||
        img.height != static_cast<png_uint_32>(height) || (img.format & PNG_FORMAT_FLAG_ALPHA)) {
        png_image_free(&img);
        return false;
    }
    img.format = PNG_FORMAT_BGRA;  // B, G, R, A in memory is 0xAARRGGBB
    if (!png_image_finish_read(&img, nullptr, dest, 0, nullptr)) {
        if (error) *error = name + ": " + (img.message[0] ? img.message : "damaged picture");
        png_image_free(&img);
        return false;
    }
    const size_t n = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < n; ++i) dest[i] &= 0xFFFFFF;
    return true;
}

}  // namespace zp
