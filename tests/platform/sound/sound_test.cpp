// sound_test.cpp — sndPlaySound on the virtual clock: cut-off, stop, natural end,
// refused images and addresses, and the WAV mix of the time line.
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/system.h"
#include "rc_parser.h"
#include "res/res_format.h"
#include "res/resources.h"
#include "support/fixture.h"
#include "win16.h"

namespace {

namespace fs = std::filesystem;
using Segment = zp::SoundPlayer::Segment;

// SND_MEMORY makes the first argument of sndPlaySound the address of a wave image instead of a
// name. The values 1, 2 and 4 add up to 7.
constexpr UINT kPlay = SND_ASYNC | SND_NODEFAULT | SND_MEMORY;  // 7, as the saver plays

// A file that cannot be opened gives an empty vector and no error, so a test that expects a
// refusal should first check that bytes were read.
std::vector<uint8_t> WaveFixture(const std::string& name) {
    std::ifstream in(fs::path(ZANDREL_TESTDATA) / "sound" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A resource image with three "WAVE" resources: SOUND (mono8.wav, 100 ms),
// SOUND2 (stereo16.wav, 51 ms) and BAD (truncated.wav).
std::vector<uint8_t> BuildImage() {
    std::vector<zrc::Resource> res;
    for (const char* n : {"SOUND", "SOUND2", "BAD"})
        res.push_back({zrc::ResRef::Name("WAVE"), zrc::ResRef::Name(n), {}});
    // The indexes follow the order of the names in the loop above. BAD is a sound resource in a
    // valid image; only its wave content is cut short, so finding and locking it work and the
    // player has to notice.
    res[0].data = WaveFixture("mono8.wav");
    res[1].data = WaveFixture("stereo16.wav");
    res[2].data = WaveFixture("truncated.wav");
    return zrc::BuildImage(res);
}

// Runs the platform fixture on an image of known sounds. Most tests lock a resource, move the
// virtual clock by hand with SetNow and then read the result from Segments() or the trace, so no
// real time passes.
class Sound : public ztest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The configuration is copied by value because the system that owns it is destroyed on the
        // next line. The new system keeps those settings and differs in its resource image.
        zp::Config c = sys().config();
        sys_.reset();
        image_ = BuildImage();
        resImage_ = zp::ResourceImage{image_.data(), image_.size()};
        sys_ = std::make_unique<zp::System>(c, &resImage_);
        ASSERT_EQ(sys().res().count(), 3u) << "test image must be valid";
    }

    // Finds, loads and locks a WAVE resource; the lock is undone by Release.
    LPSTR Lock(const char* name, HGLOBAL* hOut = nullptr) {
        HRSRC info = FindResource(sys().moduleInstance(), name, "WAVE");
        EXPECT_NE(info, 0) << name;
        HGLOBAL h = LoadResource(sys().moduleInstance(), info);
        // Tests that unlock or free the resource themselves ask for the handle here. The others
        // leave the sound locked, which it has to be for as long as it plays.
        if (hOut) *hOut = h;
        return LockResource(h);
    }

    zp::SoundPlayer& player() { return sys().sound(); }
    // This returns a copy, so a list taken before a later call does not show the changes that call
    // makes.
    std::vector<Segment> Segments() { return sys().sound().Segments(); }
    bool HasEvent(const std::string& prefix) {
        for (const auto& e : sys().trace().Events()) {
            if (e.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }

    std::vector<uint8_t> image_;
    zp::ResourceImage resImage_{};
};

// The name under which a resource of the test image is traced.
std::string Name(const Segment& s) { return s.name; }

TEST_F(Sound, StartCutsOffWhatPlays) {
    LPSTR a = Lock("Sound");
    LPSTR b = Lock("Sound2");
    ASSERT_TRUE(a && b);
    sys().SetNow(1000);
    EXPECT_TRUE(sndPlaySound(a, kPlay));
    EXPECT_TRUE(player().Playing());
    // The first sound lasts 100 ms and would run until 1100, so at 1040 it is still playing and
    // has to be cut.
    sys().SetNow(1040);
    EXPECT_TRUE(sndPlaySound(b, kPlay));

    auto segs = Segments();
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].startMs, 1000u);
    EXPECT_EQ(segs[0].endMs, 1040u);
    EXPECT_TRUE(segs[0].cut);
    EXPECT_EQ(segs[1].startMs, 1040u);
    EXPECT_EQ(segs[1].endMs, 1040u + 51u) << "1103 frames at 22050 Hz, rounded up";
    EXPECT_FALSE(segs[1].cut);
    EXPECT_EQ(segs[1].channels, 2);
    EXPECT_EQ(segs[1].bits, 16);
    EXPECT_EQ(segs[1].rate, 22050u);
    EXPECT_NE(Name(segs[0]), Name(segs[1]));
    // The time in a cut line counts from the start of the sound, not from the clock's zero: 1040 -
    // 1000 = 40. Comparing the whole trace also shows that finding and locking the resources
    // leaves no lines.
    std::vector<std::string> expected = {"sound start " + Name(segs[0]),
                                         "sound cut " + Name(segs[0]) + " at 40",
                                         "sound start " + Name(segs[1])};
    EXPECT_EQ(sys().trace().Events(), expected);
}

// A run that records no WAV keeps only the sound started last: starts, cuts and ends are
// the same, in the trace and for the sink, as with the whole time line.
TEST_F(Sound, WithoutATimeLineOnlyTheLastSoundIsKept) {
    LPSTR a = Lock("Sound");
    LPSTR b = Lock("Sound2");
    ASSERT_TRUE(a && b);
    player().KeepTimeLine(false);
    std::vector<std::string> heard;
    player().SetSink([&](const Segment* s) { heard.push_back(s ? Name(*s) : "-"); });
    // Four rounds, at 1000, 1100, 1200 and 1300. The second sound starts at t + 40 and lasts 51
    // ms, so it is over at t + 91 and the next round has nothing to cut.
    for (uint32_t t = 1000; t < 1400; t += 100) {
        sys().SetNow(t);
        EXPECT_TRUE(sndPlaySound(a, kPlay));
        sys().SetNow(t + 40);
        EXPECT_TRUE(sndPlaySound(b, kPlay));
        ASSERT_EQ(Segments().size(), 1u);
    }
    EXPECT_TRUE(player().Playing());
    const auto last = Segments();
    EXPECT_EQ(last[0].startMs, 1340u);
    // The last thing the sink heard is a start, not a stop, because the final sound has not been
    // cut.
    EXPECT_EQ(Name(last[0]), heard.back());
    sys().SetNow(1340 + 51);
    EXPECT_FALSE(player().Playing()) << "the last sound does not end on the clock";
    // Each pair: a start, a cut and the second start, as with the time line kept.
    EXPECT_EQ(heard.size(), 12u);
    EXPECT_EQ(sys().trace().Events().size(), 12u);
    EXPECT_EQ(sys().trace().Events()[1], "sound cut " + heard[0] + " at 40");
}

TEST_F(Sound, NullNameStopsWhatPlays) {
    LPSTR a = Lock("Sound");
    sys().SetNow(500);
    ASSERT_TRUE(sndPlaySound(a, kPlay));
    sys().SetNow(530);
    EXPECT_TRUE(sndPlaySound(nullptr, 0));
    EXPECT_FALSE(player().Playing());
    auto segs = Segments();
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_EQ(segs[0].endMs, 530u);
    // A stop marks the segment as cut, just as a new sound would; only the trace tells the two
    // apart, with "sound stop" in place of "sound cut".
    EXPECT_TRUE(segs[0].cut);
    EXPECT_TRUE(sndPlaySound(nullptr, 0)) << "stopping silence is harmless";
    auto events = sys().trace().Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], "sound stop " + Name(segs[0]));
    // Stopping when nothing plays is still traced, but without a name after it.
    EXPECT_EQ(events[2], "sound stop");
}

