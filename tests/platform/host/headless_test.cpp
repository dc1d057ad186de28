// headless_test.cpp — headless runs of a small test module: the virtual clock,
// scripted input at its times, the automatic Escape, the forced stop, typed
// text kept out of the trace, and the recordings a run leaves.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/gif_recorder.h"
#include "host/run.h"
#include "resources/zandrel_resources.h"
#include "support/temp_dir.h"
#include "win16.h"

namespace {

// ---- a tiny module: one window, one timer, ends on a key (unless told not to)

struct Seen {
    UINT msg;
    WPARAM wParam;
    DWORD at;
};
// The window procedure gets no test object, so what it sees goes into these globals. They outlive
// a run: each test calls Reset first, then sets the switches it needs, then runs the module.
std::vector<Seen> g_seen;
std::string g_chars;
bool g_ignoreKeys = false;
// Tick n draws at column 3n, so the pixels never touch and each one can be told apart in a
// recording.
int g_drawTicks = 0;      // ticks that each set one more pixel in row 0
int g_endAfterTicks = 0;  // destroy the window at this tick (0: never)
int g_ticks = 0;
const char* g_className = "HostTestClass";

void Reset() {
    g_seen.clear();
    g_chars.clear();
    g_ignoreKeys = false;
    g_drawTicks = 0;
    g_endAfterTicks = 0;
    g_ticks = 0;
    g_className = "HostTestClass";
}

LRESULT CALLBACK TestWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_TIMER:
            ++g_ticks;
            g_seen.push_back({msg, wParam, GetTickCount()});
            // The end is checked before the drawing, so the tick that destroys the window draws
            // nothing. With g_endAfterTicks 3 and g_drawTicks 10, ticks 1 and 2 set columns 3 and
            // 6, and column 9 stays as it was.
            if (g_endAfterTicks && g_ticks >= g_endAfterTicks) {
                DestroyWindow(hwnd);
            } else if (g_ticks <= g_drawTicks) {
                // A DC of window 0 is the whole screen's, so the pixel lands on the screen itself,
                // at screen coordinates.
                HDC hdc = GetDC(0);
                SetPixel(hdc, static_cast<SHORT>(g_ticks * 3), 0, RGB(255, 0, 0));
                ReleaseDC(0, hdc);
            }
            return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            g_seen.push_back({msg, wParam, GetTickCount()});
            return 0;
        case WM_CHAR:
            g_chars += static_cast<char>(wParam);
            return 0;
        case WM_KEYDOWN:
            // Noted before the test for ending keys, so a key press is on record whether or not it
            // closes the window. wParam is a virtual key code, hence the capital 'Q' for the
            // script's "key q".
            g_seen.push_back({msg, wParam, GetTickCount()});
            if (!g_ignoreKeys && wParam != VK_SHIFT && (wParam == VK_ESCAPE || wParam == 'Q'))
                DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            KillTimer(hwnd, 1);
            // Ends the message loop: GetMessage returns 0 for the quit message, whose wParam (0
            // here) becomes the module's exit code.
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

SHORT PASCAL TestWinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, SHORT) {
    WNDCLASS wc{};
    wc.lpfnWndProc = TestWndProc;
    wc.hInstance = hInstance;
    wc.lpszClassName = g_className;
    // A failed set-up returns 9 here or 8 below, codes apart from the 0, 2 and 3 the tests expect
    // of a run.
    if (!RegisterClass(&wc)) return 9;
    HWND hwnd = CreateWindowEx(WS_EX_TOPMOST, g_className, "", WS_POPUP | WS_VISIBLE, 0, 0,
                               GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0,
                               hInstance, nullptr);
    if (!hwnd) return 8;
    SetTimer(hwnd, 1, 100, nullptr);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        // Makes WM_CHAR out of key presses; without it g_chars would stay empty.
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // Runs follow each other in one process and mostly under the same class name, so the class is
    // given back before the next run registers it.
    UnregisterClass(g_className, hInstance);
    return static_cast<SHORT>(msg.wParam);
}

