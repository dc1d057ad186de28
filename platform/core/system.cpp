// system.cpp — the current system, its backend and the accounting text. The subsystems are
// built, torn down and counted in host/assembly.cpp.
#include "core/system.h"

#include <stdlib.h>
#include <time.h>

#include <cassert>
#include <sstream>

#include "core/backend.h"

namespace zp {

namespace detail {
System* currentSystem = nullptr;
}  // namespace detail

namespace {
// The instance handle's object: any non-null address will do.
int g_instanceObject = 0;
// The module's C runtime generator (rand, below): its state, 1 when a module starts.
uint32_t g_randomState = 1;
}  // namespace

void System::Attach() {
    assert(!detail::currentSystem && "only one emulated system at a time");
    detail::currentSystem = this;
    g_randomState = 1;
    hInstance_ = handles_.Add(Kind::Instance, &g_instanceObject);
}

void System::Detach() { detail::currentSystem = nullptr; }

int64_t System::WallSeconds() const {
    if (config_.startTime >= 0) return config_.startTime + now_ / 1000;
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
}

void System::Say(const std::string& line) {
    said_.push_back(line);
    if (sayTo_) *sayTo_ << "zandrel: " << line << "\n" << std::flush;
}

void System::SetBackend(std::unique_ptr<Backend> backend) { backend_ = std::move(backend); }

std::string Holdings::Describe() const {
    std::ostringstream o;
    o << "windows=" << windows << " dcs=" << dcs << " gdiObjects=" << gdiObjects
      << " resourceLocks=" << resourceLocks << " resourcesLoaded=" << resourcesLoaded
      << " timers=" << timers << " hooks=" << hooks << " procInstances=" << procInstances
      << " classes=" << classes;
    return o.str();
}

}  // namespace zp

// The C runtime's clock. The old C runtime read the time from the system it ran on; so
// does the module's here: its time() is the running system's wall clock (the real time
// when no system runs). Defined in the program, it takes the place of the C library's, with
// the library's own exception specification (glibc says noexcept, emscripten's libc does not).
extern "C" time_t time(time_t* out) noexcept(noexcept(::time(nullptr))) {
    time_t t;
    if (zp::HasSys()) {
        t = static_cast<time_t>(zp::Sys().WallSeconds());
    } else {
        struct timespec ts {};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        t = ts.tv_sec;
    }
    if (out) *out = t;
    return t;
}

// The C runtime's pseudo-random generator. The old C runtime's was a linear congruential
// step giving 0 to 32767; the module's is that one on every host (glibc and the browser's C
// library each have their own), so a fixed time seeds the same heights natively and in a
// browser. Its seed was the period's unsigned int, 16 bits: a time of 70000 seconds seeds as
// 4464, as it did in a build of the period.
extern "C" void srand(unsigned seed) noexcept(noexcept(::srand(0))) {
    zp::g_randomState = seed & 0xFFFFu;
}
extern "C" int rand() noexcept(noexcept(::rand())) {
    zp::g_randomState = zp::g_randomState * 214013u + 2531011u;
    return static_cast<int>(zp::g_randomState >> 16 & 0x7FFF);
}
