// zandrel_bench.cpp — what the saver costs, each figure beside its baseline in one run.
//
// Sections: the step (one MoveImage against a memcpy of its bytes, whole and a row at a time,
// with the heap allocations and handle registrations a step makes), hours of the module in
// child processes (plain against its pixels alone, with a PNG, a GIF, a WAV or a trace, wall
// time and CPU), peak memory (the GIF's at two lengths, bytes per screen pixel, a day against an
// hour), the huge screen, start-up against /bin/true, and the table of figures main runs.
//
// `zandrel_bench` runs everything at full length; `zandrel_bench --short` runs a shorter GIF
// for its peak memory and fewer repetitions (for CI) and fails (exit 1) only when a figure goes
// past 1.5 times its target, a margin the machine's noise does not reach. The measuring itself
// (child processes, pairs, the summary) is harness.h's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/pixel_block.h"
#include "core/system.h"
#include "frame/skeleton.h"
#include "harness.h"
#include "host/run.h"
#include "resources/zandrel_resources.h"
#include "saver/bouncer.h"

namespace {

using zbench::Format;
using zbench::Summary;

zp::Config ScreenConfig(int w, int h) {
    zp::Config c;
    c.screenWidth = w;
    c.screenHeight = h;
    c.settingsDir = zbench::SettingsDir();
    return c;
}

double SecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// What one step moves at the default speed: the picture and the swath it leaves.
constexpr int kPictureW = IMAGE_CX, kPictureH = IMAGE_CY, kDefaultSpeed = 3;
constexpr size_t kStepBytes = size_t{kPictureW + kDefaultSpeed} * kPictureH * 4;
constexpr uint32_t kHour = 3600;

// ------------------------------------------------------------------ the step

// A saver window on a fresh system, as run mode creates it, without the message loop.
struct SaverWindow {
    std::unique_ptr<zp::System> sys;
    explicit SaverWindow(int w, int h)
        : sys(std::make_unique<zp::System>(ScreenConfig(w, h), &ZandrelResources())) {
        hMainInstance = sys->moduleInstance();
        LoadString(hMainInstance, 1007, szAppName, sizeof(szAppName));
        if (!AppInit(hMainInstance, 0, SW_SHOWNORMAL, szAppName)) hMainWindow = 0;
    }
    ~SaverWindow() {
        if (hMainWindow) DestroyWindow(hMainWindow);
    }
};

// What a step makes besides its pixels, counted over many steps, by screen size.
struct StepCounts {
    double allocations = -1, registrations = -1;
};
std::vector<std::pair<std::string, StepCounts>> g_stepCounts;

// Handle values are handed out in order (0x0100 to 0xFFFF, then round again), so the
// distance between two fresh values is the number of registrations between them (plus the
// first of the two). fn must register fewer than 0xFF00 handles.
int RegistrationsDuring(const std::function<void()>& fn) {
    HBRUSH a = CreateSolidBrush(0);
    fn();
    HBRUSH b = CreateSolidBrush(0);
    DeleteObject(a);
    DeleteObject(b);
    const int distance = b > a ? b - a : b + (0x10000 - 0x0100) - a;
    return distance - 1;
}

void MoveImageOn(benchmark::State& state, int w, int h) {
    SaverWindow saver(w, h);
    if (!hMainWindow) {
        state.SkipWithError("the saver window could not be created");
        return;
    }
    for (auto _ : state) MoveImage(hMainWindow);
    state.SetItemsProcessed(state.iterations());

    constexpr int kCounted = 1000;
    StepCounts c;
    const long before = zbench::Allocations();
    for (int i = 0; i < kCounted; ++i) MoveImage(hMainWindow);
    c.allocations = double(zbench::Allocations() - before) / kCounted;
    const int regs = RegistrationsDuring([&] {
        for (int i = 0; i < kCounted; ++i) MoveImage(hMainWindow);
    });
    c.registrations = double(regs) / kCounted;
    const std::string size = Format("%dx%d", w, h);
    std::erase_if(g_stepCounts, [&](const auto& e) { return e.first == size; });
    g_stepCounts.emplace_back(size, c);
}

void MemcpyStep(benchmark::State& state) {
    std::vector<uint8_t> src(kStepBytes, 0x5A), dst(kStepBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kStepBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStepBytes));
}

