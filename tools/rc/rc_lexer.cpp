// rc_lexer.cpp — the resource script's preprocessor and tokenizer.
#include "rc_lexer.h"

#include <cctype>
#include <set>

namespace zrc {

namespace {

// The script itself runs at depth 0 and each header one deeper, so headers at depths 1 to 8 are
// read and an #include inside one at depth 8 fails. The limit also ends a header that includes
// itself without a guard.
constexpr int kMaxIncludeDepth = 8;
// Tokens of the script enter Emit at depth 0. A macro name met at depth 33 fails, so a chain of 33
// names that each stand for the next still expands and a 34th does not.
constexpr int kMaxMacroDepth = 32;

// The cast matters because isalpha and isalnum are undefined for a negative char, which a byte
// above 127 becomes where char is signed.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Gives -1 for a character that is no hex digit; the scanning loops test for >= 0 to find where
// the digits end.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads raw tokens from one piece of text; knows nothing of directives or macros.
class Scanner {
public:
    // Only a view of the text is kept, so the text must outlive the scanner. The starting line is
    // a parameter so that a directive's text, scanned on its own, still reports its place in the
    // file.
    Scanner(std::string_view text, std::string file, int line)
        : s_(text), file_(std::move(file)), line_(line) {}

    int line() const { return line_; }
    bool AtEnd() const { return pos_ >= s_.size(); }
    // True when only blanks and comments stood between the last newline and the next token.
    bool atLineStart() const { return atLineStart_; }

    // Skips blanks and comments. False (with *err) for an unterminated comment.
    bool SkipSpace(CompileError* err) {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == '\n') {
                // Only a newline found here, outside a comment, sets the line-start flag. One
                // inside a block comment is counted but does not set it, so a '#' after a comment
                // that began behind other tokens is not taken for a directive.
                ++line_;
                ++pos_;
                atLineStart_ = true;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (c == '/' && Peek(1) == '/') {
                while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
            } else if (c == '/' && Peek(1) == '*') {
                // Kept so that the error points at the opening of the comment and not at the end
                // of the file, where the search for its close gives up.
                int startLine = line_;
                pos_ += 2;
                while (pos_ < s_.size() && !(s_[pos_] == '*' && Peek(1) == '/')) {
                    if (s_[pos_] == '\n') ++line_;
                    ++pos_;
                }
                if (pos_ >= s_.size()) {
                    *err = {file_, startLine, "unterminated comment"};
                    return false;
                }
                pos_ += 2;
            } else {
                return true;
            }
        }
        return true;
    }

    // The rest of the current line (with backslash continuations joined), consumed.
    std::string RestOfLine() {
        // Stops in front of the newline and leaves it for SkipSpace, which counts it and marks the
        // next line's start. Callers that need the line number must read it beforehand, since
        // joined lines move it on.
        std::string out;
        while (pos_ < s_.size() && s_[pos_] != '\n') {
            if (s_[pos_] == '\\' && Peek(1) == '\n') {
                pos_ += 2;
                ++line_;
                // The space keeps the words on both sides of a joined line apart.
                out += ' ';
                continue;
            }
            out += s_[pos_++];
        }
        return out;
    }

    void SkipLine() { RestOfLine(); }

    // The next token; SkipSpace must have run. False (with *err) for a malformed one.
    bool Next(Token* t, CompileError* err) {
        // Reads s_[pos_] without a bounds test, so the caller must also have checked AtEnd. The
        // line-start flag is cleared here and stays so until SkipSpace passes another newline.
        atLineStart_ = false;
        t->file = file_;
        t->line = line_;
        char c = s_[pos_];
        if (IsIdentStart(c)) {
            size_t b = pos_;
            while (pos_ < s_.size() && IsIdentChar(s_[pos_])) ++pos_;
            t->type = Token::Type::Ident;
            t->text = std::string(s_.substr(b, pos_ - b));
            return true;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) return Number(t, err);
        if (c == '"') return String(t, err);
        // Whatever begins no name, number or string becomes a one-character token, so || arrives
        // as two tokens. Unknown characters are not refused here; that is left to the parser.
        t->type = Token::Type::Punct;
        t->text = std::string(1, c);
        ++pos_;
        return true;
    }

private:
    // Gives a zero character beyond the end, so two-character tests need no length check of their
    // own.
    char Peek(size_t ahead) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0'; }

