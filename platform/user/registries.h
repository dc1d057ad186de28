// registries.h — two tables that hand out numbers for the window manager: the registered
// message names (RegisterWindowMessage) and the far-pointer tokens that carry a pointer in
// a 32-bit LPARAM (FarPtr).
//
// Private to platform/user.
#pragma once

#include <map>
#include <string>
#include <unordered_map>

#include "win16.h"

namespace zp {

// Names to message numbers from 0xC000 to 0xFFFF, each name (compared without case: the
// caller gives its AnsiUpperText) keeping its number for the whole run.
class MessageNames {
public:
    // The name's number, a new one the first time; 0 when the range is used up.
    UINT Register(const std::string& upperName) {
        auto it = numbers_.find(upperName);
        if (it != numbers_.end()) return it->second;
        if (next_ == 0) return 0;
        const UINT n = next_;
        next_ = n == 0xFFFF ? 0 : static_cast<UINT>(n + 1);
        numbers_.emplace(upperName, n);
        return n;
    }

private:
    std::map<std::string, UINT> numbers_;
    UINT next_ = 0xC000;  // 0 once 0xFFFF is given
};

// Tokens for pointers lent to a message: never 0, from 0x00010000 up to 0x7FFF0000, then
// over again; a token stands for its pointer until it is given back.
class FarPointerTable {
public:
    LPARAM Lend(const void* p) {
        const LPARAM token = next_;
        next_ = next_ >= 0x7FFF0000 ? 0x00010000 : next_ + 1;
        pointers_[token] = p;
        return token;
    }
    void GiveBack(LPARAM token) { pointers_.erase(token); }
    // The pointer a live token stands for; nullptr when the token is not live.
    const void* Find(LPARAM token) const {
        auto it = pointers_.find(token);
        return it == pointers_.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<LPARAM, const void*> pointers_;
    LPARAM next_ = 0x00010000;
};

}  // namespace zp
