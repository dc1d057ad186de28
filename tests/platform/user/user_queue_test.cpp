// user_queue_test.cpp — sending and posting, retrieval order, timers on the virtual clock,
// timer procedures through procedure instances, the message-filter hook chain, procedure
// instance misuse, waiting without a backend, and what a test leaves held.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "user_fixture.h"

namespace usertest {
namespace {

using UserQueue = UserTest;

constexpr UINT kPostInside = WM_USER + 1;
constexpr UINT kA = WM_USER + 2, kB = WM_USER + 3, kC = WM_USER + 4;

// Compares a message posted before a send with one posted during it. The log shows which procedure
// calls were nested and which came from the loop.
TEST_F(UserQueue, SendRunsAtOncePostWaitsForTheLoop) {
    HWND w = Popup("w", 0, 0, 10, 10, 0);
    // A returned value answers the message; nullopt means this hook has no answer of its own.
    // kPostInside answers 7 so that the result of SendMessage can be recognised.
    g_answer = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == kPostInside) {
            PostMessage(h, kB, 0, 0);
            SendMessage(h, kC, 0, 0);
            return 7;
        }
        return std::nullopt;
    };
    // Drops the messages logged while the window was created, because the order is compared whole
    // below.
    g_msgs.clear();
    PostMessage(w, kA, 0, 0);
    EXPECT_EQ(SendMessage(w, kPostInside, 0, 0), 7);
    sys().user().RunUntilIdle();
    std::vector<UINT> order;
    for (const auto& r : g_msgs) order.push_back(r.msg);
    // kA was posted first but waits. kPostInside runs at once and its nested kC runs inside it;
    // then the loop takes kA and kB in the order they were posted.
    EXPECT_EQ(order, (std::vector<UINT>{kPostInside, kC, kA, kB}));
}

TEST_F(UserQueue, PeekNoRemoveKeepsAndFiltersSelect) {
    HWND w = Popup("w", 0, 0, 10, 10, 0);
    HWND v = Popup("v", 0, 0, 10, 10, 0);
    PostMessage(w, kA, 1, 0);
    PostMessage(v, kB, 2, 0);
    MSG m;
    // This look leaves kA in the queue. The wParam of 1 checked further down shows that the same
    // message is still there to be removed.
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, kA);
    // The window filter passes over w's kA, although it is older, and takes the message for v.
    ASSERT_TRUE(PeekMessage(&m, v, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, kB);
    // Equal lower and upper bounds select a single message number. After this the queue must be
    // empty.
    ASSERT_TRUE(PeekMessage(&m, 0, kA, kA, PM_REMOVE));
    EXPECT_EQ(m.wParam, 1);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(UserQueue, QuitEndsGetMessageWithItsCode) {
    PostQuitMessage(5);
    MSG m;
    // GetMessage returns false for WM_QUIT but still fills in the MSG, and the exit code travels
    // in wParam.
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 5);
}

TEST_F(UserQueue, WithoutBackendOrTimerGetMessageStopsInsteadOfHanging) {
    MSG m;
    // With no input, no timer and nothing to move the clock, the wait could not end. It has to
    // stop with an exception and leave a diagnostic.
    EXPECT_THROW(GetMessage(&m, 0, 0, 0), zp::ForcedStop);
    EXPECT_GE(Diags(), 1);
}

using UserTimers = UserTest;

TEST_F(UserTimers, TimerComesOnlyWhenQueueIsEmptyAndOnlyOnce) {
    HWND w = Popup("w", 0, 0, 10, 10, 0);
    EXPECT_EQ(SetTimer(w, 3, 50, nullptr), 3u);
    // The timer was set at 0, so its beats are 50, 100 and so on. The jump lands on the tenth, and
    // the next beat after it is 550.
    sys().SetNow(500);  // ten periods pass
    PostMessage(w, kA, 0, 0);
    PostMessage(w, kB, 0, 0);
    MSG m;
    std::vector<UINT> got;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) got.push_back(m.message);
    // The posted messages come first although the timer was due before they were posted, and the
    // ten elapsed periods give a single WM_TIMER.
    EXPECT_EQ(got, (std::vector<UINT>{kA, kB, WM_TIMER}));
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE)) << "not due before 550";
    sys().SetNow(549);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    sys().SetNow(550);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 3);
    // lParam carries the timer procedure, and this timer was set without one.
    EXPECT_EQ(m.lParam, 0);
    EXPECT_TRUE(KillTimer(w, 3));
    EXPECT_FALSE(KillTimer(w, 3));
    EXPECT_TRUE(Traced("timer set 3 50"));
    EXPECT_TRUE(Traced("timer kill 3"));
}

// The timer procedure re-arms itself at 50 ms after its first call, as an auto-repeat does.
std::vector<uint32_t> g_ticks;
std::vector<DWORD> g_tickTimes;
FARPROC g_timerProc = nullptr;

