// harness.h — how the benchmark measures: heap allocations counted, runs of a program in a
// child process, pairs of runs against a baseline, and the summary that sets each figure
// beside its baseline and its target.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zbench {

// Heap allocations this process has made so far (every operator new is counted: the step's
// figure of heap allocations needs it).
long Allocations();

// A private settings folder, so that no control.ini of the machine is read; removed by
// RemoveSettingsDir.
const std::string& SettingsDir();
void RemoveSettingsDir();

// One run of a program in a child process.
struct ChildRun {
    bool ok = false;       // it started and exited with 0
    double wallS = 0;      // from the start to the exit, process start-up included
    double reportedS = 0;  // what the child printed first on its stdout (0 when nothing)
    // Its peak resident memory: what the child printed second (its own VmHWM, OwnPeakKiB),
    // else the rusage's, which also counts the pages of this program it was started from.
    long peakKiB = 0;
    double cpuS = 0;  // its CPU, user + system, all its threads, start-up included
};
ChildRun RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env);
// This program again, with args: a run of the module needs a process of its own, since the
// module's data segment is fresh only at process start, as it was on the old platform.
ChildRun RunSelf(const std::vector<std::string>& args);
// This process's own peak resident memory in KiB (VmHWM), for a child to report.
long OwnPeakKiB();

double Median(std::vector<double> v);

// `times` pairs of runs, each a baseline run and a measured run right after each other (the
// baseline first in every other pair, the measured run first in the rest). The machine's
// speed drifts by a third from minute to minute, and the two runs of a pair see the same of
// it, so the figure is the median of the pairs' ratios.
struct Pairs {
    bool ok = false;
    double base = 0, measured = 0, ratio = 0;  // medians
    double lowestRatio = 0, highestRatio = 0;  // how far the machine drifted
    double fastestMeasured = 0, slowestMeasured = 0;
};
// Each function gives the seconds of one run, or a negative number when the run failed.
Pairs RunPairs(int times, const std::function<double()>& base,
               const std::function<double()>& measured);

// Each Google Benchmark's real time per iteration, in nanoseconds: the median of its
// repetitions (which run interleaved with the others', so a step and its baseline see the
// same state of the machine), or its one run.
class MedianCollector : public benchmark::ConsoleReporter {
public:
    MedianCollector() : ConsoleReporter(OO_Tabular) {}  // no colours: the output goes to CI logs
    void ReportRuns(const std::vector<Run>& runs) override;
    // The time of the benchmark named, or a negative number when it did not run.
    double Ns(const std::string& name) const;

private:
    std::map<std::string, double> ns_;
    std::map<std::string, bool> hasMedian_;
};

// The figures, printed as they come, each against its target.
class Summary {
public:
    explicit Summary(bool shortMode) : shortMode_(shortMode) {}
    bool shortMode() const { return shortMode_; }
    // One figure against its target; limit is the largest value that meets it.
    void Check(const std::string& what, double value, double limit, const char* unit,
               const std::string& baseline);
    // A figure without a target, shown beside its baseline.
    void Show(const std::string& what, double value, const char* unit, const std::string& note);
    // A measurement that could not be made counts as a failure.
    void Failed(const std::string& what);
    void Section(const std::string& title);
    // Short mode fails past this many times a target: a figure that far off is a fault of
    // the build, not the machine's noise (the recorded hours, whose one-off work moves a
    // single pair's ratio most, take the median of more pairs for it).
    static constexpr double kFailPast = 1.5;
    // Figures past kFailPast times their target, and measurements that failed.
    int failures() const { return failures_; }

private:
    bool shortMode_;
    int failures_ = 0;
};

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zbench
