// secret.h — holding text that may be a password: wiping it where it was, and keeping
// the process from dumping it to a core file.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace zp {

// Overwrites n bytes with zeros; the compiler may not drop it as a dead store.
void WipeBytes(void* p, size_t n);

// A text that leaves no copy of itself behind in memory: the bytes it stops using are
// wiped at once (those an erase frees, the old buffer when it grows, all of it when it is
// replaced or destroyed).
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view s) { Assign(s); }
    ~SecretText();
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return buf_ ? std::string_view(buf_.get(), size_) : ""; }
    char operator[](size_t i) const { return buf_[i]; }

    void Assign(std::string_view s);
    void Insert(size_t at, char c);   // at <= size()
    void Erase(size_t at, size_t n);  // at + n <= size()

    // The whole buffer, used and unused, so a test can see that nothing is left in it.
    std::string_view Storage() const { return {buf_.get(), capacity_}; }

private:
    void Reserve(size_t n);
    std::unique_ptr<char[]> buf_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// While at least one guard lives the process makes no core dump (it is not "dumpable"),
// so a crash while a password field exists cannot write its text to disk. The last guard
// to go gives back the setting as it was before the first.
class NoCoreDumps {
public:
    NoCoreDumps();
    ~NoCoreDumps();
    NoCoreDumps(const NoCoreDumps&) = delete;
    NoCoreDumps& operator=(const NoCoreDumps&) = delete;

    // True while some guard lives (for tests).
    static bool Active();
};

}  // namespace zp
