// recorder_test.cpp — PNG files in and out, the recording palette, and the
// animated GIF's frames, delays and changed rectangles (read back with giflib).
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

#include "gdi/gdi.h"
#include "host/drawn_area.h"
#include "host/gif_coder.h"
#include "host/gif_recorder.h"
#include "support/fixture.h"
#include "support/same_bytes.h"
#include "win16.h"

namespace {

std::string TempPath(const std::string& name) { return ztest::ProcessTempDir().File(name); }

// A decoded GIF: each frame's rectangle and delay, and the screen after all frames.
struct DecodedGif {
    int width = 0, height = 0;
    struct Frame {
        int left, top, width, height, delay;
    };
    std::vector<Frame> frames;
    std::vector<uint32_t> final;
    // The screen for each hundredth of a second the recording shows, frame after frame.
    std::vector<std::vector<uint32_t>> hundredths;
};

DecodedGif Decode(const std::string& path) {
    DecodedGif d;
    int err = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
    if (!gif) return d;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &err);
        return d;
    }
    d.width = gif->SWidth;
    d.height = gif->SHeight;
    d.final.assign(static_cast<size_t>(d.width) * d.height, 0xDEAD);
    const ColorMapObject* map = gif->SColorMap;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& im = gif->SavedImages[i];
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        d.frames.push_back({im.ImageDesc.Left, im.ImageDesc.Top, im.ImageDesc.Width,
                            im.ImageDesc.Height, gcb.DelayTime});
        for (int y = 0; y < im.ImageDesc.Height; ++y)
            for (int x = 0; x < im.ImageDesc.Width; ++x) {
                const GifColorType& c = map->Colors[im.RasterBits[y * im.ImageDesc.Width + x]];
                d.final[static_cast<size_t>(im.ImageDesc.Top + y) * d.width + im.ImageDesc.Left +
                        x] = static_cast<uint32_t>(c.Red) << 16 | c.Green << 8 | c.Blue;
            }
        for (int t = 0; t < gcb.DelayTime; ++t) d.hundredths.push_back(d.final);
    }
    DGifCloseFile(gif, &err);
    return d;
}

TEST(HostRecorder, PngRoundTripIsExact) {
    const int w = 7, h = 5;
    std::vector<uint32_t> px(w * h);
    for (int i = 0; i < w * h; ++i) px[i] = static_cast<uint32_t>(i * 0x050A13) & 0xFFFFFF;
    const std::string path = TempPath("round.png");
    std::string why;
    ASSERT_TRUE(zp::WritePng(path, px.data(), w, h, &why)) << why;
    std::vector<uint32_t> back;
    int bw = 0, bh = 0;
    ASSERT_TRUE(zp::ReadPng(path, back, bw, bh, &why)) << why;
    EXPECT_EQ(bw, w);
    EXPECT_EQ(bh, h);
    EXPECT_EQ(back, px);
    std::filesystem::remove(path);
}

TEST(HostRecorder, PngOfFewColoursHasAPaletteAndOfManyIsRgbBothExact) {
    struct Case {
        int w, h;
        uint32_t step;   // pixel i is (i / run) * step
        int run;         // pixels of one colour in a row, over the rows' ends too
        int colourType;  // the IHDR's: 3 palette, 2 RGB
    } cases[] = {
        {7, 5, 0x050A13, 1, 3},    // 35 colours
        {16, 16, 0x010307, 1, 3},  // 256: the most a palette holds
        {40, 10, 0x010307, 1, 2},  // 400
        {1, 1, 0, 1, 3},
        {37, 9, 0x0F1F2F, 13, 3},  // runs longer than a block of 8, cut by the rows' ends
        {29, 40, 0x0F1F2F, 3, 2},  // 387 colours in runs
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> px(static_cast<size_t>(c.w) * c.h);
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = static_cast<uint32_t>(i / static_cast<size_t>(c.run) * c.step) & 0xFFFFFF;
        const std::string path = TempPath("colours.png");
        std::string why;
        ASSERT_TRUE(zp::WritePng(path, px.data(), c.w, c.h, &why)) << why;
        std::ifstream f(path, std::ios::binary);
        std::vector<char> head(26);
        f.read(head.data(), 26);
        EXPECT_EQ(head[25], c.colourType) << c.w << "x" << c.h;
        std::vector<uint32_t> back;
        int bw = 0, bh = 0;
        ASSERT_TRUE(zp::ReadPng(path, back, bw, bh, &why)) << why;
        EXPECT_EQ(bw, c.w);
        EXPECT_EQ(bh, c.h);
        EXPECT_EQ(back, px) << c.w << "x" << c.h;
        std::filesystem::remove(path);
    }
}