// Runs the module as "/s" with its settings in the process's temporary directory. A test that
// needs another field of the configuration, such as the desktop picture, calls RunHeadless itself.
zp::RunResult RunTest(const std::string& script, zp::HostOptions opts = {}) {
    zp::Config config;
    config.settingsDir = ztest::ProcessTempDir().path().string();
    return zp::RunHeadless(&TestWinMain, ZandrelResources(), config, "/s", script, std::move(opts));
}

// Times in order of arrival, repeats included, so comparing the whole vector also checks how many
// such messages came.
std::vector<DWORD> TimesOf(UINT msg) {
    std::vector<DWORD> t;
    for (const auto& s : g_seen)
        if (s.msg == msg) t.push_back(s.at);
    return t;
}

// Matches a whole line, its leading time included: a right event at a wrong time is not found.
bool TraceHas(const zp::RunResult& r, const std::string& line) {
    return std::find(r.trace.begin(), r.trace.end(), line) != r.trace.end();
}

std::string TempPath(const std::string& name) { return ztest::ProcessTempDir().File(name); }

// ---- the clock and the script

TEST(HostHeadless, ScriptedInputArrivesAtItsVirtualTime) {
    Reset();
    // Only the waits move the clock: the move comes at 250, the click at 250 + 100 = 350 (press
    // and release alike), the key at 350 + 1000 = 1350.
    auto r = RunTest("wait 250\nmove 30 40\nwait 100\nclick left\nwait 1000\nkey q\n");
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(TimesOf(WM_MOUSEMOVE), std::vector<DWORD>({250}));
    EXPECT_EQ(TimesOf(WM_LBUTTONDOWN), std::vector<DWORD>({350}));
    EXPECT_EQ(TimesOf(WM_LBUTTONUP), std::vector<DWORD>({350}));
    EXPECT_EQ(TimesOf(WM_KEYDOWN), std::vector<DWORD>({1350}));
    // The 100 ms timer ticked in between, on the virtual clock.
    std::vector<DWORD> ticks = TimesOf(WM_TIMER);
    ASSERT_GE(ticks.size(), 13u);
    for (size_t i = 0; i < 13; ++i) EXPECT_EQ(ticks[i], 100 * (i + 1));
    EXPECT_EQ(r.endMs, 1350u);
    EXPECT_EQ(r.trace.front(), "0 start \"/s\"");
    EXPECT_TRUE(TraceHas(r, "250 script line 2: move 30 40"));
    EXPECT_TRUE(TraceHas(r, "1350 script line 6: key q"));
    EXPECT_EQ(r.trace.back(), "1350 exit 0");
    EXPECT_FALSE(TraceHas(r, "1350 escape (auto)"));
}

TEST(HostHeadless, EscapeComesSecondsAfterTheLastScriptedEvent) {
    Reset();
    zp::HostOptions opts;
    opts.seconds = 2;
    // The closing wait counts as part of the script: it ends at 300 + 200 = 500, and the two
    // seconds run from there, to 2500.
    auto r = RunTest("wait 300\nmove 1 1\nwait 200\n", opts);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(TimesOf(WM_KEYDOWN), std::vector<DWORD>({2500}));
    EXPECT_EQ(g_seen.back().wParam, VK_ESCAPE);
    EXPECT_TRUE(TraceHas(r, "2500 escape (auto)"));
    EXPECT_EQ(r.endMs, 2500u);
}

TEST(HostHeadless, EscapeWithoutScriptComesSecondsAfterTheStart) {
    Reset();
    zp::HostOptions opts;
    opts.seconds = 0;
    auto r = RunTest("", opts);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(TraceHas(r, "0 escape (auto)"));
    EXPECT_TRUE(r.held.Empty()) << r.held.Describe();
}

