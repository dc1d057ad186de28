// headless.h — the headless face: a virtual clock that jumps to the next due
// moment, and scripted input. (The automatic Escape, the forced stop and the
// recordings are the watchdog's and the recorder's, around every face.)
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/backend.h"
#include "host/script.h"

namespace zp {

class HeadlessBackend : public Backend {
public:
    // script: the parsed input (its waits set the times); err gets the problems.
    HeadlessBackend(std::vector<ScriptEvent> script, std::ostream& err);
    ~HeadlessBackend() override;

    // When the script ends: the sum of its waits (virtual ms since the start).
    uint32_t ScriptEndMs() const { return scriptEnd_; }

    // Jumps the clock to the first of untilMs and the next scripted input.
    // Delivers one script line's input (one character of a `type` line) per
    // call, so that what it causes is handled before the next line.
    void Wait(System& sys, uint32_t untilMs, std::vector<InputEvent>& out) override;
    // Nothing to show.
    void Present(System&) override {}
    // Nothing to close.
    int Finish(System&, int exitCode) override { return exitCode; }

private:
    struct Timed {
        uint32_t at;
        ScriptEvent event;
    };
    bool DeliverNext(System& sys, std::vector<InputEvent>& out);

    std::vector<Timed> script_;
    size_t next_ = 0;   // the next script line to deliver
    size_t typed_ = 0;  // characters of a `type` line delivered so far
    uint32_t scriptEnd_ = 0;
    std::ostream& err_;
};

}  // namespace zp
