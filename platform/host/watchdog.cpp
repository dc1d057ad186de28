// watchdog.cpp — the automatic Escape and the forced stop.
#include "host/watchdog.h"

#include "core/system.h"
#include "host/script.h"

namespace zp {

bool Watchdog::Check(System& sys, bool mayPress, std::vector<InputEvent>& out) {
    const uint32_t now = sys.Now();
    if (escapeSent_ && now >= stopAt_) {
        sys.trace().Line("stopped: the module did not end in time");
        err_ << "zandrel: the module did not end " << kStopGraceMs / 1000
             << " s after Escape; stopped\n";
        throw ForcedStop{3};
    }
    if (escapeSent_ || !mayPress || now < escapeAt_) return false;
    sys.trace().Line("escape (auto)");
    for (const InputEvent& ev : EscapeStroke()) out.push_back(ev);
    escapeSent_ = true;
    stopAt_ = now + kStopGraceMs;
    return true;
}

}  // namespace zp
