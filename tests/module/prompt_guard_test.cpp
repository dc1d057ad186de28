// prompt_guard_test.cpp — the password prompt under pressure: input that storms the saver
// window while the prompt is up, and stored passwords that are damaged or too long.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/system.h"
#include "frame/skeleton.h"
#include "module/run_support.h"
#include "password/password.h"
#include "resources/zandrel_ids.h"
#include "user/user.h"

namespace ztest {
namespace {

// ---------------------------------------------------------------- the storm

// While the prompt is up, a timer of the test sends every kind of close trigger straight to
// the saver window, on several ticks: a far movement, keys, system keys, button presses and
// deactivation notices. The saver window must answer each with 0 and start no second prompt.
std::vector<LRESULT> g_answers;
int g_storms;
FARPROC g_lpStorm;

WORD CALLBACK StormProc(HWND, UINT, UINT, DWORD) {
    HWND hActive = GetActiveWindow();
    if (!hMainWindow || !hActive || hActive == hMainWindow || g_storms >= 5) return 0;
    ++g_storms;
    SetCursorPos(static_cast<SHORT>(500 + g_storms * 10), 400);
    const UINT kTriggers[] = {WM_MOUSEMOVE,   WM_KEYDOWN,     WM_SYSKEYDOWN, WM_LBUTTONDOWN,
                              WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_ACTIVATE,   WM_ACTIVATEAPP};
    for (UINT msg : kTriggers) g_answers.push_back(SendMessage(hMainWindow, msg, 0, 0L));
    // Queued ones too: they arrive inside the prompt's own loop.
    PostMessage(hMainWindow, WM_KEYDOWN, VK_SPACE, 0L);
    PostMessage(hMainWindow, WM_LBUTTONDOWN, 0, 0L);
    return 0;
}

SHORT PASCAL StormEntry(HINSTANCE hInst, HINSTANCE hPrev, LPSTR lpszCmdLine, SHORT nCmdShow) {
    g_lpStorm = MakeProcInstance(StormProc, hInst);
    UINT id = SetTimer(0, 0, 40, g_lpStorm);
    SHORT code = WINMAIN(hInst, hPrev, lpszCmdLine, nCmdShow);
    KillTimer(0, id);
    FreeProcInstance(g_lpStorm);
    return code;
}

using PromptGuard = ModuleRun;

TEST_F(PromptGuard, InputStormWhileThePromptIsUpShowsOnePrompt) {
    WriteIni("[ScreenSaver.Zandrel]\nPWProtected=1\n[ScreenSaver]\nPassword=" + Stored("secret") +
             "\n");
    // Clicks and movements of the person over the saver area meanwhile: the saver window
    // is disabled under the prompt and takes none of them.
    result = zp::RunHeadless(StormEntry, ZandrelResources(), config, "/s",
                             "wait 200\nkey space\nwait 300\nclick left\nmove 20 20\nmove 600 50\n"
                             "click right\nwait 300\ntype secret\nkey enter\n",
                             options);
    EXPECT_EQ(result.exitCode, 0) << TraceText();
    EXPECT_EQ(g_storms, 5);
    ASSERT_EQ(g_answers.size(), 5u * 8u);
    for (size_t i = 0; i < g_answers.size(); ++i) EXPECT_EQ(g_answers[i], 0) << "message " << i;
    EXPECT_EQ(Count("dialog open 2001"), 1) << TraceText();
    EXPECT_EQ(Count("dialog end 2001 1"), 1);
    EXPECT_TRUE(result.held.Empty()) << result.held.Describe();
}

// ---------------------------------------------------------------- no procedure instance

// Every procedure instance the platform can give is taken before the module starts, so the
// prompt's cannot be made. That never opens the gate: the saver goes on, showing no prompt,
// until the host stops it.
SHORT PASCAL NoInstanceEntry(HINSTANCE hInst, HINSTANCE hPrev, LPSTR lpszCmdLine, SHORT nCmdShow) {
    std::vector<FARPROC> taken;
    while (FARPROC p = MakeProcInstance(StormProc, hInst)) taken.push_back(p);
    for (FARPROC p : taken) FreeProcInstance(p);
    return WINMAIN(hInst, hPrev, lpszCmdLine, nCmdShow);
}

TEST_F(PromptGuard, NoProcedureInstanceForThePromptKeepsTheSaverRunning) {
    WriteIni("[ScreenSaver.Zandrel]\nPWProtected=1\n[ScreenSaver]\nPassword=" + Stored("secret") +
             "\n");
    options.seconds = 1;
    result = zp::RunHeadless(NoInstanceEntry, ZandrelResources(), config, "/s",
                             "wait 200\nkey space\nwait 100\ntype secret\nkey enter\nwait 200\n"
                             "click left\nwait 300\n",
                             options);
    EXPECT_EQ(Count("dialog open"), 0) << TraceText();
    EXPECT_EQ(result.exitCode, 3) << "the saver ended:\n" << TraceText();
    EXPECT_GT(TimeOf("stopped: the module did not end in time"), 0) << TraceText();
}

// ---------------------------------------------------------------- the icons shown

// A timer of the test looks at the dialog up at each tick: the prompt (it has the password
// field) shows the exclamation icon, with Close greyed in its system menu; the
// incorrect-password box shows the stop sign, and its Close is left as it is. Only the dialog
// in front has its caption drawn active: the prompt gives its own up while the box is shown.
int g_promptLooks, g_boxLooks, g_wrongIcons, g_wrongClose, g_wrongCaptions;

WORD CALLBACK IconProbe(HWND, UINT, UINT, DWORD) {
    HWND hActive = GetActiveWindow();
    if (!hMainWindow || !hActive || hActive == hMainWindow) return 0;
    const bool prompt = GetDlgItem(hActive, IDC_PWEDIT) != 0;
    const HICON shown = (HICON)SendDlgItemMessage(hActive, IDC_PWICON, STM_GETICON, 0, 0L);
    if (shown != LoadIcon(0, prompt ? IDI_EXCLAMATION : IDI_HAND)) ++g_wrongIcons;
    if (zp::Sys().user().SystemCommandGrayed(hActive, SC_CLOSE) != prompt) ++g_wrongClose;
    if (!zp::Sys().user().CaptionActive(hActive)) ++g_wrongCaptions;
    if (!prompt && zp::Sys().user().CaptionActive(GetParent(hActive))) ++g_wrongCaptions;
    ++(prompt ? g_promptLooks : g_boxLooks);
    return 0;
}

SHORT PASCAL IconEntry(HINSTANCE hInst, HINSTANCE hPrev, LPSTR lpszCmdLine, SHORT nCmdShow) {
    FARPROC probe = MakeProcInstance(IconProbe, hInst);
    UINT id = SetTimer(0, 0, 40, probe);
    SHORT code = WINMAIN(hInst, hPrev, lpszCmdLine, nCmdShow);
    KillTimer(0, id);
    FreeProcInstance(probe);
    return code;
}

TEST_F(PromptGuard, ThePromptAndItsBoxLookTheirPart) {
    WriteIni("[ScreenSaver.Zandrel]\nPWProtected=1\n[ScreenSaver]\nPassword=" + Stored("secret") +
             "\n");
    result = zp::RunHeadless(IconEntry, ZandrelResources(), config, "/s",
                             "wait 200\nkey space\nwait 300\ntype wrong\nkey enter\nwait 300\n"
                             "key enter\nwait 200\nkey space\nwait 100\ntype secret\nkey enter\n",
                             options);
    EXPECT_EQ(result.exitCode, 0) << TraceText();
    EXPECT_GT(g_promptLooks, 0);
    EXPECT_GT(g_boxLooks, 0);
    EXPECT_EQ(g_wrongIcons, 0) << "a dialog showed another icon";
    EXPECT_EQ(g_wrongClose, 0) << "Close greyed where it should not be, or not where it should";
    EXPECT_EQ(g_wrongCaptions, 0) << "a caption behind the box drawn active, or the front one not";
}

// ---------------------------------------------------------------- damaged stored values

struct StoredCase {
    const char* what;
    std::string stored;  // the value of Password in control.ini
};

class DamagedPassword : public ModuleRun, public ::testing::WithParamInterface<StoredCase> {};

// A stored value that no scrambling can make never matches, but it locks nobody out: the
// wrong-password box comes, Escape gives the saver back, and nothing crashes. The host's
// own Escape then brings the prompt again, which no one answers, so the host stops the run.
TEST_P(DamagedPassword, NeverMatchesAndEscapeGivesTheSaverBack) {
    WriteIni("[ScreenSaver.Zandrel]\nPWProtected=1\n[ScreenSaver]\nPassword=" + GetParam().stored +
             "\n");
    options.seconds = 1;
    Run("/s",
        "wait 200\nkey space\nwait 100\ntype abc\nkey enter\nwait 100\nkey enter\nwait 200\n"
        "key space\nwait 100\nkey escape\nwait 200\n");
    EXPECT_EQ(Count("dialog open 2002"), 1) << TraceText();
    EXPECT_EQ(Count("dialog end 2001 0"), 2);
    EXPECT_EQ(Count("dialog end 2001 1"), 0);
    EXPECT_EQ(result.exitCode, 3);
}

INSTANTIATE_TEST_SUITE_P(Values, DamagedPassword,
                         ::testing::Values(StoredCase{"ControlBytes", "\x01\x02\x7F\x80"},
                                           StoredCase{"SpacesAndBrackets", "a = [b]"},
                                           StoredCase{"Binary",
                                                      std::string("\xFF\xFE\x90\x9F\x93", 5)},
                                           StoredCase{"LongGarbage", std::string(300, 'Q')}),
                         [](const auto& info) { return std::string(info.param.what); });

// A stored value longer than 20 characters is read as its first 20.
TEST_F(PromptGuard, StoredValueIsCutToTwentyCharacters) {
    WriteIni("[ScreenSaver.Zandrel]\nPWProtected=1\n[ScreenSaver]\nPassword=" +
             Stored("abcdefghijklmnopqrst") + "TAIL\n");
    zp::RunResult r = Run("/s",
                          "wait 200\nkey space\nwait 100\ntype ABCDEFGHIJKLMNOPQRST\n"
                          "key enter\n");
    EXPECT_EQ(r.exitCode, 0) << TraceText();
    EXPECT_EQ(Count("dialog end 2001 1"), 1);
}

// A stored password on a line too long for the old reader counted as no password, so the
// empty one unlocked. Its first 20 characters are compared now: the empty one is wrong.
TEST_F(PromptGuard, OverLongPasswordLineDoesNotLetTheEmptyPasswordIn) {
    WriteIni("[ScreenSaver.Zandrel]\nPWProtected=1\n[ScreenSaver]\nPassword=x(m9|" +
             std::string(2000, 'Q') + "\n");
    options.seconds = 1;
    Run("/s", "wait 200\nkey space\nwait 100\nkey enter\nwait 100\nkey enter\nwait 200\n");
    EXPECT_EQ(Count("dialog open 2002"), 1) << TraceText();
    EXPECT_EQ(Count("dialog end 2001 1"), 0);
    EXPECT_EQ(result.exitCode, 3) << "the saver stays until the host stops it";
}

}  // namespace
}  // namespace ztest