TEST_F(Sound, SoundEndsByItselfOnTheClock) {
    LPSTR a = Lock("Sound");
    sys().SetNow(0);
    ASSERT_TRUE(sndPlaySound(a, kPlay));
    // The end is exclusive: 1100 frames at 11000 Hz last 100 ms, so the sound plays at 99 and is
    // over at 100.
    sys().SetNow(99);
    EXPECT_TRUE(player().Playing());
    sys().SetNow(100);
    EXPECT_FALSE(player().Playing()) << "100 ms of samples";
    sys().SetNow(250);
    ASSERT_TRUE(sndPlaySound(a, kPlay));
    EXPECT_FALSE(HasEvent("sound cut")) << "nothing was playing any more";
    auto segs = Segments();
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].endMs, 100u);
    EXPECT_FALSE(segs[0].cut);
    // This compares the sample pointers, not the content: playing a resource again must reuse the
    // samples already held.
    EXPECT_EQ(segs[0].samples, segs[1].samples) << "one copy of the same samples";
}

TEST_F(Sound, NoStopRefusesWhilePlaying) {
    LPSTR a = Lock("Sound");
    LPSTR b = Lock("Sound2");
    ASSERT_TRUE(sndPlaySound(a, kPlay));
    sys().SetNow(50);
    EXPECT_FALSE(sndPlaySound(b, kPlay | SND_NOSTOP));
    EXPECT_EQ(Segments().size(), 1u);
    EXPECT_TRUE(player().Playing());
    // Once the first sound has reached its 100 ms, the flag no longer stands in the way and the
    // same call succeeds.
    sys().SetNow(100);
    EXPECT_TRUE(sndPlaySound(b, kPlay | SND_NOSTOP));
    EXPECT_EQ(Segments().size(), 2u);
}

