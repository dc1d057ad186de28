// trace.cpp — the observable-effects trace of the emulated system.
#include "core/trace.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace zp {

Trace::~Trace() {
    if (file_) std::fclose(file_);
}

// Lines kept so far are written first, so a file opened late still holds them. True means only
// that the file opened; a failed write shows in FileError.
bool Trace::OpenFile(const std::string& path) {
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "w");
    fileFailed_ = false;
    fileErrno_ = 0;
    if (!file_) {
        fileErrno_ = errno;
        return false;
    }
    for (const auto& l : lines_) std::fprintf(file_, "%s\n", l.c_str());
    if (std::fflush(file_) != 0 || std::ferror(file_)) Failed();
    return true;
}

// The stream's error flag stays set, so later lines call this again; only the first errno, the
// cause, is kept.
void Trace::Failed() {
    if (!fileFailed_) fileErrno_ = errno;
    fileFailed_ = true;
}

// Empty only while a file is open and no write has failed; after a failed open it gives that
// open's error.
std::string Trace::FileError() const {
    if (!fileFailed_ && file_) return {};
    return fileErrno_ ? std::strerror(fileErrno_) : "the file could not be written";
}

// Measures first, then writes. The first pass uses up its argument list, hence the copy. The extra
// byte is for the terminator, which lands on the string's own. A formatting error gives an empty
// string.
static std::string Format(const char* fmt, va_list ap) {
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap2);
    va_end(ap2);
    std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(s.data(), s.size() + 1, fmt, ap);
    return s;
}

void Trace::Line(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = Format(fmt, ap);
    va_end(ap);
    Add(std::move(s));
}

void Trace::Diag(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = "diag " + Format(fmt, ap);
    va_end(ap);
    Add(std::move(s));
}

void Trace::Add(std::string text) {
    std::string line = std::to_string(now_ ? now_() : 0) + " " + text;
    if (file_) {
        std::fprintf(file_, "%s\n", line.c_str());
        // Flushing each line shows a failure at once and leaves no line in the buffer if the
        // program crashes.
        if (std::fflush(file_) != 0 || std::ferror(file_)) Failed();
    }
    // Moving empties the line, so this comes after the file write.
    if (keep_) lines_.push_back(std::move(line));
}

std::vector<std::string> Trace::Events() const {
    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (const auto& l : lines_) {
        // The first space is the one Add put after the time: "1500 diag x" gives "diag x".
        auto sp = l.find(' ');
        out.push_back(sp == std::string::npos ? l : l.substr(sp + 1));
    }
    return out;
}

namespace {

void AppendPrintable(std::string& out, unsigned char c) {
    // Control bytes become four characters, 0x1B giving \x1B, plus the terminator. Bytes from 0x80
    // up pass unchanged.
    if (c < 0x20 || c == 0x7F) {
        char b[5];
        std::snprintf(b, sizeof b, "\\x%02X", c);
        out += b;
    } else {
        out += static_cast<char>(c);
    }
}

}  // namespace

std::string Trace::Printable(std::string_view s) {
    std::string out;
    for (unsigned char c : s) AppendPrintable(out, c);
    return out;
}

std::string Trace::Quote(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                AppendPrintable(out, c);
        }
    }
    return out + "\"";
}

}  // namespace zp
