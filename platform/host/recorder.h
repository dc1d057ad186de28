// recorder.h — what a run leaves on disk, the same for every face: the screen as an
// animated GIF or as a PNG of its end, the sound as a WAV, and the trace file checked.
//
// The recorder is offered the screen each time it settles (Present) and writes everything
// once the module has ended (Finish). Faces never see it: the HostedBackend of faces.h puts
// it around whichever face runs.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/gif_recorder.h"
#include "host/host_options.h"
#include "host/saver_window.h"

namespace zp {

struct DrawnArea;
class DrawnAreaWatcher;

class System;

class Recorder {
public:
    // opts: recordPath, audioPath, tracePath and atEnd. out gets the lines saying where
    // recordings went, err the problems.
    Recorder(HostOptions opts, std::ostream& out, std::ostream& err);
    ~Recorder();

    // The screen has settled at the system's current time.
    void Present(System& sys);
    // Calls opts.atEnd, writes the recordings and checks that every trace line reached the
    // trace file. False, after one message on err for each, when something was not written.
    bool Finish(System& sys);

private:
    void StopWatchingHides();

    HostOptions opts_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<GifRecorder> gif_;
    std::vector<uint64_t> drawnAs_;  // how the area offered to gif_ was drawn, when known
    // How the area offered now and the one offered last were drawn: kept, not made afresh
    // (their pieces cleared) each tick. drawnAs_ holds the last one's words when
    // lastDescribed_; an area drawn the same way within its rectangle has the same words, and
    // they are not made again (the saver's step).
    std::unique_ptr<DrawnArea> how_, lastHow_;
    bool lastDescribed_ = false;
    bool wantPng_ = false;
    std::vector<uint32_t> snapshot_;     // the PNG to write while no saver has shown
    DrawnAreaWatcher* watch_ = nullptr;  // our watch on the screen (it owns the watcher)
    System* hideWatched_ = nullptr;      // whose window manager tells us of windows going away
    bool saverEndTaken_ = false;         // saverEndPng_ is the screen as a saver window went away
    std::vector<uint8_t> saverEndPng_;   // that screen, coded
    bool saverEndOk_ = false;
    std::string saverEndWhy_;  // why it could not be coded
    bool sawSaver_ = false;
    SaverWindowWatch saverWindow_;  // the module's saver window, whose end the PNG shows
};

}  // namespace zp