TEST_F(Sound, DamagedImagesAreRefused) {
    struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"truncated.wav", "truncated"},        {"not_pcm.wav", "not PCM"},
        {"three_channels.wav", "channels"},    {"bad_rate.wav", "rate"},
        {"data_beyond_end.wav", "beyond end"}, {"no_data.wav", "no data chunk"},
        {"not_riff.wav", "not RIFF"},
    };
    // A good sound is started first and the clock then stands still, so the checks after the loop
    // can show that the refusals left it playing.
    LPSTR a = Lock("Sound");
    ASSERT_TRUE(sndPlaySound(a, kPlay));
    for (const auto& c : cases) {
        auto bytes = WaveFixture(c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        std::string why;
        EXPECT_FALSE(zp::ParseWave(bytes.data(), bytes.size(), &why)) << c.file;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.file << ": " << why;
        // Clearing the trace ties the "sound refused" line to this file and not to an earlier
        // round.
        sys().trace().Clear();
        EXPECT_FALSE(sys().sound().PlayImage(bytes.data(), bytes.size(), c.file, kPlay)) << c.file;
        EXPECT_TRUE(HasEvent(std::string("sound refused ") + c.file)) << c.file;
    }
    EXPECT_EQ(Segments().size(), 1u);
    EXPECT_TRUE(player().Playing()) << "a refused sound does not cut off the one playing";

    // The same through the API, from a locked resource.
    LPSTR bad = Lock("Bad");
    ASSERT_TRUE(bad);
    EXPECT_FALSE(sndPlaySound(bad, kPlay));
    EXPECT_EQ(Segments().size(), 1u);
}

