// backend.h — what a host face gives the emulated system.
//
// The core owns the queue, the windows, the timers and the framebuffer; a
// backend only pumps input and time in, and presents the screen and sound
// out. The headless face runs on a virtual clock that jumps straight to the
// next due timer or scripted input; the live face waits on the real clock and
// shows a real window. faces.h chooses one and puts the watchdog (automatic
// Escape, forced stop) and the recorder around it; every face fits these
// three calls.
#pragma once

#include <cstdint>
#include <vector>

namespace zp {

class System;

// One piece of host input, in screen coordinates.
struct InputEvent {
    enum class Type : uint8_t { MouseMove, ButtonDown, ButtonUp, KeyDown, KeyUp };
    Type type = Type::MouseMove;
    int16_t x = 0, y = 0;  // pointer position (MouseMove, ButtonDown, ButtonUp)
    uint8_t button = 0;    // 0 left, 1 right, 2 middle
    uint16_t vk = 0;       // virtual key (KeyDown, KeyUp)
    uint8_t ch = 0;        // the character the key makes with these modifiers, 0 for none
    bool shift = false, ctrl = false, alt = false;
};

class Backend {
public:
    virtual ~Backend() = default;

    // Called by the message queue when nothing is waiting. Returns once the
    // system's clock has reached untilMs (a timer is due then; UINT32_MAX
    // when no timer runs) or input has arrived, with that input appended to
    // out and the clock set to when it arrived. May throw ForcedStop.
    virtual void Wait(System& sys, uint32_t untilMs, std::vector<InputEvent>& out) = 0;

    // The screen has settled at the current time (the queue is empty): a
    // recorder takes a frame, a live window shows it.
    virtual void Present(System& sys) = 0;

    // The module has ended with this exit code: close, write what is to be
    // written, and give the run's exit code (2 when something could not be
    // written, else exitCode).
    virtual int Finish(System& sys, int exitCode) = 0;

    // The signal that ended the run and that the program is to die of once everything is
    // written (SIGTERM, as a screen-saver daemon's hacks do); 0 when none did.
    virtual int EndSignal() const { return 0; }
};

}  // namespace zp
