// config_test.cpp — the host settings: environment values accepted and refused.
#include "host/config.h"

#include <gtest/gtest.h>

namespace {

using zp::Environment;
using zp::ParseEnvironment;

// HOME is the only variable passed, so the other values checked here are what ParseEnvironment
// fills in by itself. With no display variable set, the backend comes out as Headless.
TEST(HostConfig, DefaultsWithoutSettings) {
    auto r = ParseEnvironment({{"HOME", "/home/ann"}});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.setup.config.screenWidth, 640);
    EXPECT_EQ(r.setup.config.screenHeight, 480);
    EXPECT_EQ(r.setup.config.settingsDir, "/home/ann/.config/zandrel");
    EXPECT_EQ(r.setup.config.desktopPng, "");
    EXPECT_EQ(r.setup.options.seconds, 10u);
    EXPECT_EQ(r.setup.options.recordPath, "");
    EXPECT_EQ(r.setup.options.backend, zp::BackendKind::Headless);
    // The default lies outside the accepted range of ZANDREL_TIME, which starts at 0, so it cannot
    // be mistaken for a given time.
    EXPECT_EQ(r.setup.config.startTime, -1) << "the real time";
    EXPECT_EQ(r.warnings, "");
}

// The folder comes from the first usable source: ZANDREL_SETTINGS_DIR taken as it stands, then
// XDG_CONFIG_HOME with /zandrel added, then HOME with /.config/zandrel added. An empty
// ZANDREL_SETTINGS_DIR or a relative XDG_CONFIG_HOME falls through to the next source instead of
// failing.
TEST(HostConfig, SettingsDirectoryChoice) {
    struct Case {
        const char* what;
        Environment env;
        // An empty string means that no folder can be found. The loop also derives from it whether
        // NoSettingsFolder must return a value.
        const char* dir;
    } cases[] = {
        {"explicit wins",
         {{"ZANDREL_SETTINGS_DIR", "/s"}, {"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}},
         "/s"},
        {"XDG before HOME", {{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, "/x/zandrel"},
        {"relative XDG ignored",
         {{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/h"}},
         "/h/.config/zandrel"},
        {"empty counts as unset",
         {{"ZANDREL_SETTINGS_DIR", ""}, {"HOME", "/h"}},
         "/h/.config/zandrel"},
        {"relative HOME ignored", {{"HOME", "rel"}}, ""},
        {"nothing: no folder", {}, ""},
    };
    for (const auto& c : cases) {
        auto r = ParseEnvironment(c.env);
        // Parsing succeeds even for the rows without a folder; that refusal comes from
        // NoSettingsFolder, which a caller has to ask separately.
        ASSERT_TRUE(r.ok) << c.what;
        EXPECT_EQ(r.setup.config.settingsDir, c.dir) << c.what;
        // A run without a folder is refused (it would use the current one).
        EXPECT_EQ(zp::NoSettingsFolder(c.env).has_value(), c.dir[0] == '\0') << c.what;
    }
}

// Backend names, the x in a screen size and file extensions are accepted in either case, while
// paths keep their spelling, as run.GIF shows. The backend has to be headless here, because a live
// run drops the script path.
TEST(HostConfig, AcceptedValues) {
    auto r = ParseEnvironment({{"ZANDREL_BACKEND", "Headless"},
                               {"ZANDREL_SCREEN", "800X600"},
                               {"ZANDREL_DESKTOP", "/d/desk.png"},
                               {"ZANDREL_RECORD", "/r/run.GIF"},
                               {"ZANDREL_AUDIO", "/r/run.wav"},
                               {"ZANDREL_TRACE", "/r/trace.txt"},
                               {"ZANDREL_SCRIPT", "/r/input.txt"},
                               {"ZANDREL_SECONDS", "0"},
                               {"ZANDREL_TIME", "0"}});
    ASSERT_TRUE(r.ok) << r.error;
    // Zero is a real start time and must stay distinct from the default of -1.
    EXPECT_EQ(r.setup.config.startTime, 0);
    EXPECT_EQ(r.setup.config.screenWidth, 800);
    EXPECT_EQ(r.setup.config.screenHeight, 600);
    EXPECT_EQ(r.setup.config.desktopPng, "/d/desk.png");
    EXPECT_EQ(r.setup.options.recordPath, "/r/run.GIF");
    EXPECT_EQ(r.setup.options.audioPath, "/r/run.wav");
    EXPECT_EQ(r.setup.options.tracePath, "/r/trace.txt");
    EXPECT_EQ(r.setup.options.scriptPath, "/r/input.txt");
    EXPECT_EQ(r.setup.options.seconds, 0u);

    // Both ends of each range are included: 160 and 4096 pixels, 86400 seconds (24 * 60 * 60) and
    // 4294967295 (2^32 - 1). RefusedValuesSayWhy tries the values one step outside: 159, 4097,
    // 86401 and 4294967296.
    auto edges = ParseEnvironment({{"ZANDREL_SCREEN", "160x4096"},
                                   {"ZANDREL_SECONDS", "86400"},
                                   {"ZANDREL_TIME", "4294967295"},
                                   {"ZANDREL_RECORD", "shot.png"}});
    ASSERT_TRUE(edges.ok) << edges.error;
    // startTime needs more than 32 signed bits: cut down to those, this value would become -1,
    // which stands for the real time.
    EXPECT_EQ(edges.setup.config.startTime, 4294967295);
    EXPECT_EQ(edges.setup.config.screenWidth, 160);
    EXPECT_EQ(edges.setup.config.screenHeight, 4096);
    EXPECT_EQ(edges.setup.options.seconds, 86400u);
}

// An error repeats the setting as NAME=value, exactly as given, and then the reason. Numbers are
// matched strictly: a leading plus sign, a trailing space, a fraction or a third screen dimension
// is refused, not trimmed or ignored. A bare ".gif" fails too, since nothing comes before the
// extension.
TEST(HostConfig, RefusedValuesSayWhy) {
    const std::string screenMsg =
        ": expected WIDTHxHEIGHT, each 160 to 4096 pixels (as in 640x480)";
    const std::string secondsMsg = ": expected whole seconds from 0 to 86400";
    const std::string timeMsg = ": expected seconds since 1970 from 0 to 4294967295";
    struct Case {
        const char* name;
        const char* value;
        std::string message;
    } cases[] = {
        {"ZANDREL_BACKEND", "sdl",
         "ZANDREL_BACKEND=sdl: unknown backend (known: headless, live, web)"},
        {"ZANDREL_BACKEND", "web",
         "ZANDREL_BACKEND=web: the web face runs only in the web build, in a browser page"},
        {"ZANDREL_FULLSCREEN", "yes",
         "ZANDREL_FULLSCREEN=yes: expected 1 (the whole desktop) or 0"},
        {"ZANDREL_SCREEN", "800", "ZANDREL_SCREEN=800" + screenMsg},
        {"ZANDREL_SCREEN", "800x", "ZANDREL_SCREEN=800x" + screenMsg},
        {"ZANDREL_SCREEN", "x600", "ZANDREL_SCREEN=x600" + screenMsg},
        {"ZANDREL_SCREEN", "159x480", "ZANDREL_SCREEN=159x480" + screenMsg},
        {"ZANDREL_SCREEN", "640x4097", "ZANDREL_SCREEN=640x4097" + screenMsg},
        {"ZANDREL_SCREEN", "640x480x8", "ZANDREL_SCREEN=640x480x8" + screenMsg},
        {"ZANDREL_SCREEN", "+640x480", "ZANDREL_SCREEN=+640x480" + screenMsg},
        {"ZANDREL_SCREEN", "640x480 ", "ZANDREL_SCREEN=640x480 " + screenMsg},
        {"ZANDREL_SECONDS", "86401", "ZANDREL_SECONDS=86401" + secondsMsg},
        {"ZANDREL_SECONDS", "-1", "ZANDREL_SECONDS=-1" + secondsMsg},
        {"ZANDREL_SECONDS", "1.5", "ZANDREL_SECONDS=1.5" + secondsMsg},
        {"ZANDREL_SECONDS", "ten", "ZANDREL_SECONDS=ten" + secondsMsg},
        {"ZANDREL_TIME", "4294967296", "ZANDREL_TIME=4294967296" + timeMsg},
        {"ZANDREL_TIME", "-5", "ZANDREL_TIME=-5" + timeMsg},
        {"ZANDREL_TIME", "now", "ZANDREL_TIME=now" + timeMsg},
        {"ZANDREL_RECORD", "run.bmp", "ZANDREL_RECORD=run.bmp: must name a .gif or a .png file"},
        {"ZANDREL_RECORD", ".gif", "ZANDREL_RECORD=.gif: must name a .gif or a .png file"},
        {"ZANDREL_AUDIO", "run.mp3", "ZANDREL_AUDIO=run.mp3: must name a .wav file"},
    };
    for (const auto& c : cases) {
        // Each row sets a single ZANDREL_ variable, so the error can come from that one alone.
        auto r = ParseEnvironment({{c.name, c.value}, {"HOME", "/h"}});
        EXPECT_FALSE(r.ok) << c.name << "=" << c.value;
        // The whole text is compared, so any change of wording in the parser has to be made here
        // as well.
        EXPECT_EQ(r.error, c.message);
    }
}

// With no backend named, live is chosen when a display variable is set and not empty, the live
// backend is built in and no script is given; otherwise the result is headless. A named backend
// goes before this choice.
TEST(HostConfig, BackendChoice) {
    using zp::BackendKind;
    const BackendKind H = BackendKind::Headless, L = BackendKind::Live;
    struct Case {
        const char* what;
        Environment env;
        // Passed as the second argument of ParseEnvironment, so one test program can check builds
        // with and without the live backend.
        bool liveBuilt;
        BackendKind backend;
    } cases[] = {
        {"no display: headless", {}, true, H},
        {"X display: live", {{"DISPLAY", ":0"}}, true, L},
        {"Wayland display: live", {{"WAYLAND_DISPLAY", "wayland-0"}}, true, L},
        {"empty DISPLAY counts as unset", {{"DISPLAY", ""}}, true, H},
        {"a build without SDL2 stays headless", {{"DISPLAY", ":0"}}, false, H},
        {"a script asks for headless", {{"DISPLAY", ":0"}, {"ZANDREL_SCRIPT", "/s.txt"}}, true, H},
        {"explicit headless on a display",
         {{"DISPLAY", ":0"}, {"ZANDREL_BACKEND", "headless"}},
         true,
         H},
        {"explicit live, any case", {{"DISPLAY", ":0"}, {"ZANDREL_BACKEND", "Live"}}, true, L},
    };
    for (const auto& c : cases) {
        auto r = ParseEnvironment(c.env, c.liveBuilt);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
        EXPECT_EQ(r.setup.options.backend, c.backend) << c.what;
        // backendChosen tells whether the user named a backend, not which one resulted: DISPLAY
        // alone gives Live with the flag false.
        EXPECT_EQ(r.setup.options.backendChosen, c.env.count("ZANDREL_BACKEND") == 1) << c.what;
    }
}

// A live backend asked for by name is never quietly replaced by headless, unlike the automatic
// choice in BackendChoice. Each half removes just one condition, so each error has one possible
// cause.
TEST(HostConfig, LiveRefusedWithoutDisplayOrLiveFace) {
    auto noDisplay = ParseEnvironment({{"ZANDREL_BACKEND", "live"}}, true);
    EXPECT_FALSE(noDisplay.ok);
    EXPECT_EQ(noDisplay.error,
              "ZANDREL_BACKEND=live: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
              "use headless");
    auto notBuilt = ParseEnvironment({{"ZANDREL_BACKEND", "live"}, {"DISPLAY", ":0"}}, false);
    EXPECT_FALSE(notBuilt.ok);
    EXPECT_EQ(notBuilt.error,
              "ZANDREL_BACKEND=live: this program was built without the live backend (no Xlib); "
              "use headless");
}

// A screen-saver daemon hands its window in XSCREENSAVER_WINDOW, in hex or decimal: the
// live face then draws into it, whatever the display or ZANDREL_SCREEN say; a damaged id is
// refused, and a headless run has no window.
TEST(HostConfig, XScreenSaverWindow) {
    // 0x400008 and 4194312 are the same id in two notations. Zero is refused although it is a
    // number, 0x100000000 is one past 32 bits, and the last value does not fit even in 64 bits, so
    // an overflow must be refused and not wrapped.
    struct Case {
        const char* value;
        bool ok;
        uint64_t window;
    } cases[] = {
        {"0x400008", true, 0x400008},
        {"0X1e00007", true, 0x1E00007},
        {"4194312", true, 4194312},
        {"0x", false, 0},
        {"0", false, 0},
        {"-5", false, 0},
        {"0x400008 ", false, 0},
        {"window", false, 0},
        {"0x100000000", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        auto r = ParseEnvironment({{"DISPLAY", ":0"}, {"XSCREENSAVER_WINDOW", c.value}}, true);
        EXPECT_EQ(r.ok, c.ok) << c.value;
        if (!c.ok) {
            EXPECT_EQ(r.error, std::string("XSCREENSAVER_WINDOW=") + c.value +
                                   ": expected an X window id (as in 0x400008, or decimal)");
            // The window column means nothing for a refused row.
            continue;
        }
        EXPECT_EQ(r.setup.options.hostWindow, c.window) << c.value;
        EXPECT_EQ(r.setup.options.backend, zp::BackendKind::Live) << c.value;
    }
    auto sized = ParseEnvironment({{"DISPLAY", ":0"},
                                   {"XSCREENSAVER_WINDOW", "0x400008"},
                                   {"ZANDREL_FULLSCREEN", "1"},
                                   {"ZANDREL_SCREEN", "800x600"}},
                                  true);
    ASSERT_TRUE(sized.ok) << sized.error;
    // The window overrides both settings: they are dropped with a warning, and the parse still
    // succeeds.
    EXPECT_FALSE(sized.setup.options.fullscreen);
    EXPECT_FALSE(sized.setup.options.screenGiven);
    EXPECT_NE(sized.warnings.find("XSCREENSAVER_WINDOW"), std::string::npos);
    auto headless = ParseEnvironment(
        {{"DISPLAY", ":0"}, {"XSCREENSAVER_WINDOW", "0x400008"}, {"ZANDREL_BACKEND", "headless"}},
        true);
    ASSERT_TRUE(headless.ok) << headless.error;
    // Zero can stand for "no window" because the table above refuses it as an id.
    EXPECT_EQ(headless.setup.options.hostWindow, 0u);
    // Without the window id, this environment would simply run headless. A given window turns the
    // missing display into an error, and the next check does the same for a missing live backend.
    EXPECT_FALSE(ParseEnvironment({{"XSCREENSAVER_WINDOW", "0x400008"}}, true).ok)
        << "no DISPLAY to find the window on";
    EXPECT_FALSE(
        ParseEnvironment({{"DISPLAY", ":0"}, {"XSCREENSAVER_WINDOW", "0x400008"}}, false).ok)
        << "a build without the live face";
}

TEST(HostConfig, LiveSettings) {
    // Given values are marked as given: a live run presses Escape only when asked to,
    // and takes the desktop's size only when no screen size is named.
    auto given = ParseEnvironment({{"DISPLAY", ":0"},
                                   {"ZANDREL_FULLSCREEN", "1"},
                                   {"ZANDREL_SCREEN", "800x600"},
                                   {"ZANDREL_SECONDS", "30"}},
                                  true);
    ASSERT_TRUE(given.ok) << given.error;
    EXPECT_TRUE(given.setup.options.fullscreen);
    EXPECT_TRUE(given.setup.options.screenGiven);
    EXPECT_TRUE(given.setup.options.secondsGiven);
    EXPECT_EQ(given.warnings, "");

    auto plain = ParseEnvironment({{"DISPLAY", ":0"}, {"ZANDREL_FULLSCREEN", "0"}}, true);
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_FALSE(plain.setup.options.fullscreen);
    EXPECT_FALSE(plain.setup.options.screenGiven);
    EXPECT_FALSE(plain.setup.options.secondsGiven);
    // The value alone cannot tell the default from ZANDREL_SECONDS=10; code that cares has to look
    // at secondsGiven.
    EXPECT_EQ(plain.setup.options.seconds, 10u);
}

TEST(HostConfig, SettingsTheChosenBackendDoesNotUseAreWarnedAbout) {
    // Live has to be named here, since a script would otherwise select headless even with a
    // display.
    auto live = ParseEnvironment(
        {{"DISPLAY", ":0"}, {"ZANDREL_BACKEND", "live"}, {"ZANDREL_SCRIPT", "/s.txt"}}, true);
    ASSERT_TRUE(live.ok) << live.error;
    EXPECT_EQ(live.warnings, "ZANDREL_SCRIPT is not used by the live backend; ignored\n");
    // The path is cleared as well as warned about, so later code cannot pick up the ignored
    // script.
    EXPECT_EQ(live.setup.options.scriptPath, "");

    // ZANDREL_FULLSCREEN does not select the live backend by itself: with no display the run stays
    // headless.
    auto headless = ParseEnvironment({{"ZANDREL_FULLSCREEN", "1"}}, true);
    ASSERT_TRUE(headless.ok) << headless.error;
    EXPECT_EQ(headless.setup.options.backend, zp::BackendKind::Headless);
    EXPECT_EQ(headless.warnings, "ZANDREL_FULLSCREEN is used only by the live backend; ignored\n");
}

// Setting names are matched whole. ZANDREL_RECORDING begins with ZANDREL_RECORD and has a value
// that setting would accept, yet recordPath stays empty and the run goes on with a warning.
TEST(HostConfig, UnknownSettingIsWarnedAbout) {
    auto r = ParseEnvironment({{"ZANDREL_RECORDING", "x.gif"}, {"HOME", "/h"}});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.warnings, "unknown setting ZANDREL_RECORDING ignored\n");
    EXPECT_EQ(r.setup.options.recordPath, "");
}

}  // namespace