TEST_F(Sound, ValidImagesParse) {
    struct {
        const char* file;
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        size_t bytes;
        // Durations are rounded up to whole milliseconds. The stereo file has 4412 / 4 = 1103
        // frames, or 50.02 ms at 22050 Hz, giving 51; the odd-chunk file has 1001 frames at 8000
        // Hz, or 125.125 ms, giving 126.
        uint32_t ms;
    } cases[] = {
        {"mono8.wav", 1, 11000, 8, 1100, 100},
        {"stereo16.wav", 2, 22050, 16, 4412, 51},
        {"odd_chunk.wav", 1, 8000, 8, 1001, 126},  // pad byte of an odd chunk skipped
    };
    for (const auto& c : cases) {
        auto bytes = WaveFixture(c.file);
        auto w = zp::ParseWave(bytes.data(), bytes.size());
        ASSERT_TRUE(w) << c.file;
        EXPECT_EQ(w->channels, c.channels) << c.file;
        EXPECT_EQ(w->rate, c.rate) << c.file;
        EXPECT_EQ(w->bits, c.bits) << c.file;
        EXPECT_EQ(w->bytes, c.bytes) << c.file;
        EXPECT_EQ(w->DurationMs(), c.ms) << c.file;
        // Any cut of the image is refused, never read past.
        for (size_t n = 0; n < bytes.size(); n += 7) {
            // The bytes after the cut are still in memory, so the parser must go by the length it
            // is given. Steps of 7 place cuts in the headers as well as in the samples.
            EXPECT_FALSE(zp::ParseWave(bytes.data(), n)) << c.file << " cut to " << n;
        }
    }
}

TEST_F(Sound, AddressOutsideALockedResourceIsRefused) {
    auto bytes = WaveFixture("mono8.wav");
    EXPECT_FALSE(sndPlaySound(reinterpret_cast<LPCSTR>(bytes.data()), kPlay))
        << "valid bytes, but not in a locked resource";
    EXPECT_TRUE(HasEvent("diag "));

    HGLOBAL h = 0;
    LPSTR a = Lock("Sound", &h);
    ASSERT_TRUE(a);
    const uint8_t* start = nullptr;
    size_t size = 0;
    ASSERT_TRUE(sys().res().LockedBlockContaining(a, &start, &size));
    // The address lies inside the locked block, but the readable length is counted from there to
    // the block's end, and 4 bytes cannot hold a wave.
    EXPECT_FALSE(sndPlaySound(a + size - 4, kPlay)) << "only 4 bytes left to read in the block";
    EXPECT_FALSE(sndPlaySound(a + size, kPlay)) << "just past the block";

    GlobalUnlock(h);
    // The refusals above have already left diag lines; without clearing them the next HasEvent
    // check would pass for the wrong reason.
    sys().trace().Clear();
    EXPECT_FALSE(sndPlaySound(a, kPlay)) << "no longer locked";
    EXPECT_TRUE(HasEvent("diag "));
    EXPECT_TRUE(Segments().empty());
    FreeResource(h);
}

TEST_F(Sound, UnlockingWhilePlayingStopsTheSound) {
    HGLOBAL h = 0;
    LPSTR a = Lock("Sound", &h);
    ASSERT_TRUE(sndPlaySound(a, kPlay));
    sys().SetNow(20);
    // The clock stands at 20 for the release and at 25 for the question that follows. The segment
    // must end at 20, so the time of the release counts and not the time at which the player
    // notices.
    GlobalUnlock(h);   // a module fault: the sound plays from this memory
    sys().SetNow(25);  // the player learns of it at its next call, and cuts at the release
    EXPECT_FALSE(player().Playing());
    EXPECT_TRUE(HasEvent("diag sound"));
    auto segs = Segments();
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_EQ(segs[0].endMs, 20u);
    FreeResource(h);
}

TEST_F(Sound, UnlockWithoutNoticeIsFoundAtTheNextCall) {
    HGLOBAL h = 0;
    LPSTR a = Lock("Sound", &h);
    ASSERT_TRUE(sndPlaySound(a, kPlay));
    sys().SetNow(30);
    GlobalUnlock(h);
    // Here the call that notices is the stop itself, with no Playing() before it. The fault has to
    // be reported even though the caller was about to end the sound anyway.
    sndPlaySound(nullptr, 0);
    EXPECT_TRUE(HasEvent("diag sound"));
    EXPECT_EQ(Segments().at(0).endMs, 30u);
    FreeResource(h);
}

