// daemon_args.h — the options a screen-saver daemon and its settings tool add to the end of
// a hack's command line, taken off before the module sees the rest.
//
// XScreenSaver's settings tool runs the preview as the `programs:` line with
// ` --window-id 0xID` appended; hacks also know `-root` (draw on the root window). The module
// compares its whole command line, so these must not reach it: only options at the very end
// are taken, one or two words each, and anything before them is the module's, as given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/config.h"

namespace zp {

// HostOptions::hostWindow for `-root`: the root window of the display, whose id the live face
// looks up when it opens the display.
inline constexpr uint64_t kRootWindow = ~uint64_t{0};

struct DaemonArgs {
    std::string commandLine;  // the module's: the words left, joined by single blanks as given
    uint64_t window = 0;      // the window named (kRootWindow for -root); 0: none
    std::string error;        // a window option without a usable id: one line
};

// Takes `-window-id ID`, `--window-id ID`, `-root` and `--root` off the end of args (the
// program's arguments without its name), as often as they come there. When several name a
// window, the rightmost wins: the settings tool appends its preview's window to whatever the
// user's line says.
DaemonArgs TakeDaemonArgs(std::vector<std::string> args);

// A window id as XScreenSaver writes it: "0x" and hex digits, or decimal digits; not 0 and
// within 32 bits. False when s is none.
bool ParseWindowId(const std::string& s, uint64_t& out);

// Puts the window the command line named into the settings: an id as XSCREENSAVER_WINDOW
// would give it (into env, before ParseEnvironment); the root window after it, since its id
// is known only on the display (the live face finds it), and only when the live face runs.
void PutWindowIdInto(const DaemonArgs& args, Environment& env);
void PutRootWindowInto(const DaemonArgs& args, ConfigResult& setup);

}  // namespace zp