    // Values run up to 0xFFFFFFFF. Both loops stop at the first digit that passes this, long
    // before the 64-bit sum could overflow. Decimal digits count in base ten even after a leading
    // zero, so 010 is ten.
    bool Number(Token* t, CompileError* err) {
        size_t b = pos_;
        int64_t v = 0;
        if (s_[pos_] == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
            pos_ += 2;
            size_t digits = 0;
            while (pos_ < s_.size() && HexDigit(s_[pos_]) >= 0) {
                v = v * 16 + HexDigit(s_[pos_++]);
                if (v > 0xFFFFFFFFLL) break;
                ++digits;
            }
            if (digits == 0) {
                *err = {file_, line_, "bad number"};
                return false;
            }
        } else {
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
                v = v * 10 + (s_[pos_++] - '0');
                if (v > 0xFFFFFFFFLL) break;
            }
        }
        if (v > 0xFFFFFFFFLL) {
            *err = {file_, line_, "number too large"};
            return false;
        }
        // Suffix letters are accepted in whatever number and mix. They do not change the value but
        // stay in the token's text, so 0x10L has the value 16 and the text 0x10L.
        while (pos_ < s_.size() &&
               (s_[pos_] == 'L' || s_[pos_] == 'l' || s_[pos_] == 'U' || s_[pos_] == 'u')) {
            ++pos_;
        }
        // A number must not run into a name. For 12ab the message quotes the digits and the first
        // wrong character, '12a', rather than letting 12 and ab pass as two tokens.
        if (pos_ < s_.size() && IsIdentChar(s_[pos_])) {
            *err = {file_, line_, "bad number '" + std::string(s_.substr(b, pos_ - b + 1)) + "'"};
            return false;
        }
        t->type = Token::Type::Number;
        t->value = v;
        t->text = std::string(s_.substr(b, pos_ - b));
        return true;
    }

    // "text" with C escapes; "" inside the quotes stands for one quote, as rc had it.
    bool String(Token* t, CompileError* err) {
        // Steps over the opening quote. A string must close on its own line, so the line counter
        // needs no care in this method.
        ++pos_;
        std::string out;
        for (;;) {
            if (pos_ >= s_.size() || s_[pos_] == '\n') {
                *err = {file_, line_, "unterminated string"};
                return false;
            }
            char c = s_[pos_++];
            if (c == '"') {
                // A quote directly after a closing quote continues the string: "a""b" is the one
                // text a"b, while "a" "b" with a blank between is two tokens.
                if (pos_ < s_.size() && s_[pos_] == '"') {
                    out += '"';
                    ++pos_;
                    continue;
                }
                break;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) continue;  // reported as unterminated on the next turn
            char e = s_[pos_++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'a':
                    out += '\a';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'v':
                    out += '\v';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '"':
                    out += '"';
                    break;
                case '\'':
                    out += '\'';
                    break;
                case '?':
                    out += '?';
                    break;
                case 'x': {
                    // Takes two hex digits at most, so \x414 is the byte 0x41 followed by the
                    // character 4.
                    int v = 0, n = 0;
                    while (n < 2 && pos_ < s_.size() && HexDigit(s_[pos_]) >= 0) {
                        v = v * 16 + HexDigit(s_[pos_++]);
                        ++n;
                    }
                    if (n == 0) {
                        *err = {file_, line_, "\\x without hex digits"};
                        return false;
                    }
                    out += static_cast<char>(v);
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {
                        // Up to three octal digits, the first already in e. Three digits can pass
                        // a byte, so the low eight bits are kept: \777 is 511 and is stored as
                        // 255. \0 puts a real zero byte in the text.
                        int v = e - '0', n = 1;
                        while (n < 3 && pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '7') {
                            v = v * 8 + (s_[pos_++] - '0');
                            ++n;
                        }
                        out += static_cast<char>(v & 0xFF);
                        break;
                    }
                    // A backslash before a newline joins directive lines but not strings; here it
                    // is an error like a plain newline.
                    if (e == '\n') {
                        *err = {file_, line_, "unterminated string"};
                        return false;
                    }
                    *err = {file_, line_, std::string("unknown escape \\") + e};
                    return false;
            }
        }
        t->type = Token::Type::String;
        t->text = std::move(out);
        return true;
    }

    std::string_view s_;
    std::string file_;
    int line_;
    size_t pos_ = 0;
    bool atLineStart_ = true;
};

class Preprocessor {
public:
    // The reader, the token list and the error are borrowed and must outlive this object. One
    // object serves the script and its headers, which is how a header's macros reach the script.
    Preprocessor(const FileReader& reader, std::vector<Token>* out, CompileError* err)
        : reader_(reader), out_(out), err_(err) {}

