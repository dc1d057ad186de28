// watchdog.cpp — the automatic Escape and the forced stop.
#include "host/watchdog.h"

#include "core/system.h"
#include "host/script.h"
#include "kernel/text.h"
#include "user/user.h"
#include "win16.h"

namespace zp {

namespace {

// True when the active window holds a password field: the saver's prompt is up, waiting for
// a password that an unattended run never types.
bool PasswordPromptUp(System& sys) {
    const HWND active = sys.user().ActiveWindow();
    if (!active) return false;
    for (HWND c = GetWindow(active, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (AnsiEqualNoCase(sys.user().ClassName(c), "Edit") &&
            (GetWindowLong(c, GWL_STYLE) & ES_PASSWORD))
            return true;
    return false;
}

}  // namespace

bool Watchdog::Check(System& sys, bool mayPress, std::vector<InputEvent>& out) {
    const uint32_t now = sys.Now();
    if (escapeSent_ && now >= stopAt_) {
        sys.trace().Line("stopped: the module did not end in time");
        err_ << "zandrel: the module did not end " << kStopGraceMs / 1000
             << " s after Escape; stopped";
        if (PasswordPromptUp(sys))
            err_ << " (the password prompt was still up: protection is on and no password was "
                    "typed; type it with ZANDREL_SCRIPT, or turn protection off with /c)";
        err_ << "\n";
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
