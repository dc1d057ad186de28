// run_support.h — whole runs of the module under the headless host, for the tests that
// follow a run from its command line to its exit code: a private settings directory, the
// run itself, and questions about its trace.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/run.h"
#include "password/password.h"
#include "resources/zandrel_resources.h"
#include "support/temp_dir.h"
#include "win16.h"

namespace ztest {

// The stored form of a typed password, as the settings file keeps it.
inline std::string Stored(const char* typed) {
    char buf[PW_BUFSIZE];
    std::strncpy(buf, typed, sizeof buf - 1);
    buf[sizeof buf - 1] = 0;
    ConvertString(buf);
    return buf;
}

class ModuleRun : public ::testing::Test {
protected:
    void SetUp() override {
        config.settingsDir = dir_.string();
        options.seconds = 2;
    }

    // Runs the module's entry with this command line and script.
    zp::RunResult Run(const std::string& cmdLine, const std::string& script = "") {
        result = zp::RunHeadless(WINMAIN, ZandrelResources(), config, cmdLine, script, options);
        return result;
    }

    std::string IniPath() const { return (dir_ / "control.ini").string(); }
    void WriteIni(const std::string& text) const {
        std::ofstream(IniPath(), std::ios::binary) << text;
    }
    std::string ReadIni() const {
        std::ifstream in(IniPath(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool IniExists() const { return std::filesystem::exists(IniPath()); }

    // Trace lines without their time, that start with prefix.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& l : result.trace) {
            size_t sp = l.find(' ');
            std::string ev = sp == std::string::npos ? l : l.substr(sp + 1);
            if (ev.compare(0, prefix.size(), prefix) == 0) out.push_back(ev);
        }
        return out;
    }
    int Count(const std::string& prefix) const { return int(Lines(prefix).size()); }
    // The time of the first trace line that starts with prefix, or -1.
    long TimeOf(const std::string& prefix, int nth = 0) const {
        for (const std::string& l : result.trace) {
            size_t sp = l.find(' ');
            if (sp == std::string::npos) continue;
            if (l.compare(sp + 1, prefix.size(), prefix) == 0 && nth-- == 0)
                return std::stol(l.substr(0, sp));
        }
        return -1;
    }
    // The position in the trace of the nth line that contains text, or -1.
    int Index(const std::string& text, int nth = 0) const {
        for (size_t i = 0; i < result.trace.size(); ++i)
            if (result.trace[i].find(text) != std::string::npos && nth-- == 0) return int(i);
        return -1;
    }
    std::string TraceText() const {
        std::string all;
        for (const std::string& l : result.trace) all += l + "\n";
        return all;
    }

    zp::Config config;
    zp::HostOptions options;
    zp::RunResult result;
    TempDir temp_;
    const std::filesystem::path dir_ = temp_.path();
};

}  // namespace ztest
