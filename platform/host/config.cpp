// config.cpp — the host settings: environment variables to Config and HostOptions.
#include "host/config.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "host/daemon_args.h"
#include "host/faces.h"
#include "host/gif_recorder.h"
#include "kernel/text.h"

extern char** environ;

namespace zp {

namespace {

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() > suffix.size() && AnsiEqualNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// A whole decimal number in [lo, hi]; no sign, no blanks, no trailing text.
bool ParseNumber(const std::string& s, int64_t lo, int64_t hi, int64_t& out) {
    if (s.empty() || s.size() > 18) return false;
    if (!std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= lo && out <= hi;
}

const std::set<std::string>& KnownVariables() {
    static const std::set<std::string> known = {
        "ZANDREL_BACKEND", "ZANDREL_SCREEN",     "ZANDREL_SETTINGS_DIR", "ZANDREL_DESKTOP",
        "ZANDREL_RECORD",  "ZANDREL_AUDIO",      "ZANDREL_SCRIPT",       "ZANDREL_TRACE",
        "ZANDREL_SECONDS", "ZANDREL_FULLSCREEN", "ZANDREL_TIME"};
    return known;
}

}  // namespace

ConfigResult ParseEnvironment(const Environment& env, bool liveBuilt) {
    ConfigResult r;
    auto get = [&](const char* name) -> std::string {
        auto it = env.find(name);
        return it == env.end() ? std::string() : it->second;
    };
    auto fail = [&](std::string msg) {
        r.ok = false;
        r.error = std::move(msg);
        return r;
    };
    Config& c = r.setup.config;
    HostOptions& o = r.setup.options;

    const bool display = !get("DISPLAY").empty() || !get("WAYLAND_DISPLAY").empty();
    const std::string hostWindow = get("XSCREENSAVER_WINDOW");
    if (!hostWindow.empty() && !ParseWindowId(hostWindow, o.hostWindow))
        return fail("XSCREENSAVER_WINDOW=" + hostWindow +
                    ": expected an X window id (as in 0x400008, or decimal)");
    std::string backend = get("ZANDREL_BACKEND");
    if (!backend.empty()) {
        std::string b = AnsiLowerText(backend);
        if (b == "live") {
            if (!liveBuilt)
                return fail("ZANDREL_BACKEND=" + backend +
                            ": this program was built without the live backend (no SDL2); "
                            "use headless");
            if (!display)
                return fail("ZANDREL_BACKEND=" + backend +
                            ": no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                            "use headless");
            o.backend = BackendKind::Live;
        } else if (b == "headless") {
            o.backend = BackendKind::Headless;
        } else if (b == "web") {
            if (!FaceBuilt(BackendKind::Web))
                return fail("ZANDREL_BACKEND=" + backend +
                            ": the web face runs only in the web build, in a browser page");
            o.backend = BackendKind::Web;
        } else {
            return fail("ZANDREL_BACKEND=" + backend +
                        ": unknown backend (known: headless, live, web)");
        }
        o.backendChosen = true;
    } else if (FaceBuilt(BackendKind::Web)) {
        // A browser page is the web build's one place to run.
        o.backend = BackendKind::Web;
    } else if (o.hostWindow) {
        // A screen-saver daemon started us to draw into its window.
        if (!liveBuilt)
            return fail(
                "XSCREENSAVER_WINDOW is set, but this program was built without the "
                "live backend (no SDL2)");
        if (get("DISPLAY").empty()) return fail("XSCREENSAVER_WINDOW is set, but DISPLAY is not");
        o.backend = BackendKind::Live;
    } else {
        o.backend = liveBuilt && display && get("ZANDREL_SCRIPT").empty() ? BackendKind::Live
                                                                          : BackendKind::Headless;
    }
    // Only the live face draws into a handed window.
    if (o.backend != BackendKind::Live) o.hostWindow = 0;

    std::string fullscreen = get("ZANDREL_FULLSCREEN");
    if (!fullscreen.empty()) {
        if (fullscreen != "0" && fullscreen != "1")
            return fail("ZANDREL_FULLSCREEN=" + fullscreen +
                        ": expected 1 (the whole desktop) or 0");
        o.fullscreen = fullscreen == "1";
    }

    std::string screen = get("ZANDREL_SCREEN");
    if (!screen.empty()) {
        auto x = screen.find_first_of("xX");
        int64_t w = 0, h = 0;
        if (x == std::string::npos ||
            !ParseNumber(screen.substr(0, x), kMinScreenSide, kMaxScreenSide, w) ||
            !ParseNumber(screen.substr(x + 1), kMinScreenSide, kMaxScreenSide, h))
            return fail("ZANDREL_SCREEN=" + screen + ": expected WIDTHxHEIGHT, each " +
                        std::to_string(kMinScreenSide) + " to " + std::to_string(kMaxScreenSide) +
                        " pixels (as in 640x480)");
        c.screenWidth = static_cast<int>(w);
        c.screenHeight = static_cast<int>(h);
        o.screenGiven = true;
    }

    std::string settings = get("ZANDREL_SETTINGS_DIR");
    if (settings.empty()) {
        std::string xdg = get("XDG_CONFIG_HOME");
        std::string home = get("HOME");
        // Only an absolute XDG_CONFIG_HOME counts; a relative one is to be ignored.
        if (!xdg.empty() && xdg[0] == '/')
            settings = xdg + "/zandrel";
        else if (!home.empty())
            settings = home + "/.config/zandrel";
    }
    c.settingsDir = settings;

    c.desktopPng = get("ZANDREL_DESKTOP");
    if (!c.desktopPng.empty() && !PictureFilesBuilt())
        return fail(
            "ZANDREL_DESKTOP: this build reads no picture files (the web build: drop the "
            "picture on the page)");

    o.recordPath = get("ZANDREL_RECORD");
    if (!o.recordPath.empty() && !PictureFilesBuilt())
        return fail("ZANDREL_RECORD: this build writes no recordings (the web build)");
    if (!o.recordPath.empty() && !EndsWith(o.recordPath, ".gif") && !EndsWith(o.recordPath, ".png"))
        return fail("ZANDREL_RECORD=" + o.recordPath + ": must name a .gif or a .png file");

    o.audioPath = get("ZANDREL_AUDIO");
    if (!o.audioPath.empty() && !EndsWith(o.audioPath, ".wav"))
        return fail("ZANDREL_AUDIO=" + o.audioPath + ": must name a .wav file");

    o.tracePath = get("ZANDREL_TRACE");
    o.scriptPath = get("ZANDREL_SCRIPT");

    std::string seconds = get("ZANDREL_SECONDS");
    if (!seconds.empty()) {
        int64_t s = 0;
        if (!ParseNumber(seconds, 0, kMaxSeconds, s))
            return fail("ZANDREL_SECONDS=" + seconds + ": expected whole seconds from 0 to " +
                        std::to_string(kMaxSeconds));
        o.seconds = static_cast<uint32_t>(s);
        o.secondsGiven = true;
    }

    std::string time = get("ZANDREL_TIME");
    if (!time.empty()) {
        int64_t t = 0;
        if (!ParseNumber(time, 0, kMaxTime, t))
            return fail("ZANDREL_TIME=" + time + ": expected seconds since 1970 from 0 to " +
                        std::to_string(kMaxTime));
        c.startTime = t;
    }

    if (o.backend == BackendKind::Live && !o.scriptPath.empty()) {
        r.warnings += "ZANDREL_SCRIPT is not used by the live backend; ignored\n";
        o.scriptPath.clear();
    }
    if (o.backend == BackendKind::Headless && o.fullscreen)
        r.warnings += "ZANDREL_FULLSCREEN is used only by the live backend; ignored\n";
    if (o.hostWindow && (o.fullscreen || o.screenGiven)) {
        // The handed window decides the screen's size.
        r.warnings +=
            "ZANDREL_FULLSCREEN and ZANDREL_SCREEN are not used in a window "
            "handed by XSCREENSAVER_WINDOW; ignored\n";
        o.fullscreen = o.screenGiven = false;
    }

    for (const auto& [name, value] : env) {
        if (name.rfind("ZANDREL_", 0) == 0 && !KnownVariables().count(name))
            r.warnings += "unknown setting " + name + " ignored\n";
    }
    r.ok = true;
    return r;
}

Environment ReadProcessEnvironment() {
    Environment env;
    for (char** e = environ; e && *e; ++e) {
        std::string kv = *e;
        auto eq = kv.find('=');
        if (eq == std::string::npos) continue;
        std::string name = kv.substr(0, eq);
        if (name.rfind("ZANDREL_", 0) == 0 || name == "HOME" || name == "XDG_CONFIG_HOME" ||
            name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "XSCREENSAVER_WINDOW")
            env[name] = kv.substr(eq + 1);
    }
    return env;
}

}  // namespace zp