// Notes the clock and the time argument separately so that the test can compare them. The first
// call sets the same window and id again, which replaces the period, and the fourth call ends the
// loop.
WORD CALLBACK RepeatProc(HWND h, UINT msg, UINT id, DWORD time) {
    EXPECT_EQ(msg, WM_TIMER);
    g_ticks.push_back(zp::Sys().Now());
    g_tickTimes.push_back(time);
    if (g_ticks.size() == 1) SetTimer(h, id, 50, g_timerProc);
    if (g_ticks.size() == 4) PostQuitMessage(0);
    return 0;
}

TEST_F(UserTimers, SetTimerReplacesPeriodAndCallsTheProcedureInstance) {
    g_ticks.clear();
    g_tickTimes.clear();
    HWND w = Popup("w", 0, 0, 10, 10, 0);
    // A backend with no input items still lets the clock run on to the next due timer, which this
    // loop depends on.
    sys().SetBackend(std::make_unique<PlayBackend>(std::vector<PlayBackend::Item>{}));
    g_timerProc = MakeProcInstance(RepeatProc, inst);
    ASSERT_NE(g_timerProc, nullptr);
    sys().SetNow(1000);
    EXPECT_EQ(SetTimer(w, 9, 200, g_timerProc), 9u);
    g_msgs.clear();
    EXPECT_EQ(Loop(), 0);
    // Set at 1000 with period 200, the first tick comes at 1200. The procedure then sets 50,
    // counted from that moment: 1250, 1300, and 1350, where it quits.
    EXPECT_EQ(g_ticks, (std::vector<uint32_t>{1200, 1250, 1300, 1350}));
    EXPECT_EQ(g_tickTimes, (std::vector<DWORD>{1200, 1250, 1300, 1350}));
    EXPECT_TRUE(Log({WM_TIMER}).empty()) << "the procedure is called instead of the window";
    EXPECT_TRUE(Traced("timer set 9 200"));
    EXPECT_TRUE(Traced("timer set 9 50"));
    // The timer goes before its procedure instance, so no live timer is left pointing at a freed
    // one.
    KillTimer(w, 9);
    FreeProcInstance(g_timerProc);
}

TEST_F(UserTimers, InputBetweenTicksOnTheVirtualClock) {
    HWND w = Popup("w", 0, 0, 100, 100);
    // The system takes ownership on the next line. The plain pointer is kept just to read the
    // count of presents at the end, while the system still holds the backend.
    auto* be = new PlayBackend({{120, Key(true, 'A')}, {260, Key(true, 'B')}});
    sys().SetBackend(std::unique_ptr<zp::Backend>(be));
    SetTimer(w, 1, 100, nullptr);
    g_answer = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // The time check lets the key at 120 pass and ends the loop at the one at 260, before the
        // timer beat at 300.
        if (m == WM_KEYDOWN && zp::Sys().Now() >= 260) PostQuitMessage(0);
        return std::nullopt;
    };
    g_msgs.clear();
    EXPECT_EQ(Loop(), 0);
    std::vector<std::pair<UINT, uint32_t>> seen;
    for (const auto& r : g_msgs)
        if (r.msg == WM_TIMER || r.msg == WM_KEYDOWN) seen.push_back({r.msg, r.at});
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, uint32_t>>{
                        {WM_TIMER, 100}, {WM_KEYDOWN, 120}, {WM_TIMER, 200}, {WM_KEYDOWN, 260}}));
    EXPECT_GT(be->presents, 0) << "the screen is presented whenever the queue runs dry";
}

// A clock like a real one: each wait ends some milliseconds after the time asked for, and
// one wait (the stall) ends much later.
class LateBackend : public zp::Backend {
public:
    // The lateness values are used in turn, over and over, so the list must not be empty. A
    // stallAt of UINT32_MAX means no stall, because Wait throws for that deadline before it
    // compares.
    LateBackend(std::vector<uint32_t> lateness, uint32_t stallAt, uint32_t stallTo)
        : lateness_(std::move(lateness)), stallAt_(stallAt), stallTo_(stallTo) {}
    void Wait(zp::System& sys, uint32_t untilMs, std::vector<zp::InputEvent>&) override {
        // UINT32_MAX means that there is no deadline. This backend never supplies input, so
        // nothing could end such a wait and it stops the program instead.
        if (untilMs == UINT32_MAX) throw zp::ForcedStop{0};
        // The maximum with the current time keeps the clock from running backwards when the
        // deadline has already passed.
        uint32_t t = std::max(untilMs, sys.Now()) + lateness_[waits_++ % lateness_.size()];
        // The stall replaces the computed time altogether. It matches the deadline asked for, not
        // the time reached, so it needs a wait for exactly stallAt_.
        if (untilMs == stallAt_) t = stallTo_;
        sys.SetNow(t);
    }
    void Present(zp::System&) override {}
    int Finish(zp::System&, int exitCode) override { return exitCode; }

private:
    std::vector<uint32_t> lateness_;
    uint32_t stallAt_, stallTo_;
    size_t waits_ = 0;
};

