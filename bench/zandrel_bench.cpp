// zandrel_bench.cpp — the cost of the saver's animation step and of an hour of running.
//
// BM_MoveImage_*: one MoveImage step on a full-screen saver window of that size;
// BM_memcpy_*: copying the bytes one step moves (the 150 x 68 picture and the swath,
// 4 bytes a pixel), the floor a step cannot beat; BM_SaverHour: 72000 ticks of the saver
// with sound on, on the headless virtual clock. After the runs, the step is compared with
// its copy (target: at most 3 times) and the hour with one second of real time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/system.h"
#include "frame/skeleton.h"
#include "host/run.h"
#include "resources/zandrel_resources.h"
#include "saver/bouncer.h"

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

void MoveImageOn(benchmark::State& state, int w, int h) {
    SaverWindow saver(w, h);
    if (!hMainWindow) {
        state.SkipWithError("the saver window could not be created");
        return;
    }
    for (auto _ : state) MoveImage(hMainWindow);
    state.SetItemsProcessed(state.iterations());
}

// The bytes one step moves at the default speed: the picture and a swath 3 columns wide.
constexpr size_t kStepBytes = (150 * 68 + 3 * 68) * 4;

void MemcpyStep(benchmark::State& state) {
    std::vector<uint8_t> src(kStepBytes, 0x5A), dst(kStepBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kStepBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStepBytes));
}

void BM_MoveImage_640x480(benchmark::State& state) { MoveImageOn(state, 640, 480); }
void BM_MoveImage_1920x1080(benchmark::State& state) { MoveImageOn(state, 1920, 1080); }
// The copy does not depend on the screen size; both baselines pair with their step.
void BM_memcpy_640x480(benchmark::State& state) { MemcpyStep(state); }
void BM_memcpy_1920x1080(benchmark::State& state) { MemcpyStep(state); }

// An hour: the host presses Escape 3600 virtual seconds after the start, that is after
// 72000 ticks of 50 ms, and the saver ends without a password.
void BM_SaverHour(benchmark::State& state) {
    for (auto _ : state) {
        zp::HostOptions opts;
        opts.seconds = 3600;
        zp::RunResult r =
            zp::RunHeadless(WINMAIN, ZandrelResources(), ScreenConfig(640, 480), "/s", "", opts);
        if (r.exitCode != 0) {
            state.SkipWithError(("the saver ended with " + std::to_string(r.exitCode)).c_str());
            return;
        }
        state.counters["virtual_s"] = double(r.endMs) / 1000.0;
    }
}

// The hour comes first and runs once: the module's data segment is not made anew between
// runs in one process, and a saver window that has once seen the cursor far from its baseline
// (the windows of the step benchmarks lose the activation when they go) stays closing.
BENCHMARK(BM_SaverHour)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveImage_640x480);
BENCHMARK(BM_MoveImage_1920x1080);
BENCHMARK(BM_memcpy_640x480);
BENCHMARK(BM_memcpy_1920x1080);

// Keeps each benchmark's real time per iteration, in nanoseconds, for the summary.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                ns[r.benchmark_name()] = r.GetAdjustedRealTime() *
                                         benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                         benchmark::GetTimeUnitMultiplier(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    for (const char* size : {"640x480", "1920x1080"}) {
        auto step = collector.ns.find(std::string("BM_MoveImage_") + size);
        auto copy = collector.ns.find(std::string("BM_memcpy_") + size);
        if (step == collector.ns.end() || copy == collector.ns.end() || copy->second <= 0) continue;
        double ratio = step->second / copy->second;
        std::printf("MoveImage %s: %.0f ns a step, %.1f x its memcpy baseline (target <= 3x): %s\n",
                    size, step->second, ratio, ratio <= 3.0 ? "met" : "NOT met");
    }
    auto hour = collector.ns.find("BM_SaverHour/iterations:1");
    if (hour != collector.ns.end()) {
        double s = hour->second / 1e9;
        std::printf("Saver hour (72000 ticks, sound on): %.3f s of real time (target < 1 s): %s\n",
                    s, s < 1.0 ? "met" : "NOT met");
    }
    std::error_code ec;
    std::filesystem::remove_all(SettingsDir(), ec);
    return 0;
}
