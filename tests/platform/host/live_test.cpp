// live_test.cpp — the live face: the audio mixer, and the SDL face itself on SDL's dummy
// display (no real window needed). The sound device's tests are in live_audio_test.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "core/bytes.h"
#include "host/live_mixer.h"

namespace {

using zp::LiveMixer;
using zp::SoundPlayer;

SoundPlayer::Segment MakeSegment(std::vector<uint8_t> bytes, uint32_t rate, uint16_t bits,
                                 uint16_t channels, bool loop = false) {
    SoundPlayer::Segment s;
    s.name = "test";
    s.rate = rate;
    s.bits = bits;
    s.channels = channels;
    s.loop = loop;
    s.samples = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    return s;
}

std::vector<int16_t> Take(LiveMixer& m, size_t n) {
    std::vector<int16_t> out(n, 12345);
    m.Fill(out.data(), n);
    return out;
}

TEST(LiveMixer, EightBitAtHalfTheRateIsWidenedAndRepeated) {
    LiveMixer m(22050);
    m.Start(MakeSegment({128, 255, 0}, 11025, 8, 1));
    EXPECT_TRUE(m.Playing());
    // Each source sample lasts two output samples; then silence, and the sound is over.
    EXPECT_EQ(Take(m, 8), (std::vector<int16_t>{0, 0, 127 * 256, 127 * 256, -32768, -32768, 0, 0}));
    EXPECT_FALSE(m.Playing());
    EXPECT_EQ(Take(m, 2), (std::vector<int16_t>{0, 0}));
}

TEST(LiveMixer, SixteenBitStereoIsAveraged) {
    LiveMixer m(22050);
    // Frames (1000, 3000) and (-2000, -4000), little-endian.
    const int16_t v[] = {1000, 3000, -2000, -4000};
    std::vector<uint8_t> bytes;
    for (int16_t x : v) zp::PutU16(bytes, static_cast<uint16_t>(x));
    m.Start(MakeSegment(bytes, 22050, 16, 2));
    EXPECT_EQ(Take(m, 3), (std::vector<int16_t>{2000, -3000, 0}));
}

TEST(LiveMixer, LoopRepeatsUntilStoppedAndAStartCutsTheSoundBefore) {
    LiveMixer m(22050);
    m.Start(MakeSegment({138, 118}, 22050, 8, 1, true));
    EXPECT_EQ(Take(m, 5), (std::vector<int16_t>{2560, -2560, 2560, -2560, 2560}));
    // A new start plays the new sound from its first sample.
    m.Start(MakeSegment({158, 98, 128}, 22050, 8, 1));
    EXPECT_EQ(Take(m, 2), (std::vector<int16_t>{7680, -7680}));
    m.Stop();
    EXPECT_FALSE(m.Playing());
    EXPECT_EQ(Take(m, 2), (std::vector<int16_t>{0, 0}));
}

TEST(LiveMixer, AStartPartWayPlaysFromThere) {
    // A device that opened late starts the sound where its time line has reached.
    LiveMixer m(22050);
    m.Start(MakeSegment({158, 98}, 11025, 8, 1), 1);
    EXPECT_EQ(Take(m, 4), (std::vector<int16_t>{7680, -7680, -7680, 0}));
    m.Start(MakeSegment({158, 98}, 11025, 8, 1), 4);  // past its end: over at once
    EXPECT_EQ(Take(m, 1), (std::vector<int16_t>{0}));
    EXPECT_FALSE(m.Playing());
}

TEST(LiveMixer, SegmentsWithoutPlayableSamplesAreSilent) {
    struct Case {
        const char* what;
        SoundPlayer::Segment s;
    } cases[] = {
        {"no whole frame", MakeSegment({1}, 22050, 16, 1)},
        {"no rate", MakeSegment({200, 200}, 0, 8, 1)},
        {"no channels", MakeSegment({200, 200}, 22050, 8, 0)},
        {"odd sample size", MakeSegment({200, 200, 200}, 22050, 24, 1)},
    };
    for (const auto& c : cases) {
        LiveMixer m(22050);
        m.Start(c.s);
        EXPECT_FALSE(m.Playing()) << c.what;
        EXPECT_EQ(Take(m, 2), (std::vector<int16_t>{0, 0})) << c.what;
    }
}

}  // namespace

#ifdef ZANDREL_HAVE_SDL2

#include <SDL.h>

