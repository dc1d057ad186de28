// storm_property_test.cpp — the password prompt under a storm of random input: more than
// ten thousand events while the prompt and the incorrect-password box come and go. At no
// moment is there more than one prompt (or box), and afterwards the right password still
// ends the saver. The test records its figures (cases, failed_cases) for the robustness
// report.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "module/run_support.h"

namespace ztest {
namespace {

using PropertyPrompt = ModuleRun;

TEST_F(PropertyPrompt, StormHoldsOnePromptAndTheRightPasswordStillEnds) {
    constexpr int kEvents = 12000;
    WriteIni("[ScreenSaver.Zandrel]\nPWProtected=1\n[ScreenSaver]\nPassword=" + Stored("Secret7") +
             "\n");
    std::mt19937 rng(1218);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // The prompt, then a wrong password: the box is up when the storm starts.
    std::string script = "wait 100\nkey space\ntype wrong\nkey enter\n";
    const char* keys[] = {"enter",  "escape", "tab",       "shift+tab",
                          "alt+f4", "space",  "backspace", "alt+o"};
    for (int i = 0; i < kEvents; ++i) {
        const int r = pick(100);
        if (r < 30) {
            script += "move " + std::to_string(pick(640)) + " " + std::to_string(pick(480)) + "\n";
        } else if (r < 45) {
            script += std::string("click ") + (pick(2) ? "left" : "right") + "\n";
        } else if (r < 75) {
            script += "type " + std::string(1, static_cast<char>('!' + pick(94))) + "\n";
        } else if (r < 95) {
            script += std::string("key ") + keys[pick(8)] + "\n";
        } else {
            script += "wait " + std::to_string(pick(60)) + "\n";
        }
    }
    // Whatever is up now: Escape leaves the saver alone or brings a fresh prompt, and two
    // far movements bring one where there is none; then the right password.
    script += "key escape\nwait 200\nmove 10 10\nmove 600 400\nwait 200\ntype Secret7\nkey enter\n";
    options.seconds = 30;
    Run("/s", script);

    // Follow the trace: prompts and boxes open at each moment, and the events each saw.
    int prompts = 0, boxes = 0, failed = 0, underPrompt = 0, underBox = 0;
    for (const std::string& l : result.trace) {
        if (l.find(" dialog open 2001 ") != std::string::npos) ++prompts;
        if (l.find(" dialog end 2001 ") != std::string::npos) --prompts;
        if (l.find(" dialog open 2002 ") != std::string::npos) ++boxes;
        if (l.find(" dialog end 2002 ") != std::string::npos) --boxes;
        if (prompts > 1 || boxes > 1 || prompts < 0 || boxes < 0) ++failed;
        if (l.find(" script line ") != std::string::npos) {
            underPrompt += prompts > 0 && boxes == 0;
            underBox += boxes > 0;
        }
    }
    RecordProperty("cases", kEvents);
    RecordProperty("failed_cases", failed);
    EXPECT_EQ(failed, 0) << "moments with more than one prompt or box";
    // The storm reached both: many events came while the prompt, and while the box, was up.
    EXPECT_GT(underPrompt, kEvents / 10);
    EXPECT_GT(underBox, kEvents / 20);
    // The right password ended the saver: the last prompt passed, and the run ended there.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(Count("escape (auto)"), 0) << "the run did not end before the host's Escape";
    EXPECT_GE(Index(" dialog end 2001 1"), 0);
    EXPECT_TRUE(result.held.Empty()) << result.held.Describe();
}

}  // namespace
}  // namespace ztest