TEST(HostRecorder, PngTheEncoderRefusesGivesItsReasonAndNoCrash) {
    // libpng refuses a picture with no width from inside its own code (a jump back out).
    const std::string path = TempPath("empty.png");
    std::vector<uint32_t> px(4, 0);
    std::string why;
    EXPECT_FALSE(zp::WritePng(path, px.data(), 0, 4, &why));
    EXPECT_EQ(why.rfind("cannot write " + path + ": ", 0), 0u) << why;
    EXPECT_NE(why.find("IHDR"), std::string::npos) << why;  // libpng's own words
    std::filesystem::remove(path);
}

TEST(HostRecorder, ReadsAPictureFile) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    std::string why;
    ASSERT_TRUE(zp::ReadPng(ZANDREL_TESTDATA "/host/desk_4x3.png", px, w, h, &why)) << why;
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 3);
    EXPECT_EQ(px[0], 0xFF0000u);
    EXPECT_EQ(px[1], 0x00FF00u);
    EXPECT_EQ(px[2], 0x0000FFu);
    EXPECT_EQ(px[3], 0xFFFFFFu);
    EXPECT_EQ(px[4], 0x808080u);
    EXPECT_EQ(px[11], 0x0A141Eu);
}

TEST(HostRecorder, ReadPngRefusesMissingAndDamagedFiles) {
    for (const char* name : {"truncated.png", "not_a_png.png", "missing.png"}) {
        std::string path = std::string(ZANDREL_TESTDATA "/host/") + name;
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        std::string why;
        EXPECT_FALSE(zp::ReadPng(path, px, w, h, &why)) << name;
        EXPECT_EQ(why.rfind(path + ": ", 0), 0u) << why;
        EXPECT_GT(why.size(), path.size() + 2) << name;
    }
}

TEST(HostRecorder, PaletteHoldsStandardColoursCubeAndGreys) {
    const auto& pal = zp::RecordingPalette();
    ASSERT_EQ(pal.size(), 256u);
    EXPECT_EQ(pal[6], 0x008080u);  // teal
    EXPECT_EQ(zp::NearestColour(0x008080), 6);
    EXPECT_EQ(zp::NearestColour(0x000080), 4);
    EXPECT_EQ(zp::NearestColour(0x020101), 0);
    EXPECT_EQ(pal[zp::NearestColour(0x336699)], 0x336699u);  // a cube colour
    EXPECT_EQ(pal[zp::NearestColour(0x1C1C1C)], 0x1C1C1Cu);  // a grey between the cube's
    EXPECT_EQ(pal[zp::NearestColour(0xFE0101)], 0xFF0000u);
}

namespace {

// What giflib's own encoder makes of an image of palette entries: the bytes after its image
// descriptor (code size, sub-blocks, terminator), as a recording's frame holds them.
std::vector<uint8_t> GiflibImageBytes(const std::vector<uint8_t>& entries, int w, int h) {
    std::vector<uint8_t> out;
    auto sink = [](GifFileType* g, const GifByteType* b, int n) {
        auto* o = static_cast<std::vector<uint8_t>*>(g->UserData);
        o->insert(o->end(), b, b + n);
        return n;
    };
    bool ok = false;
    GifFileType* gif = zp::OpenGifEncoder(&out, sink, w, h, &ok);
    if (!gif || !ok) return {};
    out.clear();  // the screen descriptor and palette
    ok = EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, const_cast<GifByteType*>(entries.data()) + y * w, w) == GIF_OK;
    const size_t end = out.size();
    EGifCloseFile(gif, nullptr);  // adds the trailer
    if (!ok || end <= zp::kGifImageDescBytes) return {};
    return {out.begin() + zp::kGifImageDescBytes, out.begin() + static_cast<long>(end)};
}

}  // namespace

