// timers.h — the timers SetTimer makes: at most one for each window and id, the windowless
// ones under ids the table chooses, each falling due on a beat of its own.
//
// Private to platform/user; the queue (queue.cpp) sets, kills and takes them.
#pragma once

#include <cstdint>
#include <vector>

#include "win16.h"

namespace zp {

struct Timer {
    HWND hwnd = 0;
    UINT id = 0;
    UINT period = 0;
    FARPROC proc = nullptr;
    uint32_t due = 0;
    uint64_t serial = 0;  // creation order, breaks ties between equally due timers

    // A periodic timer keeps its cadence: it falls due again one period after it last fell
    // due, not after it was taken, so lateness does not add up over a run. After a stall of
    // several periods the ticks missed are not made up in a burst: as the old platform kept
    // one WM_TIMER waiting at most, the next comes at the first beat still ahead.
    void Rearm(uint32_t now) {
        const uint32_t late = now - due;  // the timer was due, so now >= due
        due += (late / period + 1) * period;
    }
};

class TimerTable {
public:
    // Sets the timer (hwnd, id), or resets the one there is, to fall due period ms after now.
    // A windowless timer (hwnd 0) gets an id of the table's choosing, from 1 to 0x7FFF, that
    // no other windowless timer has. Returns the id the timer has.
    UINT Set(HWND hwnd, UINT id, UINT period, FARPROC proc, uint32_t now);
    // False when there is no such timer.
    bool Kill(HWND hwnd, UINT id);
    // Kills every timer of the window (at its destruction).
    void KillWindow(HWND hwnd);
    // The timer that falls due first among those matches(hwnd) accepts (with dueOnly, only
    // one due by now); the one set first on a tie; nullptr when none.
    template <class Match>
    Timer* Next(Match matches, bool dueOnly, uint32_t now) {
        Timer* best = nullptr;
        for (Timer& t : timers_) {
            if (!matches(t.hwnd) || (dueOnly && t.due > now)) continue;
            if (!best || t.due < best->due || (t.due == best->due && t.serial < best->serial))
                best = &t;
        }
        return best;
    }
    size_t Count() const { return timers_.size(); }

private:
    std::vector<Timer> timers_;
    uint64_t serial_ = 0;
    UINT nextWindowlessId_ = 1;
};

}  // namespace zp