// The same bytes as the blit must move them: a row of the picture (and its swath) at a time,
// each row a screen's width on from the last.
void MemcpyRows(benchmark::State& state, int screenWidth) {
    constexpr size_t kRowBytes = kStepBytes / kPictureH;
    const size_t stride = static_cast<size_t>(screenWidth) * 4;
    std::vector<uint8_t> src(kStepBytes, 0x5A), dst(stride * kPictureH);
    for (auto _ : state) {
        for (int r = 0; r < kPictureH; ++r)
            std::memcpy(dst.data() + r * stride, src.data() + r * kRowBytes, kRowBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStepBytes));
}

// Each step runs right after its baselines, so that all see the same state of the machine.
void BM_memcpy_640x480(benchmark::State& state) { MemcpyStep(state); }
void BM_memcpy_rows_640x480(benchmark::State& state) { MemcpyRows(state, 640); }
void BM_MoveImage_640x480(benchmark::State& state) { MoveImageOn(state, 640, 480); }
void BM_memcpy_1920x1080(benchmark::State& state) { MemcpyStep(state); }
void BM_memcpy_rows_1920x1080(benchmark::State& state) { MemcpyRows(state, 1920); }
void BM_MoveImage_1920x1080(benchmark::State& state) { MoveImageOn(state, 1920, 1080); }
BENCHMARK(BM_memcpy_640x480);
BENCHMARK(BM_memcpy_rows_640x480);
BENCHMARK(BM_MoveImage_640x480);
BENCHMARK(BM_memcpy_1920x1080);
BENCHMARK(BM_memcpy_rows_1920x1080);
BENCHMARK(BM_MoveImage_1920x1080);

void StepFigures(Summary& sum, const zbench::MedianCollector& times) {
    sum.Section("the step (one MoveImage tick)");
    for (const auto& [size, counts] : g_stepCounts) {
        const double step = times.Ns("BM_MoveImage_" + size), copy = times.Ns("BM_memcpy_" + size);
        if (step < 0 || copy <= 0) continue;
        sum.Check(Format("step %s: %.0f ns, x its memcpy", size.c_str(), step), step / copy, 2.0,
                  "x", Format("(memcpy of its %zu bytes: %.0f ns)", kStepBytes, copy));
        const double rows = times.Ns("BM_memcpy_rows_" + size);
        if (rows > 0)
            sum.Check("  x its memcpy a row", step / rows, 2.0, "x",
                      Format("(memcpy a row, %d rows: %.0f ns)", kPictureH, rows));
        sum.Check("  heap allocations a step", counts.allocations, 0, "", "(over 1000 steps)");
        sum.Show("  handle registrations a step", counts.registrations, "",
                 "(GetDC and CreateCompatibleDC: fresh handles, as before)");
    }
}

// ------------------------------------------------------------------ hours of the module

// The child of `--child W H SECONDS RECORD`: one headless run of the saver, then the seconds
// of the run alone (system, desktop, module, recording written) on stdout, without the
// process start-up, which the start-up figure measures, and its own peak memory. RECORD names
// the file the run records, by its extension: the screen (.png, .gif), the sound (.wav) or
// the trace (any other); empty: nothing recorded.
// keepHistory false (`--child-as-program`): as the program runs, keeping no trace lines or
// sounds in memory.
int ChildMain(int w, int h, uint32_t seconds, const std::string& record, bool keepHistory) {
    zp::HostOptions opts;
    opts.seconds = seconds;
    const std::string ext = std::filesystem::path(record).extension().string();
    if (ext == ".png" || ext == ".gif")
        opts.recordPath = record;
    else if (ext == ".wav")
        opts.audioPath = record;
    else
        opts.tracePath = record;
    opts.keepHistory = keepHistory;
    const auto t0 = std::chrono::steady_clock::now();
    zp::RunResult r =
        zp::RunHeadless(WINMAIN, ZandrelResources(), ScreenConfig(w, h), "/s", "", opts);
    const double s = SecondsSince(t0);
    if (r.exitCode != 0) {
        std::fprintf(stderr, "the saver ended with %d: %s\n", r.exitCode, r.errors.c_str());
        return 1;
    }
    std::printf("%.6f %ld\n", s, zbench::OwnPeakKiB());
    return 0;
}