// The frame coder's LZW makes giflib's bytes: the same codes, widths, clear codes and
// sub-blocks, on images that keep the table small, fill it again and again, or end on the
// edge of a code width or a sub-block.
TEST(HostRecorder, GifFrameCoderMakesGiflibsBytes) {
    struct Case {
        const char* what;
        int w, h;
        std::function<uint8_t(int x, int y)> entry;
    };
    const Case cases[] = {
        {"one pixel", 1, 1, [](int, int) { return uint8_t{6}; }},
        {"two pixels", 2, 1, [](int x, int) { return static_cast<uint8_t>(x * 200); }},
        {"a flat screen", 640, 480, [](int, int) { return uint8_t{6}; }},
        {"a long flat column", 1, 70000, [](int, int) { return uint8_t{15}; }},
        {"noise, which fills the table many times", 300, 200,
         [](int x, int y) {
             return static_cast<uint8_t>(
                 (static_cast<uint32_t>(x * 7919 + y * 104729) * 2654435761u) >> 24);
         }},
        {"a picture of a few colours", 153, 68,
         [](int x, int y) { return static_cast<uint8_t>(((x / 9 + y / 5) % 4) * 60 + 15); }},
        {"bands of every entry", 256, 37, [](int x, int y) { return static_cast<uint8_t>(x ^ y); }},
        {"long runs of many colours, whose strings fill the table again and again", 640, 480,
         [](int x, int y) { return static_cast<uint8_t>((y * 640 + x) / 300 % 200); }},
        {"runs of a few colours, of every length, filling the table again and again", 640, 480,
         [](int x, int y) {
             // Runs of a length and colour that change with every run (a hash of its start).
             const uint32_t at = static_cast<uint32_t>(y * 640 + x), h = (at / 37) * 2654435761u;
             return static_cast<uint8_t>((h >> 29) * 3 + ((at % (1 + (h >> 24) % 50)) == 0));
         }},
    };
    zp::GifFrameCoder coder;  // one coder for all: nothing of an image stays for the next
    const auto& pal = zp::RecordingPalette();
    for (int size = 1; size <= 600; size += 7) {  // every length of the last code and block
        SCOPED_TRACE(size);
        std::vector<uint8_t> entries(static_cast<size_t>(size));
        zp::GifFrame f;
        f.width = size;
        f.height = 1;
        f.pixels = zp::PixelBlock(entries.size(), zp::PixelBlock::Start::Overwrite);
        for (int x = 0; x < size; ++x) {
            f.pixels.data()[x] = pal[static_cast<size_t>((x * x) % 251)];
            entries[static_cast<size_t>(x)] = zp::NearestColour(f.pixels.data()[x]);
        }
        ASSERT_TRUE(coder.Code(f));
        ASSERT_TRUE(ztest::SameBytes(f.data, GiflibImageBytes(entries, size, 1)));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> entries(static_cast<size_t>(c.w) * c.h);
        zp::GifFrame f;
        f.width = c.w;
        f.height = c.h;
        f.pixels = zp::PixelBlock(entries.size(), zp::PixelBlock::Start::Overwrite);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const size_t i = static_cast<size_t>(y) * c.w + x;
                f.pixels.data()[i] = pal[c.entry(x, y)];
                // The palette holds some colours twice: the coder takes the first entry.
                entries[i] = zp::NearestColour(f.pixels.data()[i]);
            }
        const std::vector<uint8_t> expected = GiflibImageBytes(entries, c.w, c.h);
        ASSERT_FALSE(expected.empty());
        ASSERT_TRUE(coder.Code(f));
        EXPECT_TRUE(ztest::SameBytes(f.data, expected));
        // The same pixels as part of a wider screen, coded where they lie.
        std::vector<uint32_t> screen(static_cast<size_t>(c.w + 5) * c.h, 0xFFFFFF);
        for (int y = 0; y < c.h; ++y)
            std::copy_n(f.pixels.data() + static_cast<size_t>(y) * c.w, c.w,
                        screen.begin() + static_cast<long>(y) * (c.w + 5) + 3);
        std::vector<uint8_t> inPlace;
        coder.CodeRows(screen.data() + 3, static_cast<size_t>(c.w) + 5, c.w, c.h, inPlace);
        EXPECT_TRUE(ztest::SameBytes(inPlace, expected));
    }
    zp::GifFrame empty;
    EXPECT_FALSE(coder.Code(empty));
}

