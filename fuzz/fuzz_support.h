// fuzz_support.h — what every fuzz target shares: a finding that stops the run with a
// message, and a private scratch folder for the targets that need files.
//
// A finding prints one line on stderr and aborts, so libFuzzer keeps the input as a crash.
// Messages never carry a password or its stored form.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zfuzz {

[[noreturn]] inline void Finding(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "finding: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::fflush(stderr);
    std::abort();
}

#define ZFUZZ_CHECK(cond, ...)                                              \
    do {                                                                    \
        if (!(cond)) ::zfuzz::Finding(#cond, ::zfuzz::Detail(__VA_ARGS__)); \
    } while (0)

inline std::string Detail() { return {}; }
inline std::string Detail(const std::string& s) { return s; }

// A folder of this process's own, on a memory file system when there is one (the settings
// service flushes every write to disk), removed at exit.
inline const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
        std::string tmpl = (base / "zandrel-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) Finding("cannot make a scratch folder");
        std::filesystem::path made = tmpl;
        static std::filesystem::path toRemove = made;
        std::atexit([] {
            std::error_code e;
            std::filesystem::remove_all(toRemove, e);
        });
        return made;
    }();
    return dir;
}

// Text for a message: printable bytes as they are, others as \xNN, at most max bytes.
inline std::string Shown(const std::string& s, size_t max = 80) {
    std::string out;
    for (size_t i = 0; i < s.size() && i < max; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        }
    }
    if (s.size() > max) out += "...";
    return out;
}

}  // namespace zfuzz
