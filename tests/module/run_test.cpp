// run_test.cpp — whole runs of the module: the command line's choice of mode, the exit
// codes, the F1 hook, and what a run of the saver leaves behind.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <sstream>
#include <string>

#include "core/system.h"
#include "host/faces.h"
#include "host/script.h"
#include "module/run_support.h"
#include "support/temp_dir.h"

namespace ztest {
namespace {

struct CommandLine {
    const char* line;
    int exitCode;
    bool runs;  // the saver window; otherwise the configuration dialog
};

class Frame : public ModuleRun, public ::testing::WithParamInterface<CommandLine> {};

// A test name for a command line: "/s " becomes SlashsBlank.
std::string LineName(const char* line, size_t index) {
    std::string n;
    for (const char* p = line; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p)))
            n += *p;
        else if (*p == '/')
            n += "Slash";
        else if (*p == '-')
            n += "Dash";
        else if (*p == ' ')
            n += "Blank";
        else
            n += "X";
    }
    return (n.empty() ? std::string("Empty") : n) + "_" + std::to_string(index);
}

TEST_P(Frame, CommandLineChoosesTheMode) {
    zp::RunResult r = Run(GetParam().line);
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
    EXPECT_EQ(Count("window WindowsScreenSaverClass"), GetParam().runs ? 1 : 0);
    EXPECT_EQ(Count("dialog open 2003"), GetParam().runs ? 0 : 1);
    EXPECT_TRUE(r.held.Empty()) << r.held.Describe();
}

INSTANTIATE_TEST_SUITE_P(Keywords, Frame,
                         ::testing::Values(CommandLine{"/s", 0, true}, CommandLine{"-s", 0, true},
                                           CommandLine{"s", 0, true}, CommandLine{"/S", 0, true},
                                           CommandLine{"-S", 0, true}, CommandLine{"/c", 1, false},
                                           CommandLine{"-c", 1, false}, CommandLine{"c", 1, false},
                                           CommandLine{"/C", 1, false}, CommandLine{"", 1, false},
                                           CommandLine{"/s ", 1, false},
                                           CommandLine{" /s", 1, false},
                                           CommandLine{"/x", 1, false},
                                           CommandLine{"/s1", 1, false},
                                           CommandLine{"/cs", 1, false}),
                         [](const auto& info) { return LineName(info.param.line, info.index); });

using FrameRun = ModuleRun;

TEST_F(FrameRun, SecondInstanceDoesNotRun) {
    config.previousInstance = true;
    zp::RunResult r = Run("/s");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Count("window "), 0);
    EXPECT_EQ(Count("hook set"), 1);
    EXPECT_EQ(Count("hook remove"), 1);
    EXPECT_TRUE(r.held.Empty()) << r.held.Describe();
}

TEST_F(FrameRun, RegistersWithThePenExtensionsWhereTheyExist) {
    config.penExtensions = true;
    zp::RunResult r = Run("/s");
    EXPECT_EQ(r.exitCode, 0);
    std::vector<std::string> pen = Lines("pen register ");
    ASSERT_EQ(pen.size(), 2u) << TraceText();
    EXPECT_EQ(pen[0], "pen register 1");
    EXPECT_EQ(pen[1], "pen register 0");
    EXPECT_LT(Index("pen register 0"), Index("hook remove"));
}

TEST_F(FrameRun, WithoutPenExtensionsNothingIsRegistered) {
    Run("/c");
    EXPECT_EQ(Count("pen register"), 0);
}

TEST_F(FrameRun, SaverWindowCoversTheScreenTopmost) {
    Run("/s");
    ASSERT_EQ(Count("window WindowsScreenSaverClass"), 1);
    EXPECT_EQ(Lines("window WindowsScreenSaverClass")[0],
              "window WindowsScreenSaverClass 0,0,640,480 style=0x90000000 exstyle=0x00000008");
}

TEST_F(FrameRun, SaverRunGivesEverythingBack) {
    zp::RunResult r = Run("/s");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Count("timer set 200 50"), 1);
    EXPECT_EQ(Count("timer kill 200"), 1);
    EXPECT_EQ(Count("hook remove"), 1);
    EXPECT_EQ(Count("diag"), 0) << TraceText();
    EXPECT_TRUE(r.held.Empty()) << r.held.Describe();
}

