// harness.cpp — the measuring machinery of the benchmark (see harness.h).
#include "harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

// Replaces the global operator new so that allocations can be counted, and times child processes
// by spawning them with stdout on a pipe and reading their resource usage when they are reaped.
// RunSelf goes through RunChild, which takes the child's first two printed numbers as its own time
// and peak memory. RunPairs and MedianCollector reduce repeated timings to medians, and Summary
// prints figures and adds up failures. The allocation counter and the settings folder are shared
// by the whole process; the other results live in the objects that hold them.
extern char** environ;

// ------------------------------------------------------------------ allocation counting
// Every heap allocation of this program goes through here, so a stretch of code can be asked
// how many it made.
namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// The replacements below pair malloc with free; GCC cannot see that they replace the pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory, so a request for 0 bytes
    // asks for 1.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Forwards to the scalar form, which does the counting, so an array adds one to the counter and
// not one per element.
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace zbench {

long Allocations() { return g_allocations.load(std::memory_order_relaxed); }

const std::string& SettingsDir() {
    // The static initialiser makes the folder on the first call, and later calls return the same
    // path. mkdtemp writes the unique name over the X's in place, hence the mutable d.data().
    static const std::string dir = [] {
        std::string d = (std::filesystem::temp_directory_path() / "zandrel-bench-XXXXXX").string();
        return std::string(mkdtemp(d.data()) ? d.c_str() : "");
    }();
    return dir;
}

void RemoveSettingsDir() {
    std::error_code ec;
    std::filesystem::remove_all(SettingsDir(), ec);
}

std::string Format(const char* format, ...) {
    // vsnprintf cuts the text to fit, so a result holds at most 255 characters.
    char buf[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// ------------------------------------------------------------------ child processes

ChildRun RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    // These arrays only borrow the characters of argv and env, and each ends in the null pointer
    // that posix_spawn needs.
    std::vector<char*> a, e;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    ChildRun r;
    int out[2];
    if (::pipe(out) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    pid_t pid = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const bool started =
        posix_spawn(&pid, a[0], &fa, nullptr, a.data(), env.empty() ? environ : e.data()) == 0;
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    std::string text;
    char buf[256];
    // The output is drained before wait4, since a child that filled the pipe would block and never
    // exit. End of file can arrive here only because the parent has closed its own write end.
    for (ssize_t n; started && (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
    ::close(out[0]);
    if (!started) return r;
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid) return r;
    r.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peakKiB = ru.ru_maxrss;
    r.cpuS = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
             double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    long ownKiB = 0;
    // Output of "0.125 20480" gives reportedS 0.125 and peakKiB 20480. With a single number
    // reportedS is still set, but the peak stays the one from rusage.
    if (std::sscanf(text.c_str(), "%lf %ld", &r.reportedS, &ownKiB) == 2 && ownKiB > 0)
        r.peakKiB = ownKiB;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

ChildRun RunSelf(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {std::filesystem::read_symlink("/proc/self/exe").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunChild(argv, {});
}

long OwnPeakKiB() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    long kib = 0;
    char line[256];
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    if (f) std::fclose(f);
    return kib;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // With an even count this is the upper of the two middle values: 1, 2, 3, 4 gives 3.
    return v[v.size() / 2];
}

Pairs RunPairs(int times, const std::function<double()>& base,
               const std::function<double()>& measured) {
    std::vector<double> bases, measures, ratios;
    Pairs p;
    for (int i = 0; i < times; ++i) {
        // The two take turns at going first, so that a machine getting faster or slower
        // within a pair weighs on both sides alike.
        double b = 0, m = 0;
        if (i % 2 == 0) {
            b = base();
            m = measured();
        } else {
            m = measured();
            b = base();
        }
        // A zero baseline is refused too, as it is the divisor below. One bad pair gives up the
        // whole series, and p goes back with ok still false.
        if (b <= 0 || m < 0) return p;
        bases.push_back(b);
        measures.push_back(m);
        ratios.push_back(m / b);
    }
    if (ratios.empty()) return p;
    p.ok = true;
    // The ratio is the median of the ratios, not the quotient of the medians: pairs 1/2, 2/2 and
    // 4/12 (base/measured) give ratios 2, 1 and 3, so 2, while both medians are 2.
    p.base = Median(bases), p.measured = Median(measures), p.ratio = Median(ratios);
    p.lowestRatio = *std::min_element(ratios.begin(), ratios.end());
    p.highestRatio = *std::max_element(ratios.begin(), ratios.end());
    p.fastestMeasured = *std::min_element(measures.begin(), measures.end());
    p.slowestMeasured = *std::max_element(measures.begin(), measures.end());
    return p;
}

// ------------------------------------------------------------------ Google Benchmark's times

void MedianCollector::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& r : runs) {
        if (r.error_occurred) continue;
        const std::string name = r.run_name.function_name;
        // The adjusted time is in the run's own unit: 2.5 microseconds is divided by 1e6 and
        // multiplied by 1e9, giving 2500.
        const double t = r.GetAdjustedRealTime() *
                         benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                         benchmark::GetTimeUnitMultiplier(r.time_unit);
        if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
            ns_[name] = t;
            hasMedian_[name] = true;
        } else if (r.run_type == Run::RT_Iteration && !hasMedian_[name]) {
            ns_[name] = t;  // replaced by the median when there is one
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

double MedianCollector::Ns(const std::string& name) const {
    auto it = ns_.find(name);
    return it == ns_.end() ? -1 : it->second;
}

// ------------------------------------------------------------------ the summary

void Summary::Check(const std::string& what, double value, double limit, const char* unit,
                    const std::string& baseline) {
    const char* verdict = value <= limit               ? "met"
                          : value <= kFailPast * limit ? "NOT met"
                                                       : "FAILED";
    // With a limit of 2, a value of 2 is met, 3 is NOT met but adds no failure, and 3.1 is FAILED
    // and counted.
    if (value > kFailPast * limit) ++failures_;
    std::printf("%-50s %9.3f %-2s %s (target <= %g): %s\n", what.c_str(), value, unit,
                baseline.c_str(), limit, verdict);
}

void Summary::Show(const std::string& what, double value, const char* unit,
                   const std::string& note) {
    std::printf("%-50s %9.3f %-2s %s\n", what.c_str(), value, unit, note.c_str());
}

void Summary::Failed(const std::string& what) {
    std::printf("%s failed\n", what.c_str());
    ++failures_;
}

void Summary::Section(const std::string& title) { std::printf("\n== %s ==\n", title.c_str()); }

}  // namespace zbench
