// text.cpp — ANSI case mapping, comparison, length, copying and wsprintf.
#include "kernel/text.h"

#include <cstring>
#include <string>

#include "core/system.h"
#include "win16.h"

namespace zp {

namespace {

// The characters of Windows-1252 at 0x80..0x9F, as Unicode code points (0: none).
constexpr uint16_t kAnsi80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The ANSI character of a code point; 0 when it has none (the zero itself included).
uint8_t AnsiOfCodePoint(uint32_t cp) {
    // ASCII and 0xA0–0xFF have the same number in both sets. Code points 0x80–0x9F are kept out of
    // this shortcut, since the ANSI bytes of those numbers stand for other characters.
    if ((cp > 0 && cp < 0x80) || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<uint8_t>(cp);
    // The table is searched backwards, from code point to index: 0x20AC is entry 0 and gives 0x80.
    // Empty entries are skipped, so a code point of 0 cannot match one of them.
    for (int i = 0; i < 32; ++i)
        if (kAnsi80[i] && kAnsi80[i] == cp) return static_cast<uint8_t>(0x80 + i);
    return 0;
}

// The code point of the UTF-8 character at s[at], and how many bytes it takes; 0 bytes when
// the bytes there are not one well-formed character (a stray continuation byte, a cut
// sequence, an overlong form, a surrogate, beyond U+10FFFF).
size_t DecodeUtf8(std::string_view s, size_t at, uint32_t* cp) {
    const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = b(at);
    size_t more = 0;
    // least is the smallest value that needs a sequence of this length. It lets the check at the
    // end refuse overlong forms, such as C0 80, which would decode to 0.
    uint32_t v = 0, least = 0;
    if (lead < 0x80) {
        *cp = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        v = lead & 0x1F, more = 1, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        v = lead & 0x0F, more = 2, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        v = lead & 0x07, more = 3, least = 0x10000;
    } else {
        return 0;
    }
    // at + more is the index of the last byte needed, so it has to lie inside the text before the
    // loop reads it.
    if (at + more >= s.size()) return 0;  // cut short
    for (size_t i = 1; i <= more; ++i) {
        if ((b(at + i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six low bits. For E2 82 AC, v goes from 2 to 0x82 to 0x20AC.
        v = v << 6 | (b(at + i) & 0x3F);
    }
    if (v < least || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *cp = v;
    return more + 1;
}

}  // namespace

bool AnsiOfUtf8Text(std::string_view utf8, std::string* ansi, size_t* badChar) {
    // The output is emptied before the input is read, so utf8 must not be a view of *ansi itself.
    ansi->clear();
    size_t at = 0, n = 0;
    while (at < utf8.size()) {
        ++n;
        uint32_t cp = 0;
        const size_t used = DecodeUtf8(utf8, at, &cp);
        // Malformed UTF-8, a character without an ANSI form and a zero character all end up as 0
        // here, and all stop the conversion in the same way.
        const uint8_t ch = used ? AnsiOfCodePoint(cp) : 0;
        if (!ch) {
            // n counts characters, not bytes, and the failing one is already included. On success
            // *badChar is left untouched.
            if (badChar) *badChar = n;
            return false;
        }
        ansi->push_back(static_cast<char>(ch));
        at += used;
    }
    return true;
}

std::string Utf8OfAnsiText(std::string_view ansi) {
    std::string out;
    for (const char c : ansi) {
        const auto u = static_cast<uint8_t>(c);
        // Only 0x80–0x9F go through the table; any other byte is its own code point. Thus 0x80
        // becomes 0x20AC and is written as E2 82 AC, while 0xE9 becomes C3 A9.
        const uint32_t cp = u >= 0x80 && u < 0xA0 ? kAnsi80[u - 0x80] : u;
        if (cp == 0) continue;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            // Three bytes are the longest form needed, because every table entry lies below
            // 0x10000.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

int AnsiCompareNoCase(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    const auto* pa = reinterpret_cast<const uint8_t*>(a);
    const auto* pb = reinterpret_cast<const uint8_t*>(b);
    for (;; ++pa, ++pb) {
        uint8_t ca = AnsiUpperByte(*pa);
        uint8_t cb = AnsiUpperByte(*pb);
        // The difference is tested before the end, so when one text is the start of the other, its
        // zero meets a larger byte and the shorter text sorts first.
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

bool AnsiEqualNoCase(std::string_view a, std::string_view b) {
    // The case fold maps one byte to one byte, so texts of different lengths cannot be equal. Zero
    // bytes inside a view are compared like the others and do not end it.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AnsiUpperByte(static_cast<uint8_t>(a[i])) != AnsiUpperByte(static_cast<uint8_t>(b[i])))
            return false;
    }
    return true;
}

std::string AnsiUpperText(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(AnsiUpperByte(static_cast<uint8_t>(c)));
    return out;
}

std::string AnsiLowerText(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(AnsiLowerByte(static_cast<uint8_t>(c)));
    return out;
}

namespace {

// Appends to a fixed buffer, silently dropping what does not fit.
class Out {
public:
    Out(char* buf, size_t cap) : buf_(buf), cap_(cap) {}
    void Put(char c) {
        // One byte is kept back for the closing zero. Writing the test as len_ + 1 < cap_ also
        // holds for a cap of 0, where cap_ - 1 would wrap round to a huge value.
        if (buf_ && len_ + 1 < cap_) buf_[len_++] = c;
    }
    void Repeat(char c, int n) {
        for (int i = 0; i < n; ++i) Put(c);
    }
    void Text(const char* s, size_t n) {
        for (size_t i = 0; i < n; ++i) Put(s[i]);
    }
    // Put keeps len_ below cap_ whenever cap_ is not 0, so the zero always fits. The result counts
    // the characters stored, not those a larger buffer would have taken, as snprintf would report.
    int Finish() {
        if (buf_ && cap_ > 0) buf_[len_] = '\0';
        return static_cast<int>(len_);
    }

private:
    char* buf_;
    size_t cap_;
    size_t len_ = 0;
};

struct Spec {
    bool left = false;
    bool zero = false;
    bool alt = false;
    int width = 0;
    int precision = -1;  // -1: none given
};

// Pads text with spaces only; the zero flag has no effect on %c and %s.
void Padded(Out& out, const Spec& spec, const char* body, size_t n) {
    int pad = spec.width > static_cast<int>(n) ? spec.width - static_cast<int>(n) : 0;
    if (!spec.left) out.Repeat(' ', pad);
    out.Text(body, n);
    if (spec.left) out.Repeat(' ', pad);
}

void Number(Out& out, const Spec& spec, bool negative, uint32_t magnitude, unsigned base,
            bool upper) {
    const char* digitsOf = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[16];
    int nd = 0;
    // Digits come out lowest first and are printed in reverse below. The loop runs at least once,
    // so that 0 gives a digit, and a 32-bit value needs at most ten.
    do {
        digits[nd++] = digitsOf[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    // A precision gives the least number of digits; precision 0 and value 0 print none.
    if (spec.precision == 0 && nd == 1 && digits[0] == '0') nd = 0;
    int minDigits = spec.precision > nd ? spec.precision : nd;

    std::string prefix;
    if (negative) prefix = "-";
    if (spec.alt && base == 16 && !(nd == 1 && digits[0] == '0')) prefix += upper ? "0X" : "0x";

    int body = static_cast<int>(prefix.size()) + minDigits;
    int pad = spec.width > body ? spec.width - body : 0;
    // Zero fill gives way to left alignment and to a precision. "%06d" of -42 gives "-00042", but
    // "%6.4d" gives " -0042": one space, the sign, then two zeros to reach four digits.
    bool zeroFill = spec.zero && !spec.left && spec.precision < 0;
    if (!spec.left && !zeroFill) out.Repeat(' ', pad);
    // Spaces go before the sign or 0x and filling zeros after it, so the prefix stays next to the
    // digits.
    out.Text(prefix.data(), prefix.size());
    if (zeroFill) out.Repeat('0', pad);
    out.Repeat('0', minDigits - nd);
    for (int i = nd - 1; i >= 0; --i) out.Put(digits[i]);
    if (spec.left) out.Repeat(' ', pad);
}

}  // namespace

int FormatAnsi(char* out, size_t cap, const char* fmt, va_list ap) {
    Out o(out, cap);
    if (!fmt) return o.Finish();
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') {
            o.Put(*p);
            continue;
        }
        ++p;
        // A lone '%' at the end prints nothing. Leaving here keeps the loop's own ++p from
        // stepping over the terminating zero.
        if (*p == '\0') break;
        if (*p == '%') {
            o.Put('%');
            continue;
        }
        Spec spec;
        // Flags may come in any order and repeat. A leading 0 is taken here, so the width below
        // starts at a nonzero digit.
        for (;; ++p) {
            if (*p == '-')
                spec.left = true;
            else if (*p == '0')
                spec.zero = true;
            else if (*p == '#')
                spec.alt = true;
            else
                break;
        }
        while (*p >= '0' && *p <= '9') {
            // The test stops growth at 99999 at the most, which keeps the int from overflowing;
            // further digits are still consumed.
            if (spec.width < 10000) spec.width = spec.width * 10 + (*p - '0');
            ++p;
        }
        if (*p == '.') {
            ++p;
            // A '.' without digits after it means precision 0, which differs from -1, none given.
            spec.precision = 0;
            while (*p >= '0' && *p <= '9') {
                if (spec.precision < 10000) spec.precision = spec.precision * 10 + (*p - '0');
                ++p;
            }
        }
        bool isLong = false;
        if (*p == 'l' || *p == 'L') {
            isLong = true;
            ++p;
        }
        switch (*p) {
            case 'd':
            case 'i': {
                // Without l only the low 16 bits count: 40000 prints as -25536 with %d and as
                // 40000 with %u. The argument is still fetched as an int, since a short is
                // promoted when passed through "...".
                int32_t v = isLong ? static_cast<int32_t>(va_arg(ap, LONG))
                                   : static_cast<int16_t>(va_arg(ap, int));
                // Negating as unsigned gives -2147483648 its magnitude 2147483648, which int32_t
                // cannot hold.
                uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
                Number(o, spec, v < 0, mag, 10, false);
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                uint32_t v = isLong ? static_cast<uint32_t>(va_arg(ap, LONG))
                                    : static_cast<uint16_t>(va_arg(ap, int));
                Number(o, spec, false, v, *p == 'u' ? 10 : 16, *p == 'X');
                break;
            }
            case 'c': {
                char c = static_cast<char>(va_arg(ap, int));
                Padded(o, spec, &c, 1);
                break;
            }
            case 's': {
                const char* s = va_arg(ap, const char*);
                if (!s) {
                    if (HasSys()) Sys().trace().Diag("wsprintf %%s of a null pointer");
                    s = "(null)";
                }
                // The whole text is measured before the precision cuts it, so a %s argument must
                // be zero-terminated even when a precision is given.
                size_t n = std::strlen(s);
                if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < n) {
                    n = static_cast<size_t>(spec.precision);
                }
                Padded(o, spec, s, n);
                break;
            }
            case '\0':
                // The format ended inside a conversion, as in "%5". Returning here avoids the
                // loop's ++p, which would move past the end.
                return o.Finish();
            default:
                // No argument is fetched here, so the next conversion gets the one that would have
                // been this one's.
                o.Put(*p);  // the platform copied an unknown conversion character as it is
                break;
        }
    }
    return o.Finish();
}

}  // namespace zp

// ---------------------------------------------------------------- the API

int lstrlen(LPCSTR lpString) { return lpString ? static_cast<int>(std::strlen(lpString)) : 0; }

// The old platform ordered texts by a collation table of its own; what the
// module relies on is equality without regard to case, which this gives
// exactly. The order is that of the upper-cased byte values.
int lstrcmpi(LPCSTR a, LPCSTR b) { return zp::AnsiCompareNoCase(a, b); }

int lstrcmp(LPCSTR a, LPCSTR b) {
    int r = std::strcmp(a ? a : "", b ? b : "");
    // Only the sign of strcmp's result is defined, so it is brought to -1, 0 or 1, the same values
    // lstrcmpi returns.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
    if (!dst) {
        if (zp::HasSys()) zp::Sys().trace().Diag("lstrcpy into a null pointer");
        return nullptr;
    }
    if (!src) src = "";
    // memmove lets the two texts overlap, and the + 1 carries the zero along. The size of dst is
    // not known here, so the caller must provide room for both.
    std::memmove(dst, src, std::strlen(src) + 1);
    return dst;
}

// A pointer whose value fits in 16 bits carries a single character in its low
// byte, as on the old platform: the mapped character comes back the same way.
LPSTR AnsiUpper(LPSTR lpString) {
    auto v = reinterpret_cast<uintptr_t>(lpString);
    // A null pointer also takes this branch and comes back as null, so the loop below never reads
    // through it.
    if (v <= 0xFFFF) {
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(zp::AnsiUpperByte(v & 0xFF)));
    }
    // The text is changed in place up to its zero, so it must be writable.
    for (auto* p = reinterpret_cast<uint8_t*>(lpString); *p; ++p) *p = zp::AnsiUpperByte(*p);
    return lpString;
}

LPSTR AnsiLower(LPSTR lpString) {
    auto v = reinterpret_cast<uintptr_t>(lpString);
    // Same single-character convention as AnsiUpper: a value of 0x41 comes back as 0x61 without
    // any memory being touched.
    if (v <= 0xFFFF) {
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(zp::AnsiLowerByte(v & 0xFF)));
    }
    for (auto* p = reinterpret_cast<uint8_t*>(lpString); *p; ++p) *p = zp::AnsiLowerByte(*p);
    return lpString;
}

int wsprintf(LPSTR lpOut, LPCSTR lpFormat, ...) {
    if (!lpOut) {
        if (zp::HasSys()) zp::Sys().trace().Diag("wsprintf into a null pointer");
        return 0;
    }
    va_list ap;
    va_start(ap, lpFormat);
    // The limit is the fixed kWsprintfMax, not the size of lpOut: longer output is cut at 1023
    // characters, and the caller's buffer must hold whatever the format yields up to there, plus
    // the zero. A null lpFormat gives an empty text and 0.
    int n = zp::FormatAnsi(lpOut, zp::kWsprintfMax, lpFormat, ap);
    va_end(ap);
    return n;
}
