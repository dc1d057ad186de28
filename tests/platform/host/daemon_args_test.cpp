// daemon_args_test.cpp — XScreenSaver's options taken off the end of the command line: what
// the module is left with, which window is named, and what is refused.
#include "host/daemon_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zp::kRootWindow;
using zp::TakeDaemonArgs;

TEST(DaemonArgs, OptionsAtTheEndAreTakenAndTheRestIsTheModules) {
    struct Case {
        std::vector<std::string> args;
        const char* commandLine;
        uint64_t window;
    } cases[] = {
        // As the settings tool runs the preview, and as a hack is often run by hand.
        {{"/s", "--window-id", "0x400F2A"}, "/s", 0x400F2A},
        {{"/s", "-window-id", "4194312"}, "/s", 4194312},
        {{"/s", "-root"}, "/s", kRootWindow},
        {{"/s", "--root"}, "/s", kRootWindow},
        // Several: all are taken; the rightmost window wins (the one the settings tool adds).
        {{"/s", "-root", "--window-id", "0x10"}, "/s", 0x10},
        {{"/s", "--window-id", "0x10", "-root"}, "/s", kRootWindow},
        {{"/c", "--window-id", "0x20", "--window-id", "0x30"}, "/c", 0x30},
        // Only the end counts: what comes before stays the module's, blanks and all.
        {{"--window-id", "0x10", "/s"}, "--window-id 0x10 /s", 0},
        {{"-root", "/s"}, "-root /s", 0},
        {{"/s ", "", "--root"}, "/s  ", kRootWindow},
        // Options of their own kind only: words that look alike are the module's.
        {{"/s", "-rooted"}, "/s -rooted", 0},
        {{"/s", "--window", "0x10"}, "/s --window 0x10", 0},
        {{"--window-id", "0x10"}, "", 0x10},
        {{}, "", 0},
    };
    for (const auto& c : cases) {
        zp::DaemonArgs r = TakeDaemonArgs(c.args);
        std::string shown;
        for (const auto& a : c.args) shown += "[" + a + "]";
        EXPECT_EQ(r.error, "") << shown;
        EXPECT_EQ(r.commandLine, c.commandLine) << shown;
        EXPECT_EQ(r.window, c.window) << shown;
    }
}

TEST(DaemonArgs, AWindowOptionWithoutAUsableIdIsRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"/s", "--window-id", "zz"},
         "--window-id zz: expected an X window id (as in 0x400008, or decimal)"},
        {{"/s", "-window-id", "0"},
         "-window-id 0: expected an X window id (as in 0x400008, or decimal)"},
        {{"/s", "--window-id", "0x100000000"},
         "--window-id 0x100000000: expected an X window id (as in 0x400008, or decimal)"},
        {{"/s", "--window-id"}, "--window-id: expected an X window id after it (as in 0x400008)"},
        {{"/s", "--window-id", "0x", "-root"},
         "--window-id 0x: expected an X window id (as in 0x400008, or decimal)"},
    };
    for (const auto& c : cases) {
        zp::DaemonArgs r = TakeDaemonArgs(c.args);
        EXPECT_EQ(r.error, c.error) << c.args.back();
    }
}

// An id from the command line reaches the settings as XSCREENSAVER_WINDOW would (and wins
// over it); the root window only where the live face runs, which alone draws into a window.
TEST(DaemonArgs, TheNamedWindowReachesTheSettings) {
    zp::Environment env = {{"DISPLAY", ":0"}, {"XSCREENSAVER_WINDOW", "0x400008"}};
    zp::PutWindowIdInto(TakeDaemonArgs({"/s", "--window-id", "0x400F2A"}), env);
    zp::ConfigResult byId = zp::ParseEnvironment(env, true);
    ASSERT_TRUE(byId.ok) << byId.error;
    EXPECT_EQ(byId.setup.options.hostWindow, 0x400F2Au);
    EXPECT_EQ(byId.setup.options.backend, zp::BackendKind::Live);

    const zp::DaemonArgs root = TakeDaemonArgs({"/s", "-root"});
    zp::ConfigResult live =
        zp::ParseEnvironment({{"DISPLAY", ":0"}, {"ZANDREL_SCREEN", "800x600"}}, true);
    zp::PutRootWindowInto(root, live);
    EXPECT_EQ(live.setup.options.hostWindow, kRootWindow);
    EXPECT_FALSE(live.setup.options.screenGiven);
    EXPECT_NE(live.warnings.find("-root"), std::string::npos) << live.warnings;
    zp::ConfigResult headless =
        zp::ParseEnvironment({{"DISPLAY", ":0"}, {"ZANDREL_BACKEND", "headless"}}, true);
    zp::PutRootWindowInto(root, headless);
    EXPECT_EQ(headless.setup.options.hostWindow, 0u);
}

}  // namespace
