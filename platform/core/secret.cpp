// secret.cpp — wiping secret text, and the process's core dumps while one is held.
#include "core/secret.h"

#include <string.h>
#ifndef __EMSCRIPTEN__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <atomic>

namespace zp {

void WipeBytes(void* p, size_t n) {
    if (p && n) ::explicit_bzero(p, n);
}

SecretText::~SecretText() { WipeBytes(buf_.get(), capacity_); }

void SecretText::Reserve(size_t n) {
    if (n <= capacity_) return;
    size_t cap = std::max<size_t>({n, capacity_ * 2, 32});
    std::unique_ptr<char[]> bigger(new char[cap]());
    if (size_) std::copy_n(buf_.get(), size_, bigger.get());
    WipeBytes(buf_.get(), capacity_);
    buf_ = std::move(bigger);
    capacity_ = cap;
}

void SecretText::Assign(std::string_view s) {
    WipeBytes(buf_.get(), capacity_);
    size_ = 0;
    Reserve(s.size());
    if (!s.empty()) std::copy(s.begin(), s.end(), buf_.get());
    size_ = s.size();
}

void SecretText::Insert(size_t at, char c) {
    Reserve(size_ + 1);
    char* b = buf_.get();
    std::copy_backward(b + at, b + size_, b + size_ + 1);
    b[at] = c;
    ++size_;
}

void SecretText::Erase(size_t at, size_t n) {
    char* b = buf_.get();
    std::copy(b + at + n, b + size_, b + at);
    size_ -= n;
    WipeBytes(b + size_, n);
}

namespace {
// The guards alive, and whether the process was dumpable before the first. Process-wide
// because the setting is: it belongs to no one System.
std::atomic<int> g_guards{0};
int g_wasDumpable = 1;
}  // namespace

// A program in a browser page (the web build) has no core dump to keep a secret out of: there
// the guard only counts.
NoCoreDumps::NoCoreDumps() {
    if (g_guards++ == 0) {
#ifndef __EMSCRIPTEN__
        g_wasDumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
    }
}

NoCoreDumps::~NoCoreDumps() {
#ifndef __EMSCRIPTEN__
    if (--g_guards == 0 && g_wasDumpable > 0) ::prctl(PR_SET_DUMPABLE, g_wasDumpable, 0, 0, 0);
#else
    --g_guards;
#endif
}

bool NoCoreDumps::Active() { return g_guards > 0; }

}  // namespace zp
