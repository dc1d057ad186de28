// config.h — the host settings: how the environment of a run maps onto the
// emulated system's Config and the host's own options.
//
// Every variable is one entry of a table (HostSettings): its name, the faces that read it,
// its reader and its help text, from which docs/host.md and the man page are checked.
// Reading is a pure function of a map of variables, so that every value and every refusal
// can be tested without touching the process environment.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "core/system.h"

namespace zp {

enum class BackendKind : uint8_t { Headless, Live, Web };

// What the host does around the module, besides the emulated system itself.
struct HostOptions {
    BackendKind backend = BackendKind::Headless;
    bool backendChosen = false;  // ZANDREL_BACKEND named it (else chosen from the display)
    std::string backendNamed;    // ZANDREL_BACKEND as given; the faces' table decides what it is
    bool screenGiven = false;    // ZANDREL_SCREEN was set
    bool fullscreen = false;     // ZANDREL_FULLSCREEN=1: the live window covers the desktop
    std::string recordPath;     // ".gif": animated recording; ".png": the screen at the saver's end
    std::string audioPath;      // ".wav": what the sound system played
    std::string tracePath;      // the trace file
    std::string scriptPath;     // input for a headless run
    uint32_t seconds = 10;      // virtual seconds after the last scripted input before Escape
    bool secondsGiven = false;  // ZANDREL_SECONDS was set (a live run then presses Escape too)
    // XSCREENSAVER_WINDOW: the X window a screen-saver daemon hands the program to draw into
    // (the live face then runs in it at its size); 0 when none.
    uint64_t hostWindow = 0;

    // The trace's lines and the sounds played stay in memory while the run lasts (tests read
    // them). The program keeps none, so that its memory stays flat over days: its trace goes
    // to the file alone, and its sounds are kept only while a WAV of them is to be written.
    bool keepHistory = true;

    // For RunHeadless only (tests): keep a copy of the final screen in the result,
    // and a look at the system once the module has ended, before it is torn down.
    bool captureScreen = false;
    std::function<void(System&)> atEnd;
};

// Screen size limits of the host, in pixels, for each side.
inline constexpr int kMinScreenSide = 160;
inline constexpr int kMaxScreenSide = 4096;
inline constexpr uint32_t kMaxSeconds = 86400;
// ZANDREL_TIME: the largest start time, the last second of a 32-bit unsigned clock.
inline constexpr int64_t kMaxTime = 4294967295;  // 64 bits: a long has 32 in WebAssembly

using Environment = std::map<std::string, std::string>;

struct HostSetup {
    Config config;
    HostOptions options;
};

struct ConfigResult {
    bool ok = false;
    HostSetup setup;
    std::string error;     // when !ok: one line, without a program-name prefix
    std::string warnings;  // lines for stderr that do not stop the run
};

// One host setting: a variable of the environment and what reads it.
struct HostSetting {
    const char* name;       // as in the environment: "ZANDREL_SCREEN"
    const char* readBy;     // the faces that read it: "every face", "live", ...
    const char* byDefault;  // what holds when it is unset (docs/host.md, Markdown)
    const char* meaning;    // its help text in docs/host.md (Markdown)
    const char* manText;    // its entry in the man page's ENVIRONMENT section (plain text)
    // Reads a value that is not empty into setup: an empty text, or the one-line refusal.
    std::string (*read)(const std::string& value, HostSetup& setup);
};

// Every host setting, in the order they are read (the first refusal is the one reported).
std::span<const HostSetting> HostSettings();

// True when this build has the live backend (SDL2 was found when it was built); faces.cpp
// knows.
bool LiveBackendBuilt();

// Reads every host setting from env (and HOME, XDG_CONFIG_HOME for the settings
// directory, DISPLAY and WAYLAND_DISPLAY for the choice of face), then lets the faces'
// table (ChooseFace in faces.h) choose the face. An empty value counts as unset. Never
// throws. liveBuilt stands for LiveBackendBuilt(), so tests can try both.
ConfigResult ParseEnvironment(const Environment& env, bool liveBuilt);
inline ConfigResult ParseEnvironment(const Environment& env) {
    return ParseEnvironment(env, LiveBackendBuilt());
}

// The refusal of a run whose settings have no folder to go to: neither ZANDREL_SETTINGS_DIR,
// nor an absolute XDG_CONFIG_HOME, nor an absolute HOME (ParseEnvironment then leaves the
// settings folder empty). The line to say, or nothing when there is a folder.
std::optional<std::string> NoSettingsFolder(const Environment& env);

// The process environment's variables that ParseEnvironment looks at.
Environment ReadProcessEnvironment();

}  // namespace zp
