// same_bytes.h — comparing two long byte strings or pixel rows so that a failure says where
// they part, instead of printing both whole (or nothing at all).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ztest {

namespace detail {

template <typename T>
void ShowElement(std::ostream& o, const T& v) {
    if constexpr (std::is_same_v<T, char>) {
        const unsigned char c = static_cast<unsigned char>(v);
        if (c >= 0x20 && c < 0x7F)
            o << v;
        else
            o << "\\x" << std::hex << std::setw(2) << std::setfill('0') << int(c) << std::dec;
    } else {
        o << "0x" << std::hex << +v << std::dec << " ";
    }
}

template <typename T>
::testing::AssertionResult Compare(const T* a, size_t na, const T* b, size_t nb, bool context) {
    const size_t common = std::min(na, nb);
    size_t at = 0;
    while (at < common && a[at] == b[at]) ++at;
    if (at == common && na == nb) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << "they part at element " << at << " (lengths " << na << " and " << nb << ")";
    if (context) {
        auto show = [&](const T* p, size_t n) {
            std::ostringstream o;
            const size_t from = at > 8 ? at - 8 : 0;
            for (size_t i = from; i < std::min(n, at + 8); ++i) ShowElement(o, p[i]);
            return o.str();
        };
        failure << "; around there: [" << show(a, na) << "] and [" << show(b, nb) << "]";
    }
    return failure;
}

}  // namespace detail

// Byte strings; context: whether the bytes around the first difference may be shown (not
// for a password or its stored form).
inline ::testing::AssertionResult SameBytes(std::string_view a, std::string_view b,
                                            bool context = true) {
    return detail::Compare(a.data(), a.size(), b.data(), b.size(), context);
}

template <typename T>
::testing::AssertionResult SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return detail::Compare(a.data(), a.size(), b.data(), b.size(), true);
}

}  // namespace ztest
