// hooks.h — the message-filter hook chain (WH_MSGFILTER), in the order the hooks were set.
//
// Private to platform/user; SetWindowsHook, UnhookWindowsHook and CallMsgFilter (queue.cpp)
// work on it.
#pragma once

#include <algorithm>
#include <vector>

#include "win16.h"

namespace zp {

class HookChain {
public:
    // Puts the hook at the head of the chain; returns the hook it passes on to (nullptr: none).
    FARPROC Install(FARPROC hook) {
        FARPROC next = Head();
        chain_.push_back(hook);
        return next;
    }
    // False when the hook is not in the chain.
    bool Remove(FARPROC hook) {
        auto it = std::find(chain_.begin(), chain_.end(), hook);
        if (it == chain_.end()) return false;
        chain_.erase(it);
        return true;
    }
    // The hook set last, which is called first; nullptr when there is none.
    FARPROC Head() const { return chain_.empty() ? nullptr : chain_.back(); }
    size_t Count() const { return chain_.size(); }

private:
    std::vector<FARPROC> chain_;
};

}  // namespace zp
