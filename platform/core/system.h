// system.h — the emulated system: one object that owns all of its state.
//
// A System owns the handle table, the trace, the clock and every subsystem
// (resources, settings files, sound, drawing, windows and dialogs) and the
// backend that feeds it input and time. The API functions of win16.h reach
// the current System through Sys(); there is no other global state in the
// platform. Tests make a System of their own with a Config that suits them.
//
// Subsystems are built in this order and torn down in reverse:
//   resources, ini, sound, gdi, user (windows, messages, timers, hooks),
//   dialogs (dialog manager, controls, message boxes, help), backend.
// The core knows them only by name: the constructor, the destructor and Held()
// are defined in host/assembly.cpp, the one place above every subsystem, so
// the core library depends on none of them.
#pragma once

#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/handles.h"
#include "core/trace.h"

namespace zp {

class Resources;
class Ini;
class SoundPlayer;
class Gdi;
class User;
class Dialogs;
class Backend;
struct ResourceImage;

// What the host chose at start-up (see host/config.h for how the environment
// maps onto it).
struct Config {
    int screenWidth = 640;
    int screenHeight = 480;
    std::string settingsDir;        // where control.ini lives; empty: current directory
    std::string desktopPng;         // screen image at start; empty: a drawn desktop
    bool penExtensions = false;     // pretend the pen extensions are installed
    bool previousInstance = false;  // pretend another instance of the module runs
    std::string helpDir;            // where help files are found
    bool helpAvailable = true;      // whether a help viewer can start
    // The wall clock at the start, in seconds since the epoch; -1: the real time.
    int64_t startTime = -1;
};

// Everything still held at a moment, for leak checks at module end.
struct Holdings {
    int windows = 0;
    int dcs = 0;         // DCs obtained and not released or deleted
    int gdiObjects = 0;  // bitmaps, brushes, pens and fonts not deleted (stock excluded)
    int resourceLocks = 0;
    int resourcesLoaded = 0;
    int timers = 0;
    int hooks = 0;
    int procInstances = 0;
    int classes = 0;  // classes registered by the module (not the system's)
    bool Empty() const {
        return windows == 0 && dcs == 0 && gdiObjects == 0 && resourceLocks == 0 &&
               resourcesLoaded == 0 && timers == 0 && hooks == 0 && procInstances == 0;
    }
    std::string Describe() const;
};

// Thrown from inside the message loop when the host stops a run that did not
// end in time; the start-up code catches it and exits with the code.
struct ForcedStop {
    int exitCode;
};

class System {
public:
    System(Config config, const ResourceImage* image);
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    const Config& config() const { return config_; }
    HandleTable& handles() { return handles_; }
    Trace& trace() { return trace_; }

    // Milliseconds since the start on the system's clock (virtual in headless runs).
    uint32_t Now() const { return now_; }
    void SetNow(uint32_t ms) { now_ = ms; }
    // The wall clock in seconds since the epoch, which the module's C runtime reads
    // (time()): Config::startTime plus the seconds on the system's clock when a start
    // time is fixed (so a run repeats exactly), else the real time.
    int64_t WallSeconds() const;

    Resources& res() { return *res_; }
    Ini& ini() { return *ini_; }
    SoundPlayer& sound() { return *sound_; }
    Gdi& gdi() { return *gdi_; }
    User& user() { return *user_; }
    Dialogs& dialogs() { return *dialogs_; }
    Backend& backend() { return *backend_; }
    bool HasBackend() const { return backend_ != nullptr; }
    // Installs the backend that feeds input and time (headless or live).
    void SetBackend(std::unique_ptr<Backend> backend);

    // The module instance and its handle.
    uint16_t moduleInstance() const { return hInstance_; }

    Holdings Held() const;

    // A line the user must read, such as a setting that could not be saved or a settings
    // file that could not be read: written to the host's error stream (once SayTo has named
    // one) and kept for tests. Lines carry no "zandrel: " prefix; the stream gets one.
    void Say(const std::string& line);
    void SayTo(std::ostream* err) { sayTo_ = err; }
    const std::vector<std::string>& Said() const { return said_; }

    // The module is about to wait for input (or has ended): what one action of the user
    // asked of the system is done, and what it left to say is said (the subsystems that
    // care are told: assembly.cpp).
    void InputAwaited() {
        if (inputAwaited_) inputAwaited_();
    }

private:
    // Makes this the current system and gives it its module instance (core/system.cpp).
    void Attach();
    // No system is current any more.
    void Detach();

    Config config_;
    uint32_t now_ = 0;
    HandleTable handles_;
    Trace trace_;
    uint16_t hInstance_ = 0;
    std::unique_ptr<Resources> res_;
    std::unique_ptr<Ini> ini_;
    std::unique_ptr<SoundPlayer> sound_;
    std::unique_ptr<Gdi> gdi_;
    std::unique_ptr<User> user_;
    std::unique_ptr<Dialogs> dialogs_;
    std::unique_ptr<Backend> backend_;
    std::ostream* sayTo_ = nullptr;
    std::function<void()> inputAwaited_;
    std::vector<std::string> said_;
};

namespace detail {
// The one current system (System::Attach and Detach set it); read it through Sys().
extern System* currentSystem;
}  // namespace detail

// The current system. Only one exists at a time; the API functions of
// win16.h act on it. Inline: every API call starts here.
inline System& Sys() {
    assert(detail::currentSystem && "no emulated system is running");
    return *detail::currentSystem;
}
inline bool HasSys() { return detail::currentSystem != nullptr; }

}  // namespace zp
