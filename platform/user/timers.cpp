// timers.cpp — the timer table: one timer for each window and id, ids for windowless ones.
#include "user/timers.h"

#include <algorithm>

namespace zp {

// For a windowless timer the id passed in is ignored and a fresh one chosen, so such a call adds a
// timer and never resets one.
UINT TimerTable::Set(HWND hwnd, UINT id, UINT period, FARPROC proc, uint32_t now) {
    if (!hwnd) {
        auto used = [&](UINT v) {
            return std::any_of(timers_.begin(), timers_.end(),
                               [&](const Timer& t) { return t.hwnd == 0 && t.id == v; });
        };
        do {
            id = nextWindowlessId_;
            // The counter moves on even past a free id, so the id of a killed timer is not handed
            // out again until the counter comes round.
            nextWindowlessId_ = nextWindowlessId_ == 0x7FFF ? 1 : nextWindowlessId_ + 1;
        } while (used(id));
    }
    const uint32_t due = now + period;
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    // A reset keeps the old serial, and with it the timer's place in ties.
    if (it != timers_.end()) {
        it->period = period;
        it->proc = proc;
        it->due = due;
    } else {
        timers_.push_back(Timer{hwnd, id, period, proc, due, ++serial_});
    }
    return id;
}

bool TimerTable::Kill(HWND hwnd, UINT id) {
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers_.end()) return false;
    // Erasing shifts the later timers down, so a pointer got from Next must not be used after
    // this.
    timers_.erase(it);
    return true;
}

void TimerTable::KillWindow(HWND hwnd) {
    std::erase_if(timers_, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

}  // namespace zp