TEST(HostRecorder, GifKeepsOneFramePerChangeWithItsDelay) {
    // With the default cache, and with one so small that every frame is coded aside at once.
    for (size_t cache : {zp::GifRecorder::kDefaultCacheBytes, size_t{8}}) {
        SCOPED_TRACE(cache);
        const int w = 16, h = 8;
        std::vector<uint32_t> px(w * h, 0x008080);
        zp::GifRecorder rec(w, h, {}, cache);
        rec.Offer(px.data(), 0);
        px[0] = 0xFF0000;
        rec.Offer(px.data(), 0);   // the same moment: the later picture counts
        rec.Offer(px.data(), 50);  // nothing changed: the first frame lasts longer
        px[3 * w + 5] = 0xFFFFFF;
        rec.Offer(px.data(), 100);
        px[6 * w + 9] = 0x000080;
        rec.Offer(px.data(), 103);  // within the same hundredth: merged into the frame at 100
        px[7 * w + 15] = 0xFFFF00;
        rec.Offer(px.data(), 250);
        const std::string path = TempPath("frames.gif");
        std::string why;
        ASSERT_TRUE(rec.Write(path, 400, &why)) << why;
        EXPECT_EQ(rec.frames(), 3);

        DecodedGif d = Decode(path);
        ASSERT_EQ(d.width, w);
        ASSERT_EQ(d.height, h);
        ASSERT_EQ(d.frames.size(), 3u);
        EXPECT_EQ(d.frames[0].width, w);  // the first frame is the whole screen
        EXPECT_EQ(d.frames[0].height, h);
        EXPECT_EQ(d.frames[0].delay, 10);
        // The second frame covers just the two pixels that changed at 100 and 103.
        EXPECT_EQ(d.frames[1].left, 5);
        EXPECT_EQ(d.frames[1].top, 3);
        EXPECT_EQ(d.frames[1].width, 5);
        EXPECT_EQ(d.frames[1].height, 4);
        EXPECT_EQ(d.frames[1].delay, 15);
        EXPECT_EQ(d.frames[2].left, 15);
        EXPECT_EQ(d.frames[2].top, 7);
        EXPECT_EQ(d.frames[2].width, 1);
        EXPECT_EQ(d.frames[2].height, 1);
        EXPECT_EQ(d.frames[2].delay, 15);
        EXPECT_EQ(d.final, px);  // palette-exact colours survive unchanged
        std::filesystem::remove(path);
    }
}

TEST(HostRecorder, GifWithoutAnyPictureIsRefused) {
    zp::GifRecorder rec(16, 16);
    std::string why;
    EXPECT_FALSE(rec.Write(TempPath("empty.gif"), 100, &why));
    EXPECT_EQ(why, "nothing was shown on the screen");
}

}  // namespace

namespace {

std::vector<char> Bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// An animation that does not compress: each step, a band of rows 16 high moving down the
// screen gets new noise, every 50 ms. The changed rectangle handed over is that band, as
// the framebuffer would report it.
void Animate(zp::GifRecorder& rec, int w, int h, int steps, bool withRects) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0x008080);
    rec.Offer(px.data(), 0);
    uint32_t noise = 12345;
    for (int i = 0; i < steps; ++i) {
        const int top = (i * 16) % (h - 16);
        for (int y = top; y < top + 16; ++y)
            for (int x = 0; x < w; ++x) {
                noise = noise * 1103515245u + 12345u;
                px[static_cast<size_t>(y) * w + x] = zp::RecordingPalette()[noise >> 24];
            }
        const uint32_t ms = 50u * static_cast<uint32_t>(i + 1);
        if (withRects)
            rec.Offer(px.data(), ms, zp::PixelRect{0, top, w, top + 16});
        else
            rec.Offer(px.data(), ms);
    }
}

}  // namespace

