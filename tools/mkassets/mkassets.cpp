// mkassets.cpp — draws the saver's pictures and icon and synthesises its two sounds.
//
// `mkassets <outdir>` writes kesto_right.bmp, kesto_left.bmp, zandrel.ico, sound.wav and
// sound2.wav; `mkassets --png <dir>` also writes PNG renderings of the pictures and the icon
// for looking at them. The output is the same on every run: the only noise comes from a
// fixed-seed generator.
//
// Sections: 1 the 16-colour canvas and its shapes   2 the bulldozer   3 the icon
//           4 file writers (BMP, ICO, WAV, PNG)     5 the sounds      6 main

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "media/pixel_grid.h"
#include "media/png_file.h"
#include "media/wav_file.h"

namespace {

// ------------------------------------------------------------ 1 canvas and shapes
// Palette indices, in the order in which the pictures carry their palette.
enum Colour : uint8_t {
    kBlack,
    kDarkBlue,
    kDarkGreen,
    kDarkCyan,
    kDarkRed,
    kDarkMagenta,
    kOlive,
    kDarkGrey,
    kLightGrey,
    kBlue,
    kGreen,
    kCyan,
    kRed,
    kMagenta,
    kYellow,
    kWhite,
};

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb kPalette[16] = {
    {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},   {128, 0, 0}, {128, 0, 128},
    {128, 128, 0}, {128, 128, 128}, {192, 192, 192}, {0, 0, 255},     {0, 255, 0}, {0, 255, 255},
    {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
};

// A picture of palette indices, row 0 at the top.
using Canvas = zp::PixelGrid<uint8_t>;

Canvas Mirrored(const Canvas& c) {
    Canvas m(c.w, c.h, kWhite);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) m.px[size_t(y) * c.w + x] = c.At(c.w - 1 - x, y);
    return m;
}

// A shape is a set of pixels; the painter fills it and may outline its border pixels.
struct Mask {
    int w, h;
    std::vector<uint8_t> in;
    Mask(int width, int height) : w(width), h(height), in(width * height, 0) {}
    bool Has(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && in[y * w + x]; }
};

struct Pt {
    double x, y;
};

template <class Inside>
Mask Shape(const Canvas& c, Inside inside) {
    Mask m(c.w, c.h);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) m.in[y * c.w + x] = inside(x + 0.5, y + 0.5) ? 1 : 0;
    return m;
}

