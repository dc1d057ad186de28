// run.h — running the module under a host: start-up trace, the call of the
// module's entry, a forced stop, and the end of the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/system.h"
#include "host/host_options.h"
#include "win16.h"

namespace zp {

struct ResourceImage;

// The module's entry, as the platform's start-up calls it.
using EntryFn = SHORT (*)(HINSTANCE, HINSTANCE, LPSTR, SHORT);

// Runs the module on sys, whose backend must be installed: opens the trace
// file when opts names one (false → message on stderr, exit code 2), traces
// `start "<command line>"`, calls entry with the module instance, a previous
// instance when the config asks for one, a writable copy of cmdLine and
// SW_SHOWNORMAL, turns a ForcedStop into its exit code, traces `exit <code>`
// and lets the backend finish (write its recordings). Returns the run's exit
// code: the module's, or 2 when a recording or the trace file could not be
// written.
int RunModule(System& sys, EntryFn entry, const std::string& cmdLine, HostOptions& opts);

// What a headless run left behind, for tests.
struct RunResult {
    int exitCode = 0;
    std::vector<std::string> trace;  // every trace line, with its time stamp
    std::string errors;              // what the host wrote to stderr during the run
    std::string output;              // what it wrote to stdout (where recordings went)
    uint32_t endMs = 0;              // the virtual time at which the module ended
    Holdings held;                   // what was still held once the module had ended
    // The final screen (0x00RRGGBB, row-major) when opts.captureScreen was set.
    std::vector<uint32_t> screen;
    int screenWidth = 0, screenHeight = 0;
};

// Builds a System over image with config, draws (or loads) the desktop as the
// program does, installs a headless backend fed by scriptText (script syntax as
// in ZANDREL_SCRIPT), runs entry with cmdLine and tears everything down again.
// A script that does not parse gives exit code 2 and the message in errors,
// without running the module. Only one System exists at a time: do not call
// this while another (a test fixture's) is alive. opts.atEnd, when set, sees the system after the
// module has ended and before the recordings are written.
RunResult RunHeadless(EntryFn entry, const ResourceImage& image, Config config, std::string cmdLine,
                      std::string scriptText, HostOptions opts);

}  // namespace zp