TEST(HostRecorder, GifStreamedToItsFileEqualsTheOneKeptInMemory) {
    const int w = 256, h = 128, steps = 40;  // 160 KiB of noise
    const std::string kept = TempPath("kept.gif"), streamed = TempPath("streamed.gif");
    zp::GifRecorder inMemory(w, h);
    Animate(inMemory, w, h, steps, false);
    std::string why;
    ASSERT_TRUE(inMemory.Write(kept, 50 * (steps + 1), &why)) << why;
    const std::vector<char> expected = Bytes(kept);
    ASSERT_GT(expected.size(), 64u * 1024);

    // With no file there, and over a longer one (a recording made again to its path).
    for (const bool longerThere : {false, true}) {
        std::filesystem::remove(streamed);
        if (longerThere) {
            std::ofstream old(streamed, std::ios::binary);
            const std::string junk(expected.size() * 3, 'x');
            old.write(junk.data(), static_cast<std::streamsize>(junk.size()));
        }
        zp::GifRecorder toFile(w, h, streamed);
        Animate(toFile, w, h, steps, true);
        // Frames already made are in the file, in place, before the recording ends.
        toFile.Drain();
        std::vector<char> soFar = Bytes(streamed);
        soFar.resize(std::min<size_t>(soFar.size(), 64 * 1024));
        EXPECT_EQ(soFar, std::vector<char>(expected.begin(), expected.begin() + 64 * 1024))
            << longerThere;
        ASSERT_TRUE(toFile.Write(streamed, 50 * (steps + 1), &why)) << why;
        EXPECT_EQ(toFile.frames(), inMemory.frames());
        EXPECT_EQ(Bytes(streamed), expected)
            << "the changed rectangles lose nothing, and nothing of a file that was there stays"
            << (longerThere ? " (a longer one)" : "");
    }
    std::filesystem::remove(kept);
    std::filesystem::remove(streamed);
}

TEST(HostRecorder, StreamedGifThatFailsLeavesNoFile) {
    const std::string path = TempPath("nothing.gif");
    {
        zp::GifRecorder rec(16, 16, path);
        std::string why;
        EXPECT_FALSE(rec.Write(path, 100, &why));
        EXPECT_EQ(why, "nothing was shown on the screen");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    {
        zp::GifRecorder rec(16, 16, path);
        std::vector<uint32_t> px(16 * 16, 0);
        rec.Offer(px.data(), 0);
        rec.Drain();  // the file is made and written from the writer's thread
        EXPECT_TRUE(std::filesystem::exists(path));
    }  // the run ended without Write: no half recording stays
    EXPECT_FALSE(std::filesystem::exists(path));
    zp::GifRecorder rec(16, 16, "/nonexistent-dir/x.gif");
    std::vector<uint32_t> px(16 * 16, 0);
    rec.Offer(px.data(), 0);
    std::string why;
    EXPECT_FALSE(rec.Write("/nonexistent-dir/x.gif", 100, &why));
    EXPECT_EQ(why, "cannot write /nonexistent-dir/x.gif");
}

// A recording named for something that is not a file of its own (a pipe here; a link to a
// device) is written to it, and a run that does not end well leaves it where it was.
TEST(HostRecorder, StreamedGifToAPipeLeavesThePipe) {
    const std::string path = TempPath("pipe.gif");
    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        zp::GifRecorder rec(16, 16, path);
        std::vector<uint32_t> px(16 * 16, 0);
        rec.Offer(px.data(), 0);
        rec.Drain();
    }  // ended without Write
    char head[6] = {};
    EXPECT_EQ(read(reader, head, sizeof head), 6);
    EXPECT_EQ(std::string(head, 6), "GIF89a") << "the bytes went down the pipe";
    close(reader);
    EXPECT_TRUE(std::filesystem::is_fifo(path)) << "the pipe is still there";
    std::filesystem::remove(path);
}

namespace {

// The saver's way of moving: a picture 12x8 crossing a 96x40 screen 3 pixels a tick,
// painting white the strip it leaves, coming back the other way at another height
// (entering and leaving part-visible), every 50 ms. NextPlace is one tick of it for a
// picture pw x ph at (x, y) going dir (1 right, -1 left).
void NextPlace(int w, int h, int pw, int ph, int& x, int& y, int& dir) {
    x += 3 * dir;
    if (dir == 1 && x > w) dir = -1, x = w, y = (y * 5 + 7) % (h - ph);
    if (dir == -1 && x < -pw) dir = 1, x = -pw, y = (y * 3 + 5) % (h - ph);
}

void Bounce(zp::GifRecorder& rec, int w, int h, int ticks) {
    const int pw = 12, ph = 8;
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0x008080);
    for (int y = 0; y < h; ++y) px[static_cast<size_t>(y) * w + (y * 7) % w] = 0xFFFF00;
    rec.Offer(px.data(), 0);
    auto picture = [&](int x, int y, bool right) {
        const int c = right ? x : pw - 1 - x;
        return zp::RecordingPalette()[static_cast<size_t>((c * 5 + y * 11) % 40 + 16)];
    };
    int x = -pw, y = 3, dir = 1;
    for (int t = 0; t < ticks; ++t) {
        const int oldX = x, oldY = y;
        NextPlace(w, h, pw, ph, x, y, dir);
        zp::PixelRect changed;
        auto put = [&](int px0, int py0, uint32_t c) {
            if (px0 < 0 || py0 < 0 || px0 >= w || py0 >= h) return;
            px[static_cast<size_t>(py0) * w + px0] = c;
            changed.Add({px0, py0, px0 + 1, py0 + 1});
        };
        for (int j = 0; j < ph; ++j)
            for (int i = 0; i < pw; ++i) put(x + i, y + j, picture(i, j, dir == 1));
        const int s0 = dir == 1 ? oldX : x + pw, s1 = dir == 1 ? x : oldX + pw;
        for (int j = 0; j < ph; ++j)
            for (int i = s0; i < s1; ++i) put(i, oldY + j, 0xFFFFFF);
        rec.Offer(px.data(), 50u * static_cast<uint32_t>(t + 1), changed);
    }
}

}  // namespace

