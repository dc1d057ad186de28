// user_parts_test.cpp — the window manager's parts on their own: the timer table's ids and
// order, the registered message range, and the procedure-instance table's counts.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "user/proc_table.h"
#include "user/registries.h"
#include "user/timers.h"

namespace {

LRESULT CALLBACK AnyWndProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Ids for timers without a window are handed out upwards from 1 and wrap after 0x7FFF. The test
// lets the search come round to an id that is still taken.
TEST(UserParts, WindowlessTimerIdsWrapAndSkipTheOnesInUse) {
    zp::TimerTable t;
    const UINT first = t.Set(0, 0, 10, nullptr, 0);
    EXPECT_EQ(first, 1u);
    // Use up the ids to 0x7FFF; the next windowless timer must skip the one still alive.
    for (UINT i = 2; i <= 0x7FFF; ++i) ASSERT_EQ(t.Set(0, 0, 10, nullptr, 0), i);
    // Id 1 is left alive on purpose. The next search starts past 0x7FFF, wraps to 1, finds it
    // taken and settles on 2, so two timers remain.
    for (UINT i = 2; i <= 0x7FFF; ++i) ASSERT_TRUE(t.Kill(0, i));
    EXPECT_EQ(t.Set(0, 0, 10, nullptr, 0), 2u) << "1 is still in use";
    EXPECT_EQ(t.Count(), 2u);
}

TEST(UserParts, ATimerIsResetNotDoubledAndTiesGoToTheOlder) {
    zp::TimerTable t;
    const HWND a = 0x0101, b = 0x0102;
    EXPECT_EQ(t.Set(a, 7, 50, nullptr, 0), 7u);
    EXPECT_EQ(t.Set(b, 7, 50, nullptr, 0), 7u);
    // The last argument is the current time. The reset at 30 with period 20 is due at 50, the same
    // moment as b's 0 + 50, which sets up the tie.
    EXPECT_EQ(t.Set(a, 7, 20, nullptr, 30), 7u) << "the same window and id: reset";
    EXPECT_EQ(t.Count(), 2u);
    auto any = [](HWND) { return true; };
    zp::Timer* next = t.Next(any, false, 0);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->hwnd, a) << "both due at 50: a was set first, and a reset keeps its place";
    EXPECT_EQ(t.Next(any, true, 49), nullptr) << "nothing due before 50";
    // Rearm counts on from the old due time, not from now: 50 + 7 * 20 = 190 is the first beat
    // after 180.
    next->Rearm(180);  // late by more than six periods of 20: the next beat ahead is 190
    EXPECT_EQ(next->due, 190u);
    t.KillWindow(a);
    EXPECT_EQ(t.Count(), 1u);
    EXPECT_EQ(t.Next(any, false, 0)->hwnd, b);
    EXPECT_FALSE(t.Kill(a, 7));
}

TEST(UserParts, RegisteredMessagesKeepTheirNumberUntilTheRangeIsUsedUp) {
    zp::MessageNames names;
    EXPECT_EQ(names.Register("FIRST"), 0xC000u);
    EXPECT_EQ(names.Register("SECOND"), 0xC001u);
    EXPECT_EQ(names.Register("FIRST"), 0xC000u);
    // The counter is 32 bits wide so that n can pass 0xFFFF and end the loop. The decimal names
    // differ from one another, so each takes a fresh number.
    for (uint32_t n = 0xC002; n <= 0xFFFF; ++n)
        ASSERT_EQ(names.Register(std::to_string(n)), static_cast<UINT>(n));
    EXPECT_EQ(names.Register("ONE MORE"), 0u) << "the range 0xC000..0xFFFF is used up";
    EXPECT_EQ(names.Register("SECOND"), 0xC001u) << "a known name keeps its number";
}

TEST(UserParts, ProcTableCountsOnlyLiveInstancesOfTheModule) {
    zp::ProcTable procs;
    FARPROC a = procs.Add(zp::ProcKind::Wnd, &AnyWndProc);
    FARPROC b = procs.Add(zp::ProcKind::Wnd, &AnyWndProc);
    FARPROC f = procs.Foreign("RegisterPenApp", [](WORD, WORD) -> LONG { return 1; });
    // The lookup goes by name, so the null function given here does not replace the one stored
    // first.
    EXPECT_EQ(procs.Foreign("RegisterPenApp", nullptr), f) << "one entry for each name";
    EXPECT_EQ(procs.LiveCount(), 2) << "an entry of another module is not the module's";
    procs.MarkFreed(a);
    EXPECT_EQ(procs.LiveCount(), 1);
    ASSERT_NE(procs.Find(a), nullptr) << "a freed record stays, to be recognised";
    EXPECT_FALSE(procs.Find(a)->live);
    // Serials count from 1 in the order of adding: a is 1, b is 2. With three entries made, 0 and
    // 4 lie just outside the range.
    EXPECT_EQ(procs.BySerial(2), b);
    EXPECT_EQ(procs.BySerial(0), nullptr);
    EXPECT_EQ(procs.BySerial(4), nullptr);
}

}  // namespace
