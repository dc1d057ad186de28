// rc_lexer.h — tokens of a resource script, after comments, directives and macros.
//
// The preprocessor understands what resource scripts use: // and /* */ comments,
// `#include "file"` (a file found through the reader; only its #define lines count, other C
// declarations in it are skipped; `#include <file>` of a system header is ignored), object-like
// `#define NAME tokens`, `#undef`, `#ifdef` / `#ifndef` / `#else` / `#endif` and `#pragma`.
// Defined names are replaced by their tokens wherever they appear.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zrc {

// Gives the bytes of a file named in a script, or nullopt when it cannot be found.
using FileReader = std::function<std::optional<std::string>(const std::string& name)>;

struct Token {
    enum class Type { Ident, Number, String, Punct, End };
    Type type = Type::End;
    std::string text;   // identifier spelling, string contents (escapes resolved), punctuation
    int64_t value = 0;  // numbers
    std::string file;
    int line = 0;
};

// A compile error at a place in a script.
struct CompileError {
    std::string file;
    int line = 0;
    std::string message;
    std::string Text() const { return file + ":" + std::to_string(line) + ": " + message; }
};

// Turns a script into tokens (ending with one End token); the first error stops it.
// On success returns true and fills *out; otherwise fills *err.
bool Tokenize(std::string_view text, const std::string& fileName, const FileReader& reader,
              std::vector<Token>* out, CompileError* err);

}  // namespace zrc
