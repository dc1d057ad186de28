// live_quiet.h — running a call into the libraries below SDL with stderr pointed at
// /dev/null: the video drivers SDL tries, and the sound libraries when there is no device,
// print lines of their own, before ours says what matters once.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace zp {

// Runs f with the process's stderr pointed at /dev/null, and gives back what f gave.
template <typename F>
auto Quietly(F f) {
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) ::dup2(null, 2);
    auto result = f();
    std::fflush(stderr);
    if (saved >= 0) {
        ::dup2(saved, 2);
        ::close(saved);
    }
    if (null >= 0) ::close(null);
    return result;
}

}  // namespace zp