TEST_F(FrameRun, F1InTheSaverWindowEndsItLikeAnyKey) {
    zp::RunResult r = Run("/s", "wait 500\nkey f1\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Count("messagebox"), 0);
    EXPECT_EQ(Count("escape (auto)"), 0);
    EXPECT_LT(r.endMs, 1000u);
}

TEST_F(FrameRun, SoundsFollowTheTickScheduleOnTheClock) {
    options.seconds = 17;
    Run("/s");
    long t0 = TimeOf("timer set 200 50");
    ASSERT_GE(t0, 0);
    std::vector<std::string> starts = Lines("sound start ");
    ASSERT_EQ(starts.size(), 4u) << TraceText();
    // "Sound2" on ticks 66 and 226, "Sound" on ticks 160 and 320, 50 ms a tick.
    EXPECT_EQ(TimeOf("sound start ", 0) - t0, 66 * 50);
    EXPECT_EQ(TimeOf("sound start ", 1) - t0, 160 * 50);
    EXPECT_EQ(TimeOf("sound start ", 2) - t0, 226 * 50);
    EXPECT_EQ(TimeOf("sound start ", 3) - t0, 320 * 50);
    EXPECT_EQ(starts[0], starts[2]);
    EXPECT_EQ(starts[1], starts[3]);
    EXPECT_NE(starts[0], starts[1]);
}

TEST_F(FrameRun, SoundOffPlaysNothing) {
    options.seconds = 9;
    WriteIni("[ScreenSaver.Zandrel]\nSound=0\n");
    Run("/s");
    EXPECT_EQ(Count("sound start"), 0);
}

// F1 in a dialog goes to the dialog, whichever control has the focus (here the speed field),
// and the dialog never sees the key: it shows its help box instead.
TEST_F(FrameRun, F1InTheConfigurationDialogShowsItsHelpBox) {
    zp::RunResult r = Run("/c", "wait 200\nkey f1\nwait 200\nkey enter\n");
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(Count("messagebox \""), 1) << TraceText();
    EXPECT_EQ(Lines("messagebox \"")[0],
              "messagebox \"Vurava v ovivod\" \"Insert your call to WinHelp() here.\" 0x0000");
    // The dialog went on unchanged after the box and ended by the automatic Escape.
    EXPECT_EQ(Count("dialog end 2003 0"), 1);
    EXPECT_FALSE(IniExists());
}

TEST_F(FrameRun, OtherKeysReachTheDialog) {
    zp::RunResult r = Run("/c", "wait 200\nkey escape\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Count("dialog end 2003 0"), 1);
    EXPECT_EQ(Count("escape (auto)"), 0);
}

// Configure mode with "/c" owns the dialog by the window that was active at the start; the
// owner is disabled while the dialog runs. Without the keyword the dialog has no owner.
struct OwnerCase {
    const char* line;
    bool owned;
};

class FrameOwner : public ::testing::TestWithParam<OwnerCase> {};

int g_ownerDisabled = 0;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ENABLE && !wParam) ++g_ownerDisabled;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_P(FrameOwner, ConfigureKeywordOwnsTheDialogByTheActiveWindow) {
    const ztest::TempDir temp;
    const std::filesystem::path& dir = temp.path();
    zp::Config config;
    config.settingsDir = dir.string();
    int code = -1;
    {
        zp::System sys(config, &ZandrelResources());
        WNDCLASS wc = {};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = sys.moduleInstance();
        wc.lpszClassName = "ActiveProgram";
        ASSERT_TRUE(RegisterClass(&wc));
        HWND owner = CreateWindowEx(0, "ActiveProgram", "Program", WS_POPUP | WS_VISIBLE, 10, 10,
                                    200, 100, 0, 0, sys.moduleInstance(), NULL);
        ASSERT_NE(owner, 0);
        SetActiveWindow(owner);
        zp::HostOptions opts;
        opts.seconds = 1;
        std::ostringstream out, err;
        zp::Config faceConfig = config;
        auto face = zp::OpenFace(opts, faceConfig, {}, out, err);
        face->Attach(sys);
        sys.SetBackend(std::move(face));
        code = zp::RunModule(sys, WINMAIN, GetParam().line, opts);
        DestroyWindow(owner);
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(g_ownerDisabled > 0, GetParam().owned);
}

INSTANTIATE_TEST_SUITE_P(Owner, FrameOwner,
                         ::testing::Values(OwnerCase{"/c", true}, OwnerCase{"-C", true},
                                           OwnerCase{"", false}, OwnerCase{"/x", false}),
                         [](const auto& info) { return LineName(info.param.line, info.index); });

// The recording has a frame for each tick that changed the screen: the moving picture one a
// tick, the picture that stands still (speed 0, drawn again in its place each tick) none after
// its first, so its recording is the desktop and the picture, lasting the whole run.
struct RecordCase {
    const char* what;
    int speed;
    int fewest, most;  // frames in 5 s (100 ticks)
};

class SaverRecording : public ModuleRun, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(SaverRecording, HasAFrameForEachTickThatChangedTheScreen) {
    WriteIni("[ScreenSaver.Zandrel]\nxVelocity=" + std::to_string(GetParam().speed) + "\n");
    options.recordPath = temp_.File("run.gif");
    options.seconds = 5;
    zp::RunResult r = Run("/s");
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    int frames = -1;
    const size_t at = r.output.find(" frames)");
    ASSERT_NE(at, std::string::npos) << r.output;
    frames = std::stoi(r.output.substr(r.output.rfind('(', at) + 1));
    EXPECT_GE(frames, GetParam().fewest) << r.output;
    EXPECT_LE(frames, GetParam().most) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Speeds, SaverRecording,
                         ::testing::Values(RecordCase{"Moving", 3, 99, 101},
                                           RecordCase{"StandingStill", 0, 2, 2}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace ztest
