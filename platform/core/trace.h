// trace.h — the observable-effects trace of the emulated system.
//
// One line per effect, each starting with the time in milliseconds since the
// start ("1250 timer set 200 50"). Lines are kept in memory, for tests (the
// program keeps none: a run of days would hold them all), and written to a
// file when the host asks for one. Misuse of the API by a caller
// (a stale handle, a DC of the wrong kind) is traced as a "diag" line.
// Nothing typed into a password field ever reaches the trace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

class Trace {
public:
    explicit Trace(std::function<uint32_t()> now) : now_(std::move(now)) {}
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Opens (truncates) a trace file; false when it cannot be written.
    bool OpenFile(const std::string& path);
    // False once a line could not be written to the open trace file (a full disk).
    bool FileWritten() const { return !fileFailed_; }
    // Why the trace file could not be written (the system's words), once FileWritten is false.
    std::string FileError() const;
    // Adds one line; printf-style.
    void Line(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Adds a caller-fault diagnostic: "diag <text>".
    void Diag(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // keep false: lines from now on go to the file only, and those kept so far are
    // dropped (after OpenFile, they are in the file already).
    void KeepLines(bool keep) {
        keep_ = keep;
        if (!keep) lines_ = {};
    }
    const std::vector<std::string>& Lines() const { return lines_; }
    // Lines without their time stamp, for tests that care about order only.
    std::vector<std::string> Events() const;
    void Clear() { lines_.clear(); }
    // Quotes a text for a trace line: "..." with \n, \t, \" and \\ escaped and
    // other control bytes as \xNN.
    static std::string Quote(const std::string& s);
    // A text for a trace line as it is, but for control bytes (below 0x20, and 0x7F),
    // which become \xNN, so that a line stays one line.
    static std::string Printable(std::string_view s);

private:
    void Add(std::string text);
    // Notes the first write to the trace file that failed, and why.
    void Failed();
    std::function<uint32_t()> now_;
    std::vector<std::string> lines_;
    bool keep_ = true;
    std::FILE* file_ = nullptr;
    bool fileFailed_ = false;
    int fileErrno_ = 0;  // errno at the first failure to open or write the file
};

}  // namespace zp
