// live_signals.h — SIGTERM (a screen-saver daemon ending its hack) and SIGINT (Ctrl+C) ending
// a live run at once, for every live face.
//
// The handler only sets a flag and writes a byte to a pipe. A face whose wait sleeps on file
// descriptors sleeps on the pipe too (WakeFd); one that cannot (SDL's event wait) gives a
// waker, which a thread of ours calls each time the pipe is written. Either way the run ends
// without a moment's sleep. The old handlers come back when the watch ends.
#pragma once

#include <csignal>
#include <functional>
#include <thread>

namespace zp {

class SignalWatch {
public:
    // waker: nullptr for a wait that sleeps on WakeFd itself.
    explicit SignalWatch(std::function<void()> waker = nullptr);
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // The pipe's reading end, for a wait that sleeps on it (-1 with a waker).
    int WakeFd() const { return waker_.joinable() ? -1 : pipe_[0]; }

    // True once SIGTERM or SIGINT came.
    static bool Came();
    // The signal that came (SIGTERM or SIGINT), 0 before one.
    static int Which();

private:
    int pipe_[2] = {-1, -1};
    std::thread waker_;
    struct sigaction oldTerm_ = {}, oldInt_ = {};
};

}  // namespace zp
