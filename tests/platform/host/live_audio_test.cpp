// live_audio_test.cpp — the live face's sound: when the device opens and closes and what is
// written to it (on a device in memory the test holds back or lets go), then each real
// device: ALSA's null PCM and a missing card, the file device, SDL's dummy driver.
#ifdef ZANDREL_HAVE_SDL2

#include "host/live_audio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "core/bytes.h"
#include "host/host_options.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

using zp::LiveAudio;
using zp::SoundPlayer;

constexpr size_t kBuffer = LiveAudio::kBufferSamples;

// A mono 16-bit sound at the mixer's rate, so that the device gets its samples unchanged.
SoundPlayer::Segment Sound(std::vector<int16_t> samples, uint32_t startMs, bool loop = false) {
    SoundPlayer::Segment s;
    s.name = "test";
    s.rate = SoundPlayer::kMixRate;
    s.bits = 16;
    s.channels = 1;
    s.loop = loop;
    s.startMs = startMs;
    s.endMs = loop ? UINT32_MAX : startMs + static_cast<uint32_t>(samples.size() * 1000 / s.rate);
    std::vector<uint8_t> bytes;
    for (int16_t v : samples) zp::PutU16(bytes, static_cast<uint16_t>(v));
    s.samples = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    return s;
}

// n samples counting up from first (never 0, so silence is told from sound).
std::vector<int16_t> Ramp(size_t n, int16_t first) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(first + static_cast<int>(i % 1000));
    return v;
}

// The samples followed by silence to the end of their last buffer, as the device gets them.
std::vector<int16_t> Padded(std::vector<int16_t> v) {
    v.resize((v.size() + kBuffer - 1) / kBuffer * kBuffer, 0);
    return v;
}

// A sound device in memory. The test holds back the opening, the writes and the draining,
// and counts each opening, closing and thread's end, so that a device left open shows.
struct FakeSound {
    std::mutex m;
    std::condition_variable cv;
    bool openMayGo = true;
    bool openFails = false;
    size_t writesMayGo = SIZE_MAX;  // the writes let through so far
    bool writeFails = false;
    bool drainMayGo = true;
    int opens = 0, closes = 0, drains = 0, threadEnds = 0;
    bool draining = false;
    size_t writes = 0;
    std::vector<int16_t> samples;

    // Changes what is held back, under the lock.
    template <typename F>
    void Let(F f) {
        std::lock_guard<std::mutex> hold(m);
        f();
        cv.notify_all();
    }
    template <typename F>
    auto Read(F f) {
        std::lock_guard<std::mutex> hold(m);
        return f();
    }
};

class FakeDevice : public zp::SoundDevice {
public:
    explicit FakeDevice(FakeSound& s) : s_(s) {}
    ~FakeDevice() override {
        s_.Let([&] { ++s_.closes; });
    }
    bool Write(const int16_t* samples, size_t n, std::string* why) override {
        std::unique_lock<std::mutex> hold(s_.m);
        s_.cv.wait(hold, [&] { return s_.writes < s_.writesMayGo; });
        if (s_.writeFails) {
            *why = "unplugged";
            return false;
        }
        EXPECT_EQ(n, kBuffer);
        s_.samples.insert(s_.samples.end(), samples, samples + n);
        ++s_.writes;
        s_.cv.notify_all();
        return true;
    }
    void Drain() override {
        std::unique_lock<std::mutex> hold(s_.m);
        s_.draining = true;
        s_.cv.notify_all();
        s_.cv.wait(hold, [&] { return s_.drainMayGo; });
        s_.draining = false;
        ++s_.drains;
    }

private:
    FakeSound& s_;
};

class FakeOpener : public zp::SoundOpener {
public:
    explicit FakeOpener(FakeSound& s) : s_(s) {}
    std::unique_ptr<zp::SoundDevice> Open(uint32_t rate, size_t bufferSamples,
                                          std::string* why) override {
        std::unique_lock<std::mutex> hold(s_.m);
        EXPECT_EQ(rate, SoundPlayer::kMixRate);
        EXPECT_EQ(bufferSamples, kBuffer);
        s_.cv.wait(hold, [&] { return s_.openMayGo; });
        ++s_.opens;
        if (s_.openFails) {
            *why = "no card here";
            return nullptr;
        }
        return std::make_unique<FakeDevice>(s_);
    }
    void ThreadEnds() override {
        s_.Let([&] { ++s_.threadEnds; });
    }

private:
    FakeSound& s_;
};

