// watchdog.h — the automatic Escape and the forced stop, the same for every face.
//
// At its escape time the watchdog presses Escape (traced "escape (auto)"); when the module
// has not ended kStopGraceMs later it stops the run with exit code 3. Faces never see it:
// the HostedBackend of faces.h puts it around whichever face runs.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "core/backend.h"

namespace zp {

// How long after the automatic Escape the module may take to end.
inline constexpr uint32_t kStopGraceMs = 5000;

class Watchdog {
public:
    // escapeAtMs: when Escape is pressed, on the system's clock. err gets the stop's message.
    Watchdog(uint32_t escapeAtMs, std::ostream& err) : escapeAt_(escapeAtMs), err_(err) {}

    // The next moment the watchdog acts: the escape, then the stop.
    uint32_t Deadline() const { return escapeSent_ ? stopAt_ : escapeAt_; }

    // Looks at the system's clock: throws ForcedStop{3} once the stop is due; else, when
    // the escape is due and mayPress, appends its key stroke to out and returns true.
    bool Check(System& sys, bool mayPress, std::vector<InputEvent>& out);

private:
    uint32_t escapeAt_;
    std::ostream& err_;
    bool escapeSent_ = false;
    uint32_t stopAt_ = 0;
};

}  // namespace zp
