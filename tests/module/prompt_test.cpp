// prompt_test.cpp — whole runs of the saver with password protection: the prompt, the
// incorrect-password box, and how the saver goes on after a failed attempt.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "module/run_support.h"
#include "password/password.h"
#include "res/res_format.h"

namespace ztest {
namespace {

class Prompt : public ModuleRun {
protected:
    void Protect(const char* password) {
        std::string stored = password ? Stored(password) : "";
        ASSERT_TRUE(stored.empty() ||
                    (stored.front() != '"' && stored.front() != '\'' && stored.front() != ' '))
            << "pick a password whose stored form reads back whole";
        std::string ini = "[ScreenSaver.Zandrel]\nPWProtected=1\n";
        if (password) ini += "[ScreenSaver]\nPassword=" + stored + "\n";
        WriteIni(ini);
    }
};

TEST_F(Prompt, RightPasswordInAnyCaseEndsTheSaver) {
    Protect("secret");
    zp::RunResult r = Run("/s", "wait 300\nkey space\nwait 100\ntype SeCrEt\nkey enter\n");
    EXPECT_EQ(r.exitCode, 0) << TraceText();
    EXPECT_EQ(Count("dialog open 2001 \"Vurava v ovivod\""), 1);
    EXPECT_EQ(Count("dialog end 2001 1"), 1);
    EXPECT_EQ(Count("dialog open 2002"), 0);
    EXPECT_TRUE(r.held.Empty()) << r.held.Describe();
    EXPECT_EQ(TraceText().find("SeCrEt"), std::string::npos);
}

// The stored form is compared without regard to letter case: the same form in other cases,
// as a hand-edited settings file may hold it, still unlocks.
TEST_F(Prompt, StoredFormInOtherLetterCasesStillMatches) {
    std::string stored = Stored("abc");
    for (char& ch : stored)
        ch = std::isupper(static_cast<unsigned char>(ch)) ? char(std::tolower(ch))
                                                          : char(std::toupper(ch));
    ASSERT_NE(stored, Stored("abc")) << "pick a password whose stored form has letters";
    WriteIni("[ScreenSaver.Zandrel]\nPWProtected=1\n[ScreenSaver]\nPassword=" + stored + "\n");
    zp::RunResult r = Run("/s", "wait 300\nkey space\nwait 100\ntype abc\nkey enter\n");
    EXPECT_EQ(r.exitCode, 0) << TraceText();
    EXPECT_EQ(Count("dialog end 2001 1"), 1);
}

TEST_F(Prompt, WrongPasswordShowsTheBoxAndTheSaverGoesOn) {
    Protect("secret");
    zp::RunResult r = Run("/s",
                          "wait 300\nkey space\nwait 100\ntype wrong\nkey enter\nwait 200\n"
                          "key enter\nwait 300\nkey space\nwait 100\ntype secret\nkey enter\n");
    EXPECT_EQ(r.exitCode, 0) << TraceText();
    EXPECT_EQ(Count("dialog open 2001"), 2);
    EXPECT_EQ(Count("dialog open 2002 \"Vurava v ovivod\""), 1);
    EXPECT_EQ(Count("dialog end 2002 1"), 1);
    EXPECT_EQ(Count("dialog end 2001 0"), 1);
    EXPECT_EQ(Count("dialog end 2001 1"), 1);
    EXPECT_TRUE(r.held.Empty()) << r.held.Describe();
}

TEST_F(Prompt, EscapeEndsThePromptWithoutTheBox) {
    Protect("secret");
    zp::RunResult r = Run("/s",
                          "wait 300\nkey space\nwait 100\nkey escape\nwait 300\nkey space\n"
                          "wait 100\ntype secret\nkey enter\n");
    EXPECT_EQ(r.exitCode, 0) << TraceText();
    EXPECT_EQ(Count("dialog open 2001"), 2);
    EXPECT_EQ(Count("dialog end 2001 0"), 1);
    EXPECT_EQ(Count("dialog open 2002"), 0);
}

// After a movement brought the prompt and it failed, the next movement only records a new
// baseline: from 120,100 a move to 122,101 (distance 3) is nothing, one to 125,100 is.
TEST_F(Prompt, AfterAMovementTheNextMovementOnlyRecordsABaseline) {
    Protect("secret");
    zp::RunResult r = Run("/s",
                          "move 100 100\nwait 100\nmove 110 100\nwait 100\nkey escape\nwait 100\n"
                          "move 120 100\nwait 100\nmove 122 101\nwait 100\n"
                          "move 125 100\nwait 100\ntype secret\nkey enter\n");
    EXPECT_EQ(r.exitCode, 0) << TraceText();
    EXPECT_EQ(Count("dialog open 2001"), 2);
    // The second prompt came with the move to 125,100, not before it.
    EXPECT_GT(Index("dialog open 2001", 1), Index(": move 125 100")) << TraceText();
}

// After a key brought the prompt and it failed, the old baseline still counts.
TEST_F(Prompt, AfterAKeyTheOldBaselineStillCounts) {
    Protect("secret");
    zp::RunResult r = Run("/s",
                          "move 100 100\nwait 100\nkey space\nwait 100\nkey escape\nwait 100\n"
                          "move 104 100\nwait 100\ntype secret\nkey enter\n");
    EXPECT_EQ(r.exitCode, 0) << TraceText();
    EXPECT_EQ(Count("dialog open 2001"), 2);
    EXPECT_GT(Index("dialog open 2001", 1), Index(": move 104 100")) << TraceText();
}

TEST_F(Prompt, IsCentredOnTheScreen) {
    Protect("secret");
    Run("/s", "wait 300\nkey space\nwait 100\ntype secret\nkey enter\n");
    ASSERT_EQ(Count("dialog open 2001"), 1) << TraceText();
    int x, y, w, h;
    std::string line = Lines("dialog open 2001")[0];
    ASSERT_EQ(std::sscanf(line.c_str() + line.rfind(' ') + 1, "%d,%d,%d,%d", &x, &y, &w, &h), 4);
    EXPECT_EQ(x, 320 + (-w) / 2);
    EXPECT_EQ(y, 240 + (-h) / 2);
}

TEST_F(Prompt, NoStoredPasswordAcceptsTheEmptyOne) {
    Protect(nullptr);
    zp::RunResult r = Run("/s", "wait 300\nkey space\nwait 100\nkey enter\n");
    EXPECT_EQ(r.exitCode, 0) << TraceText();
    EXPECT_EQ(Count("dialog end 2001 1"), 1);
}

TEST_F(Prompt, ProtectionOffEndsWithoutAsking) {
    WriteIni("[ScreenSaver.Zandrel]\nPWProtected=0\n[ScreenSaver]\nPassword=" + Stored("secret") +
             "\n");
    zp::RunResult r = Run("/s", "wait 300\nkey space\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Count("dialog open"), 0);
    EXPECT_LT(r.endMs, 1000u);
}

// The field takes 20 characters and no more: the 21st is never typed, so a Backspace after
// it takes away the 20th. (Each case a run of its own: the module's globals start at zero.)
struct LimitCase {
    const char* what;
    const char* typing;
    bool accepted;
};

class PromptLimit : public Prompt, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(PromptLimit, TheFieldTakesTwentyCharacters) {
    Protect("ABCDEFGHIJKLMNOPQRST");
    options.seconds = 1;
    zp::RunResult r = Run("/s", std::string("wait 300\nkey space\nwait 100\n") + GetParam().typing +
                                    "key enter\nwait 200\nkey enter\n");
    const bool accepted = GetParam().accepted;
    EXPECT_EQ(Count("dialog end 2001 1"), accepted ? 1 : 0) << TraceText();
    EXPECT_EQ(Count("dialog open 2002"), accepted ? 0 : 1);
    EXPECT_EQ(r.exitCode, accepted ? 0 : 3) << "a refused password keeps the saver running";
}

INSTANTIATE_TEST_SUITE_P(
    Typing, PromptLimit,
    ::testing::Values(LimitCase{"PastTheLimitKeepsTheFirstTwenty",
                                "type abcdefghijklmnopqrstuvwxy\n", true},
                      LimitCase{"TheTwentyFirstIsNotKeptForABackspace",
                                "type abcdefghijklmnopqrstu\nkey backspace\n", false},
                      LimitCase{"NineteenAreNotThePassword", "type abcdefghijklmnopqrs\n", false}),
    [](const auto& info) { return std::string(info.param.what); });

// A prompt that cannot be made (here the resources lack its template) never opens the gate:
// no prompt, and the saver goes on until the host stops it.
TEST_F(Prompt, APromptThatCannotBeMadeKeepsTheSaverRunning) {
    // The module's resources with the prompt's template renamed, so that none is found.
    const zp::ResourceImage& full = ZandrelResources();
    std::vector<uint8_t> bytes(full.data, full.data + full.size);
    const uint32_t entries = zp::GetU32(bytes.data() + 8);
    bool renamed = false;
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t* e = bytes.data() + zp::kImageHeaderSize + i * zp::kImageEntrySize;
        if (zp::GetU32(e) == 5 && zp::GetU32(e + 4) == 2001) {
            zp::SetU32(e + 4, 2999);
            renamed = true;
        }
    }
    ASSERT_TRUE(renamed) << "no dialog 2001 in the resources";
    const zp::ResourceImage image{bytes.data(), bytes.size()};
    Protect("secret");
    options.seconds = 1;
    result = zp::RunHeadless(WINMAIN, image, config, "/s",
                             "wait 300\nkey space\nwait 100\ntype secret\nkey enter\nwait 300\n"
                             "click left\nwait 300\n",
                             options);
    EXPECT_EQ(Count("dialog open 2001"), 0) << TraceText();
    EXPECT_EQ(result.exitCode, 3) << "the saver ended:\n" << TraceText();
    EXPECT_GT(TimeOf("stopped: the module did not end in time"), 0) << TraceText();
}

// While the prompt asks, the keys that would switch away from it, close it or bring up the
// task list do nothing: the prompt stays up, and the password still ends the saver.
struct RefusedKey {
    const char* what;
    const char* key;
};

class PromptRefuses : public Prompt, public ::testing::WithParamInterface<RefusedKey> {};

TEST_P(PromptRefuses, KeyAndStaysUp) {
    Protect("secret");
    zp::RunResult r = Run("/s", std::string("wait 300\nkey space\nwait 100\nkey ") +
                                    GetParam().key + "\nwait 100\ntype secret\nkey enter\n");
    EXPECT_EQ(r.exitCode, 0) << TraceText();
    EXPECT_EQ(Count("dialog end 2001 0"), 0) << TraceText();
    EXPECT_EQ(Count("dialog end 2001 1"), 1);
    EXPECT_EQ(Count("dialog open 2001"), 1);
    EXPECT_EQ(Count("syscommand"), 0) << "a system command was carried out";
}

INSTANTIATE_TEST_SUITE_P(Keys, PromptRefuses,
                         ::testing::Values(RefusedKey{"TaskList", "ctrl+escape"},
                                           RefusedKey{"Close", "alt+f4"},
                                           RefusedKey{"NextWindow", "alt+tab"},
                                           RefusedKey{"PreviousWindow", "shift+alt+tab"},
                                           RefusedKey{"NextWindowByEscape", "alt+escape"}),
                         [](const auto& info) { return std::string(info.param.what); });

// The incorrect-password box ends on any command, Close included, and refuses switching
// away; then the prompt has ended and the saver goes on.
struct BoxCase {
    const char* what;
    const char* keys;  // pressed while the box is up
};

class InvalidBox : public Prompt, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(InvalidBox, EndsOnAnyCommand) {
    Protect("secret");
    zp::RunResult r = Run("/s", std::string("wait 300\nkey space\nwait 100\ntype wrong\n") +
                                    "key enter\nwait 100\n" + GetParam().keys +
                                    "wait 300\nkey space\nwait 100\ntype secret\nkey enter\n");
    EXPECT_EQ(r.exitCode, 0) << TraceText();
    EXPECT_EQ(Count("dialog open 2002"), 1) << TraceText();
    EXPECT_EQ(Count("dialog end 2002 1"), 1) << TraceText();
    EXPECT_EQ(Count("dialog end 2001 0"), 1);
    EXPECT_EQ(Count("dialog end 2001 1"), 1);
    EXPECT_EQ(Count("syscommand 0xF040"), 0) << "switched away from the box";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, InvalidBox,
    ::testing::Values(BoxCase{"Enter", "key enter\n"}, BoxCase{"Escape", "key escape\n"},
                      BoxCase{"Close", "key alt+f4\n"}, BoxCase{"Space", "key space\n"},
                      BoxCase{"AfterASwitchRefused", "key alt+tab\nwait 100\nkey enter\n"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Prompt, F1OpensNoHelp) {
    Protect("secret");
    zp::RunResult r =
        Run("/s", "wait 300\nkey space\nwait 100\nkey f1\nwait 100\ntype secret\nkey enter\n");
    EXPECT_EQ(r.exitCode, 0) << TraceText();
    EXPECT_EQ(Count("messagebox"), 0);
    EXPECT_EQ(Count("help "), 0);
}

}  // namespace
}  // namespace ztest
