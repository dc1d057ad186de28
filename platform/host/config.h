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
#include "host/host_options.h"

namespace zp {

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

// Reads every host setting from env (and HOME, XDG_CONFIG_HOME for the settings
// directory, DISPLAY and WAYLAND_DISPLAY for the choice of face), then lets the faces'
// table (ChooseFace in faces.h) choose the face. An empty value counts as unset. Never
// throws. liveBuilt stands for whether this build has the live face (LiveBackendBuilt in
// faces.h, which the one-argument form asks), so tests can try both.
ConfigResult ParseEnvironment(const Environment& env, bool liveBuilt);
ConfigResult ParseEnvironment(const Environment& env);

// The refusal of a run whose settings have no folder to go to: neither ZANDREL_SETTINGS_DIR,
// nor an absolute XDG_CONFIG_HOME, nor an absolute HOME (ParseEnvironment then leaves the
// settings folder empty). The line to say, or nothing when there is a folder.
std::optional<std::string> NoSettingsFolder(const Environment& env);

// The process environment's variables that ParseEnvironment looks at.
Environment ReadProcessEnvironment();

}  // namespace zp
