// settings_fuzz.cpp — the host settings parser on random environments.
//
// Input: the first byte says whether the build has the live face (bit 0); then lines
// NAME=VALUE (a name without "ZANDREL_" or a known other name gets "ZANDREL_" in front).
// Oracle: parsing never throws and gives the same answer twice; a refusal is one line; an
// accepted environment keeps every documented range (screen 160..4096 a side, the seconds
// 0..86400 and equal to the number given, recordings with the right file kinds, the live
// face only when built and a display is named), and every unknown ZANDREL_ name is
// reported in a warning.
#include <cctype>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "host/config.h"

namespace {

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
    if (s.size() <= suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i])
            return false;
    return true;
}

bool Equal(const zp::ConfigResult& a, const zp::ConfigResult& b) {
    const auto &ca = a.setup.config, &cb = b.setup.config;
    const auto &oa = a.setup.options, &ob = b.setup.options;
    return a.ok == b.ok && a.error == b.error && a.warnings == b.warnings &&
           ca.screenWidth == cb.screenWidth && ca.screenHeight == cb.screenHeight &&
           ca.settingsDir == cb.settingsDir && ca.desktopPng == cb.desktopPng &&
           oa.backend == ob.backend && oa.recordPath == ob.recordPath &&
           oa.audioPath == ob.audioPath && oa.tracePath == ob.tracePath &&
           oa.scriptPath == ob.scriptPath && oa.seconds == ob.seconds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool liveBuilt = data[0] & 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    zp::Environment env;
    for (size_t p = 0; p < text.size();) {
        size_t nl = text.find('\n', p);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(p, nl - p);
        p = nl + 1;
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        std::string name = line.substr(0, eq);
        if (name != "HOME" && name != "XDG_CONFIG_HOME" && name != "DISPLAY" &&
            name != "WAYLAND_DISPLAY" && name.rfind("ZANDREL_", 0) != 0)
            name = "ZANDREL_" + name;
        env[name] = line.substr(eq + 1);
    }
    auto get = [&](const char* n) {
        auto it = env.find(n);
        return it == env.end() ? std::string() : it->second;
    };

    const zp::ConfigResult r = zp::ParseEnvironment(env, liveBuilt);
    ZFUZZ_CHECK(Equal(r, zp::ParseEnvironment(env, liveBuilt)),
                "two parses of one environment differ");
    if (!r.ok) {
        ZFUZZ_CHECK(!r.error.empty() && r.error.find('\n') == std::string::npos,
                    "a refusal that is not one line");
        return 0;
    }
    const zp::Config& c = r.setup.config;
    const zp::HostOptions& o = r.setup.options;
    ZFUZZ_CHECK(c.screenWidth >= 160 && c.screenWidth <= 4096 && c.screenHeight >= 160 &&
                    c.screenHeight <= 4096,
                "screen " + std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight));
    if (get("ZANDREL_SCREEN").empty())
        ZFUZZ_CHECK(c.screenWidth == 640 && c.screenHeight == 480, "not the default screen");
    ZFUZZ_CHECK(o.seconds <= 86400, "seconds " + std::to_string(o.seconds));
    const std::string seconds = get("ZANDREL_SECONDS");
    ZFUZZ_CHECK(seconds.empty()
                    ? o.seconds == 10
                    : std::to_string(o.seconds) == seconds || std::stoul(seconds) == o.seconds,
                "seconds taken as " + std::to_string(o.seconds));
    ZFUZZ_CHECK(o.recordPath.empty() || EndsWithNoCase(o.recordPath, ".gif") ||
                    EndsWithNoCase(o.recordPath, ".png"),
                "a recording that is neither GIF nor PNG");
    ZFUZZ_CHECK(o.audioPath.empty() || EndsWithNoCase(o.audioPath, ".wav"),
                "a sound recording that is not WAV");
    if (o.backend == zp::BackendKind::Live)
        ZFUZZ_CHECK(liveBuilt && (!get("DISPLAY").empty() || !get("WAYLAND_DISPLAY").empty()),
                    "the live face without a build or a display");
    if (!get("ZANDREL_SETTINGS_DIR").empty())
        ZFUZZ_CHECK(c.settingsDir == get("ZANDREL_SETTINGS_DIR"), "another settings folder");
    for (const auto& [name, value] : env) {
        (void)value;
        if (name.rfind("ZANDREL_", 0) != 0) continue;
        zp::Environment one{{name, "x"}};
        const bool known =
            zp::ParseEnvironment(one, liveBuilt).warnings.find("unknown setting " + name) ==
            std::string::npos;
        if (!known)
            ZFUZZ_CHECK(r.warnings.find(name) != std::string::npos,
                        "unknown " + zfuzz::Shown(name) + " not reported");
    }
    return 0;
}