TEST(HostRecorder, GifReusesCodedFramesAndTheFileStaysTheSame) {
    // Without a cache every frame is coded afresh: the reference. A small cache forgets and
    // codes again; the default one keeps every frame met.
    const int w = 96, h = 40, ticks = 400;
    const std::string reference = TempPath("uncached.gif");
    zp::GifRecorder plain(w, h, {}, 0);
    Bounce(plain, w, h, ticks);
    std::string why;
    ASSERT_TRUE(plain.Write(reference, 50 * (ticks + 1), &why)) << why;
    EXPECT_EQ(plain.framesReused(), 0);
    const DecodedGif ref = Decode(reference);
    ASSERT_EQ(ref.frames.size(), static_cast<size_t>(plain.frames()));
    ASSERT_GT(plain.frames(), ticks * 9 / 10);  // nearly every tick moves the picture

    struct Case {
        const char* what;
        size_t cacheBytes;
        int minReused;  // of the 391 frames
    } cases[] = {
        {"a cache of 4 KiB (eight frames)", 4 * 1024, 250},
        {"the default cache", zp::GifRecorder::kDefaultCacheBytes, 350},
    };
    for (const Case& c : cases) {
        const std::string path = TempPath("cached.gif");
        zp::GifRecorder rec(w, h, path, c.cacheBytes);
        Bounce(rec, w, h, ticks);
        ASSERT_TRUE(rec.Write(path, 50 * (ticks + 1), &why)) << c.what << ": " << why;
        EXPECT_GE(rec.framesReused(), c.minReused) << c.what << ": " << rec.framesReused();
        EXPECT_EQ(rec.frames(), plain.frames()) << c.what;
        EXPECT_EQ(Bytes(path), Bytes(reference)) << c.what;
        const DecodedGif d = Decode(path);  // giflib reads it back to the same screen
        EXPECT_EQ(d.frames.size(), ref.frames.size()) << c.what;
        EXPECT_EQ(d.final, ref.final) << c.what;
        std::filesystem::remove(path);
    }
    std::filesystem::remove(reference);
}

namespace {

class DrawnGifTest : public ztest::PlatformTest {
protected:
    void Configure(zp::Config& c) override {
        c.screenWidth = 96;
        c.screenHeight = 40;
    }
};

}  // namespace