TEST(HostHeadless, ModuleIgnoringEscapeIsStoppedWithExitCode3) {
    Reset();
    g_ignoreKeys = true;
    zp::HostOptions opts;
    opts.seconds = 1;
    // Escape goes in at 1000 and is ignored; five more virtual seconds are allowed, so the stop
    // comes at 6000.
    auto r = RunTest("", opts);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.endMs, 6000u);
    EXPECT_TRUE(TraceHas(r, "1000 escape (auto)"));
    EXPECT_TRUE(TraceHas(r, "6000 stopped: the module did not end in time"));
    EXPECT_EQ(r.trace.back(), "6000 exit 3");
    EXPECT_EQ(r.errors, "zandrel: the module did not end 5 s after Escape; stopped\n");
}

TEST(HostHeadless, TypedTextReachesTheModuleButNeverTheTrace) {
    Reset();
    // The typed text holds no q, the letter whose key would close the window before the rest
    // arrived.
    auto r = RunTest("wait 10\ntype Secret 7!\nkey q\n");
    EXPECT_EQ(r.exitCode, 0);
    // (The q that ends the run may or may not make its character before the window goes.)
    EXPECT_EQ(g_chars.substr(0, 9), "Secret 7!");
    EXPECT_TRUE(TraceHas(r, "10 script line 2: type (9 chars)"));
    for (const auto& line : r.trace) {
        EXPECT_EQ(line.find("Secret"), std::string::npos) << line;
        // Catches a leak that lost its first letter, which the search for the whole word would
        // miss.
        EXPECT_EQ(line.find("ecret 7"), std::string::npos) << line;
    }
    EXPECT_EQ(r.errors.find("Secret"), std::string::npos);
    EXPECT_EQ(r.output.find("Secret"), std::string::npos);
}

TEST(HostHeadless, ClickOnMissingControlIsReportedAndTheRunGoesOn) {
    Reset();
    auto r = RunTest("wait 50\nclick-item 77\nwait 50\nkey q\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(TraceHas(r, "50 script error line 2: no control 77"));
    EXPECT_EQ(r.errors, "zandrel: script error line 2: no control 77\n");
    // The failed click takes no time and sends no mouse message: the key still comes at 50 + 50 =
    // 100.
    EXPECT_EQ(TimesOf(WM_KEYDOWN), std::vector<DWORD>({100}));
    EXPECT_TRUE(TimesOf(WM_LBUTTONDOWN).empty());
}

TEST(HostHeadless, BadScriptIsRefusedBeforeTheModuleRuns) {
    Reset();
    auto r = RunTest("wait 10\nmove 9999 0\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.errors, "zandrel: script line 2: move needs X and Y inside the 640x480 screen\n");
    // The valid first line did not run either: the script is checked as a whole before the module
    // starts, so there is not even a start line in the trace.
    EXPECT_TRUE(g_seen.empty());
    EXPECT_TRUE(r.trace.empty());
}

// ---- recordings

TEST(HostHeadless, GifHoldsAFramePerTickThatChangedTheScreen) {
    Reset();
    g_drawTicks = 4;      // ticks 1..4 each draw one pixel
    g_endAfterTicks = 6;  // tick 5 changes nothing; tick 6 ends the module
    zp::HostOptions opts;
    opts.recordPath = TempPath("ticks.gif");
    auto r = RunTest("", opts);
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    // Five frames: the screen at the start, then one for each of ticks 1 to 4. Tick 5 changes no
    // pixel and adds none.
    EXPECT_EQ(r.output, "recording written to " + opts.recordPath + " (5 frames)\n");

    int err = 0;
    GifFileType* gif = DGifOpenFileName(opts.recordPath.c_str(), &err);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 640);
    EXPECT_EQ(gif->SHeight, 480);
    ASSERT_EQ(gif->ImageCount, 5);
    std::vector<int> delays;
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        delays.push_back(gcb.DelayTime);
    }
    // 0, 100, 200, 300 each show 10 hundredths; 400 lasts until the end at 600.
    EXPECT_EQ(delays, std::vector<int>({10, 10, 10, 10, 20}));
    EXPECT_EQ(gif->SavedImages[0].ImageDesc.Width, 640);
    // After the full first frame, each holds just the rectangle that changed: for tick i the
    // single pixel at column 3i.
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(gif->SavedImages[i].ImageDesc.Left, 3 * i);
        EXPECT_EQ(gif->SavedImages[i].ImageDesc.Width, 1);
        EXPECT_EQ(gif->SavedImages[i].ImageDesc.Height, 1);
    }
    DGifCloseFile(gif, &err);
    std::filesystem::remove(opts.recordPath);
}

