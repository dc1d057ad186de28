// text.h — the KERNEL/USER text functions on 8-bit ANSI text: case mapping,
// comparison, length, copying and the wsprintf formatter.
//
// The case mapping is the ANSI (Windows-1252 style) one: a–z ↔ A–Z, the
// accented letters 0xE0–0xFE (except 0xF7, the division sign) ↔ 0xC0–0xDE,
// and the pairs 0x9A/0x8A, 0x9C/0x8C, 0x9E/0x8E, 0xFF/0x9F. Every other byte
// maps to itself. The API functions (lstrlen, lstrcmpi, AnsiUpper, wsprintf …)
// are declared in win16.h; this header gives the platform's own callers the
// same rules without going through the API.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/ansi_case.h"

namespace zp {

// Compares two zero-terminated texts byte by byte after AnsiUpperByte, as
// unsigned values: <0, 0 or >0. A null pointer compares as the empty text.
int AnsiCompareNoCase(const char* a, const char* b);

// The platform's one case fold for names it compares without regard to case
// (window classes, registered messages, file and command names): the same rule
// as AnsiCompareNoCase, so a name found here is one lstrcmpi calls equal.
bool AnsiEqualNoCase(std::string_view a, std::string_view b);
// A whole text through AnsiUpperByte or AnsiLowerByte, e.g. as a key of a map
// of names that are looked up without regard to case.
std::string AnsiUpperText(std::string_view s);
std::string AnsiLowerText(std::string_view s);

// UTF-8 text (a script's, a desktop's keyboard input) as the ANSI (Windows-1252)
// characters the module types. Gives false, with *badChar the position (from 1) of the
// first character that is not valid UTF-8 or has no ANSI character, when one has none;
// ansi then holds the characters before it.
bool AnsiOfUtf8Text(std::string_view utf8, std::string* ansi, size_t* badChar = nullptr);
// The other way: ANSI (Windows-1252) characters as UTF-8, e.g. a script written out again.
// The five bytes Windows-1252 leaves undefined (and the zero) are left out.
std::string Utf8OfAnsiText(std::string_view ansi);

// The wsprintf limit: output never exceeds this many bytes, the zero included.
inline constexpr size_t kWsprintfMax = 1024;

// The wsprintf formatter over a va_list. Writes at most cap - 1 characters and
// a zero into out (nothing when cap is 0) and returns the number of characters
// written, the zero not counted. Conversions: %d %i %u %x %X %c %s, each with
// an optional l size prefix (32-bit argument; without it an integer is taken
// as 16 bits, signed for d/i and unsigned for u/x/X), the flags '-' (left
// align), '0' (zero fill) and '#' (0x/0X before hex), a width and a precision
// (minimum digits, or the most characters of a %s). "%%" is a literal '%'; an
// unknown conversion character is copied as it is; a null %s prints "(null)".
int FormatAnsi(char* out, size_t cap, const char* fmt, va_list ap);

}  // namespace zp