// Polls (as the live face does between ticks, at nowMs) until done() holds; false when two
// seconds pass first.
template <typename F>
bool PollUntil(LiveAudio& audio, uint32_t nowMs, F done) {
    for (int i = 0; i < 2000; ++i) {
        audio.Poll(nowMs);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class LiveAudioTest : public ::testing::Test {
protected:
    bool ClosesBy(uint32_t nowMs) {
        return PollUntil(audio_, nowMs, [&] { return !audio_.DeviceOpen(); });
    }
    // Every device opened was closed, on a thread that ended.
    void ExpectAllClosed(int opens) {
        EXPECT_FALSE(audio_.DeviceOpen());
        EXPECT_EQ(fake_.opens, opens);
        EXPECT_EQ(fake_.closes, fake_.openFails ? 0 : opens);
        EXPECT_EQ(fake_.threadEnds, opens);
    }

    FakeSound fake_;
    std::ostringstream err_;
    LiveAudio audio_{err_, std::make_unique<FakeOpener>(fake_)};
};

TEST_F(LiveAudioTest, TheDeviceIsOpenFromASoundsStartToItsEnd) {
    audio_.Poll(0);
    EXPECT_FALSE(audio_.DeviceOpen()) << "opened with nothing to play";
    EXPECT_EQ(fake_.opens, 0);

    const std::vector<int16_t> beep = Ramp(kBuffer + 100, 1);
    audio_.Play(Sound(beep, 0), 0);
    EXPECT_TRUE(audio_.DeviceOpen());
    ASSERT_TRUE(ClosesBy(0));
    ExpectAllClosed(1);
    EXPECT_EQ(fake_.drains, 1) << "the end of the sound was cut off";
    EXPECT_EQ(fake_.samples, Padded(beep));

    // The next sound opens it again.
    const std::vector<int16_t> second = Ramp(50, 7);
    audio_.Play(Sound(second, 3000), 3000);
    ASSERT_TRUE(ClosesBy(3000));
    ExpectAllClosed(2);
    EXPECT_EQ(std::vector<int16_t>(fake_.samples.begin() + 2 * kBuffer, fake_.samples.end()),
              Padded(second));
    EXPECT_EQ(err_.str(), "");
}

TEST_F(LiveAudioTest, ADeviceThatOpensLateStartsTheSoundWhereItsTimeLineIs) {
    fake_.openMayGo = false;
    const std::vector<int16_t> second = Ramp(SoundPlayer::kMixRate, 1);  // one second long
    audio_.Play(Sound(second, 1000), 1000);
    audio_.Poll(1200);
    EXPECT_TRUE(audio_.DeviceOpen());
    fake_.Let([&] { fake_.openMayGo = true; });
    // Found open at 1500: the sound is half-way through.
    ASSERT_TRUE(ClosesBy(1500));
    ExpectAllClosed(1);
    const size_t half = SoundPlayer::kMixRate / 2;
    EXPECT_EQ(fake_.samples, Padded(std::vector<int16_t>(second.begin() + half, second.end())));

    // A sound whose time is over when its device is found open is not played at all.
    fake_.Let([&] { fake_.openMayGo = false; });
    audio_.Play(Sound(Ramp(100, 1), 5000), 5000);
    fake_.Let([&] { fake_.openMayGo = true; });
    ASSERT_TRUE(ClosesBy(6000));
    ExpectAllClosed(2);
    EXPECT_EQ(fake_.writes, Padded(std::vector<int16_t>(half)).size() / kBuffer);
    EXPECT_EQ(err_.str(), "");
}

TEST_F(LiveAudioTest, AStopWhileTheDeviceOpensClosesItUnplayed) {
    fake_.openMayGo = false;
    audio_.Play(Sound(Ramp(100, 1), 0, true), 0);
    audio_.Stop();
    fake_.Let([&] { fake_.openMayGo = true; });
    ASSERT_TRUE(ClosesBy(100));
    ExpectAllClosed(1);
    EXPECT_EQ(fake_.writes, 0u);
    EXPECT_EQ(fake_.drains, 0);
}

TEST_F(LiveAudioTest, ANewSoundCutsTheOneBeforeOnTheSameDevice) {
    fake_.writesMayGo = 2;
    audio_.Play(Sound(Ramp(300, 1), 0, true), 0);
    ASSERT_TRUE(
        PollUntil(audio_, 0, [&] { return fake_.Read([&] { return fake_.writes == 2; }); }));
    const std::vector<int16_t> next = Ramp(200, 5000);
    audio_.Play(Sound(next, 400), 400);
    fake_.Let([&] { fake_.writesMayGo = SIZE_MAX; });
    ASSERT_TRUE(ClosesBy(400));
    ExpectAllClosed(1);
    // The buffer filled before the cut still has the loop; the new sound follows it.
    ASSERT_EQ(fake_.samples.size(), 4 * kBuffer);
    EXPECT_EQ(fake_.samples[3 * kBuffer - 1], Ramp(300, 1)[(3 * kBuffer - 1) % 300]);
    EXPECT_EQ(std::vector<int16_t>(fake_.samples.begin() + 3 * kBuffer, fake_.samples.end()),
              Padded(next));

    // A stop silences a looping sound at once: nothing is drained.
    fake_.Let([&] { fake_.writesMayGo = fake_.writes + 1; });
    audio_.Play(Sound(Ramp(300, 1), 1000, true), 1000);
    ASSERT_TRUE(
        PollUntil(audio_, 1000, [&] { return fake_.Read([&] { return fake_.writes == 5; }); }));
    audio_.Stop();
    fake_.Let([&] { fake_.writesMayGo = SIZE_MAX; });
    ASSERT_TRUE(ClosesBy(1000));
    ExpectAllClosed(2);
    EXPECT_EQ(fake_.drains, 1);
    EXPECT_LE(fake_.writes, 6u);
    EXPECT_EQ(err_.str(), "");
}

TEST_F(LiveAudioTest, ASoundStartedWhileTheDeviceClosesOpensItAgain) {
    fake_.drainMayGo = false;
    audio_.Play(Sound(Ramp(100, 1), 0), 0);
    ASSERT_TRUE(PollUntil(audio_, 0, [&] { return fake_.Read([&] { return fake_.draining; }); }));
    const std::vector<int16_t> next = Ramp(100, 3000);
    audio_.Play(Sound(next, 20), 20);
    audio_.Poll(20);
    fake_.Let([&] { fake_.drainMayGo = true; });
    ASSERT_TRUE(
        PollUntil(audio_, 20, [&] { return fake_.Read([&] { return fake_.opens == 2; }); }));
    ASSERT_TRUE(ClosesBy(20));
    ExpectAllClosed(2);
    ASSERT_EQ(fake_.samples.size(), 2 * kBuffer);
    EXPECT_EQ(std::vector<int16_t>(fake_.samples.begin() + kBuffer, fake_.samples.end()),
              Padded(next));
}

// No device, or one that fails: one line, and the run goes on without opening any again.
TEST_F(LiveAudioTest, ADeviceMissingOrFailingIsToldOnceAndTheRunGoesOnSilently) {
    const struct {
        bool openFails, writeFails;
        const char* line;
    } cases[] = {
        {true, false, "zandrel: no sound device (no card here); playing silently\n"},
        {false, true, "zandrel: the sound device failed (unplugged); playing silently\n"},
    };
    for (const auto& c : cases) {
        FakeSound fake;
        fake.openFails = c.openFails;
        fake.writeFails = c.writeFails;
        std::ostringstream err;
        LiveAudio audio(err, std::make_unique<FakeOpener>(fake));
        audio.Play(Sound(Ramp(100, 1), 0), 0);
        ASSERT_TRUE(PollUntil(audio, 0, [&] { return !audio.DeviceOpen(); })) << c.line;
        EXPECT_TRUE(audio.Missing()) << c.line;
        audio.Play(Sound(Ramp(100, 1), 500), 500);
        audio.Poll(500);
        EXPECT_FALSE(audio.DeviceOpen()) << c.line;
        EXPECT_EQ(fake.opens, 1) << c.line;
        EXPECT_EQ(fake.threadEnds, 1) << c.line;
        EXPECT_EQ(err.str(), c.line);
    }
}

// The process's stderr, read back: what the libraries below print themselves.
class StderrCapture {
public:
    StderrCapture() : file_(temp_.File("stderr.txt")) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { Restore(); }
    std::string Text() {
        Restore();
        return ztest::ReadFileBytes(file_);
    }

private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    ztest::TempDir temp_;
    std::string file_;
    int saved_ = -1;
};

// ALSA itself, without a card: its "null" PCM takes samples and discards them; a card that
// is not there gives the one line, and nothing of ALSA's own reaches stderr.
TEST(LiveAudioAlsa, PlaysThroughANullPcmAndTellsAMissingCardInOneLine) {
    const struct {
        const char* pcm;
        const char* line;
    } cases[] = {
        {"null", ""},
        {"hw:9,0",
         "zandrel: no sound device (ALSA hw:9,0: No such file or directory); playing "
         "silently\n"},
        {"zandrel_no_such_pcm",
         "zandrel: no sound device (ALSA zandrel_no_such_pcm: No such "
         "file or directory); playing silently\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream err;
        StderrCapture stderrOfAlsa;
        {
            LiveAudio audio(err, zp::AlsaSoundOpener(c.pcm));
            audio.Play(Sound(Ramp(2000, 1), 0), 0);
            EXPECT_TRUE(PollUntil(audio, 0, [&] { return !audio.DeviceOpen(); })) << c.pcm;
            EXPECT_EQ(audio.Missing(), *c.line != 0) << c.pcm;
        }
        EXPECT_EQ(stderrOfAlsa.Text(), "") << c.pcm;
        EXPECT_EQ(err.str(), c.line) << c.pcm;
    }
}

// The file device: emptied at the run's first sound, added to at each later one; nothing but
// a regular file or a character device is written, and nothing is waited for.
TEST(LiveAudioFile, WritesEachSoundAndRefusesWhatIsNotAFile) {
    const ztest::TempDir temp;
    const std::string file = temp.File("device.raw");
    const std::vector<int16_t> a = Ramp(100, 1), b = Ramp(100, 2000);
    auto bytesOf = [](std::initializer_list<std::vector<int16_t>> sounds) {
        std::string bytes;
        for (const auto& sound : sounds)
            for (int16_t v : Padded(sound)) {
                bytes += static_cast<char>(v & 0xff);
                bytes += static_cast<char>((v >> 8) & 0xff);
            }
        return bytes;
    };
    // Two runs: the second's first sound empties what the first left.
    using Sounds = std::vector<std::vector<int16_t>>;
    for (const Sounds& sounds : {Sounds{a, b}, Sounds{b}}) {
        std::ostringstream err;
        LiveAudio audio(err, zp::FileSoundOpener(file));
        uint32_t now = 0;
        for (const auto& sound : sounds) {
            audio.Play(Sound(sound, now), now);
            ASSERT_TRUE(PollUntil(audio, now, [&] { return !audio.DeviceOpen(); }));
            now += 1000;
        }
        EXPECT_EQ(err.str(), "");
    }
    EXPECT_EQ(ztest::ReadFileBytes(file), bytesOf({b}));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        std::ostringstream err;
        LiveAudio audio(err, zp::FileSoundOpener(file));
        audio.Play(Sound(a, 0), 0);
        ASSERT_TRUE(PollUntil(audio, 0, [&] { return !audio.DeviceOpen(); }));
        audio.Play(Sound(b, 1000), 1000);
        ASSERT_TRUE(PollUntil(audio, 1000, [&] { return !audio.DeviceOpen(); }));
        EXPECT_EQ(ztest::ReadFileBytes(file), bytesOf({a, b}));
    }

    const std::string fifo = temp.File("fifo"), link = temp.File("link"),
                      folder = temp.File("folder");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(file, link);
    std::filesystem::create_directory(folder);
    const struct {
        std::string path;
        std::string why;
    } refused[] = {
        {fifo, "cannot open " + fifo + ": No such device or address"},  // no reader: no wait
        {link, "cannot open " + link + ": Too many levels of symbolic links"},
        {folder, "cannot open " + folder + ": Is a directory"},
        {temp.File("no/such/folder.raw"),
         "cannot open " + temp.File("no/such/folder.raw") + ": No such file or directory"},
    };
    for (const auto& c : refused) {
        std::ostringstream err;
        LiveAudio audio(err, zp::FileSoundOpener(c.path));
        audio.Play(Sound(Ramp(100, 1), 0), 0);
        EXPECT_TRUE(PollUntil(audio, 0, [&] { return !audio.DeviceOpen(); })) << c.path;
        EXPECT_EQ(err.str(), "zandrel: no sound device (" + c.why + "); playing silently\n");
    }
    EXPECT_EQ(ztest::ReadFileBytes(file).size(), 4 * kBuffer) << "the link was followed";

    // The run's choice: the file when one is named, else the face's own device.
    zp::HostOptions opts;
    int faceOwn = 0;
    auto own = [&] {
        ++faceOwn;
        return zp::FileSoundOpener("/dev/null");
    };
    EXPECT_TRUE(zp::ChooseSoundOpener(opts, own));
    EXPECT_EQ(faceOwn, 1);
    opts.soundFile = file;
    EXPECT_TRUE(zp::ChooseSoundOpener(opts, own));
    EXPECT_EQ(faceOwn, 1);
}

// SDL's dummy driver takes samples as a card would.
TEST(LiveAudioSdl, PlaysOnSdlsDummyDriverAndClosesAtTheEnd) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        std::ostringstream err;
        LiveAudio audio(err, zp::SdlSoundOpener());
        audio.Play(Sound(Ramp(441, 1), 0), 0);
        EXPECT_TRUE(audio.DeviceOpen());
        EXPECT_TRUE(PollUntil(audio, 5, [&] { return !audio.DeviceOpen(); }));
        audio.Play(Sound(Ramp(441, 1), 100, true), 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        audio.Poll(400);
        EXPECT_TRUE(audio.DeviceOpen()) << "a looping sound stopped by itself";
        audio.Stop();
        EXPECT_TRUE(PollUntil(audio, 400, [&] { return !audio.DeviceOpen(); }));
        EXPECT_FALSE(audio.Missing());
        EXPECT_EQ(err.str(), "");
    }

    // Once SDL's audio is given back, a driver that is not there is no device.
    ::setenv("SDL_AUDIODRIVER", "zandrel-no-such-driver", 1);
    std::ostringstream none;
    LiveAudio missing(none, zp::SdlSoundOpener());
    missing.Play(Sound(Ramp(441, 1), 0), 0);
    EXPECT_TRUE(PollUntil(missing, 5, [&] { return !missing.DeviceOpen(); }));
    EXPECT_TRUE(missing.Missing());
    EXPECT_EQ(none.str().rfind("zandrel: no sound device (", 0), 0u) << none.str();
}

// The whole program, live (SDL's dummy display), with its sound device a file: what a card
// would have been given, and when it was open. A run with sound on opens the file at each of
// the module's sounds, writes that sound's samples (those of its WAV, from where the sound
// was once the device opened) and closes it at the sound's end or stop; with sound off the
// file is never made; without a device one line says so and the run goes on.
TEST(LiveAudioRun, TheSoundFileHoldsEachSoundWhileItPlaysAndIsClosedBetween) {
    using Clock = std::chrono::steady_clock;
    struct Case {
        const char* what;
        bool soundOn;
        bool device;
        int seconds;
    };
    struct Run {
        explicit Run(const Case& c)
            : what(c.what), soundOn(c.soundOn), device(c.device), seconds(c.seconds) {}
        const char* what;
        bool soundOn, device;
        int seconds;
        ztest::TempDir temp;
        pid_t pid = -1;
        int watch = -1;
        Clock::time_point spawned;
        struct Event {
            uint32_t mask;
            int64_t ms;    // since the spawn
            size_t bytes;  // the file's size then
        };
        std::vector<Event> events;
        int status = -1;
    };
    std::list<Run> runs;
    for (const Case& c : {Case{"sound on", true, true, 9}, Case{"sound off", false, true, 4},
                          Case{"no device", true, false, 9}})
        runs.emplace_back(c);
    const int notes = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(notes, 0);
    for (Run& r : runs) {
        const std::string home = r.temp.path().string();
        std::filesystem::create_directories(r.temp.path() / ".config/zandrel");
        if (!r.soundOn)
            ztest::WriteFileBytes(r.temp.path() / ".config/zandrel/control.ini",
                                  "[ScreenSaver.Zandrel]\nSound=0\n");
        r.watch = ::inotify_add_watch(notes, home.c_str(), IN_OPEN | IN_CLOSE_WRITE);
        ASSERT_GE(r.watch, 0);
        std::vector<std::string> env = {
            "HOME=" + home,
            "WAYLAND_DISPLAY=none",
            "SDL_VIDEODRIVER=dummy",
            "ZANDREL_BACKEND=live",
            "ZANDREL_SECONDS=" + std::to_string(r.seconds),
            "ZANDREL_TRACE=" + r.temp.File("trace.txt"),
            "ZANDREL_AUDIO=" + r.temp.File("heard.wav"),
        };
        if (r.device)
            env.push_back("ZANDREL_SOUND_FILE=" + r.temp.File("device.raw"));
        else
            env.push_back("SDL_AUDIODRIVER=zandrel-no-such-driver");
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char program[] = ZANDREL_BINARY, word[] = "/s";
        char* argv[] = {program, word, nullptr};
        const std::string out = r.temp.File("out.txt"), err = r.temp.File("err.txt");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT, 0600);
        r.spawned = Clock::now();
        ASSERT_EQ(posix_spawn(&r.pid, program, &fa, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&fa);
    }
    // The device file's openings and closings as they come, until every run has ended (or
    // 40 s have passed: the runs are then killed, and the case fails).
    const auto deadline = Clock::now() + std::chrono::seconds(40);
    for (int left = 3; left > 0;) {
        pollfd p{notes, POLLIN, 0};
        ::poll(&p, 1, 20);
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = ::read(notes, buf, sizeof buf)) > 0;) {
            for (char* at = buf; at < buf + n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(at);
                at += sizeof(inotify_event) + ev->len;
                if (ev->len == 0 || std::string(ev->name) != "device.raw") continue;
                for (Run& r : runs) {
                    if (r.watch != ev->wd) continue;
                    std::error_code ec;
                    const auto size = std::filesystem::file_size(r.temp.File("device.raw"), ec);
                    r.events.push_back({ev->mask & (IN_OPEN | IN_CLOSE_WRITE),
                                        std::chrono::duration_cast<std::chrono::milliseconds>(
                                            Clock::now() - r.spawned)
                                            .count(),
                                        ec ? 0 : static_cast<size_t>(size)});
                }
            }
        }
        for (Run& r : runs) {
            if (r.status != -1) continue;
            if (::waitpid(r.pid, &r.status, WNOHANG) == r.pid) {
                --left;
            } else if (Clock::now() > deadline) {
                ADD_FAILURE() << r.what << ": the run did not end";
                ::kill(r.pid, SIGKILL);
            } else {
                r.status = -1;
            }
        }
    }
    ::close(notes);

    for (Run& r : runs) {
        SCOPED_TRACE(r.what);
        const std::string err = ztest::ReadFileBytes(r.temp.File("err.txt"));
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0)
            << "status " << r.status << ": " << err;
        const std::string trace = ztest::ReadFileBytes(r.temp.File("trace.txt"));
        std::vector<long> starts;  // the module's sound starts, ms on the run's time line
        for (size_t at = 0; (at = trace.find(" sound start ", at)) != std::string::npos; ++at)
            starts.push_back(std::stol(trace.substr(trace.rfind('\n', at) + 1)));
        if (!r.soundOn) {
            EXPECT_TRUE(starts.empty()) << trace;
            EXPECT_TRUE(r.events.empty()) << "the device was opened with sound off";
            EXPECT_FALSE(std::filesystem::exists(r.temp.File("device.raw")));
            EXPECT_EQ(err, "");
            continue;
        }
        ASSERT_EQ(starts.size(), 2u) << trace;
        if (!r.device) {
            // Told once, at the first sound, and the run went on to its end.
            EXPECT_EQ(err.find("zandrel: no sound device ("), 0u) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find("); playing silently\n"), std::string::npos) << err;
            EXPECT_NE(trace.find(" exit 0"), std::string::npos);
            continue;
        }
        EXPECT_EQ(err, "");
        // Opened at each sound and closed after it, never open between.
        ASSERT_EQ(r.events.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(r.events[i].mask, i % 2 ? IN_CLOSE_WRITE : IN_OPEN) << "event " << i;
        // The second opening follows the first as the second sound follows the first.
        EXPECT_NEAR(r.events[2].ms - r.events[0].ms, starts[1] - starts[0], 300);

        // What was written: each sound from where it was when its device opened, as the WAV
        // of the run has it, then silence to the end of the buffer.
        const std::string wav = ztest::ReadFileBytes(r.temp.File("heard.wav"));
        ASSERT_GT(wav.size(), 44u);
        ASSERT_EQ(wav.substr(36, 4), "data");
        std::vector<int16_t> heard;  // the WAV's samples (its header is 44 bytes)
        for (size_t i = 44; i + 1 < wav.size(); i += 2)
            heard.push_back(
                static_cast<int16_t>(zp::GetU16(reinterpret_cast<const uint8_t*>(wav.data()) + i)));
        const std::string raw = ztest::ReadFileBytes(r.temp.File("device.raw"));
        const size_t sessionEnd[2] = {r.events[1].bytes / 2, raw.size() / 2};
        ASSERT_LE(sessionEnd[0], sessionEnd[1]);
        const size_t secondStart = static_cast<size_t>(starts[1]) * SoundPlayer::kMixRate / 1000;
        // Where each sound ends on the time line: the second is stopped with the run.
        const size_t stop = trace.find(" sound stop");
        ASSERT_NE(stop, std::string::npos) << trace;
        const size_t endOf[2] = {
            heard.size(),
            static_cast<size_t>(std::stol(trace.substr(trace.rfind('\n', stop) + 1))) *
                SoundPlayer::kMixRate / 1000};
        size_t from = 0;
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k == 0 ? "first sound" : "second sound");
            std::vector<int16_t> written;
            for (size_t i = from; i < sessionEnd[k]; ++i)
                written.push_back(static_cast<int16_t>(
                    zp::GetU16(reinterpret_cast<const uint8_t*>(raw.data()) + 2 * i)));
            EXPECT_EQ(written.size() % kBuffer, 0u);
            from = sessionEnd[k];
            while (!written.empty() && written.back() == 0) written.pop_back();
            ASSERT_FALSE(written.empty()) << "silence was written";
            // Where in the WAV the written samples begin: at the sound's start, or a little
            // after it (the device's opening).
            const size_t start = static_cast<size_t>(starts[k]) * SoundPlayer::kMixRate / 1000;
            size_t found = SIZE_MAX;
            // (What the device was given after the module's stop is in no WAV.) A device
            // starts a sound on a whole sample; the WAV places it at its exact time, so a
            // sample may come from its neighbour there.
            const size_t end = std::min(heard.size(), endOf[k]);
            auto near = [&](size_t o) {
                const size_t compared = std::min(written.size(), end - o - 1);
                for (size_t i = 0; i < compared; ++i) {
                    const int16_t* h = &heard[o + i];
                    if (written[i] != h[0] && written[i] != h[1] &&
                        (o + i == 0 || written[i] != h[-1]))
                        return false;
                }
                return true;
            };
            for (size_t o = start; o < start + SoundPlayer::kMixRate / 2 && o + 1 < end; ++o) {
                if (near(o)) {
                    found = o;
                    break;
                }
            }
            ASSERT_NE(found, SIZE_MAX) << "the samples written are not the sound's";
            // The first sound was written to its natural end: after it (give or take the
            // sample), up to the second sound, the WAV is silent.
            if (k == 0) {
                EXPECT_TRUE(
                    std::all_of(heard.begin() + static_cast<long>(found + written.size() + 1),
                                heard.begin() + static_cast<long>(secondStart),
                                [](int16_t v) { return v == 0; }));
            }
        }
        EXPECT_GT(r.events[1].ms, r.events[0].ms + 1000) << "the first sound was cut short";
        EXPECT_LT(r.events[1].ms, r.events[2].ms);
    }
}

}  // namespace

#endif
