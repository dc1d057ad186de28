// host_options.h — what the host settings chose for the host itself (the face, the
// recordings, the script, the automatic Escape), and the limits of the screen's size.
//
// Plain data: the settings (config.cpp) fill it in, and the faces, the recorder and the runs
// read it. Kept apart from the settings' reader so that what reads the options does not
// depend on how the environment is read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zp {

class System;

enum class BackendKind : uint8_t { Headless, Live, Web };

// What the host does around the module, besides the emulated system itself.
struct HostOptions {
    BackendKind backend = BackendKind::Headless;
    bool backendChosen = false;  // ZANDREL_BACKEND named it (else chosen from the display)
    std::string backendNamed;    // ZANDREL_BACKEND as given; the faces' table decides what it is
    bool screenGiven = false;    // ZANDREL_SCREEN was set
    bool fullscreen = false;     // ZANDREL_FULLSCREEN=1: the live window covers the desktop
    std::string recordPath;     // ".gif": animated recording; ".png": the screen at the saver's end
    std::string audioPath;      // ".wav": what the sound system played
    std::string soundDevice;    // the ALSA PCM a live run plays through ("default" when empty)
    std::string soundFile;      // a live run's sound device is this file, written at real rate
    std::string tracePath;      // the trace file
    std::string scriptPath;     // input for a headless run
    uint32_t seconds = 10;      // virtual seconds after the last scripted input before Escape
    bool secondsGiven = false;  // ZANDREL_SECONDS was set (a live run then presses Escape too)
    // XSCREENSAVER_WINDOW: the X window a screen-saver daemon hands the program to draw into
    // (the live face then runs in it at its size); 0 when none. The command line's
    // --window-id and -root (daemon_args.h) name it too, the root window as kRootWindow.
    uint64_t hostWindow = 0;

    // The trace's lines and the sounds played stay in memory while the run lasts (tests read
    // them). The program keeps none, so that its memory stays flat over days: its trace goes
    // to the file alone, and its sounds are kept only while a WAV of them is to be written.
    bool keepHistory = true;

    // For RunHeadless only (tests): keep a copy of the final screen in the result,
    // and a look at the system once the module has ended, before it is torn down.
    bool captureScreen = false;
    std::function<void(System&)> atEnd;
};

// Screen size limits of the host, in pixels, for each side.
inline constexpr int kMinScreenSide = 160;
inline constexpr int kMaxScreenSide = 4096;

}  // namespace zp