// A picture drawn again in its place every tick (the saver at speed 0: partly off the screen,
// with an empty strip to paint white) changes nothing on the screen: the recording gets no
// frame for it, whether the drawing is told by its words or looked at pixel by pixel; the
// frame before just lasts longer. A move then is a frame.
TEST_F(DrawnGifTest, APictureDrawnAgainInPlaceMakesNoFrame) {
    const int w = 96, h = 40, pw = 12, ph = 8, ticks = 40;  // the fixture's screen
    zp::Framebuffer& fb = sys().gdi().Screen();
    zp::DrawnAreaWatcher& watch = zp::WatchHowDrawn(fb);
    HDC screen = GetDC(0);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, pw, ph);
    HBITMAP old = (HBITMAP)SelectObject(mem, picture);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            const uint32_t c =
                zp::RecordingPalette()[static_cast<size_t>(16 + (x * 5 + y * 11) % 40)];
            SetPixel(mem, x, y, RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF));
        }
    RECT all{0, 0, w, h};
    FillRect(screen, &all, (HBRUSH)GetStockObject(GRAY_BRUSH));
    const std::string drawnPath = TempPath("still_drawn.gif"),
                      lookedPath = TempPath("still_looked.gif");
    zp::GifRecorder drawn(w, h, drawnPath), looked(w, h, lookedPath);
    std::vector<uint64_t> words;
    auto offer = [&](uint32_t ms) {
        zp::DrawnArea how;
        const RECT d = watch.Take(how);
        words.clear();
        how.DescribeInto(d, words);
        const zp::PixelRect r{d.left, d.top, d.right, d.bottom};
        drawn.Offer(fb.Pixels(), ms, r, words);
        looked.Offer(fb.Pixels(), ms, r);
    };
    offer(0);
    for (int t = 1; t <= ticks; ++t) {
        BitBlt(screen, -5, 5, pw, ph, mem, 0, 0, SRCCOPY);
        RECT none{-5, 5, -5, 5 + ph};
        FillRect(screen, &none, (HBRUSH)GetStockObject(WHITE_BRUSH));
        offer(50u * static_cast<uint32_t>(t));
    }
    BitBlt(screen, 30, 5, pw, ph, mem, 0, 0, SRCCOPY);
    offer(50u * (ticks + 1));
    SelectObject(mem, old);
    DeleteObject(picture);
    DeleteDC(mem);
    ReleaseDC(0, screen);
    std::string why;
    const uint32_t end = 50u * (ticks + 2);
    ASSERT_TRUE(drawn.Write(drawnPath, end, &why)) << why;
    ASSERT_TRUE(looked.Write(lookedPath, end, &why)) << why;
    // The grey screen, the picture (lasting all the ticks it is drawn again), the move.
    EXPECT_EQ(looked.frames(), 3);
    EXPECT_EQ(drawn.frames(), 3);
    const DecodedGif a = Decode(drawnPath), b = Decode(lookedPath);
    ASSERT_EQ(a.hundredths.size(), b.hundredths.size());
    const std::vector<uint32_t> truth(fb.Pixels(), fb.Pixels() + w * h);
    EXPECT_TRUE(ztest::SameBytes(a.final, truth)) << "drawn";
    EXPECT_TRUE(ztest::SameBytes(b.final, truth)) << "looked";
    for (size_t i = 0; i < a.hundredths.size(); ++i)
        ASSERT_TRUE(ztest::SameBytes(a.hundredths[i], b.hundredths[i])) << "at " << i * 10 << " ms";
    std::filesystem::remove(drawnPath);
    std::filesystem::remove(lookedPath);
}