// The child of `--fresh-screen W H`: the floor of a W x H screen, its pages taken from the
// kernel as the program takes them (mapped in order of writing), written once in order and
// given back, timed alone; the seconds on stdout, then its own peak memory.
int FreshScreenMain(int w, int h) {
    const auto t0 = std::chrono::steady_clock::now();
    {
        zp::PixelBlock screen(static_cast<size_t>(w) * h, zp::PixelBlock::Start::ZeroInOrder);
        std::fill(screen.data(), screen.data() + screen.size(), 0x008080u);
        benchmark::DoNotOptimize(screen.data());
    }
    const double s = SecondsSince(t0);
    std::printf("%.6f %ld\n", s, zbench::OwnPeakKiB());
    return 0;
}

// One run of the saver in a child process: its seconds (negative when it failed), its peak
// memory and its CPU.
zbench::ChildRun RunSaver(int w, int h, uint32_t seconds, const std::string& record,
                          const char* mode = "--child") {
    return zbench::RunSelf(
        {mode, std::to_string(w), std::to_string(h), std::to_string(seconds), record});
}

double SaverSeconds(int w, int h, uint32_t seconds, const std::string& record) {
    const zbench::ChildRun r = RunSaver(w, h, seconds, record);
    return r.ok ? r.reportedS : -1;
}