#include "core/system.h"
#include "host/faces.h"
#include "resources/zandrel_resources.h"
#include "win16.h"

namespace {

using zp::InputEvent;

// The backend on SDL's dummy display: a window nobody sees, the real clock, pushed events.
class LiveBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // The live face as a run opens it: through the factory, with the watchdog around it.
    std::unique_ptr<zp::System> Start(zp::HostOptions opts) {
        opts.backend = zp::BackendKind::Live;
        opts.backendChosen = true;
        zp::Config c;
        c.screenWidth = 320;
        c.screenHeight = 200;
        c.settingsDir = ::testing::TempDir();
        auto live = zp::OpenFace(opts, c, {}, out_, err_);
        if (!live) {
            ADD_FAILURE() << err_.str();
            return nullptr;
        }
        EXPECT_EQ(c.screenWidth, 320);
        EXPECT_EQ(c.screenHeight, 200);
        auto sys = std::make_unique<zp::System>(c, &ZandrelResources());
        live->Attach(*sys);
        live_ = live.get();
        sys->SetBackend(std::move(live));
        return sys;
    }
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

    std::ostringstream out_, err_;
    zp::Backend* live_ = nullptr;
};

TEST_F(LiveBackendTest, WaitsOnTheRealClockAndDeliversWindowInput) {
    auto sys = Start({});
    ASSERT_TRUE(sys);
    std::vector<InputEvent> in;
    live_->Wait(*sys, 30, in);
    EXPECT_TRUE(in.empty());
    EXPECT_GE(sys->Now(), 30u);

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_a;
    key.key.keysym.mod = KMOD_LSHIFT;
    Push(key);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 500;  // beyond the screen: the nearest edge
    motion.motion.y = 20;
    Push(motion);
    SDL_Event side{};
    side.type = SDL_MOUSEBUTTONDOWN;
    side.button.button = SDL_BUTTON_X1;  // no such button on the old mouse
    Push(side);
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_RIGHT;
    press.button.x = 10;
    press.button.y = 11;
    Push(press);
    live_->Wait(*sys, UINT32_MAX, in);
    ASSERT_EQ(in.size(), 3u);
    EXPECT_EQ(in[0].type, InputEvent::Type::KeyDown);
    EXPECT_EQ(in[0].vk, 'A');
    EXPECT_EQ(in[0].ch, 'A');
    EXPECT_EQ(in[1].type, InputEvent::Type::MouseMove);
    EXPECT_EQ(in[1].x, 319);
    EXPECT_EQ(in[1].y, 20);
    EXPECT_EQ(in[2].type, InputEvent::Type::ButtonDown);
    EXPECT_EQ(in[2].button, 1);
    EXPECT_EQ(in[2].x, 10);
    EXPECT_EQ(in[2].y, 11);
    live_->Present(*sys);
}

TEST_F(LiveBackendTest, ClosingTheWindowStopsTheRunAtOnce) {
    auto sys = Start({});
    ASSERT_TRUE(sys);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    std::vector<InputEvent> in;
    try {
        live_->Wait(*sys, UINT32_MAX, in);
        ADD_FAILURE() << "the wait went on after the window was closed";
    } catch (const zp::ForcedStop& stop) {
        EXPECT_EQ(stop.exitCode, 0);
    }
    ASSERT_FALSE(sys->trace().Lines().empty());
    EXPECT_NE(sys->trace().Lines().back().find("stopped: the window was closed"),
              std::string::npos);
}

TEST_F(LiveBackendTest, PressesEscapeOnlyWhenSecondsAreGiven) {
    zp::HostOptions opts;
    opts.seconds = 0;
    opts.secondsGiven = true;
    auto sys = Start(opts);
    ASSERT_TRUE(sys);
    std::vector<InputEvent> in;
    live_->Wait(*sys, UINT32_MAX, in);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0].type, InputEvent::Type::KeyDown);
    EXPECT_EQ(in[0].vk, VK_ESCAPE);
    EXPECT_EQ(in[1].type, InputEvent::Type::KeyUp);

    // Without ZANDREL_SECONDS the run waits for a person: only the timer ends this wait.
    zp::HostOptions plain;
    plain.seconds = 0;
    sys.reset();
    sys = Start(plain);
    ASSERT_TRUE(sys);
    in.clear();
    live_->Wait(*sys, 20, in);
    EXPECT_TRUE(in.empty());
}

}  // namespace

#endif  // ZANDREL_HAVE_SDL2