TEST_F(DrawnGifTest, AreasWrittenFromTheirWordsShowWhatLookingAtEveryPixelShows) {
    // The saver's way of moving, drawn through the platform: a picture copied in and the strip
    // it left filled white, back and forth at new heights, partly off the screen at the ends.
    // Now and then the picture itself changes, a pixel is set on its own, two drawings share
    // a moment, or one follows within the same hundredth of a second.
    const int w = 96, h = 40, pw = 12, ph = 8, ticks = 600;
    zp::Framebuffer& fb = sys().gdi().Screen();
    zp::DrawnAreaWatcher& watch = zp::WatchHowDrawn(fb);
    HDC screen = GetDC(0);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP right = CreateCompatibleBitmap(screen, pw, ph),
            left = CreateCompatibleBitmap(screen, pw, ph);
    HBITMAP old = (HBITMAP)SelectObject(mem, right);
    auto paint = [&](HBITMAP bm, int seed) {
        SelectObject(mem, bm);
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                const uint32_t c =
                    zp::RecordingPalette()[static_cast<size_t>((x * 5 + y * 11 + seed) % 40 + 16)];
                SetPixel(mem, x, y, RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF));
            }
    };
    paint(right, 0);
    paint(left, 7);
    RECT all{0, 0, w, h};
    FillRect(screen, &all, (HBRUSH)GetStockObject(GRAY_BRUSH));

    const std::string drawnPath = TempPath("drawn.gif"), lookedPath = TempPath("looked.gif"),
                      smallPath = TempPath("drawn_small_cache.gif");
    zp::GifRecorder drawn(w, h, drawnPath), looked(w, h, lookedPath);
    // With a cache too small for the whole screen, the first frame is coded straight from the
    // screen and the recorder keeps no copy of it until a drawing without words needs one.
    zp::GifRecorder small(w, h, smallPath, 64 * 1024);
    std::vector<uint64_t> words;
    uint32_t ms = 0;
    // The screen as each hundredth of a second ended: what the recording must show then.
    std::map<uint32_t, std::vector<uint32_t>> screens;
    auto offer = [&] {
        zp::DrawnArea how;
        const RECT d = watch.Take(how);
        words.clear();
        how.DescribeInto(d, words);
        const zp::PixelRect r{d.left, d.top, d.right, d.bottom};
        drawn.Offer(fb.Pixels(), ms, r, words);
        small.Offer(fb.Pixels(), ms, r, words);
        looked.Offer(fb.Pixels(), ms, r);
        screens[(ms + 5) / 10].assign(fb.Pixels(), fb.Pixels() + w * h);
    };
    offer();
    int x = -pw, y = 3, dir = 1;
    for (int t = 0; t < ticks; ++t) {
        const int oldX = x, oldY = y;
        NextPlace(w, h, pw, ph, x, y, dir);
        if (t % 97 == 50) paint(right, t);
        SelectObject(mem, dir == 1 ? right : left);
        BitBlt(screen, x, y, pw, ph, mem, 0, 0, SRCCOPY);
        RECT strip = dir == 1 ? RECT{static_cast<SHORT>(oldX), static_cast<SHORT>(oldY),
                                     static_cast<SHORT>(x), static_cast<SHORT>(oldY + ph)}
                              : RECT{static_cast<SHORT>(x + pw), static_cast<SHORT>(oldY),
                                     static_cast<SHORT>(oldX + pw), static_cast<SHORT>(oldY + ph)};
        FillRect(screen, &strip, (HBRUSH)GetStockObject(WHITE_BRUSH));
        if (t % 53 == 20) SetPixel(screen, (t * 7) % w, (t * 3) % h, RGB(255, 0, 255));
        ms = 50u * static_cast<uint32_t>(t + 1);
        offer();
        if (t % 31 == 10) {  // another drawing at the same moment
            RECT dot{static_cast<SHORT>(t % w), 1, static_cast<SHORT>(t % w + 2), 3};
            FillRect(screen, &dot, (HBRUSH)GetStockObject(BLACK_BRUSH));
            offer();
        }
        if (t % 41 == 30) {  // and one a few milliseconds later
            ms += 3;
            RECT dot{static_cast<SHORT>((t * 5) % w), 30, static_cast<SHORT>((t * 5) % w + 3), 31};
            FillRect(screen, &dot, (HBRUSH)GetStockObject(WHITE_BRUSH));
            offer();
        }
    }
    SelectObject(mem, old);
    DeleteObject(right);
    DeleteObject(left);
    DeleteDC(mem);
    ReleaseDC(0, screen);

    std::string why;
    const uint32_t end = ms + 50;
    ASSERT_TRUE(drawn.Write(drawnPath, end, &why)) << why;
    ASSERT_TRUE(looked.Write(lookedPath, end, &why)) << why;
    ASSERT_TRUE(small.Write(smallPath, end, &why)) << why;
    EXPECT_GT(drawn.framesFromWords(), ticks / 2) << "most steps are written without a look";
    EXPECT_GT(small.framesFromWords(), ticks / 2);
    EXPECT_EQ(looked.framesFromWords(), 0);
    const DecodedGif b = Decode(lookedPath);
    for (const std::string& path : {drawnPath, smallPath}) {
        SCOPED_TRACE(path);
        const DecodedGif a = Decode(path);
        ASSERT_EQ(a.hundredths.size(), b.hundredths.size());
        ASSERT_FALSE(a.hundredths.empty());
        for (size_t i = 0; i < a.hundredths.size(); ++i) {
            ASSERT_EQ(a.hundredths[i], b.hundredths[i]) << "at " << i * 10 << " ms";
            // Each hundredth shows the screen as the last drawing up to it left it.
            const auto shown = std::prev(screens.upper_bound(static_cast<uint32_t>(i)));
            ASSERT_TRUE(ztest::SameBytes(a.hundredths[i], shown->second))
                << "at " << i * 10 << " ms";
        }
        EXPECT_EQ(a.final, std::vector<uint32_t>(fb.Pixels(), fb.Pixels() + w * h));
        std::filesystem::remove(path);
    }
    std::filesystem::remove(lookedPath);
}