// The times of the WM_TIMERs a window gets until the clock passes endMs.
std::vector<uint32_t> TicksUntil(uint32_t endMs) {
    g_answer = [endMs](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_TIMER && zp::Sys().Now() >= endMs) PostQuitMessage(0);
        return std::nullopt;
    };
    g_msgs.clear();
    MSG m;
    while (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
    std::vector<uint32_t> at;
    for (const auto& r : g_msgs)
        if (r.msg == WM_TIMER) at.push_back(r.at);
    return at;
}

TEST_F(UserTimers, PeriodicTimerKeepsItsCadenceWhenTakenLate) {
    HWND w = Popup("w", 0, 0, 10, 10, 0);
    // The largest lateness, 40, is less than the period of 50. A larger one could push a tick into
    // the next period and merge two into one.
    sys().SetBackend(
        std::make_unique<LateBackend>(std::vector<uint32_t>{3, 17, 9, 40, 0, 26}, UINT32_MAX, 0));
    SetTimer(w, 1, 50, nullptr);
    // Ten minutes of 50 ms ticks, each taken up to 40 ms late: tick k still comes in the
    // k-th period, so none is lost and lateness does not add up.
    const std::vector<uint32_t> at = TicksUntil(600000);
    // 600000 / 50 = 12000. The tick before the last is due at 599950 and at most 40 late, so it
    // comes before 600000 and does not end the loop early.
    ASSERT_EQ(at.size(), 12000u);
    for (size_t k = 0; k < at.size(); ++k) {
        // Tick 0 is due one full period after the timer was set, hence k + 1. Comparing with the
        // ideal time, not with the previous tick, is what would reveal a drift that adds up.
        const uint32_t nominal = 50 * static_cast<uint32_t>(k + 1);
        ASSERT_GE(at[k], nominal) << "tick " << k;
        ASSERT_LT(at[k], nominal + 50) << "tick " << k;
    }
    KillTimer(w, 1);
}

TEST_F(UserTimers, AStallGivesOneTickAndTheBeatGoesOn) {
    HWND w = Popup("w", 0, 0, 10, 10, 0);
    // A lateness of 0 makes the other waits end exactly on time, so the stall is the one
    // disturbance in the schedule.
    sys().SetBackend(std::make_unique<LateBackend>(std::vector<uint32_t>{0}, 200, 1234));
    SetTimer(w, 1, 100, nullptr);
    // The wait for the tick due at 200 ends at 1234: ten periods were missed; one WM_TIMER
    // stands for all of them, and the next comes at the next beat of the old schedule.
    EXPECT_EQ(TicksUntil(1500), (std::vector<uint32_t>{100, 1234, 1300, 1400, 1500}));
    KillTimer(w, 1);
}

TEST_F(UserTimers, BadTimersFail) {
    HWND w = Popup("w", 0, 0, 10, 10, 0);
    // A period of 0 is refused, and the returned 0 stands for failure.
    EXPECT_EQ(SetTimer(w, 1, 0, nullptr), 0u);
    FARPROC p = MakeProcInstance(RepeatProc, inst);
    FreeProcInstance(p);
    EXPECT_EQ(SetTimer(w, 1, 10, p), 0u) << "a freed procedure instance";
    // Without a window the id asked for, 77, is not used. If it were, the second call would reset
    // the first timer and both would return the same number.
    const UINT a = SetTimer(0, 77, 10, nullptr), b = SetTimer(0, 77, 10, nullptr);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b) << "timers without a window get ids of their own";
    EXPECT_TRUE(KillTimer(0, a));
    EXPECT_TRUE(KillTimer(0, b));
    SetTimer(w, 5, 10, nullptr);
    // The timer is deliberately not killed first: destroying the window has to remove it from the
    // count of held timers.
    DestroyWindow(w);
    EXPECT_EQ(sys().Held().timers, 0) << "a window's timers die with it";
}

using UserHooks = UserTest;

std::vector<std::string> g_hookCalls;
FARPROC g_nextA = nullptr, g_nextB = nullptr;

// Notes the code it was called with, then passes the call to the hook installed before it, through
// the address that SetWindowsHook returned.
LONG CALLBACK HookA(SHORT code, WORD w, LPMSG m) {
    g_hookCalls.push_back("A" + std::to_string(code));
    return DefHookProc(code, w, m, &g_nextA);
}
LONG CALLBACK HookB(SHORT code, WORD w, LPMSG m) {
    g_hookCalls.push_back("B" + std::to_string(code));
    // A nonzero answer given without calling DefHookProc ends the chain here, so hook A does not
    // hear of code 1.
    if (code == 1) return 1;  // consumes
    return DefHookProc(code, w, m, &g_nextB);
}

