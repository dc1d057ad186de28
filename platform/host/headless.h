// headless.h — the headless backend: a virtual clock that jumps to the next
// due moment, scripted input, the automatic Escape and the forced stop, and
// the recordings (GIF or PNG of the screen, WAV of the sound) written at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/backend.h"
#include "host/config.h"
#include "host/recorder.h"
#include "host/script.h"

namespace zp {

// How long after the automatic Escape the module may take to end.
inline constexpr uint32_t kStopGraceMs = 5000;

class HeadlessBackend : public Backend {
public:
    // script: the parsed input (its waits set the times); opts: seconds, recordings
    // and atEnd; out gets the lines saying where recordings went, err the problems.
    HeadlessBackend(std::vector<ScriptEvent> script, HostOptions opts, std::ostream& out,
                    std::ostream& err);
    ~HeadlessBackend() override;

    // Jumps the clock to the first of: untilMs, the next scripted input, the
    // automatic Escape, the stop deadline. Delivers one script line's input
    // (one character of a `type` line) per call, so that what it causes is
    // handled before the next line; throws ForcedStop{3} at the stop deadline.
    void Wait(System& sys, uint32_t untilMs, std::vector<InputEvent>& out) override;
    // Offers the screen to the recorder.
    void Present(System& sys) override;
    // Calls opts.atEnd, then writes the recordings.
    void Finish(System& sys, int exitCode) override;

    // When the automatic Escape comes (virtual ms since the start).
    uint32_t EscapeAt() const { return escapeAt_; }
    // False when a recording could not be written.
    bool RecordingsOk() const { return recordingsOk_; }

private:
    struct Timed {
        uint32_t at;
        ScriptEvent event;
    };
    bool DeliverNext(System& sys, std::vector<InputEvent>& out);
    bool SaverWindowShown(System& sys);

    std::vector<Timed> script_;
    size_t next_ = 0;   // the next script line to deliver
    size_t typed_ = 0;  // characters of a `type` line delivered so far
    HostOptions opts_;
    std::ostream& out_;
    std::ostream& err_;
    uint32_t escapeAt_ = 0;
    bool escapeSent_ = false;
    uint32_t stopAt_ = 0;
    bool recordingsOk_ = true;

    // Recording.
    std::unique_ptr<GifRecorder> gif_;
    bool wantPng_ = false;
    std::vector<uint32_t> snapshot_;  // the PNG to write
    bool sawSaver_ = false;
    uint16_t saverWindow_ = 0;
};

}  // namespace zp
