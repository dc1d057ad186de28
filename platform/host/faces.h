// faces.h — the host's faces and the one place that knows which of them this build has.
//
// A face is a Backend (backend.h) with an opener. OpenFace opens the face the host settings
// chose and hands it back inside a HostedBackend, which puts the one watchdog (automatic
// Escape, forced stop) and the one recorder (GIF/PNG, WAV, trace file) around it, so every
// face runs the same way. Start-up (main.cpp) and the tests' headless runs (run.cpp) open
// their face here and nowhere else.
//
// Every face is one entry of kFaces (faces.cpp): its name, its check of whether it can run
// here (with the reason when not), its priority for the automatic choice and its opener.
// Adding a face: write its Backend and a FaceOpener in its own files, give it a BackendKind
// and an entry in kFaces. An opener is a plain function, so it may as well sit in a library
// loaded at run time, found through that table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/backend.h"
#include "core/system.h"
#include "host/host_options.h"
#include "host/recorder.h"
#include "host/script.h"
#include "host/watchdog.h"

namespace zp {

// What a face is opened with, before the System exists.
struct FaceArgs {
    const HostOptions& options;
    Config& config;  // a face may set the screen size (the live window's desktop size)
    std::vector<ScriptEvent> script;
    std::ostream& err;
};

// An opened face.
struct OpenedFace {
    std::unique_ptr<Backend> backend;
    // Joins the system once it is built, before the module runs (may be empty).
    std::function<void(System&)> attach;
    // When the watchdog presses Escape; none: it never does (a person is there to do it).
    std::optional<uint32_t> escapeAtMs;
    // The face's attach puts the desktop on the screen itself (the live face's real one).
    bool givesDesktop = false;
};

// Opens a face; nullopt with *why (one line) when it cannot.
using FaceOpener = std::optional<OpenedFace> (*)(FaceArgs& args, std::string* why);

// True when this build has the face.
bool FaceBuilt(BackendKind kind);
// True when this build has the live face (Xlib was found when it was built).
bool LiveBackendBuilt();

// How the face is being chosen: named in ZANDREL_BACKEND, asked for by a screen-saver
// daemon's window (XSCREENSAVER_WINDOW), or chosen from what this place offers.
enum class FaceAsk : uint8_t { Named, HostWindow, Automatic };

// What the choice of a face looks at, read from the environment before anything runs.
struct FacePlace {
    FaceAsk ask = FaceAsk::Automatic;
    bool display = false;     // DISPLAY or WAYLAND_DISPLAY names a display
    bool x11Display = false;  // DISPLAY names one (a handed window is an X window)
    bool script = false;      // ZANDREL_SCRIPT is given: a repeatable headless run is wanted
    bool liveBuilt = false;   // the build has the live face (tests may pretend either way)
};

// The face named (any case) when the choice is Named, else the one of the highest priority
// that can run here. Sets options.backend and options.backendChosen; false with *error (one
// line, as in "ZANDREL_BACKEND=sdl: unknown backend (known: headless, live, web)") when the
// face named or asked for cannot run here.
bool ChooseFace(const FacePlace& place, const std::string& named, HostOptions& options,
                std::string* error);

// A face with the watchdog and the recorder around it.
class HostedBackend final : public Backend {
public:
    HostedBackend(OpenedFace face, const HostOptions& options, std::ostream& out,
                  std::ostream& err);

    // The face joins the built system (call once, before the module runs).
    void Attach(System& sys);
    // True when Attach puts the desktop on the screen, so start-up need not draw one.
    bool GivesDesktop() const { return face_.givesDesktop; }

    // The face waits, no longer than the watchdog's next deadline; then the watchdog
    // looks at the clock (ForcedStop{3} once the stop is due, Escape when it is due
    // and the face brought no input).
    void Wait(System& sys, uint32_t untilMs, std::vector<InputEvent>& out) override;
    // The face shows the screen, the recorder takes it.
    void Present(System& sys) override;
    // The face closes, then the recorder writes; 2 when it could not write everything.
    int Finish(System& sys, int exitCode) override;
    int EndSignal() const override { return face_.backend->EndSignal(); }

private:
    OpenedFace face_;
    std::optional<Watchdog> watchdog_;
    Recorder recorder_;
};

// Opens the face options.backend names. When an automatic choice of the live face finds no
// window, says so on err ("...; running headless") and opens the headless face instead
// (options.backend is then Headless). nullptr after a message on err when the face named
// by ZANDREL_BACKEND, or a window handed over, cannot be used: the program then ends with
// exit code 2.
std::unique_ptr<HostedBackend> OpenFace(HostOptions& options, Config& config,
                                        std::vector<ScriptEvent> script, std::ostream& out,
                                        std::ostream& err);

}  // namespace zp
