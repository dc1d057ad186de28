// live_signals.cpp — the end of a live run by SIGTERM or SIGINT.
#include "host/live_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

namespace zp {

namespace {

// A signal handler reaches only these three: the flag the wait looks at, the pipe that
// wakes it and which signal it was. (The one place in the platform that needs process-wide
// state.)
std::atomic<bool> gStopSignal{false};
std::atomic<int> gSignalWrite{-1};
std::atomic<int> gSignalNumber{0};  // the signal that came, 0 before one

extern "C" void OnStopSignal(int signalNumber) {
    gSignalNumber.store(signalNumber);
    gStopSignal.store(true);
    const int fd = gSignalWrite.load();
    const char wake = 1;
    if (fd >= 0 && ::write(fd, &wake, 1) < 0) {
        // A full pipe already holds a wake-up.
    }
}

}  // namespace

SignalWatch::SignalWatch(std::function<void()> waker) {
    if (::pipe2(pipe_, O_CLOEXEC) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    ::fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
    if (waker) {
        waker_ = std::thread([fd = pipe_[0], wake = std::move(waker)] {
            char byte = 0;
            while (::read(fd, &byte, 1) == 1 && byte == 1) wake();
        });
    }
    gStopSignal.store(false);
    gSignalNumber.store(0);
    gSignalWrite.store(pipe_[1]);
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, &oldTerm_);
    ::sigaction(SIGINT, &sa, &oldInt_);
}

SignalWatch::~SignalWatch() {
    if (pipe_[1] < 0) return;
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
    ::sigaction(SIGINT, &oldInt_, nullptr);
    gSignalWrite.store(-1);
    const char done = 0;
    if (waker_.joinable() && ::write(pipe_[1], &done, 1) == 1) waker_.join();
    if (waker_.joinable()) waker_.detach();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

bool SignalWatch::Came() { return gStopSignal.load(); }
int SignalWatch::Which() { return gSignalNumber.load(); }

}  // namespace zp
