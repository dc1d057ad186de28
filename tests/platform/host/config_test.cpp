// config_test.cpp — the host settings: environment values accepted and refused.
#include "host/config.h"

#include <gtest/gtest.h>

namespace {

using zp::Environment;
using zp::ParseEnvironment;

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
    EXPECT_EQ(r.warnings, "");
}

TEST(HostConfig, SettingsDirectoryChoice) {
    struct Case {
        const char* what;
        Environment env;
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
        {"nothing: current directory", {}, ""},
    };
    for (const auto& c : cases) {
        auto r = ParseEnvironment(c.env);
        ASSERT_TRUE(r.ok) << c.what;
        EXPECT_EQ(r.setup.config.settingsDir, c.dir) << c.what;
    }
}

TEST(HostConfig, AcceptedValues) {
    auto r = ParseEnvironment({{"ZANDREL_BACKEND", "Headless"},
                               {"ZANDREL_SCREEN", "800X600"},
                               {"ZANDREL_DESKTOP", "/d/desk.png"},
                               {"ZANDREL_RECORD", "/r/run.GIF"},
                               {"ZANDREL_AUDIO", "/r/run.wav"},
                               {"ZANDREL_TRACE", "/r/trace.txt"},
                               {"ZANDREL_SCRIPT", "/r/input.txt"},
                               {"ZANDREL_SECONDS", "0"}});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.setup.config.screenWidth, 800);
    EXPECT_EQ(r.setup.config.screenHeight, 600);
    EXPECT_EQ(r.setup.config.desktopPng, "/d/desk.png");
    EXPECT_EQ(r.setup.options.recordPath, "/r/run.GIF");
    EXPECT_EQ(r.setup.options.audioPath, "/r/run.wav");
    EXPECT_EQ(r.setup.options.tracePath, "/r/trace.txt");
    EXPECT_EQ(r.setup.options.scriptPath, "/r/input.txt");
    EXPECT_EQ(r.setup.options.seconds, 0u);

    auto edges = ParseEnvironment({{"ZANDREL_SCREEN", "160x4096"},
                                   {"ZANDREL_SECONDS", "86400"},
                                   {"ZANDREL_RECORD", "shot.png"}});
    ASSERT_TRUE(edges.ok) << edges.error;
    EXPECT_EQ(edges.setup.config.screenWidth, 160);
    EXPECT_EQ(edges.setup.config.screenHeight, 4096);
    EXPECT_EQ(edges.setup.options.seconds, 86400u);
}

TEST(HostConfig, RefusedValuesSayWhy) {
    const std::string screenMsg =
        ": expected WIDTHxHEIGHT, each 160 to 4096 pixels (as in 640x480)";
    const std::string secondsMsg = ": expected whole seconds from 0 to 86400";
    struct Case {
        const char* name;
        const char* value;
        std::string message;
    } cases[] = {
        {"ZANDREL_BACKEND", "live",
         "ZANDREL_BACKEND=live: the live backend is not available yet; use headless"},
        {"ZANDREL_BACKEND", "sdl", "ZANDREL_BACKEND=sdl: unknown backend (known: headless)"},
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
        {"ZANDREL_RECORD", "run.bmp", "ZANDREL_RECORD=run.bmp: must name a .gif or a .png file"},
        {"ZANDREL_RECORD", ".gif", "ZANDREL_RECORD=.gif: must name a .gif or a .png file"},
        {"ZANDREL_AUDIO", "run.mp3", "ZANDREL_AUDIO=run.mp3: must name a .wav file"},
    };
    for (const auto& c : cases) {
        auto r = ParseEnvironment({{c.name, c.value}, {"HOME", "/h"}});
        EXPECT_FALSE(r.ok) << c.name << "=" << c.value;
        EXPECT_EQ(r.error, c.message);
    }
}

TEST(HostConfig, UnknownSettingIsWarnedAbout) {
    auto r = ParseEnvironment({{"ZANDREL_RECORDING", "x.gif"}, {"HOME", "/h"}});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.warnings, "unknown setting ZANDREL_RECORDING ignored\n");
    EXPECT_EQ(r.setup.options.recordPath, "");
}

}  // namespace
