// daemon_args.cpp — XScreenSaver's options taken off the end of the command line.
#include "host/daemon_args.h"

#include <charconv>
#include <cstdio>

namespace zp {

// At most 16 digits get through, so from_chars cannot overflow 64 bits in either base before the
// 32-bit check. It stops at the first non-digit, so p == last refuses trailing text; a bare "0x"
// is read as decimal and fails there.
bool ParseWindowId(const std::string& s, uint64_t& out) {
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const char* first = s.data() + (hex ? 2 : 0);
    const char* last = s.data() + s.size();
    if (first == last || last - first > 16) return false;
    auto [p, ec] = std::from_chars(first, last, out, hex ? 16 : 10);
    return ec == std::errc() && p == last && out != 0 && out <= 0xFFFFFFFFu;
}

DaemonArgs TakeDaemonArgs(std::vector<std::string> args) {
    DaemonArgs r;
    for (;;) {
        const size_t n = args.size();
        if (n >= 1 && (args[n - 1] == "-root" || args[n - 1] == "--root")) {
            // The scan runs from the right, so the first window found stays and options further
            // left are only removed: "a -root --window-id 0x5" leaves "a" and window 5.
            if (!r.window) r.window = kRootWindow;
            args.pop_back();
            continue;
        }
        if (n >= 2 && (args[n - 2] == "-window-id" || args[n - 2] == "--window-id")) {
            uint64_t id = 0;
            if (!ParseWindowId(args[n - 1], id)) {
                r.error = args[n - 2] + " " + args[n - 1] +
                          ": expected an X window id (as in 0x400008, or decimal)";
                break;
            }
            if (!r.window) r.window = id;
            args.resize(n - 2);
            continue;
        }
        // A window option with nothing after it is as malformed as one with a bad id.
        if (n >= 1 && (args[n - 1] == "-window-id" || args[n - 1] == "--window-id")) {
            r.error = args[n - 1] + ": expected an X window id after it (as in 0x400008)";
            break;
        }
        // The first other word ends the scan, so "-root foo" stays whole for the module.
        break;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) r.commandLine += ' ';
        r.commandLine += args[i];
    }
    return r;
}

void PutWindowIdInto(const DaemonArgs& args, Environment& env) {
    if (args.window == 0 || args.window == kRootWindow) return;
    char id[24];
    std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(args.window));
    // Replaces a value inherited from the environment, so the command line wins.
    env["XSCREENSAVER_WINDOW"] = id;
}

void PutRootWindowInto(const DaemonArgs& args, ConfigResult& setup) {
    HostOptions& o = setup.setup.options;
    // The backend is known only after ParseEnvironment has chosen the face.
    if (args.window != kRootWindow || o.backend != BackendKind::Live) return;
    o.hostWindow = kRootWindow;
    if (o.fullscreen || o.screenGiven)
        setup.warnings +=
            "ZANDREL_FULLSCREEN and ZANDREL_SCREEN are not used on the root window (-root); "
            "ignored\n";
    // Cleared only after the test above, which needs the values as given.
    o.fullscreen = o.screenGiven = false;
}

}  // namespace zp