Mask Rect(const Canvas& c, int x0, int y0, int x1, int y1) {  // x1, y1 exclusive
    return Shape(c, [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
}

Mask Ellipse(const Canvas& c, double cx, double cy, double rx, double ry) {
    return Shape(c, [=](double x, double y) {
        double dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    });
}

double SegDist(double x, double y, Pt a, Pt b) {
    double vx = b.x - a.x, vy = b.y - a.y;
    double len2 = vx * vx + vy * vy;
    double t = len2 > 0 ? ((x - a.x) * vx + (y - a.y) * vy) / len2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    double dx = x - (a.x + t * vx), dy = y - (a.y + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

// A thick line with round ends.
Mask Capsule(const Canvas& c, Pt a, Pt b, double r) {
    return Shape(c, [=](double x, double y) { return SegDist(x, y, a, b) <= r; });
}

// A rectangle with fully rounded short ends (a running track's outline).
Mask Stadium(const Canvas& c, double x0, double y0, double x1, double y1) {
    double r = (y1 - y0) / 2;
    return Capsule(c, {x0 + r, y0 + r}, {x1 - r, y0 + r}, r);
}

Mask Polygon(const Canvas& c, std::vector<Pt> pts) {
    return Shape(c, [pts](double x, double y) {
        bool inside = false;
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            if ((pts[i].y > y) != (pts[j].y > y) &&
                x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
                inside = !inside;
        }
        return inside;
    });
}

constexpr int kNoOutline = -1;

// Fills the shape; with an outline colour, its border pixels (those with a 4-neighbour
// outside the shape) take that colour instead.
void Paint(Canvas& c, const Mask& m, uint8_t fill, int outline = kNoOutline) {
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            if (!m.Has(x, y)) continue;
            bool edge =
                !m.Has(x - 1, y) || !m.Has(x + 1, y) || !m.Has(x, y - 1) || !m.Has(x, y + 1);
            c.Set(x, y, (edge && outline != kNoOutline) ? uint8_t(outline) : fill);
        }
}

// Skin has no colour of its own among the sixteen: a fine checker of yellow and white
// reads as a pale skin tone.
void PaintSkin(Canvas& c, const Mask& m, int outline) {
    Paint(c, m, kYellow, outline);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (m.Has(x, y) && c.At(x, y) == kYellow && ((x + y) & 1)) c.Set(x, y, kWhite);
}

// ------------------------------------------------------------ 2 the bulldozer
constexpr int kPicW = 150, kPicH = 68;
constexpr int kTrailingWhite = 26;  // plain white columns behind the machine

void DrawWheel(Canvas& c, double cx, double cy, double r) {
    Paint(c, Ellipse(c, cx, cy, r, r), kLightGrey, kDarkGrey);
    Paint(c, Ellipse(c, cx, cy, r * 0.38, r * 0.38), kDarkGrey);
}

// The right-facing scene: the machine drives to the right, its blade at the right edge
// and its driver seated at the rear.
Canvas DrawDozer() {
    Canvas c(kPicW, kPicH, kWhite);

    // Exhaust smoke and pipe, on the engine hood.
    Paint(c, Ellipse(c, 104, 3.5, 3.5, 3), kLightGrey, kDarkGrey);
    Paint(c, Ellipse(c, 111, 2.5, 2.5, 2.5), kLightGrey, kDarkGrey);
    Paint(c, Rect(c, 96, 9, 100, 27), kDarkGrey, kBlack);
    Paint(c, Rect(c, 95, 7, 101, 10), kBlack);

    // Tracks: a black belt round two sprockets and the road wheels, with tread marks.
    Paint(c, Stadium(c, 30, 49, 120, 68), kBlack);
    Paint(c, Stadium(c, 33, 52, 117, 65), kBlack, kDarkGrey);
    DrawWheel(c, 41.5, 58.5, 6.5);
    DrawWheel(c, 108.5, 58.5, 6.5);
    for (double x : {56.0, 67.0, 78.0, 89.0}) DrawWheel(c, x + 0.5, 60.0, 4.5);
    for (int x = 42; x < 110; x += 5) {
        c.Set(x, 49, kDarkGrey);
        c.Set(x, 67, kDarkGrey);
    }

    // Blade at the leading edge, pushed by an arm along the track and lifted by a ram.
    Paint(c, Capsule(c, {114, 45}, {133, 53}, 2.2), kDarkGrey, kBlack);
    Paint(c, Capsule(c, {112, 33}, {134, 41}, 1.6), kLightGrey, kBlack);
    Paint(c,
          Polygon(c, {{131, 28},
                      {145, 28},
                      {142, 34},
                      {140.5, 42},
                      {141, 51},
                      {144, 59},
                      {149.9, 66.5},
                      {150, 68},
                      {128, 68},
                      {130, 58},
                      {131.5, 45}}),
          kDarkGrey, kBlack);
    Paint(c, Polygon(c, {{136, 31}, {140, 31}, {137.5, 40}, {137.5, 52}, {135, 52}, {135, 40}}),
          kLightGrey);
    Paint(c, Rect(c, 130, 64, 149, 66), kLightGrey);

    // Body: chassis, rear deck with the seat, front wall and the engine hood.
    Paint(c, Rect(c, 28, 38, 118, 50), kYellow, kBlack);
    Paint(c, Polygon(c, {{68, 25}, {111, 25}, {117, 31}, {117, 39}, {68, 39}}), kYellow, kBlack);
    for (int y : {29, 32, 35}) Paint(c, Rect(c, 76, y, 96, y + 1), kDarkGrey);
    for (int x : {112, 114}) Paint(c, Rect(c, x, 31, x + 1, 38), kDarkGrey);
    Paint(c, Ellipse(c, 115, 27.5, 2, 2), kWhite, kBlack);
    Paint(c, Rect(c, 62, 29, 69, 39), kYellow, kBlack);
    Paint(c, Rect(c, 34, 42, 112, 43), kOlive);
    Paint(c, Rect(c, 28, 46, 118, 47), kOlive);

    // Seat: back rest and cushion at the rear.
    Paint(c, Polygon(c, {{30, 14}, {36, 14}, {38, 37}, {31, 37}}), kDarkGrey, kBlack);
    Paint(c, Rect(c, 31, 33, 52, 39), kDarkGrey, kBlack);

    // Driver: trousers, boots, shirt, arm on the lever, head and hat.
    Paint(c, Capsule(c, {45, 31}, {59, 31}, 3), kDarkBlue, kBlack);
    Paint(c, Capsule(c, {59, 31}, {60, 36}, 2.6), kDarkBlue, kBlack);
    Paint(c, Capsule(c, {60, 21}, {67, 33}, 1.0), kBlack);  // steering lever
    Paint(c, Ellipse(c, 60, 20, 2, 2), kRed, kBlack);
    Paint(c, Polygon(c, {{38, 19}, {49, 18}, {52, 23}, {50, 34}, {37, 34}}), kBlue, kBlack);
    Paint(c, Capsule(c, {47, 22}, {53, 28}, 2.4), kBlue, kBlack);
    Paint(c, Capsule(c, {53, 28}, {58, 24}, 2.2), kBlue, kBlack);
    PaintSkin(c, Ellipse(c, 59.5, 22.5, 2.3, 2.3), kBlack);  // hand on the lever
    PaintSkin(c, Rect(c, 42, 15, 47, 20), kBlack);           // neck
    PaintSkin(c, Ellipse(c, 45, 10.5, 6.5, 6.5), kBlack);    // head
    c.Set(48, 9, kBlack);                                    // eye
    c.Set(49, 9, kBlack);
    Paint(c, Ellipse(c, 52, 11.5, 1.6, 1.6), kYellow, kBlack);  // nose
    PaintSkin(c, Rect(c, 51, 11, 52, 12), kNoOutline);
    for (int x = 46; x <= 49; ++x) c.Set(x, 14, kDarkRed);  // smile
    c.Set(45, 13, kDarkRed);
    // Hat: a red cap with its peak to the front.
    Paint(c, Polygon(c, {{37.5, 7}, {39, 2.5}, {44, 0}, {49, 0.5}, {52, 4}, {52.5, 7}}), kRed,
          kBlack);
    Paint(c, Polygon(c, {{50, 5}, {58, 6}, {58, 8}, {50, 8}}), kRed, kBlack);
    Paint(c, Rect(c, 39, 5, 51, 6), kDarkRed);

    // The trailing columns stay plain white whatever the shapes reached.
    for (int y = 0; y < kPicH; ++y)
        for (int x = 0; x < kTrailingWhite; ++x) c.Set(x, y, kWhite);
    return c;
}

// ------------------------------------------------------------ 3 the icon
// A small bulldozer on a transparent ground; transparent pixels are marked separately.
Canvas DrawIcon(std::vector<uint8_t>& transparent) {
    Canvas c(32, 32, kBlack);
    Canvas marker(32, 32, 0);
    auto paint = [&](const Mask& m, uint8_t fill, int outline = kNoOutline) {
        Paint(c, m, fill, outline);
        Paint(marker, m, 1);
    };
    paint(Rect(c, 17, 4, 20, 16), kDarkGrey, kBlack);                          // exhaust
    paint(Polygon(c, {{4, 6}, {12, 6}, {12, 16}, {4, 16}}), kYellow, kBlack);  // cab
    paint(Rect(c, 6, 8, 11, 12), kCyan, kBlack);                               // window
    paint(Rect(c, 2, 15, 25, 23), kYellow, kBlack);                            // body
    paint(Stadium(c, 1, 22, 25, 31), kBlack);                                  // tracks
    for (double x : {5.5, 10.5, 15.5, 20.5}) paint(Ellipse(c, x, 26.5, 2, 2), kLightGrey);
    paint(Capsule(c, {22, 19}, {27, 21}, 1.2), kDarkGrey, kBlack);  // arm
    paint(Polygon(c, {{26, 11}, {31, 11}, {29.5, 20}, {32, 31}, {25, 31}, {27, 20}}), kDarkGrey,
          kBlack);  // blade
    transparent.assign(32 * 32, 0);
    for (int i = 0; i < 32 * 32; ++i) transparent[i] = marker.px[i] ? 0 : 1;
    return c;
}

// ------------------------------------------------------------ 4 file writers

void PutInfoHeader(std::vector<uint8_t>& b, int w, int h, uint32_t imageSize) {
    zp::PutU32(b, 40);
    zp::PutU32(b, uint32_t(w));
    zp::PutU32(b, uint32_t(h));
    zp::PutU16(b, 1);  // planes
    zp::PutU16(b, 4);  // bits per pixel
    zp::PutU32(b, 0);  // no compression
    zp::PutU32(b, imageSize);
    zp::PutU32(b, 0);  // resolution: none given
    zp::PutU32(b, 0);
    zp::PutU32(b, 16);  // colours used
    zp::PutU32(b, 0);   // colours important: all
}

void PutPalette(std::vector<uint8_t>& b) {
    for (const Rgb& c : kPalette) {  // RGBQUAD: blue, green, red, reserved
        b.push_back(c.b);
        b.push_back(c.g);
        b.push_back(c.r);
        b.push_back(0);
    }
}

// 4-bit rows, bottom row first, each padded to a multiple of four bytes.
void PutPixels4(std::vector<uint8_t>& b, const Canvas& c) {
    int stride = ((c.w + 1) / 2 + 3) & ~3;
    for (int y = c.h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < c.w; ++x) row[x / 2] |= (x & 1) ? c.At(x, y) : uint8_t(c.At(x, y) << 4);
        b.insert(b.end(), row.begin(), row.end());
    }
}

std::vector<uint8_t> Bmp(const Canvas& c) {
    int stride = ((c.w + 1) / 2 + 3) & ~3;
    uint32_t image = uint32_t(stride * c.h);
    uint32_t offBits = 14 + 40 + 16 * 4;
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    zp::PutU32(b, offBits + image);
    zp::PutU32(b, 0);
    zp::PutU32(b, offBits);
    PutInfoHeader(b, c.w, c.h, image);
    PutPalette(b);
    PutPixels4(b, c);
    return b;
}

// One 32 x 32 16-colour image: the colour (XOR) picture and the transparency (AND) mask.
std::vector<uint8_t> Ico(const Canvas& c, const std::vector<uint8_t>& transparent) {
    const uint32_t xorSize = 16 * 32, andSize = 4 * 32;
    const uint32_t resSize = 40 + 16 * 4 + xorSize + andSize;
    std::vector<uint8_t> b;
    zp::PutU16(b, 0);  // reserved
    zp::PutU16(b, 1);  // type: icon
    zp::PutU16(b, 1);  // one image
    b.push_back(32);
    b.push_back(32);
    b.push_back(16);  // colours
    b.push_back(0);
    zp::PutU16(b, 1);  // planes
    zp::PutU16(b, 4);  // bits per pixel
    zp::PutU32(b, resSize);
    zp::PutU32(b, 6 + 16);
    PutInfoHeader(b, 32, 64, xorSize + andSize);  // height counts both pictures
    PutPalette(b);
    PutPixels4(b, c);
    for (int y = 31; y >= 0; --y) {
        uint8_t row[4] = {0, 0, 0, 0};
        for (int x = 0; x < 32; ++x)
            if (transparent[y * 32 + x]) row[x / 8] |= uint8_t(0x80 >> (x % 8));
        b.insert(b.end(), row, row + 4);
    }
    return b;
}

// A complete RIFF WAVE image of 8-bit mono PCM; an odd sample count gets a pad byte.
std::vector<uint8_t> Wav(const std::vector<uint8_t>& samples, uint32_t rate) {
    const uint32_t n = uint32_t(samples.size());
    std::vector<uint8_t> b = zp::WavHeader(1, rate, 8, n);
    b.insert(b.end(), samples.begin(), samples.end());
    if (n & 1) b.push_back(0);
    return b;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "mkassets: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "mkassets: write failed for %s\n", path.c_str());
    return ok;
}

// A PNG rendering for looking at a picture, enlarged by an integer factor.
bool WritePng(const std::string& path, const Canvas& c, int scale) {
    const int w = c.w * scale, h = c.h * scale;
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb& p = kPalette[c.At(x / scale, y / scale)];
            px[size_t(y) * w + x] = uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
        }
    std::string why;
    if (zp::WritePng(path, px.data(), w, h, &why)) return true;
    std::fprintf(stderr, "mkassets: %s\n", why.c_str());
    return false;
}

// ------------------------------------------------------------ 5 the sounds
// A fixed-seed generator, so that the noise is the same on every run.
struct Lcg {
    uint32_t state;
    double Next() {  // uniform in [-1, 1)
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

constexpr double kPi = 3.14159265358979323846;

uint8_t ToPcm8(double v) {  // -1..1 to unsigned 8-bit with 128 as silence
    v = v < -1 ? -1 : (v > 1 ? 1 : v);
    long s = std::lround(128.0 + v * 127.0);
    return uint8_t(s < 0 ? 0 : (s > 255 ? 255 : s));
}

double Fade(double t, double start, double end, double in, double out) {
    if (t < start || t >= end) return 0;
    double a = 1.0;
    if (t < start + in) a = (t - start) / in;
    if (t > end - out) a = std::fmin(a, (end - t) / out);
    return a;
}

// The engine: a diesel rumble, firing pulses at about 32 a second that rise a little as
// the engine takes load, each pulse a decaying burst of low harmonics, with some noise.
std::vector<uint8_t> EngineSound() {
    const int rate = 11000, n = 41852;
    std::vector<double> v(n);
    Lcg rng{0x5A4E4452u};
    double phase = 0, lowNoise = 0;
    for (int i = 0; i < n; ++i) {
        double t = double(i) / rate;
        double freq = 30.0 + 6.0 * std::sin(2 * kPi * t / 3.8) * std::sin(2 * kPi * t / 3.8);
        phase += freq / rate;
        double within = phase - std::floor(phase);  // position inside the firing period
        double burst = std::exp(-within * 7.0);
        double tone = 0.55 * std::sin(2 * kPi * within * 2) +
                      0.30 * std::sin(2 * kPi * within * 3) +
                      0.18 * std::sin(2 * kPi * within * 5) + 0.10 * std::sin(2 * kPi * within * 8);
        lowNoise = 0.92 * lowNoise + 0.08 * rng.Next();
        double env = Fade(t, 0, double(n) / rate, 0.15, 0.35);
        v[size_t(i)] = env * (burst * tone + 0.9 * lowNoise * burst + 0.04 * rng.Next());
    }
    // The bursts lean to one side: take the offset out (a gentle high-pass), then bring the
    // loudest moment to 85 % of full scale.
    double prevIn = 0, prevOut = 0, peak = 1e-9;
    for (double& x : v) {
        double y = x - prevIn + 0.995 * prevOut;
        prevIn = x;
        prevOut = y;
        x = y;
        peak = std::fmax(peak, std::fabs(y));
    }
    std::vector<uint8_t> s(n);
    for (int i = 0; i < n; ++i) s[size_t(i)] = ToPcm8(0.85 * v[size_t(i)] / peak);
    return s;
}

// The horn: two honks, each the two tones of a dual horn sounding together.
std::vector<uint8_t> HornSound() {
    const int rate = 22050, n = 38963;
    std::vector<uint8_t> s(n);
    const double f1 = 415.0, f2 = 523.0;  // about a major third apart
    for (int i = 0; i < n; ++i) {
        double t = double(i) / rate;
        double env = Fade(t, 0.05, 0.50, 0.02, 0.04) + Fade(t, 0.68, 1.70, 0.02, 0.08);
        auto voice = [&](double f) {
            double p = f * t - std::floor(f * t);
            double square = p < 0.5 ? 1.0 : -1.0;
            return 0.6 * square + 0.4 * std::sin(2 * kPi * f * t);
        };
        s[size_t(i)] = ToPcm8(0.42 * env * (voice(f1) + voice(f2)));
    }
    return s;
}

// ------------------------------------------------------------ 6 main
int Usage() {
    std::fprintf(stderr, "usage: mkassets <outdir>\n       mkassets --png <dir>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool png = false;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0)
            png = true;
        else if (dir.empty())
            dir = argv[i];
        else
            return Usage();
    }
    if (dir.empty()) return Usage();

    Canvas right = DrawDozer();
    Canvas left = Mirrored(right);
    std::vector<uint8_t> transparent;
    Canvas icon = DrawIcon(transparent);

    bool ok = WriteFile(dir + "/kesto_right.bmp", Bmp(right)) &&
              WriteFile(dir + "/kesto_left.bmp", Bmp(left)) &&
              WriteFile(dir + "/zandrel.ico", Ico(icon, transparent)) &&
              WriteFile(dir + "/sound.wav", Wav(EngineSound(), 11000)) &&
              WriteFile(dir + "/sound2.wav", Wav(HornSound(), 22050));
    if (ok && png) {
        Canvas iconView = icon;  // transparent ground shown as light grey
        for (int i = 0; i < 32 * 32; ++i)
            if (transparent[size_t(i)]) iconView.px[size_t(i)] = kLightGrey;
        ok = WritePng(dir + "/kesto_right.png", right, 6) &&
             WritePng(dir + "/kesto_left.png", left, 6) &&
             WritePng(dir + "/zandrel.png", iconView, 12);
    }
    return ok ? 0 : 1;
}
