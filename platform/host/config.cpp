// config.cpp — the host settings: one table of the environment's variables, each with its
// reader and help text, and the walk over it that fills Config and HostOptions.
#include "host/config.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "host/daemon_args.h"
#include "host/faces.h"
#include "host/gif_recorder.h"
#include "kernel/text.h"

// The process environment as POSIX provides it: an array of "NAME=value" strings ended by a null
// pointer. POSIX leaves its declaration to the program.
extern char** environ;

namespace zp {

namespace {

// The length must exceed the suffix, so a bare ".gif" with no name before it does not pass.
bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() > suffix.size() && AnsiEqualNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// A whole decimal number in [lo, hi]; no sign, no blanks, no trailing text.
bool ParseNumber(const std::string& s, int64_t lo, int64_t hi, int64_t& out) {
    // Eighteen digits always fit in an int64_t, whose largest value has nineteen, so the
    // conversion cannot overflow. Leading zeros are allowed but count towards the limit.
    if (s.empty() || s.size() > 18) return false;
    // This check is needed because from_chars would accept a leading minus sign.
    if (!std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // A number out of range has already been written to out, so callers may use it only when the
    // result is true.
    return ec == std::errc() && p == s.data() + s.size() && out >= lo && out <= hi;
}

// The readers, one a variable. Each refusal names the variable and the value it refused.

std::string ReadHostWindow(const std::string& v, HostSetup& s) {
    // As in all the readers, an empty string means the value was accepted, and anything else is
    // the message that stops the parse.
    if (ParseWindowId(v, s.options.hostWindow)) return {};
    return "XSCREENSAVER_WINDOW=" + v + ": expected an X window id (as in 0x400008, or decimal)";
}

std::string ReadFaceName(const std::string& v, HostSetup& s) {
    // The name cannot be judged yet: the answer depends on the display and script variables too,
    // so ParseEnvironment hands it to ChooseFace after all the readers have run.
    s.options.backendNamed = v;  // the faces' table says whether it can run here
    return {};
}

std::string ReadFullscreen(const std::string& v, HostSetup& s) {
    if (v != "0" && v != "1")
        return "ZANDREL_FULLSCREEN=" + v + ": expected 1 (the whole desktop) or 0";
    // Only the two exact strings get this far, so words such as "yes" or "true" are refused rather
    // than taken as off.
    s.options.fullscreen = v == "1";
    return {};
}

std::string ReadScreen(const std::string& v, HostSetup& s) {
    // Splits at the first x of either case. A second one is left in the height and refused there
    // as a non-digit, so "640x480x2" fails, and so does "640x" with its empty height.
    auto x = v.find_first_of("xX");
    int64_t w = 0, h = 0;
    if (x == std::string::npos || !ParseNumber(v.substr(0, x), kMinScreenSide, kMaxScreenSide, w) ||
        !ParseNumber(v.substr(x + 1), kMinScreenSide, kMaxScreenSide, h))
        return "ZANDREL_SCREEN=" + v + ": expected WIDTHxHEIGHT, each " +
               std::to_string(kMinScreenSide) + " to " + std::to_string(kMaxScreenSide) +
               " pixels (as in 640x480)";
    // Both sides have passed their range check here, so a refused value leaves the default size
    // whole.
    s.config.screenWidth = static_cast<int>(w);
    s.config.screenHeight = static_cast<int>(h);
    // Records that a size was named, which the numbers alone cannot show when someone asks for the
    // default 640x480.
    s.options.screenGiven = true;
    return {};
}

std::string ReadSettingsDir(const std::string& v, HostSetup& s) {
    // The path is taken as written, relative or not. Once it is set, ParseEnvironment no longer
    // works out a default folder.
    s.config.settingsDir = v;
    return {};
}

// The build is checked before the value, so where picture files are not built in, any non-empty
// value is refused.
std::string ReadDesktop(const std::string& v, HostSetup& s) {
    if (!PictureFilesBuilt())
        return "ZANDREL_DESKTOP: this build reads no picture files (the web build: drop the "
               "picture on the page)";
    // Only the name is stored; the file is not opened here, so a missing picture is no error at
    // this stage.
    s.config.desktopPng = v;
    return {};
}

std::string ReadRecord(const std::string& v, HostSetup& s) {
    if (!PictureFilesBuilt())
        return "ZANDREL_RECORD: this build writes no recordings (the web build)";
    // The ending is what tells an animated recording from a single picture, so a name with neither
    // is refused at once instead of at the end of a run.
    if (!EndsWith(v, ".gif") && !EndsWith(v, ".png"))
        return "ZANDREL_RECORD=" + v + ": must name a .gif or a .png file";
    s.options.recordPath = v;
    return {};
}

std::string ReadAudio(const std::string& v, HostSetup& s) {
    // Any other ending is refused before the path is stored, so audioPath is either empty or a
    // .wav name.
    if (!EndsWith(v, ".wav")) return "ZANDREL_AUDIO=" + v + ": must name a .wav file";
    s.options.audioPath = v;
    return {};
}

std::string ReadSoundDevice(const std::string& v, HostSetup& s) {
    // The name is passed on unchecked, so a wrong one is not noticed while the settings are read.
    s.options.soundDevice = v;
    return {};
}

std::string ReadSoundFile(const std::string& v, HostSetup& s) {
    s.options.soundFile = v;
    return {};
}

std::string ReadTrace(const std::string& v, HostSetup& s) {
    s.options.tracePath = v;
    return {};
}

std::string ReadScript(const std::string& v, HostSetup& s) {
    // Whether a script is given also weighs in the choice of face, and ParseEnvironment clears
    // this path again if the live one is chosen.
    s.options.scriptPath = v;
    return {};
}

std::string ReadSeconds(const std::string& v, HostSetup& s) {
    int64_t n = 0;
    if (!ParseNumber(v, 0, kMaxSeconds, n))
        return "ZANDREL_SECONDS=" + v + ": expected whole seconds from 0 to " +
               std::to_string(kMaxSeconds);
    // The range check above comes first so that the narrowing to 32 bits cannot lose anything.
    s.options.seconds = static_cast<uint32_t>(n);
    // Zero is a valid length, so a separate flag tells "0 seconds" from "not set".
    s.options.secondsGiven = true;
    return {};
}

std::string ReadTime(const std::string& v, HostSetup& s) {
    // Parsed and kept in 64 bits, so the value is stored without narrowing.
    int64_t t = 0;
    if (!ParseNumber(v, 0, kMaxTime, t))
        return "ZANDREL_TIME=" + v + ": expected seconds since 1970 from 0 to " +
               std::to_string(kMaxTime);
    s.config.startTime = t;
    return {};
}

// The table. Adding a setting is adding an entry here (and its row in docs/host.md and its
// entry in dist/zandrel.1, which the suite checks against it).
const HostSetting kHostSettings[] = {
    {"XSCREENSAVER_WINDOW", "live", "none",
     "The X window a screen-saver daemon hands its hack, hex (`0x400008`) or "
     "decimal: the live face draws into it (below).",
     "set by XScreenSaver: the window the saver draws into, in hexadecimal or "
     "decimal (see XSCREENSAVER above).",
     &ReadHostWindow},
    {"ZANDREL_BACKEND", "every face", "chosen (below)",
     "The host face: `headless` (virtual clock, recordings) or `live` (a window "
     "on the desktop). Unset: `live` when a display is named (`DISPLAY` or "
     "`WAYLAND_DISPLAY`), the program was built with the live face and no "
     "`ZANDREL_SCRIPT` is given; else `headless`. `live` without a display, or "
     "in a build without the live face (no Xlib), is refused. `web` is the web build's face and "
     "its default (below); other builds refuse it.",
     "live (a window on the desktop) or headless (a virtual clock and "
     "recordings). Unset: live when a display is named and no script is given.",
     &ReadFaceName},
    {"ZANDREL_FULLSCREEN", "live", "`0`",
     "Live only: `1` makes the window cover the desktop. The screen is then the "
     "desktop's size (within 160 to 4096), unless `ZANDREL_SCREEN` names one, "
     "which is scaled to fit.",
     "1: cover the whole desktop. While the saver's window is up, keyboard and "
     "pointer are grabbed.",
     &ReadFullscreen},
    {"ZANDREL_SCREEN", "every face", "`640x480`",
     "Screen size `WIDTHxHEIGHT` in pixels, each from 160 to 4096.",
     "WxH, the emulated screen's size (default 640x480).", &ReadScreen},
    {"ZANDREL_SETTINGS_DIR", "every face",
     "`$XDG_CONFIG_HOME/zandrel`, else `$HOME/.config/zandrel`",
     "Where `control.ini` (and `.wav` files named to the sound call) live. Made "
     "(0700) when a setting is first written (a saver run that writes nothing leaves "
     "no folder). Without it, an absolute `XDG_CONFIG_HOME` or an absolute `HOME`, "
     "the program stops (exit code 2). See \"Where the settings live\" below.",
     "where control.ini lives (default $XDG_CONFIG_HOME/zandrel, else "
     "~/.config/zandrel). Without it, an absolute XDG_CONFIG_HOME or an absolute "
     "HOME, the program stops with exit status 2.",
     &ReadSettingsDir},
    {"ZANDREL_DESKTOP", "headless, live", "a drawn desktop",
     "A PNG file shown as the screen the saver starts over: drawn at 0,0 "
     "unscaled, cropped to the screen, the rest filled with the desktop colour, "
     "teal (0,128,128). A missing or damaged file gives a message on stderr and "
     "the drawn desktop; the run goes on.",
     "a PNG shown as the desktop the saver starts over. By default a live run "
     "on X11 starts over the screen as it was; under XScreenSaver, or where the "
     "screen cannot be read, over a desktop the program draws.",
     &ReadDesktop},
    {"ZANDREL_RECORD", "headless, live", "none",
     "`FILE.gif`: an animated recording of the screen. `FILE.png`: the screen "
     "just before the saver's window went away (in a configure run: the last "
     "screen before the end).",
     "FILE.gif, an animated recording of the screen, or FILE.png, the screen "
     "just before the saver's window went away.",
     &ReadRecord},
    {"ZANDREL_AUDIO", "every face", "none",
     "`FILE.wav`: what the sound system played, mixed to mono 16-bit 22050 Hz, "
     "from the start to the end of the run.",
     "FILE.wav, what the sound system played.", &ReadAudio},
    {"ZANDREL_SOUND_DEVICE", "live", "`default`",
     "The ALSA PCM a live run on X11 plays its sounds through (as in `hw:1,0` or "
     "`plughw:0`); only a name for ALSA, it changes nothing else.",
     "the ALSA PCM a live run plays its sounds through (default: default).", &ReadSoundDevice},
    {"ZANDREL_SOUND_FILE", "live", "none",
     "A file (or a character device such as `/dev/null`) that takes the place of the "
     "sound device: the live run writes its mixed samples to it, mono 16-bit 22050 Hz "
     "raw, at their real rate, and opens and closes it as it would a card. The first "
     "sound of the run empties a regular file, later ones are added at its end. A link, "
     "a FIFO or a folder is refused (the run goes on silently). For benchmarks and "
     "tests.",
     "a file or character device written in place of the sound device, at the "
     "samples' real rate (for benchmarks and tests).",
     &ReadSoundFile},
    {"ZANDREL_TRACE", "every face", "none",
     "A trace file: one line per observable effect, each starting with the "
     "virtual time in ms.",
     "a file with one line for each observable effect.", &ReadTrace},
    {"ZANDREL_SCRIPT", "headless", "none",
     "A file of scripted input (below). Headless only: a live run warns and "
     "ignores it.",
     "a file of scripted input for headless runs.", &ReadScript},
    {"ZANDREL_SECONDS", "every face", "`10`",
     "Virtual seconds, 0 to 86400, after the last scripted event (after the "
     "start when there is no script) at which the host presses Escape. In a "
     "live run only when set: real seconds after the start.",
     "the seconds after the script's end (or the start) at which Escape is "
     "pressed; default 10.",
     &ReadSeconds},
    {"ZANDREL_TIME", "every face", "the real time",
     "The wall clock at the start, in seconds since 1970 (0 to 4294967295). The "
     "module's C runtime clock (`time()`, which seeds the saver's random "
     "heights) then reads this time plus the seconds on the system's clock "
     "(virtual in a headless run). Unset: the real time, so two runs seed "
     "differently. The generator it seeds (`rand()`) is the old C runtime's in "
     "every build, so a time gives the same heights natively and in the web "
     "page; as in that runtime, `srand` takes a 16-bit unsigned int, so only "
     "the time's low 16 bits count (70000 seeds as 4464).",
     "the wall clock at the start, in seconds since 1970, so that the saver's "
     "random heights repeat.",
     &ReadTime},
};

// The other variables the settings are made from.
constexpr const char* kOtherInputs[] = {"HOME", "XDG_CONFIG_HOME", "DISPLAY", "WAYLAND_DISPLAY"};

// $XDG_CONFIG_HOME/zandrel when that is absolute (a relative one is to be ignored), else
// $HOME/.config/zandrel when HOME is absolute, else none (the program then refuses to run:
// NoSettingsFolder).
std::string DefaultSettingsDir(const std::string& xdg, const std::string& home) {
    // Only an absolute path counts: with XDG_CONFIG_HOME "config" and HOME "/home/me" the result
    // is "/home/me/.config/zandrel".
    if (!xdg.empty() && xdg[0] == '/') return xdg + "/zandrel";
    if (!home.empty() && home[0] == '/') return home + "/.config/zandrel";
    return {};
}

// Finds an entry by its exact name, letter case included. Null means the table does not know the
// name, which is how the callers below use it as a test.
const HostSetting* SettingNamed(const std::string& name) {
    for (const HostSetting& s : kHostSettings)
        if (name == s.name) return &s;
    return nullptr;
}

}  // namespace

// A view of the static table in its own order, not a copy, so it stays valid for the whole run.
std::span<const HostSetting> HostSettings() { return kHostSettings; }

// Supplies the build's own answer about the live face; the overload below takes it as an argument,
// so either case can be asked for.
ConfigResult ParseEnvironment(const Environment& env) {
    return ParseEnvironment(env, LiveBackendBuilt());
}

// Runs in a fixed order: the readers, the default folder, the choice of face, then the adjustments
// that depend on that face. ok is set only at the very end, so a result returned early carries its
// reason in error.
ConfigResult ParseEnvironment(const Environment& env, bool liveBuilt) {
    ConfigResult r;
    // An absent variable and an empty one look the same through this helper.
    auto get = [&](const char* name) -> std::string {
        auto it = env.find(name);
        return it == env.end() ? std::string() : it->second;
    };
    Config& c = r.setup.config;
    HostOptions& o = r.setup.options;
    for (const HostSetting& setting : kHostSettings) {
        const std::string value = get(setting.name);
        // An empty variable counts as unset, so "ZANDREL_SECONDS=" keeps the default instead of
        // being refused as a bad number.
        if (value.empty()) continue;
        r.error = setting.read(value, r.setup);
        // The first refusal ends the parse, so with several bad values only the one earliest in
        // the table is reported.
        if (!r.error.empty()) return r;
    }
    // This has to follow the loop, since a folder given by ZANDREL_SETTINGS_DIR takes precedence
    // over both defaults.
    if (c.settingsDir.empty())
        c.settingsDir = DefaultSettingsDir(get("XDG_CONFIG_HOME"), get("HOME"));

    FacePlace place;
    // A face named outright outranks a handed window, and the automatic choice is left for when
    // neither is given.
    place.ask = !o.backendNamed.empty() ? FaceAsk::Named
                : o.hostWindow          ? FaceAsk::HostWindow
                                        : FaceAsk::Automatic;
    place.x11Display = !get("DISPLAY").empty();
    // Either display variable makes a display. With only WAYLAND_DISPLAY set, display is true
    // while x11Display stays false.
    place.display = place.x11Display || !get("WAYLAND_DISPLAY").empty();
    place.script = !o.scriptPath.empty();
    place.liveBuilt = liveBuilt;
    // The adjustments below read o.backend, so they can only come after this call has succeeded.
    if (!ChooseFace(place, o.backendNamed, o, &r.error)) return r;
    // Only the live face draws into a handed window.
    if (o.backend != BackendKind::Live) o.hostWindow = 0;

    // A script with the live face is a warning, not a refusal. Clearing the path keeps later users
    // of the options from seeing a script at all.
    if (o.backend == BackendKind::Live && !o.scriptPath.empty()) {
        r.warnings += "ZANDREL_SCRIPT is not used by the live backend; ignored\n";
        o.scriptPath.clear();
    }
    if (o.backend == BackendKind::Headless && o.fullscreen)
        r.warnings += "ZANDREL_FULLSCREEN is used only by the live backend; ignored\n";
    // A window still set at this point implies the live face, because it was cleared above for the
    // others.
    if (o.hostWindow && (o.fullscreen || o.screenGiven)) {
        // The handed window decides the screen's size.
        r.warnings +=
            "ZANDREL_FULLSCREEN and ZANDREL_SCREEN are not used in a window "
            "handed by XSCREENSAVER_WINDOW; ignored\n";
        o.fullscreen = o.screenGiven = false;
    }
    // Catches misspelt settings: "ZANDREL_SCREAN" is reported and the run goes on. Only names with
    // the program's own prefix are checked, so HOME and the display variables do not cause a
    // warning.
    for (const auto& [name, value] : env) {
        if (name.rfind("ZANDREL_", 0) == 0 && !SettingNamed(name))
            r.warnings += "unknown setting " + name + " ignored\n";
    }
    r.ok = true;
    return r;
}

// Answers from the environment alone whether a settings folder can be found, with nullopt meaning
// yes. The conditions mirror ParseEnvironment and DefaultSettingsDir and must change together with
// them.
std::optional<std::string> NoSettingsFolder(const Environment& env) {
    auto given = [&](const char* name) {
        auto it = env.find(name);
        return it != env.end() && !it->second.empty();
    };
    // The order matters: at() throws for a missing name and the first character needs a non-empty
    // value, and given() rules out both.
    auto absolute = [&](const char* name) { return given(name) && env.at(name)[0] == '/'; };
    if (given("ZANDREL_SETTINGS_DIR") || absolute("XDG_CONFIG_HOME") || absolute("HOME"))
        return std::nullopt;
    // Without them the settings would land in whatever folder the program was started from.
    return std::string(
        "no folder for the settings: HOME is not set (or not an absolute path); set HOME, an "
        "absolute XDG_CONFIG_HOME or ZANDREL_SETTINGS_DIR");
}

// Takes a filtered copy of the environment, so the parsing functions work on plain data and never
// touch the process itself.
Environment ReadProcessEnvironment() {
    Environment env;
    // The first test covers an environment pointer that is itself null, the second finds the end
    // of the array.
    for (char** e = environ; e && *e; ++e) {
        std::string kv = *e;
        // Splitting at the first '=' leaves later ones in the value: "ZANDREL_RECORD=a=b.gif"
        // gives "a=b.gif".
        auto eq = kv.find('=');
        // An entry without '=' has no value to read and is passed over.
        if (eq == std::string::npos) continue;
        std::string name = kv.substr(0, eq);
        const bool other = std::any_of(std::begin(kOtherInputs), std::end(kOtherInputs),
                                       [&](const char* n) { return name == n; });
        // Everything with the prefix is kept, known or not, because ParseEnvironment can warn only
        // about names it receives. SettingNamed adds XSCREENSAVER_WINDOW, which lacks the prefix.
        // If a name occurs twice, the later entry wins.
        if (name.rfind("ZANDREL_", 0) == 0 || SettingNamed(name) || other)
            env[name] = kv.substr(eq + 1);
    }
    return env;
}

}  // namespace zp