    // headerOnly: an included header, of which only the directives count.
    bool Run(std::string_view text, const std::string& file, bool headerOnly, int depth) {
        // Each file has a scanner and a condition stack of its own, so an #ifdef must be closed in
        // the file that opened it, while macros_ is shared by the nested runs.
        Scanner sc(text, file, 1);
        std::vector<Cond> conds;
        for (;;) {
            // An unterminated comment is an error even in a header or a skipped branch, because
            // nothing after it can be told apart from the comment.
            if (!sc.SkipSpace(err_)) return false;
            if (sc.AtEnd()) break;
            bool active = Active(conds);
            if (sc.atLineStart()) {
                Token t;
                // Taken before RestOfLine, which moves the scanner's line on when the directive
                // has continuations.
                int line = sc.line();
                // A directive: '#' first on its line.
                if (!sc.Next(&t, err_)) {
                    if (!headerOnly && active) return false;
                    // Dropping the whole line gets past the malformed token, and scanning resumes
                    // at the next line, where a directive can be recognized again.
                    sc.SkipLine();
                    continue;
                }
                if (t.type == Token::Type::Punct && t.text == "#") {
                    // Directives are handled in skipped branches too; otherwise the #else or
                    // #endif that ends the skipping would be missed.
                    std::string rest = sc.RestOfLine();
                    if (!Directive(rest, file, line, headerOnly, depth, &conds)) return false;
                    continue;
                }
                if (!Emit(t, active && !headerOnly, 0)) return false;
                continue;
            }
            Token t;
            if (!sc.Next(&t, err_)) {
                if (!headerOnly && active) return false;
                sc.SkipLine();  // C code in a header that this scanner does not understand
                continue;
            }
            if (!Emit(t, active && !headerOnly, 0)) return false;
        }
        if (!conds.empty()) {
            *err_ = {file, sc.line(), "#ifdef without #endif"};
            return false;
        }
        return true;
    }

private:
    struct Cond {
        bool active;  // this branch is taken
        bool sawElse = false;
    };

    // A token counts only if all the enclosing branches are taken. With A undefined and B defined,
    // #ifdef B inside #ifdef A gives false, true: skipped. An inner #else makes it false, false:
    // still skipped.
    static bool Active(const std::vector<Cond>& conds) {
        for (const Cond& c : conds) {
            if (!c.active) return false;
        }
        return true;
    }

    // Returns false so that a caller can record the error and leave in one statement.
    bool Fail(const std::string& file, int line, std::string msg) {
        *err_ = {file, line, std::move(msg)};
        return false;
    }

    // Tokens of one directive line (comments removed).
    bool LineTokens(const std::string& text, const std::string& file, int line,
                    std::vector<Token>* toks) {
        // The continuations are already joined, so the tokens of a directive all carry the line of
        // its '#'.
        Scanner sc(text, file, line);
        for (;;) {
            if (!sc.SkipSpace(err_)) return false;
            if (sc.AtEnd()) return true;
            Token t;
            if (!sc.Next(&t, err_)) return false;
            toks->push_back(std::move(t));
        }
    }

    bool Directive(const std::string& rest, const std::string& file, int line, bool headerOnly,
                   int depth, std::vector<Cond>* conds) {
        std::vector<Token> toks;
        // LineTokens writes the error before it is known whether the error counts. In a header or
        // a skipped branch the line is passed over and the earlier contents are put back.
        CompileError saved = *err_;
        if (!LineTokens(rest, file, line, &toks)) {
            if (headerOnly || !Active(*conds)) {
                *err_ = saved;
                return true;
            }
            return false;
        }
        if (toks.empty()) return true;  // a lone '#'
        const std::string& name = toks[0].text;
        bool active = Active(*conds);
        if (name == "ifdef" || name == "ifndef") {
            if (toks.size() < 2 || toks[1].type != Token::Type::Ident) {
                return Fail(file, line, "#" + name + " needs a name");
            }
            // Looks only at names set by #define. The constants the parser knows by itself are not
            // among them, so #ifdef WS_CHILD is false unless the script or a header defines that
            // name. A name defined with no tokens counts as defined.
            bool defined = macros_.count(toks[1].text) > 0;
            conds->push_back({name == "ifdef" ? defined : !defined});
            return true;
        }
        if (name == "else") {
            if (conds->empty() || conds->back().sawElse)
                return Fail(file, line, "#else without #ifdef");
            // Flips the branch, which works only once: a second #else would turn the first branch
            // on again, hence the sawElse test above.
            conds->back().active = !conds->back().active;
            conds->back().sawElse = true;
            return true;
        }
        if (name == "endif") {
            if (conds->empty()) return Fail(file, line, "#endif without #ifdef");
            conds->pop_back();
            return true;
        }
        // Stands after the conditionals, which must be followed everywhere, and before the rest,
        // which must have no effect in a skipped branch. This makes an #ifndef guard work when a
        // header is read twice.
        if (!active) return true;
        if (name == "define") return Define(toks, rest, file, line, headerOnly);
        if (name == "undef") {
            if (toks.size() >= 2) macros_.erase(toks[1].text);
            return true;
        }
        if (name == "pragma") return true;
        if (name == "include") return Include(toks, rest, file, line, depth);
        if (headerOnly) return true;  // #if, #error … in a header: not ours to judge
        return Fail(file, line, "unsupported directive #" + name);
    }