TEST_F(UserHooks, ChainRunsThroughDefHookProc) {
    g_hookCalls.clear();
    FARPROC a = MakeProcInstance(HookA, inst);
    FARPROC b = MakeProcInstance(HookB, inst);
    MSG msg{};
    EXPECT_FALSE(CallMsgFilter(&msg, 0)) << "no hook installed";
    // SetWindowsHook returns the hook that was at the head before, null for the first. The chain
    // depends on each hook keeping that value for its DefHookProc call.
    g_nextA = SetWindowsHook(WH_MSGFILTER, a);
    EXPECT_EQ(g_nextA, nullptr);
    g_nextB = SetWindowsHook(WH_MSGFILTER, b);
    EXPECT_EQ(g_nextB, a);
    EXPECT_FALSE(CallMsgFilter(&msg, 0));
    EXPECT_TRUE(CallMsgFilter(&msg, 1));
    // The hook set last runs first. Code 0 goes through B and then A and nobody consumes it; code
    // 1 stops at B, so there is no A1.
    EXPECT_EQ(g_hookCalls, (std::vector<std::string>{"B0", "A0", "B1"}));
    EXPECT_EQ(sys().Held().hooks, 2);
    EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, b));
    // A hook already taken out is not found a second time, even though its procedure instance is
    // still alive.
    EXPECT_FALSE(UnhookWindowsHook(WH_MSGFILTER, b));
    EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, a));
    EXPECT_TRUE(Traced("hook set"));
    EXPECT_TRUE(Traced("hook remove"));
    EXPECT_EQ(SetWindowsHook(WH_MSGFILTER, MakeProcInstance(RecordProc, inst)), nullptr)
        << "a window procedure instance is no hook";
    EXPECT_EQ(sys().Held().hooks, 0);
    FreeProcInstance(a);
    FreeProcInstance(b);
}

using UserProcs = UserTest;

// Answers 5, which cannot be mistaken for the 0 that a refused call gives.
BOOL CALLBACK SomeDlgProc(HWND, UINT, WPARAM, LPARAM) { return 5; }

TEST_F(UserProcs, InstancesAreNewEachTimeAndMisuseIsTraced) {
    FARPROC p = MakeProcInstance(SomeDlgProc, inst);
    FARPROC q = MakeProcInstance(SomeDlgProc, inst);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, q);
    EXPECT_EQ(zp::CallDlgProc(p, 0, 0, 0, 0), 5);
    // The instance is alive but was made from a dialog procedure. The kind is checked before the
    // call, so SomeDlgProc does not run and the answer is 0, not 5.
    EXPECT_EQ(zp::CallTimerProc(p, 0, WM_TIMER, 0, 0), 0) << "wrong kind";
    EXPECT_EQ(sys().Held().procInstances, 2);
    FreeProcInstance(p);
    EXPECT_EQ(zp::CallDlgProc(p, 0, 0, 0, 0), 0) << "freed";
    // Taken after the call through the freed instance, so the difference counts the second
    // FreeProcInstance alone.
    const int before = Diags();
    FreeProcInstance(p);
    EXPECT_EQ(Diags(), before + 1) << "freed twice";
    EXPECT_EQ((*q)(1, 2), 0) << "a dialog procedure is no two-word entry";
    EXPECT_EQ(MakeProcInstance(SomeDlgProc, 0x1234), nullptr) << "not an instance";
    FreeProcInstance(q);
    EXPECT_EQ(sys().Held().procInstances, 0);
}

TEST_F(UserProcs, HoldingsShowWhatIsLeft) {
    HWND w = Popup("w", 0, 0, 10, 10);
    FARPROC hook = MakeProcInstance(HookA, inst);
    SetWindowsHook(WH_MSGFILTER, hook);
    SetTimer(w, 1, 10, nullptr);
    // Held returns a snapshot. It is taken while one thing of each kind is still held, so a kind
    // that was not counted would show up as 0.
    zp::Holdings h = sys().Held();
    EXPECT_EQ(h.windows, 1);
    EXPECT_EQ(h.timers, 1);
    EXPECT_EQ(h.hooks, 1);
    EXPECT_EQ(h.procInstances, 1);
    EXPECT_EQ(h.classes, 2);
    // The hook is removed before its procedure instance is freed, so the chain does not keep a
    // dead entry.
    UnhookWindowsHook(WH_MSGFILTER, hook);
    FreeProcInstance(hook);
    DestroyWindow(w);
    // The two classes counted above are not unregistered here, and Empty must still hold:
    // registered classes are no leftovers.
    EXPECT_TRUE(sys().Held().Empty()) << sys().Held().Describe();
}

}  // namespace
}  // namespace usertest