// The pixels of an hour alone, with none of the system around them. Each tick moves what
// the saver's step moves at the default speed, by memcpy a row: its picture's rows (clipped
// to the screen) a step on from the last tick's, and the swath it leaves painted white.
double PixelsAloneSeconds(int w, int h) {
    constexpr int kW = kPictureW, kH = kPictureH;
    if (w < kW || h < kH) return -1;
    std::vector<uint32_t> screen(static_cast<size_t>(w) * h, 0x808080), picture(kW * kH);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint32_t>(i * 2654435761u) >> 8;
    const auto t0 = std::chrono::steady_clock::now();
    int x = -kW, y = 0;
    for (int tick = 0; tick < 72000; ++tick) {
        const int old = x;
        x += kDefaultSpeed;
        if (x > w) x = -kW, y = (y + kH) % (h - kH + 1);
        const int x0 = std::max(x, 0), x1 = std::min(x + kW, w);
        const int f0 = std::max(old, 0), f1 = std::min(x, w);
        for (int r = 0; r < kH; ++r) {
            uint32_t* row = screen.data() + static_cast<size_t>(y + r) * w;
            if (x1 > x0)
                std::memcpy(row + x0, picture.data() + r * kW + (x0 - x),
                            static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
            for (int c = f0; c < f1; ++c) row[c] = 0xFFFFFF;
        }
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    return SecondsSince(t0);
}

int Pairs(const Summary& sum) { return sum.shortMode() ? 3 : 7; }
// A recording's cost is mostly one-off (a PNG coded once at the end, a GIF's first frame) and
// its hour is short, so one pair moves with whatever else the machine does at that moment:
// more of them, for a median that stays put.
int RecordingPairs(const Summary& sum) { return sum.shortMode() ? 9 : 15; }

// The plain hour, and beside it its pixels alone: what it costs past these is the system's
// and the module's.
void PlainHour(Summary& sum) {
    const zbench::Pairs p = zbench::RunPairs(
        Pairs(sum), [] { return PixelsAloneSeconds(640, 480); },
        [] { return SaverSeconds(640, 480, kHour, ""); });
    if (!p.ok) return sum.Failed("the plain hour at 640x480");
    // The plain runs are the measured side of these pairs.
    sum.Check("an hour plain at 640x480, s", p.measured, 0.2, "s",
              Format("(runs %.3f-%.3f s)", p.fastestMeasured, p.slowestMeasured));
    sum.Show("  x its pixels alone", p.ratio, "x",
             Format("(its pixels alone, memcpy a row: %.3f s)", p.base));
}

// What an hour with a recording is held to against a plain hour: its wall time and its CPU
// (user + system, every thread), each a ratio; 0: shown, with no target.
struct RecordingTargets {
    double wall = 0, cpu = 0;
};

// An hour with a recording against a plain hour (each recording is written once or begun
// once: the ratio needs the whole hour), wall time and CPU each against the plain hour's in
// the same pair. kind names the recording (PNG, GIF, WAV, a trace) and, in lower case, its
// file's extension.
void RecordedHour(Summary& sum, const std::string& kind, int w, int h, RecordingTargets target) {
    std::string ext = kind;
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string rec = zbench::SettingsDir() + "/rec." + ext;
    std::vector<zbench::ChildRun> plain, recorded;
    // A figure without a target is shown from the pairs the others take (an hour's WAV takes
    // seconds).
    const bool held = target.wall > 0 || target.cpu > 0;
    const zbench::Pairs p = zbench::RunPairs(
        held ? RecordingPairs(sum) : Pairs(sum),
        [&] {
            plain.push_back(RunSaver(w, h, kHour, ""));
            return plain.back().ok ? plain.back().reportedS : -1;
        },
        [&] {
            recorded.push_back(RunSaver(w, h, kHour, rec));
            return recorded.back().ok ? recorded.back().reportedS : -1;
        });
    std::filesystem::remove(rec);
    const std::string what = Format("with a %s at %dx%d", kind.c_str(), w, h);
    if (!p.ok) return sum.Failed("a run " + what);
    std::vector<double> plainCpu, cpuRatio;
    for (size_t i = 0; i < plain.size() && i < recorded.size(); ++i) {
        plainCpu.push_back(plain[i].cpuS);
        if (plain[i].cpuS > 0) cpuRatio.push_back(recorded[i].cpuS / plain[i].cpuS);
    }
    const auto [lowCpu, highCpu] = std::minmax_element(cpuRatio.begin(), cpuRatio.end());
    const double cpu = zbench::Median(cpuRatio), plainS = zbench::Median(plainCpu);
    const std::string wallWhat = Format("%s: %.3f s, x plain", what.c_str(), p.measured);
    const std::string wallBase =
        Format("(plain: %.3f s; pairs %.2f-%.2f)", p.base, p.lowestRatio, p.highestRatio);
    const std::string cpuWhat = Format("  its CPU: %.3f s, x plain", cpu * plainS);
    const std::string cpuBase =
        Format("(plain: %.3f s of CPU; pairs %.2f-%.2f)", plainS, cpuRatio.empty() ? 0 : *lowCpu,
               cpuRatio.empty() ? 0 : *highCpu);
    if (target.wall > 0)
        sum.Check(wallWhat, p.ratio, target.wall, "x", wallBase);
    else
        sum.Show(wallWhat, p.ratio, "x", wallBase);
    if (target.cpu > 0)
        sum.Check(cpuWhat, cpu, target.cpu, "x", cpuBase);
    else
        sum.Show(cpuWhat, cpu, "x", cpuBase);
}

void HourFigures(Summary& sum) {
    sum.Section(
        Format("hours of saver (72000 ticks), each run in a child process, median of %d "
               "pairs (%d with a recording held to a target)",
               Pairs(sum), RecordingPairs(sum)));
    PlainHour(sum);
    RecordedHour(sum, "PNG", 640, 480, {.wall = 1.2});
    RecordedHour(sum, "PNG", 1920, 1080, {.wall = 1.2});
    // The GIF over the whole hour too: its start (the first, whole screen coded, the
    // recorder's copy of the screen made) would weigh on a shorter run as the ticks do not.
    RecordedHour(sum, "GIF", 1920, 1080, {.wall = 1.5, .cpu = 1.3});
    RecordedHour(sum, "WAV", 640, 480, {});
    RecordedHour(sum, "trace", 640, 480, {});
}

// ------------------------------------------------------------------ peak memory

std::vector<std::string> SaverEnv(const std::string& screen, uint32_t seconds) {
    const std::string& dir = zbench::SettingsDir();
    return {"ZANDREL_BACKEND=headless", "ZANDREL_SETTINGS_DIR=" + dir, "ZANDREL_SCREEN=" + screen,
            "ZANDREL_SECONDS=" + std::to_string(seconds), "HOME=" + dir};
}

void GifPeakMemory(Summary& sum) {
    const uint32_t longer = sum.shortMode() ? 600 : kHour;
    const std::string rec = zbench::SettingsDir() + "/rss.gif";
    const zbench::ChildRun one = RunSaver(640, 480, 60, rec),
                           many = RunSaver(640, 480, longer, rec);
    std::filesystem::remove(rec);
    if (!one.ok || !many.ok) return sum.Failed("a GIF run for its peak memory");
    sum.Check(Format("GIF peak RSS, %u min: %ld KiB, x 1 min", longer / 60, many.peakKiB),
              double(many.peakKiB) / double(one.peakKiB), 1.1, "x",
              Format("(1 min at 640x480: %ld KiB)", one.peakKiB));
}

void BytesPerScreenPixel(Summary& sum) {
    const zbench::ChildRun big = zbench::RunChild({ZANDREL_BINARY, "/s"}, SaverEnv("4096x4096", 1));
    if (!big.ok) return sum.Failed("the run at 4096x4096");
    sum.Check("bytes per screen pixel (4096x4096, /s)", big.peakKiB * 1024.0 / (4096.0 * 4096), 8,
              "B", Format("(the screen itself: 4; peak %ld KiB)", big.peakKiB));
}

// Memory flat over days: runs as the program makes them (sound on, no trace asked), a day of
// virtual time against an hour, taking turns; the medians, since a run's peak varies by a few
// hundred KiB from one start to the next whatever its length.
void DayAgainstHour(Summary& sum) {
    const int reps = sum.shortMode() ? 3 : 7;
    std::vector<double> hours, days;
    for (int i = 0; i < reps; ++i) {
        const zbench::ChildRun hour = RunSaver(640, 480, kHour, "", "--child-as-program");
        const zbench::ChildRun day = RunSaver(640, 480, 24 * kHour, "", "--child-as-program");
        if (!hour.ok || !day.ok) return sum.Failed("a day's or an hour's run");
        hours.push_back(double(hour.peakKiB));
        days.push_back(double(day.peakKiB));
    }
    const double hour = zbench::Median(hours), day = zbench::Median(days);
    sum.Check(Format("peak RSS, 24 h of /s: %.0f KiB, x 1 h", day), day / hour, 1.05, "x",
              Format("(1 h at 640x480: %.0f KiB; medians of %d)", hour, reps));
}

void MemoryFigures(Summary& sum) {
    sum.Section("peak memory");
    GifPeakMemory(sum);
    BytesPerScreenPixel(sum);
    DayAgainstHour(sum);
}

// ------------------------------------------------------------------ the huge screen

// A second of /s on the largest screen against one at 640x480, whole processes (start-up
// and end included), the two taking turns. What the large screen must cost: the kernel clears
// its 64 MB of fresh pages and the desktop writes them once; nothing else goes over the
// screen. That floor is measured beside them, in the same turns: it is most of the run, and
// slower, by up to several times, while other programs use the machine's memory.
void HugeScreenFigures(Summary& sum) {
    sum.Section("the huge screen");
    // A turn takes about a twentieth of a second: 15 of them outlast most of the bursts in
    // which another program's memory traffic makes the kernel's clearing slower.
    const int reps = sum.shortMode() ? 15 : 31;
    std::vector<double> small, huge, floor;
    for (int i = 0; i < reps; ++i) {
        const zbench::ChildRun a = zbench::RunChild({ZANDREL_BINARY, "/s"}, SaverEnv("640x480", 1));
        const zbench::ChildRun b =
            zbench::RunChild({ZANDREL_BINARY, "/s"}, SaverEnv("4096x4096", 1));
        const zbench::ChildRun f = zbench::RunSelf({"--fresh-screen", "4096", "4096"});
        if (!a.ok || !b.ok || !f.ok) return sum.Failed("a 1-s run");
        small.push_back(a.wallS * 1000);
        huge.push_back(b.wallS * 1000);
        floor.push_back(f.reportedS * 1000);
    }
    const double s = zbench::Median(small), h = zbench::Median(huge), f = zbench::Median(floor);
    sum.Check(Format("a 1-s run at 4096x4096: %.1f ms, x 640x480", h), h / s, 6, "x",
              Format("(640x480: %.1f ms; median of %d)", s, reps));
    sum.Show("  its floor, the screen's fresh pages alone", f, "ms",
             Format("(the larger screen adds %.1f ms; 64 MB mapped, written once in order and "
                    "given back, timed in a process of its own)",
                    h - s));
}

// ------------------------------------------------------------------ start-up

void StartUpFigures(Summary& sum) {
    sum.Section("start-up");
    const int reps = sum.shortMode() ? 15 : 41;
    std::vector<double> zandrel, trueMs;
    for (int i = 0; i < reps; ++i) {
        const zbench::ChildRun z = zbench::RunChild({ZANDREL_BINARY, "/s"}, SaverEnv("640x480", 0));
        const zbench::ChildRun t = zbench::RunChild({"/bin/true"}, {"PATH=/usr/bin:/bin"});
        if (!z.ok || !t.ok) return sum.Failed("a start-up run");
        zandrel.push_back(z.wallS * 1000);
        trueMs.push_back(t.wallS * 1000);
    }
    const double z = zbench::Median(zandrel), t = zbench::Median(trueMs);
    sum.Check("/s with ZANDREL_SECONDS=0, ms", z, 15, "ms", Format("(median of %d)", reps));
    // What is left: an early exit is ~2x /bin/true (exec, the 5 shared libraries, libstdc++
    // linked in), and the kernel's fresh pages are most of the rest: ~300 for the 640x480
    // screen (populated in one call), ~135 for the desktop's copy.
    sum.Check("  x /bin/true", z / t, 5, "x", Format("(/bin/true: %.2f ms)", t));
}

// ------------------------------------------------------------------ the figures

// The figures measured after the step's, in the order printed. Adding one: a function that
// measures and hands each figure to Summary::Check (or Show) with its baseline, listed here.
const std::function<void(Summary&)> kFigures[] = {HourFigures, MemoryFigures, HugeScreenFigures,
                                                  StartUpFigures};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--fresh-screen") == 0)
        return FreshScreenMain(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc == 6 &&
        (std::strcmp(argv[1], "--child") == 0 || std::strcmp(argv[1], "--child-as-program") == 0))
        return ChildMain(std::atoi(argv[2]), std::atoi(argv[3]),
                         static_cast<uint32_t>(std::atoi(argv[4])), argv[5],
                         std::strcmp(argv[1], "--child") == 0);
    bool shortMode = false, filtered = false;
    std::vector<char*> args = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0) {
            shortMode = true;
            continue;
        }
        // A filter asks for those benchmarks alone: the runs of whole programs are skipped.
        if (std::strncmp(argv[i], "--benchmark_filter", 18) == 0) filtered = true;
        args.push_back(argv[i]);
    }
    // Given first, so that flags on the command line win.
    std::vector<std::string> defaults = {"--benchmark_repetitions=9",
                                         "--benchmark_enable_random_interleaving=true",
                                         "--benchmark_report_aggregates_only=true"};
    if (shortMode) defaults.push_back("--benchmark_min_time=0.1");
    for (auto it = defaults.rbegin(); it != defaults.rend(); ++it)
        args.insert(args.begin() + 1, it->data());
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    zbench::MedianCollector times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();

    Summary sum(shortMode);
    StepFigures(sum, times);
    if (!filtered)
        for (const auto& figure : kFigures) figure(sum);
    zbench::RemoveSettingsDir();
    if (shortMode && sum.failures()) {
        std::printf("\n%d figure(s) past %g times their target\n", sum.failures(),
                    Summary::kFailPast);
        return 1;
    }
    return 0;
}