    bool Define(const std::vector<Token>& toks, const std::string& rest, const std::string& file,
                int line, bool headerOnly) {
        if (toks.size() < 2 || toks[1].type != Token::Type::Ident) {
            if (headerOnly) return true;
            return Fail(file, line, "#define needs a name");
        }
        // NAME( directly after the name makes a function-like macro.
        size_t at = rest.find(toks[1].text);
        if (at != std::string::npos && at + toks[1].text.size() < rest.size() &&
            rest[at + toks[1].text.size()] == '(') {
            if (headerOnly) return true;
            return Fail(file, line, "function-like macros are not supported");
        }
        // The body is stored unexpanded, so names in it are looked up at each use and may be
        // defined later. A new definition replaces the old. No parentheses are added: with N as 2
        // + 3, -N reads as -2 + 3, which is 1.
        macros_[toks[1].text] = std::vector<Token>(toks.begin() + 2, toks.end());
        return true;
    }

    bool Include(const std::vector<Token>& toks, const std::string& rest, const std::string& file,
                 int line, int depth) {
        if (toks.size() >= 2 && toks[1].type == Token::Type::String) {
            // The name has its string escapes resolved, so a backslash in a path must be written
            // twice.
            const std::string& name = toks[1].text;
            if (depth >= kMaxIncludeDepth) return Fail(file, line, "#include nested too deeply");
            auto text = reader_(name);
            if (!text) return Fail(file, line, "cannot open include file '" + name + "'");
            // The text lives in this frame while the nested scanner views it. Only the macros and
            // their removals outlast the nested run, because headerOnly keeps its tokens out of
            // the list.
            return Run(*text, name, /*headerOnly=*/true, depth + 1);
        }
        // <system.h>: the declarations of the platform's own headers are built in.
        if (rest.find('<') != std::string::npos) return true;
        return Fail(file, line, "#include needs a file name");
    }

    // Expands a name by sending each token of its body through this same method, so the macros
    // inside it expand in order and only final tokens reach the list.
    bool Emit(const Token& t, bool keep, int macroDepth) {
        if (!keep) return true;
        if (t.type == Token::Type::Ident) {
            auto it = macros_.find(t.text);
            if (it != macros_.end() && !expanding_.count(t.text)) {
                if (macroDepth > kMaxMacroDepth) {
                    return Fail(t.file, t.line, "macro expansion too deep");
                }
                // A name is not expanded again inside its own expansion. With A defined as B and B
                // as A, a use of A goes to B, then back to A, which is now in the set and is
                // emitted as a plain name.
                expanding_.insert(t.text);
                for (Token body : it->second) {
                    // The copy takes the place of use, so a later error points at the script line
                    // that used the macro and not at the definition, which stays unchanged.
                    body.file = t.file;
                    body.line = t.line;
                    if (!Emit(body, true, macroDepth + 1)) return false;
                }
                expanding_.erase(t.text);
                return true;
            }
        }
        out_->push_back(t);
        return true;
    }

    const FileReader& reader_;
    std::vector<Token>* out_;
    CompileError* err_;
    // One table for the script and its headers; a header's definitions hold from its #include
    // onward.
    std::map<std::string, std::vector<Token>> macros_;
    std::set<std::string> expanding_;
};

}  // namespace

bool Tokenize(std::string_view text, const std::string& fileName, const FileReader& reader,
              std::vector<Token>* out, CompileError* err) {
    // Cleared first because the preprocessor only appends. After a failure the list holds the
    // tokens read up to the error and no End token.
    out->clear();
    Preprocessor pp(reader, out, err);
    if (!pp.Run(text, fileName, /*headerOnly=*/false, 0)) return false;
    Token end;
    end.type = Token::Type::End;
    end.file = fileName;
    // The End token takes the last token's line, so an error about a missing END points near the
    // last text of the script and not after trailing blanks.
    end.line = out->empty() ? 1 : out->back().line;
    // The parser relies on this token: it keeps the list from being empty and gives the parser a
    // place to stop.
    out->push_back(end);
    return true;
}

}  // namespace zrc
