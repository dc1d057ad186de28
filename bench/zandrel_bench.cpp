// zandrel_bench.cpp — what the saver costs, each figure beside its baseline in one run.
//
// Sections: allocation counting, the step (one MoveImage against a memcpy of its bytes, with
// the heap allocations and handle registrations a step makes), runs of the module in child
// processes (an hour plain, with a PNG, with a GIF, wall time and CPU; the GIF's peak memory
// at two lengths; bytes per screen pixel; a day against an hour), a second on the huge screen
// against one on a small one, start-up of the program against /bin/true, the summary.
//
// `zandrel_bench` runs everything at full length; `zandrel_bench --short` runs a shorter GIF
// for its peak memory and fewer repetitions (for CI) and fails (exit 1) only when a ratio goes
// past 1.5 times its target, a margin the machine's noise does not reach. Runs of the module go to
// child processes of this program (`--child ...`), since the module's data segment is fresh
// only at process start, as it was on the old platform.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "core/system.h"
#include "frame/skeleton.h"
#include "host/run.h"
#include "resources/zandrel_resources.h"
#include "saver/bouncer.h"

extern char** environ;

// ------------------------------------------------------------------ allocation counting
// Every heap allocation of this program goes through here, so a stretch of code can be
// asked how many it made.
namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// The replacements below pair malloc with free; GCC cannot see that they replace the pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// A private settings directory, so that no control.ini of the machine is read.
std::string SettingsDir() {
    static std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / "zandrel-bench-XXXXXX";
        std::string s = d.string();
        return std::string(mkdtemp(s.data()) ? s.c_str() : "");
    }();
    return dir;
}