TEST_F(Sound, SinkFollowsStartsAndStops) {
    std::vector<std::string> seen;
    // The sink is handed the segment when a sound starts and a null pointer when one is stopped or
    // cut.
    sys().sound().SetSink(
        [&](const Segment* s) { seen.push_back(s ? "start " + s->name : "stop"); });
    LPSTR a = Lock("Sound");
    sndPlaySound(a, kPlay);
    sys().SetNow(10);
    // Starting the same sound again is still a cut, so the sink hears a stop before the second
    // start.
    sndPlaySound(a, kPlay);
    sys().SetNow(20);
    sndPlaySound(nullptr, 0);
    std::string n = Segments().at(0).name;
    EXPECT_EQ(seen, (std::vector<std::string>{"start " + n, "stop", "start " + n, "stop"}));
}

TEST_F(Sound, FileSoundsComeFromTheSettingsDirectory) {
    fs::copy_file(fs::path(ZANDREL_TESTDATA) / "sound" / "mono8.wav", dir() / "ding.wav");
    // Without SND_MEMORY the argument is a file name, so no locked resource is needed. The segment
    // then carries the file's name.
    EXPECT_TRUE(sndPlaySound("ding.wav", SND_ASYNC | SND_NODEFAULT));
    // The file on disk is ding.wav, so this call also shows that letter case is ignored.
    EXPECT_TRUE(sndPlaySound("DING", SND_ASYNC)) << "the .wav extension may be left out";
    ASSERT_EQ(Segments().size(), 2u);
    EXPECT_EQ(Segments()[0].name, "ding.wav");
    EXPECT_FALSE(sndPlaySound("SystemAsterisk", SND_ASYNC | SND_NODEFAULT))
        << "no system sounds, no default";
    EXPECT_FALSE(sndPlaySound("../ding.wav", SND_ASYNC));
    EXPECT_EQ(Segments().size(), 2u);
}

TEST_F(Sound, LoopRepeatsUntilStopped) {
    LPSTR a = Lock("Sound");
    ASSERT_TRUE(sndPlaySound(a, kPlay | SND_LOOP));
    // A single pass lasts 100 ms, so ten passes fit before the clock reaches 1000 and only the
    // loop flag keeps the sound alive.
    sys().SetNow(1000);
    EXPECT_TRUE(player().Playing());
    sndPlaySound(nullptr, 0);
    auto segs = Segments();
    EXPECT_TRUE(segs.at(0).loop);
    EXPECT_EQ(segs.at(0).endMs, 1000u);
    auto mix = player().Mix(1000);
    // The mix has 22050 samples for the second, and index 16537 lies at 750 ms, in the middle of
    // the eighth pass.
    EXPECT_NE(mix[22050 * 750 / 1000], 0) << "still sounding after 7 repeats";
}

// There is no bounds check: the four bytes from the given position must lie inside the string. The
// WAV test asserts the file's size before it reads any field.
uint32_t U32At(const std::string& s, size_t at) {
    return zp::GetU32(reinterpret_cast<const uint8_t*>(s.data()) + at);
}
uint16_t U16At(const std::string& s, size_t at) {
    return zp::GetU16(reinterpret_cast<const uint8_t*>(s.data()) + at);
}