TEST(HostHeadless, PngShowsTheScreenJustBeforeTheSaverWindowWentAway) {
    Reset();
    // Must follow Reset, which puts the usual class name back.
    g_className = "WindowsScreenSaverClass";
    g_drawTicks = 10;
    g_endAfterTicks = 3;
    zp::HostOptions opts;
    opts.recordPath = TempPath("end.png");
    opts.captureScreen = true;
    auto r = RunTest("", opts);
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    std::string why;
    ASSERT_TRUE(zp::ReadPng(opts.recordPath, px, w, h, &why)) << why;
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    // Row 0 comes first, so the index is the column. Pixels read as 0xRRGGBB, unlike a COLORREF,
    // where red is the low byte.
    EXPECT_EQ(px[3], 0xFF0000u);  // tick 1
    EXPECT_EQ(px[6], 0xFF0000u);  // tick 2
    EXPECT_NE(px[9], 0xFF0000u);  // tick 3 ended the saver instead
    std::filesystem::remove(opts.recordPath);
}

TEST(HostHeadless, DesktopPictureIsDrawnAtTheTopLeftAndTheRestIsTeal) {
    Reset();
    zp::Config config;
    config.settingsDir = ztest::ProcessTempDir().path().string();
    config.desktopPng = ZANDREL_TESTDATA "/host/desk_4x3.png";
    zp::HostOptions opts;
    opts.seconds = 0;
    opts.captureScreen = true;
    auto r = zp::RunHeadless(&TestWinMain, ZandrelResources(), config, "/s", "", opts);
    ASSERT_EQ(r.screenWidth, 640);
    // Pixel (x, y) is at 640 * y + x. The picture covers columns 0 to 3 of rows 0 to 2, so indexes
    // 4 and 640 * 3 are the first ones just outside it, to the right and below.
    EXPECT_EQ(r.screen[0], 0xFF0000u);
    EXPECT_EQ(r.screen[3], 0xFFFFFFu);
    EXPECT_EQ(r.screen[640 * 2 + 1], 0x0A141Eu);
    EXPECT_EQ(r.screen[4], 0x008080u);
    EXPECT_EQ(r.screen[640 * 3], 0x008080u);
    EXPECT_EQ(r.screen[640 * 480 - 1], 0x008080u);
    EXPECT_EQ(r.errors, "");
}

TEST(HostHeadless, DamagedDesktopPictureFallsBackToTheDrawnDesktop) {
    Reset();
    zp::Config config;
    config.settingsDir = ztest::ProcessTempDir().path().string();
    config.desktopPng = ZANDREL_TESTDATA "/host/truncated.png";
    zp::HostOptions opts;
    opts.seconds = 0;
    opts.captureScreen = true;
    auto r = zp::RunHeadless(&TestWinMain, ZandrelResources(), config, "/s", "", opts);
    EXPECT_EQ(r.exitCode, 0);
    // rfind from position 0 asks whether the message begins this way; the reason that follows the
    // colon is left open.
    EXPECT_EQ(r.errors.rfind("zandrel: desktop picture " + config.desktopPng + ": ", 0), 0u)
        << r.errors;
    EXPECT_NE(r.errors.find("; drawing the default desktop"), std::string::npos);
    // The drawn desktop: teal at the corner, navy caption bars somewhere.
    EXPECT_EQ(r.screen[0], 0x008080u);
    EXPECT_NE(std::count(r.screen.begin(), r.screen.end(), 0x000080u), 0);
}

}  // namespace