zp::Config ScreenConfig(int w, int h) {
    zp::Config c;
    c.screenWidth = w;
    c.screenHeight = h;
    c.settingsDir = SettingsDir();
    return c;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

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

// What a step makes besides its pixels, counted over many steps.
struct StepCounts {
    double allocations = -1, registrations = -1;
};
std::map<std::string, StepCounts> g_stepCounts;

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

void MoveImageOn(benchmark::State& state, int w, int h, const char* name) {
    SaverWindow saver(w, h);
    if (!hMainWindow) {
        state.SkipWithError("the saver window could not be created");
        return;
    }
    for (auto _ : state) MoveImage(hMainWindow);
    state.SetItemsProcessed(state.iterations());

    constexpr int kCounted = 1000;
    StepCounts c;
    const long before = g_allocations.load();
    for (int i = 0; i < kCounted; ++i) MoveImage(hMainWindow);
    c.allocations = double(g_allocations.load() - before) / kCounted;
    int regs = RegistrationsDuring([&] {
        for (int i = 0; i < kCounted; ++i) MoveImage(hMainWindow);
    });
    c.registrations = double(regs) / kCounted;
    g_stepCounts[name] = c;
}

// What one step moves at the default speed: the picture and the swath it leaves.
constexpr int kPictureW = IMAGE_CX, kPictureH = IMAGE_CY, kDefaultSpeed = 3;
constexpr size_t kStepBytes = size_t{kPictureW + kDefaultSpeed} * kPictureH * 4;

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
void BM_MoveImage_640x480(benchmark::State& state) { MoveImageOn(state, 640, 480, "640x480"); }
void BM_memcpy_1920x1080(benchmark::State& state) { MemcpyStep(state); }
void BM_memcpy_rows_1920x1080(benchmark::State& state) { MemcpyRows(state, 1920); }
void BM_MoveImage_1920x1080(benchmark::State& state) {
    MoveImageOn(state, 1920, 1080, "1920x1080");
}
BENCHMARK(BM_memcpy_640x480);
BENCHMARK(BM_memcpy_rows_640x480);
BENCHMARK(BM_MoveImage_640x480);
BENCHMARK(BM_memcpy_1920x1080);
BENCHMARK(BM_memcpy_rows_1920x1080);
BENCHMARK(BM_MoveImage_1920x1080);

// Keeps each benchmark's real time per iteration, in nanoseconds, for the summary: the
// median of its repetitions (which run interleaved with the other benchmarks', so a step and
// its baseline see the same state of the machine), or its one run.
class Collector : public benchmark::ConsoleReporter {
public:
    Collector() : ConsoleReporter(OO_Tabular) {}  // no colours: the output goes to CI logs too
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const double t = r.GetAdjustedRealTime() *
                             benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                             benchmark::GetTimeUnitMultiplier(r.time_unit);
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                ns[r.run_name.function_name] = t;
            else if (r.run_type == Run::RT_Iteration && !ns.count(r.run_name.function_name + "#"))
                ns[r.run_name.function_name] = t;  // replaced by the median when there is one
            if (r.run_type == Run::RT_Aggregate) ns[r.run_name.function_name + "#"] = 1;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// ------------------------------------------------------------------ runs in child processes

// The child: one headless run of the saver, then "<seconds of the run> <peak RSS in KiB>
// <CPU seconds, user + system, of all its threads>" on stdout. The time is that of the run alone
// (system, desktop, module, recording written), without the process start-up, which the start-up
// figure measures.
// The peak RSS is this process's own (VmHWM): the rusage's maximum would count the pages of
// the process it was started from (the bench's, through the shell's spawn) as well.
long OwnPeakKiB() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    long kib = 0;
    char line[256];
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    if (f) std::fclose(f);
    return kib;
}

// keepHistory false: as the program runs (no trace lines or sounds kept in memory).
int ChildRun(int w, int h, uint32_t seconds, const std::string& record, bool keepHistory = true) {
    zp::HostOptions opts;
    opts.seconds = seconds;
    opts.recordPath = record;
    opts.keepHistory = keepHistory;
    auto t0 = std::chrono::steady_clock::now();
    zp::RunResult r =
        zp::RunHeadless(WINMAIN, ZandrelResources(), ScreenConfig(w, h), "/s", "", opts);
    double s = Seconds(t0);
    if (r.exitCode != 0) {
        std::fprintf(stderr, "the saver ended with %d: %s\n", r.exitCode, r.errors.c_str());
        return 1;
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const double cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                       double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    std::printf("%.6f %ld %.6f\n", s, OwnPeakKiB(), cpu);
    return 0;
}

// The other child: the pixels of an hour alone, with none of the system around them. Each
// tick moves what the saver's step moves at the default speed, by memcpy a row: its
// picture's rows (clipped to the screen) a step on from the last tick's, and the swath it
// leaves painted white. The plain hour is shown beside it: what it costs past these is the
// system's and the module's.
int ChildPixelsAlone(int w, int h) {
    constexpr int kW = kPictureW, kH = kPictureH, kSpeed = kDefaultSpeed;
    if (w < kW || h < kH) return 1;
    std::vector<uint32_t> screen(static_cast<size_t>(w) * h, 0x808080), picture(kW * kH);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint32_t>(i * 2654435761u) >> 8;
    auto t0 = std::chrono::steady_clock::now();
    int x = -kW, y = 0;
    for (int tick = 0; tick < 72000; ++tick) {
        const int old = x;
        x += kSpeed;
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
    std::printf("%.6f 0\n", Seconds(t0));
    return 0;
}

struct ChildResult {
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
    double cpu = 0;  // user + system seconds of the whole child (start-up included)
};

ChildResult RunCommand(const std::string& cmd) {
    ChildResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    r.ok = std::fscanf(p, "%lf %ld", &r.seconds, &r.peakKiB) == 2;
    if (r.ok && std::fscanf(p, "%lf", &r.cpu) != 1) r.cpu = 0;  // the pixels alone give none
    r.ok = pclose(p) == 0 && r.ok;
    return r;
}

const std::string& Self() {
    static const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    return self;
}

// The CPUs this process may run on.
std::vector<int> AllowedCpus() {
    std::vector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
}

// Keeps the calling process on one CPU (a child given "--on N" first): the CPUs of a
// virtual machine do not all run at one speed, nor one CPU at one speed for long, and two
// runs on one CPU one after the other see the same of it.
void StayOn(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// cpu < 0: wherever the system puts it.
std::string ChildCommand(int cpu, const std::string& rest) {
    return "'" + Self() + "'" + (cpu >= 0 ? " --on " + std::to_string(cpu) : "") + " " + rest;
}

ChildResult RunChild(int w, int h, uint32_t seconds, const std::string& record, int cpu = -1,
                     const char* mode = "--child") {
    return RunCommand(ChildCommand(cpu, std::string(mode) + " " + std::to_string(w) + " " +
                                            std::to_string(h) + " " + std::to_string(seconds) +
                                            " '" + record + "'"));
}

ChildResult RunPixelsAlone(int w, int h, int cpu) {
    return RunCommand(
        ChildCommand(cpu, "--pixels-alone " + std::to_string(w) + " " + std::to_string(h)));
}

// The wall time of one run of a program, and its peak RSS in KiB.
struct ProgramRun {
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
};

ProgramRun Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<char*> a, e;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    ProgramRun r;
    pid_t pid = 0;
    auto t0 = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data()) == 0) {
        int status = 0;
        rusage ru{};
        if (wait4(pid, &status, 0, &ru) == pid) {
            r.seconds = Seconds(t0);
            r.peakKiB = ru.ru_maxrss;
            r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }
    posix_spawn_file_actions_destroy(&fa);
    return r;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<std::string> SaverEnv(const std::string& screen, uint32_t seconds) {
    return {"ZANDREL_BACKEND=headless", "ZANDREL_SETTINGS_DIR=" + SettingsDir(),
            "ZANDREL_SCREEN=" + screen, "ZANDREL_SECONDS=" + std::to_string(seconds),
            "HOME=" + SettingsDir()};
}

// ------------------------------------------------------------------ the summary

struct Summary {
    bool shortMode = false;
    static constexpr double kFailPast = 1.5;  // times a target: short mode fails past it
    int failures = 0;                         // ratios past kFailPast times their target
    // One figure against its target; `limit` is the largest value that meets it.
    void Check(const char* what, double value, double limit, const char* unit,
               const char* baseline) {
        const char* verdict = value <= limit               ? "met"
                              : value <= kFailPast * limit ? "NOT met"
                                                           : "FAILED";
        if (value > kFailPast * limit) ++failures;
        std::printf("%-50s %9.3f %-2s %s (target <= %g): %s\n", what, value, unit, baseline, limit,
                    verdict);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--on") == 0) {
        StayOn(std::atoi(argv[2]));
        argv[2] = argv[0];  // the rest reads as a command line of its own
        argv += 2, argc -= 2;
    }
    if (argc == 6 && std::strcmp(argv[1], "--child") == 0)
        return ChildRun(std::atoi(argv[2]), std::atoi(argv[3]),
                        static_cast<uint32_t>(std::atoi(argv[4])), argv[5]);
    if (argc == 6 && std::strcmp(argv[1], "--child-as-program") == 0)
        return ChildRun(std::atoi(argv[2]), std::atoi(argv[3]),
                        static_cast<uint32_t>(std::atoi(argv[4])), argv[5], false);
    if (argc == 4 && std::strcmp(argv[1], "--pixels-alone") == 0)
        return ChildPixelsAlone(std::atoi(argv[2]), std::atoi(argv[3]));
    Summary sum;
    std::vector<char*> args(argv, argv + argc);
    std::string minTime = "--benchmark_min_time=0.1";
    std::vector<std::string> defaults = {"--benchmark_repetitions=9",
                                         "--benchmark_enable_random_interleaving=true",
                                         "--benchmark_report_aggregates_only=true"};
    // A filter asks for those benchmarks alone: the runs of whole programs below are skipped.
    bool filtered = false;
    for (auto it = args.begin(); it != args.end();) {
        if (std::strncmp(*it, "--benchmark_filter", 18) == 0) filtered = true;
        if (std::strcmp(*it, "--short") == 0) {
            sum.shortMode = true;
            it = args.erase(it);
        } else {
            ++it;
        }
    }
    if (sum.shortMode) defaults.push_back(minTime);
    // Given first, so that flags on the command line win.
    for (auto it = defaults.rbegin(); it != defaults.rend(); ++it)
        args.insert(args.begin() + 1, it->data());
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    std::printf("\n== the step (one MoveImage tick) ==\n");
    for (const char* size : {"640x480", "1920x1080"}) {
        auto step = collector.ns.find(std::string("BM_MoveImage_") + size);
        auto copy = collector.ns.find(std::string("BM_memcpy_") + size);
        if (step == collector.ns.end() || copy == collector.ns.end() || copy->second <= 0) continue;
        char what[64], base[64];
        std::snprintf(what, sizeof what, "step %s: %.0f ns, x its memcpy", size, step->second);
        std::snprintf(base, sizeof base, "(memcpy of its %zu bytes: %.0f ns)", kStepBytes,
                      copy->second);
        sum.Check(what, step->second / copy->second, 2.0, "x", base);
        auto rows = collector.ns.find(std::string("BM_memcpy_rows_") + size);
        if (rows != collector.ns.end() && rows->second > 0) {
            std::snprintf(base, sizeof base, "(memcpy a row, %d rows: %.0f ns)", kPictureH,
                          rows->second);
            sum.Check("  x its memcpy a row", step->second / rows->second, 2.0, "x", base);
        }
        const StepCounts& c = g_stepCounts[size];
        sum.Check("  heap allocations a step", c.allocations, 0, "", "(over 1000 steps)");
        std::printf("%-50s %9.3f    (GetDC and CreateCompatibleDC: fresh handles, as before)\n",
                    "  handle registrations a step", c.registrations);
    }

    if (filtered) return sum.shortMode && sum.failures ? 1 : 0;

    // An hour plain, with a PNG and with a GIF (each is written once or begun once: the
    // ratio needs the whole hour).
    // Each recording runs right after a plain run of its own, and the ratio is the median of
    // the pairs': the machine's other work comes and goes, and a pair sees the same of it.
    // Both runs of a pair stay on one CPU, a pair on each of the CPUs in turn, but for the
    // GIF's: its writer works beside the run, on a CPU of its own.
    const int times = sum.shortMode ? 3 : 7;
    const std::vector<int> cpus = AllowedCpus();
    std::printf(
        "\n== hours of saver (72000 ticks), each run in a child process, median of %d "
        "pairs, each pair on one CPU (the GIF's where the system puts them) ==\n",
        times);
    const std::string dir = SettingsDir();
    struct Paired {
        bool ok = false;
        double plain = 0, with = 0, ratio = 0;  // medians
        double lowest = 0, highest = 0;   // of the pairs' ratios: how much the machine drifted
        double fastest = 0, slowest = 0;  // of the plain runs
        double alone = 0, overAlone = 0;  // medians of the pixels alone, and of plain / them
        double cpuRatio = 0, plainCpu = 0, withCpu = 0;  // CPU (user + system): medians
    };
    // withAlone: each plain run is followed by the pixels alone as well.
    auto paired = [&](int w, int h, uint32_t seconds, const char* ext, bool pinned,
                      bool withAlone = false) {
        const std::string rec = dir + "/rec." + ext;
        std::vector<double> plain, with, ratio, alone, overAlone, plainCpu, withCpu, cpuRatio;
        Paired p;
        p.ok = true;
        for (int i = 0; i < times && p.ok; ++i) {
            const int n = static_cast<int>(cpus.size());
            const int cpu = pinned && n > 0 ? cpus[static_cast<size_t>(i * n / times)] : -1;
            ChildResult a = RunChild(w, h, seconds, "", cpu);
            ChildResult c = withAlone ? RunPixelsAlone(w, h, cpu) : ChildResult{};
            ChildResult b = RunChild(w, h, seconds, rec, cpu);
            p.ok = a.ok && b.ok && a.seconds > 0 && (!withAlone || (c.ok && c.seconds > 0));
            plain.push_back(a.seconds);
            with.push_back(b.seconds);
            if (p.ok) ratio.push_back(b.seconds / a.seconds);
            if (p.ok && a.cpu > 0) {
                plainCpu.push_back(a.cpu);
                withCpu.push_back(b.cpu);
                cpuRatio.push_back(b.cpu / a.cpu);
            }
            if (p.ok && withAlone) {
                alone.push_back(c.seconds);
                overAlone.push_back(a.seconds / c.seconds);
            }
        }
        std::filesystem::remove(rec);
        if (!p.ok) {
            std::printf("a run at %dx%d %s failed\n", w, h, ext);
            ++sum.failures;
            return p;
        }
        p.plain = Median(plain), p.with = Median(with), p.ratio = Median(ratio);
        p.lowest = *std::min_element(ratio.begin(), ratio.end());
        p.highest = *std::max_element(ratio.begin(), ratio.end());
        p.fastest = *std::min_element(plain.begin(), plain.end());
        p.slowest = *std::max_element(plain.begin(), plain.end());
        if (withAlone) p.alone = Median(alone), p.overAlone = Median(overAlone);
        p.cpuRatio = Median(cpuRatio), p.plainCpu = Median(plainCpu), p.withCpu = Median(withCpu);
        return p;
    };
    // Wall time and CPU (user + system, the writer's thread included), each against the
    // plain hour's; cpuTarget 0: the CPU is shown, not checked.
    auto report = [&](const char* kind, int w, int h, const Paired& p, double target,
                      double cpuTarget) {
        char what[80], base[64];
        std::snprintf(what, sizeof what, "with a %s at %dx%d: %.3f s, x plain", kind, w, h, p.with);
        std::snprintf(base, sizeof base, "(plain: %.3f s; pairs %.2f-%.2f)", p.plain, p.lowest,
                      p.highest);
        sum.Check(what, p.ratio, target, "x", base);
        std::snprintf(what, sizeof what, "  its CPU: %.3f s, x plain", p.withCpu);
        std::snprintf(base, sizeof base, "(plain: %.3f s of CPU)", p.plainCpu);
        if (cpuTarget > 0)
            sum.Check(what, p.cpuRatio, cpuTarget, "x", base);
        else
            std::printf("%-50s %9.3f x  %s\n", what, p.cpuRatio, base);
    };
    const Paired png640 = paired(640, 480, 3600, "png", true, true);
    if (png640.ok) {
        char runs[64];
        std::snprintf(runs, sizeof runs, "(runs %.3f-%.3f s)", png640.fastest, png640.slowest);
        sum.Check("an hour plain at 640x480, s", png640.plain, 0.2, "s", runs);
        std::snprintf(runs, sizeof runs, "(its pixels alone, memcpy a row: %.3f s)", png640.alone);
        std::printf("%-50s %9.3f x  %s\n", "  x its pixels alone", png640.overAlone, runs);
    }
    if (png640.ok) report("PNG", 640, 480, png640, 1.2, 0);
    const Paired png1080 = paired(1920, 1080, 3600, "png", true);
    if (png1080.ok) report("PNG", 1920, 1080, png1080, 1.2, 0);
    // The GIF over the whole hour too: its start (the first, whole screen coded, the
    // recorder's copy of the screen made) would weigh on a shorter run as the ticks do not.
    const Paired gif = paired(1920, 1080, 3600, "gif", false);
    if (gif.ok) report("GIF", 1920, 1080, gif, 1.5, 1.3);

    std::printf("\n== peak memory ==\n");
    {
        const uint32_t longer = sum.shortMode ? 600 : 3600;
        std::string rec = dir + "/rss.gif";
        ChildResult one = RunChild(640, 480, 60, rec), many = RunChild(640, 480, longer, rec);
        std::filesystem::remove(rec);
        if (one.ok && many.ok) {
            char what[80], base[64];
            std::snprintf(what, sizeof what, "GIF peak RSS, %u min: %ld KiB, x 1 min", longer / 60,
                          many.peakKiB);
            std::snprintf(base, sizeof base, "(1 min at 640x480: %ld KiB)", one.peakKiB);
            sum.Check(what, double(many.peakKiB) / double(one.peakKiB), 1.1, "x", base);
        } else {
            ++sum.failures;
        }
    }
    ProgramRun big = Spawn({ZANDREL_BINARY, "/s"}, SaverEnv("4096x4096", 1));
    if (big.ok) {
        char base[64];
        std::snprintf(base, sizeof base, "(the screen itself: 4; peak %ld KiB)", big.peakKiB);
        sum.Check("bytes per screen pixel (4096x4096, /s)", big.peakKiB * 1024.0 / (4096.0 * 4096),
                  8, "B", base);
    } else {
        std::printf("the run at 4096x4096 failed\n");
        ++sum.failures;
    }

    // Memory flat over days: runs as the program makes them (sound on, no trace asked), a day
    // of virtual time against an hour, taking turns; the medians, since a run's peak varies by
    // a few hundred KiB from one start to the next whatever its length.
    {
        const int reps = sum.shortMode ? 3 : 7;
        std::vector<double> hours, days;
        bool ok = true;
        for (int i = 0; i < reps && ok; ++i) {
            ChildResult hour = RunChild(640, 480, 3600, "", -1, "--child-as-program");
            ChildResult day = RunChild(640, 480, 86400, "", -1, "--child-as-program");
            ok = hour.ok && day.ok;
            hours.push_back(double(hour.peakKiB));
            days.push_back(double(day.peakKiB));
        }
        if (ok) {
            char what[80], base[64];
            std::snprintf(what, sizeof what, "peak RSS, 24 h of /s: %.0f KiB, x 1 h", Median(days));
            std::snprintf(base, sizeof base, "(1 h at 640x480: %.0f KiB; medians of %d)",
                          Median(hours), reps);
            sum.Check(what, Median(days) / Median(hours), 1.05, "x", base);
        } else {
            std::printf("a day's or an hour's run failed\n");
            ++sum.failures;
        }
    }

    std::printf("\n== the huge screen ==\n");
    {
        // A second of /s on the largest screen against one on the smallest of the era's,
        // whole processes (start-up and end included), the two taking turns.
        const int reps = sum.shortMode ? 7 : 21;
        std::vector<double> huge, small;
        bool ok = true;
        for (int i = 0; i < reps && ok; ++i) {
            ProgramRun a = Spawn({ZANDREL_BINARY, "/s"}, SaverEnv("640x480", 1));
            ProgramRun b = Spawn({ZANDREL_BINARY, "/s"}, SaverEnv("4096x4096", 1));
            ok = a.ok && b.ok;
            small.push_back(a.seconds * 1000);
            huge.push_back(b.seconds * 1000);
        }
        if (ok) {
            char what[80], base[64];
            std::snprintf(what, sizeof what, "a 1-s run at 4096x4096: %.1f ms, x 640x480",
                          Median(huge));
            std::snprintf(base, sizeof base, "(640x480: %.1f ms; median of %d)", Median(small),
                          reps);
            // What is left is the kernel's: 64 MB of fresh pages cleared for the screen, and
            // handed back at the end.
            sum.Check(what, Median(huge) / Median(small), 6, "x", base);
        } else {
            std::printf("a 1-s run failed\n");
            ++sum.failures;
        }
    }

    std::printf("\n== start-up ==\n");
    {
        const int reps = sum.shortMode ? 15 : 41;
        std::vector<double> tz, tt;
        bool ok = true;
        for (int i = 0; i < reps; ++i) {
            ProgramRun z = Spawn({ZANDREL_BINARY, "/s"}, SaverEnv("640x480", 0));
            ProgramRun t = Spawn({"/bin/true"}, {});
            ok = ok && z.ok && t.ok;
            tz.push_back(z.seconds * 1000);
            tt.push_back(t.seconds * 1000);
        }
        if (ok) {
            double z = Median(tz), t = Median(tt);
            char base[64];
            std::snprintf(base, sizeof base, "(median of %d)", reps);
            sum.Check("/s with ZANDREL_SECONDS=0, ms", z, 15, "ms", base);
            std::snprintf(base, sizeof base, "(/bin/true: %.2f ms)", t);
            // What is left: an early exit is ~2x /bin/true (exec, the 5 shared libraries,
            // libstdc++ linked in), and the kernel's fresh pages are most of the rest: ~300
            // for the 640x480 screen (populated in one call), ~135 for the desktop's copy.
            sum.Check("  x /bin/true", z / t, 5, "x", base);
        } else {
            std::printf("a start-up run failed\n");
            ++sum.failures;
        }
    }

    std::error_code ec;
    std::filesystem::remove_all(SettingsDir(), ec);
    if (sum.shortMode && sum.failures) {
        std::printf("\n%d figure(s) past 1.5 times their target\n", sum.failures);
        return 1;
    }
    return 0;
}