TEST_F(Sound, WriteWavMixesTheTimeLine) {
    LPSTR a = Lock("Sound");
    LPSTR b = Lock("Sound2");
    sys().SetNow(100);
    sndPlaySound(a, kPlay);  // 100..200, 8-bit square of +/-0x60
    sys().SetNow(300);
    sndPlaySound(b, kPlay);  // 300..320, then stopped
    sys().SetNow(320);
    sndPlaySound(nullptr, 0);

    fs::path out = dir() / "heard.wav";
    ASSERT_TRUE(player().WriteWav(out.string(), 400));
    std::ifstream in(out, std::ios::binary);
    std::string f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // 400 ms at 22050 Hz are 8820 samples. At two bytes each, plus the 44-byte header, the file
    // must be 17684 bytes long.
    const uint32_t n = 400 * 22050 / 1000;
    ASSERT_EQ(f.size(), 44u + 2 * n);
    EXPECT_EQ(f.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own eight bytes of tag and length: 44 - 8 = 36, plus the
    // samples.
    EXPECT_EQ(U32At(f, 4), 36 + 2 * n);
    EXPECT_EQ(f.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(U32At(f, 16), 16u);
    EXPECT_EQ(U16At(f, 20), 1) << "PCM";
    EXPECT_EQ(U16At(f, 22), 1) << "mono";
    EXPECT_EQ(U32At(f, 24), 22050u);
    EXPECT_EQ(U16At(f, 34), 16) << "bits";
    EXPECT_EQ(f.substr(36, 4), "data");
    EXPECT_EQ(U32At(f, 40), 2 * n);

    auto sample = [&](uint32_t k) { return static_cast<int16_t>(U16At(f, 44 + 2 * k)); };
    // Counts the samples in a span of milliseconds that are not zero. Both ends are rounded down
    // to a sample index, and the spans checked below keep 1 ms away from most starts and ends so
    // that rounding there does not matter.
    auto loudIn = [&](uint32_t fromMs, uint32_t toMs) {
        int loud = 0;
        for (uint32_t k = fromMs * 22050 / 1000; k < toMs * 22050 / 1000; ++k)
            loud += sample(k) != 0;
        return loud;
    };
    EXPECT_EQ(loudIn(0, 100), 0);
    // The span runs from index 2227 up to 4387, which is 2160 samples, the same as 98 * 22050 /
    // 1000 rounded down. A square wave does not rest at zero, so all of them must count.
    EXPECT_EQ(loudIn(101, 199), (199 - 101) * 22050 / 1000 - 0) << "every sample sounds";
    EXPECT_EQ(loudIn(201, 299), 0);
    EXPECT_GT(loudIn(301, 319), 0);
    EXPECT_EQ(loudIn(321, 400), 0) << "silent after the stop";
    // The first 8-bit sample (0xE0) as signed 16 bits.
    EXPECT_EQ(sample((100 * 22050 + 999) / 1000), (0xE0 - 128) * 256);
    // 16-bit stereo, both channels equal: their value.
    EXPECT_EQ(sample((300 * 22050 + 999) / 1000), 12000);

    // The mix in memory and the written file must agree on the number of samples for the same
    // length.
    EXPECT_EQ(player().Mix(400).size(), n);
}

// The module's own sounds, as compiled into its resources.
class ModuleSound : public ztest::PlatformTest {};

TEST_F(ModuleSound, SoundResourcesPlayForTheirLength) {
    struct {
        const char* name;
        uint32_t rate;
        uint32_t ms;
    } cases[] = {{"Sound", 11000, 3805}, {"Sound2", 22050, 1768}};  // ms rounded up
    uint32_t t = 0;
    for (const auto& c : cases) {
        HRSRC info = FindResource(sys().moduleInstance(), c.name, "WAVE");
        ASSERT_NE(info, 0) << c.name;
        HGLOBAL h = LoadResource(sys().moduleInstance(), info);
        LPSTR p = LockResource(h);
        ASSERT_TRUE(p) << c.name;
        sys().SetNow(t);
        EXPECT_TRUE(sndPlaySound(p, kPlay)) << c.name;
        // The segment is read before the sound is stopped. Its end is set at the start to the
        // natural end, so the full length can be checked without moving the clock that far.
        auto seg = sys().sound().Segments().back();
        EXPECT_EQ(seg.rate, c.rate) << c.name;
        EXPECT_EQ(seg.bits, 8) << c.name;
        EXPECT_EQ(seg.channels, 1) << c.name;
        EXPECT_EQ(seg.endMs - seg.startMs, c.ms) << c.name;
        // The stop has to come before the unlock, because unlocking a sound that still plays is
        // reported as a fault.
        sndPlaySound(nullptr, 0);
        GlobalUnlock(h);
        FreeResource(h);
        // A step of 10 seconds exceeds the longer sound's 3805 ms, so the starts lie well apart on
        // the time line.
        t += 10000;
    }
    // The stop, unlock and free in the loop must leave nothing held after both sounds.
    EXPECT_TRUE(sys().Held().Empty()) << sys().Held().Describe();
}

}  // namespace
