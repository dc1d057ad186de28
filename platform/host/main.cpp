// main.cpp — the program's start-up: the host settings from the environment,
// the emulated system over the module's resources, the desktop, the run.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/file_read.h"
#include "core/system.h"
#include "host/config.h"
#include "host/daemon_args.h"
#include "host/desktop.h"
#include "host/faces.h"
#include "host/run.h"
#include "host/script.h"
#include "resources/zandrel_resources.h"
#include "win16.h"

namespace {

// A file the run is to write must be one that can be written, found out before the run rather
// than at its end: its folder exists, it is no folder itself, and it opens for writing (a
// file made only to find that out is removed again).
bool CheckOutput(const char* variable, const std::string& path) {
    if (path.empty()) return true;
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!dir.empty() && !std::filesystem::is_directory(dir, ec)) {
        std::cerr << "zandrel: " << variable << "=" << path << ": the folder " << dir.string()
                  << " does not exist\n";
        return false;
    }
    if (std::filesystem::is_directory(path, ec)) {
        std::cerr << "zandrel: " << variable << "=" << path << ": a folder, not a file\n";
        return false;
    }
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    // Without blocking: a FIFO nobody reads would otherwise hold the program here.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::cerr << "zandrel: " << variable << "=" << path
                  << ": cannot be written: " << std::strerror(errno) << "\n";
        return false;
    }
    ::close(fd);
    if (!existed) ::unlink(path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Screen-sized buffers (a desktop picture read, the screen's first copy) are handed back
    // to the system when freed, not kept in the heap for the rest of a long run.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // Past a limit on file sizes (ulimit -f) a write fails, as on a full disk, instead of
    // killing the program in the middle of it: a save then fails aloud and leaves the old
    // file, and a recording that cannot be written whole is removed.
    std::signal(SIGXFSZ, SIG_IGN);
    // The module's command line: the arguments joined by single blanks, as given, once
    // XScreenSaver's own options have been taken off their end.
    zp::DaemonArgs daemon = zp::TakeDaemonArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (!daemon.error.empty()) {
        std::cerr << "zandrel: " << daemon.error << "\n";
        return 2;
    }
    const std::string& cmdLine = daemon.commandLine;

    zp::Environment env = zp::ReadProcessEnvironment();
    zp::PutWindowIdInto(daemon, env);
    zp::ConfigResult setup = zp::ParseEnvironment(env);
    zp::PutRootWindowInto(daemon, setup);
    std::istringstream warnings(setup.warnings);
    for (std::string w; std::getline(warnings, w);) std::cerr << "zandrel: " << w << "\n";
    if (!setup.ok) {
        std::cerr << "zandrel: " << setup.error << "\n";
        return 2;
    }
    if (auto refusal = zp::NoSettingsFolder(env)) {
        std::cerr << "zandrel: " << *refusal << "\n";
        return 2;
    }
    zp::Config& config = setup.setup.config;
    zp::HostOptions& opts = setup.setup.options;

    // The settings folder is made when a setting is first written: a run that only reads
    // (the saver) leaves no empty folder behind.
    if (!config.settingsDir.empty()) {
        std::error_code ec;
        if (std::filesystem::exists(config.settingsDir, ec) &&
            !std::filesystem::is_directory(config.settingsDir, ec)) {
            std::cerr << "zandrel: the settings folder " << config.settingsDir
                      << " is not a folder\n";
            return 2;
        }
    }
    if (!CheckOutput("ZANDREL_RECORD", opts.recordPath) ||
        !CheckOutput("ZANDREL_AUDIO", opts.audioPath) ||
        !CheckOutput("ZANDREL_TRACE", opts.tracePath))
        return 2;

    std::vector<zp::ScriptEvent> events;
    if (!opts.scriptPath.empty()) {
        zp::FileRead text = zp::ReadRegularFile(opts.scriptPath, zp::kMaxScriptBytes);
        if (!text.ok()) {
            std::cerr << "zandrel: script " << opts.scriptPath << ": cannot read it"
                      << (text.status == zp::FileRead::Status::Missing ? "" : ": " + text.why)
                      << "\n";
            return 2;
        }
        zp::ScriptResult script =
            zp::ParseScript(text.bytes, config.screenWidth, config.screenHeight);
        if (!script.ok) {
            std::cerr << "zandrel: script " << opts.scriptPath << ":" << script.errorLine << ": "
                      << script.error << "\n";
            return 2;
        }
        events = std::move(script.events);
    }

    // The face is opened before the System is built: its screen size may be the desktop's.
    std::unique_ptr<zp::HostedBackend> face =
        zp::OpenFace(opts, config, std::move(events), std::cout, std::cerr);
    if (!face) return 2;

    int code = 0, endSignal = 0;
    {
        zp::System sys(config, &ZandrelResources());
        sys.SayTo(&std::cerr);
        opts.keepHistory = false;  // memory flat over days
        if (!face->GivesDesktop()) zp::PrepareDesktop(sys, std::cerr);
        face->Attach(sys);
        sys.SetBackend(std::move(face));
        code = zp::RunModule(sys, &WINMAIN, cmdLine, opts);
        endSignal = sys.backend().EndSignal();
    }  // the trace is closed and the live face gone, its signal handlers given back
    if (opts.backend == zp::BackendKind::Headless && opts.recordPath.empty())
        std::cout << "zandrel: ran headless, so nothing was shown; to see it, set "
                     "ZANDREL_RECORD=FILE.gif (a recording of the screen) or run it on a "
                     "desktop (DISPLAY)\n";
    if (endSignal) {
        // Ended by SIGTERM with everything written: the program dies of that signal, as a
        // daemon's hacks do, so the daemon (or a shell) sees what ended it.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        std::signal(endSignal, SIG_DFL);
        std::raise(endSignal);
    }
    return code;
}
