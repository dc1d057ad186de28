// rc_parser.cpp — parses resource script statements into resources.
#include "rc_parser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "kernel/ansi_case.h"
#include "res/res_format.h"
#include "win16.h"

namespace zrc {

namespace {

using Type = Token::Type;

// Keywords and resource names, upper-cased by the ANSI table the loader folds names with.
std::string Upper(std::string_view s) {
    // Works byte by byte, so the length does not change. Each byte goes through uint8_t because
    // letters above 127 would be negative in a signed char.
    std::string out(s);
    for (char& c : out) c = static_cast<char>(zp::AnsiUpperByte(static_cast<uint8_t>(c)));
    return out;
}

// The old platform's numbers for the names a script may use without a header, taken from
// win16.h (the header the module compiles against), so the two cannot drift apart.
// clang-format off
const std::map<std::string, int64_t>& BuiltinConstants() {
// Writes a name and its value from one word, so the two cannot be mismatched. The # operator takes
// the argument unexpanded, which keeps the spelling as the key even where the name is itself a
// macro.
#define K(name) {#name, static_cast<int64_t>(name)}
    // Built at the first call and kept for the rest of the run.
    static const std::map<std::string, int64_t> k = {
        K(WS_OVERLAPPED), K(WS_POPUP), K(WS_CHILD), K(WS_MINIMIZE), K(WS_VISIBLE),
        K(WS_DISABLED), K(WS_CLIPSIBLINGS), K(WS_CLIPCHILDREN), K(WS_MAXIMIZE), K(WS_CAPTION),
        K(WS_BORDER), K(WS_DLGFRAME), K(WS_VSCROLL), K(WS_HSCROLL), K(WS_SYSMENU),
        K(WS_THICKFRAME), K(WS_GROUP), K(WS_TABSTOP), K(WS_MINIMIZEBOX), K(WS_MAXIMIZEBOX),
        K(DS_ABSALIGN), K(DS_SYSMODAL), K(DS_LOCALEDIT), K(DS_SETFONT), K(DS_MODALFRAME),
        K(DS_NOIDLEMSG),
        K(BS_PUSHBUTTON), K(BS_DEFPUSHBUTTON), K(BS_CHECKBOX), K(BS_AUTOCHECKBOX),
        K(BS_RADIOBUTTON), K(BS_3STATE), K(BS_AUTO3STATE), K(BS_GROUPBOX),
        K(BS_AUTORADIOBUTTON), K(BS_LEFTTEXT),
        K(ES_LEFT), K(ES_CENTER), K(ES_RIGHT), K(ES_MULTILINE), K(ES_UPPERCASE),
        K(ES_LOWERCASE), K(ES_PASSWORD), K(ES_AUTOVSCROLL), K(ES_AUTOHSCROLL), K(ES_NOHIDESEL),
        K(SS_LEFT), K(SS_CENTER), K(SS_RIGHT), K(SS_ICON), K(SS_BLACKRECT), K(SS_SIMPLE),
        K(SS_NOPREFIX),
        K(IDOK), K(IDCANCEL), K(IDABORT), K(IDRETRY), K(IDIGNORE), K(IDYES), K(IDNO),
        {"IDC_STATIC", -1},  // the scripts' own name for a control without an id
    };
#undef K
    return k;
}
// clang-format on

bool IsLoadOption(const std::string& upper) {
    // The argument must already be in upper case. The words are recognized only so that they can
    // be skipped; nothing of them reaches the resource.
    static const char* const kOptions[] = {"PRELOAD",     "LOADONCALL", "FIXED", "MOVEABLE",
                                           "DISCARDABLE", "PURE",       "IMPURE"};
    return std::any_of(std::begin(kOptions), std::end(kOptions),
                       [&](const char* o) { return upper == o; });
}

// What a control statement makes: its class, default style and argument shape.
struct ControlKind {
    const char* keyword;
    const char* className;
    // Added to the child and visible bits that Control gives to each control.
    uint32_t style;
    // True if a quoted text and a comma come before the id. EDITTEXT has none and starts with its
    // id.
    bool hasText;
};

// The keywords are in upper case because Control compares them with the upper-cased word. CONTROL
// and ICON are missing since their arguments come in another shape, and Control handles them
// before it searches here.
const ControlKind kControls[] = {
    {"LTEXT", "static", SS_LEFT | WS_GROUP, true},
    {"RTEXT", "static", SS_RIGHT | WS_GROUP, true},
    {"CTEXT", "static", SS_CENTER | WS_GROUP, true},
    {"EDITTEXT", "edit", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
    {"PUSHBUTTON", "button", BS_PUSHBUTTON | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", "button", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
    {"CHECKBOX", "button", BS_CHECKBOX | WS_TABSTOP, true},
    {"AUTOCHECKBOX", "button", BS_AUTOCHECKBOX | WS_TABSTOP, true},
    {"RADIOBUTTON", "button", BS_RADIOBUTTON | WS_TABSTOP, true},
    {"AUTORADIOBUTTON", "button", BS_AUTORADIOBUTTON | WS_TABSTOP, true},
    {"GROUPBOX", "button", BS_GROUPBOX, true},
};

struct Failure {};  // unwinds the parser after the error has been recorded

class Parser {
public:
    // The tokens and the reader are kept by reference and must outlive the parser. The token list
    // must end with an End token.
    Parser(const std::vector<Token>& toks, const FileReader& reader, CompileError* err)
        : t_(toks), reader_(reader), err_(err) {}

    // Reads statements until the End token. On an error *out stays untouched. A parser serves one
    // run, since its resources are moved out at the end.
    bool Run(std::vector<Resource>* out) {
        try {
            while (Peek().type != Type::End) Statement();
        } catch (const Failure&) {
            return false;
        }
        // Texts from all the string tables are gathered first and become one resource each, in
        // rising order of id, after the other resources. They can skip the duplicate check in Add
        // because StringTable has refused repeated ids and Statement refuses this type elsewhere.
        for (auto& [id, text] : strings_) {
            out_.push_back({ResRef::Id(zp::kTypeString), ResRef::Id(id),
                            std::vector<uint8_t>(text.begin(), text.end())});
        }
        *out = std::move(out_);
        return true;
    }

private:
    // ---- tokens
    const Token& Peek(size_t ahead = 0) const { return t_[std::min(pos_ + ahead, t_.size() - 1)]; }
    // Never moves past the End token, so reading on at the end yields End again. The reference
    // stays valid after later calls because the token list does not change; the parser uses this
    // to hold a token for a later error message.
    const Token& Take() {
        const Token& t = Peek();
        if (pos_ < t_.size() - 1) ++pos_;
        return t;
    }
    // Records the error and then unwinds to Run, so the parsing methods need no result checks.
    // Being noreturn, it may also stand as the last statement of a method that returns a value.
    [[noreturn]] void Fail(const Token& at, std::string msg) {
        *err_ = {at.file, at.line, std::move(msg)};
        throw Failure{};
    }
    static std::string Describe(const Token& t) {
        switch (t.type) {
            case Type::End:
                return "end of file";
            case Type::String:
                return "\"" + t.text + "\"";
            default:
                return "'" + t.text + "'";
        }
    }
    // Only an unquoted word counts as a keyword, in upper or lower case; "BEGIN" in quotes is a
    // text.
    bool IsWord(const Token& t, const char* upper) const {
        return t.type == Type::Ident && Upper(t.text) == upper;
    }
    bool IsPunct(const Token& t, const char* p) const {
        return t.type == Type::Punct && t.text == p;
    }
    void Expect(const char* p) {
        if (!IsPunct(Peek(), p))
            Fail(Peek(), std::string("expected '") + p + "' before " + Describe(Peek()));
        Take();
    }
    void Comma() { Expect(","); }
    // Takes the opening word or brace if it is there and otherwise consumes nothing. The two
    // spellings are interchangeable, and a block opened by { may be closed by END.
    bool Begin() {
        if (IsWord(Peek(), "BEGIN") || IsPunct(Peek(), "{")) {
            Take();
            return true;
        }
        return false;
    }
    bool End() {
        if (IsWord(Peek(), "END") || IsPunct(Peek(), "}")) {
            Take();
            return true;
        }
        return false;
    }
    std::string Text(const char* what) {
        if (Peek().type != Type::String) {
            Fail(Peek(), std::string("expected ") + what + " in quotes before " + Describe(Peek()));
        }
        return Take().text;
    }
    // A text of a dialog template, whose stored form has a 16-bit length.
    std::string TemplateText(const char* what) {
        // Held before Text consumes it, so that a length error points at the text and not at what
        // follows.
        const Token& at = Peek();
        std::string text = Text(what);
        if (text.size() > kMaxTemplateText) TooLong(at, what);
        return text;
    }
    [[noreturn]] void TooLong(const Token& at, const std::string& what) {
        Fail(at, what + " longer than " + std::to_string(kMaxTemplateText) + " bytes");
    }
    static constexpr size_t kMaxTemplateText = 0xFFFF;
    // Skips the memory options, of which there may be none or several.
    void LoadOptions() {
        while (Peek().type == Type::Ident && IsLoadOption(Upper(Peek().text))) Take();
    }

    // ---- expressions
    int64_t Primary() {
        // The script's own macros were replaced before parsing, so a name that is still here must
        // be one of the built-in constants.
        const Token& t = Peek();
        if (t.type == Type::Number) return Take().value;
        if (IsPunct(t, "(")) {
            Take();
            int64_t v = Expr();
            Expect(")");
            return v;
        }
        if (IsPunct(t, "-")) {
            Take();
            // Applies to the next primary only, so -2 + 3 is 1 and not -5.
            return -Primary();
        }
        if (IsPunct(t, "~")) {
            Take();
            // Cut to 32 bits so that the result is a plain flag mask: ~1 is 0xFFFFFFFE, not a
            // negative 64-bit number that range checks would see as -2.
            return ~Primary() & 0xFFFFFFFF;
        }
        if (t.type == Type::Ident) {
            // The lookup is by exact spelling, unlike the keywords, whose case does not matter.
            auto it = BuiltinConstants().find(t.text);
            if (it == BuiltinConstants().end()) Fail(t, "unknown name '" + t.text + "'");
            Take();
            return it->second;
        }
        Fail(t, "expected a number before " + Describe(t));
    }
    // Works from left to right: 10 - 3 - 2 is 5.
    int64_t Sum() {
        int64_t v = Primary();
        for (;;) {
            if (IsPunct(Peek(), "+")) {
                Take();
                v += Primary();
            } else if (IsPunct(Peek(), "-")) {
                Take();
                v -= Primary();
            } else {
                return v;
            }
        }
    }
    // The | binds more loosely than + and -, so 1 | 1 + 1 is 1 | 2, which gives 3.
    int64_t Expr() {
        int64_t v = Sum();
        while (IsPunct(Peek(), "|")) {
            Take();
            v |= Sum();
        }
        return v;
    }
    // A style: terms joined by |, each adding its bits, or with NOT taking them away from
    // what the statement has so far (its defaults included).
    uint32_t Style(uint32_t base) {
        // Terms take effect in order, so NOT clears a bit set before it and a later term can set
        // it again. Each term is a Sum because Expr would swallow the | and then stumble over a
        // NOT behind it. A group works in parentheses: NOT (WS_BORDER | WS_TABSTOP) clears both.
        uint32_t v = base;
        for (;;) {
            if (IsWord(Peek(), "NOT")) {
                Take();
                v &= ~static_cast<uint32_t>(Sum());
            } else {
                v |= static_cast<uint32_t>(Sum());
            }
            if (!IsPunct(Peek(), "|")) return v;
            Take();
        }
    }
    int16_t Short(const char* what) {
        const Token& at = Peek();
        int64_t v = Expr();
        // Tested at full width before narrowing; 40000 is refused here instead of turning into
        // -25536.
        if (v < -32768 || v > 32767) Fail(at, std::string(what) + " out of range");
        return static_cast<int16_t>(v);
    }
    // Control ids: -1 .. 65535 (65535 is -1 in 16 bits).
    int16_t Id() {
        const Token& at = Peek();
        int64_t v = Expr();
        // Accepts signed and unsigned spellings of the same 16 bits. 65535 and -1 store the same
        // id, and 40000 is stored as -25536.
        if (v < -32768 || v > 65535) Fail(at, "id out of range");
        return static_cast<int16_t>(static_cast<uint16_t>(v));
    }

    // ---- statements
    ResRef NameRef() {
        // A number or an expression in parentheses gives a numeric id. A word gives a name even if
        // it is a built-in constant, so IDOK here is the name IDOK, while a word the script has
        // defined as a number arrives as that number.
        const Token& t = Peek();
        if (t.type == Type::Number || IsPunct(t, "(")) {
            int64_t v = Expr();
            if (v < 0 || v > 0xFFFF) Fail(t, "resource id out of range");
            return ResRef::Id(static_cast<uint16_t>(v));
        }
        if (t.type == Type::Ident || t.type == Type::String) {
            Take();
            // A name is a zero-terminated text in the image: a zero byte inside would cut it.
            if (t.text.empty() || t.text.size() > zp::kMaxResourceName ||
                t.text.find('\0') != std::string::npos)
                Fail(t, "bad resource name");
            // Upper-cased so that two spellings that differ only in case are one name, also for
            // the duplicate check in Add.
            return ResRef::Name(Upper(t.text));
        }
        Fail(t, "expected a resource statement before " + Describe(t));
    }

    void Add(const Token& at, ResRef type, ResRef name, std::vector<uint8_t> data) {
        // A pair of type and name may occur once; the same name under another type is a different
        // resource. The error goes to the first token of the second statement.
        for (const Resource& r : out_) {
            if (r.type == type && r.name == name) Fail(at, "duplicate resource");
        }
        out_.push_back({std::move(type), std::move(name), std::move(data)});
    }

    void Statement() {
        const Token& first = Peek();
        // Tested before a name is read, since this statement has none. A resource can still bear
        // this name if it is written in quotes.
        if (IsWord(first, "STRINGTABLE")) {
            Take();
            StringTable();
            return;
        }
        ResRef name = NameRef();
        const Token& kw = Peek();
        // Stays empty for a token that is not a word, so that no keyword below can match it.
        std::string k = kw.type == Type::Ident ? Upper(kw.text) : "";
        if (kw.type == Type::End) Fail(kw, "expected a resource type after the name");
        if (k == "DIALOG") {
            Take();
            Dialog(first, std::move(name));
            return;
        }
        ResRef type;
        if (kw.type == Type::Number) {
            // A type is a number from 1 to 65535: 0 names no type (it is the null pointer a
            // lookup by number would pass), and a wider number would wrap to another type.
            const int64_t v = Take().value;
            if (v < 1 || v > 0xFFFF) Fail(kw, "resource type out of range");
            // Dialog templates and texts have layouts of their own, which only their own
            // statements make: raw bytes under their numbers would be refused by the loader.
            if (v == zp::kTypeDialog) Fail(kw, "type 5 is made only by a DIALOG statement");
            if (v == zp::kTypeString) Fail(kw, "type 6 is made only by a STRINGTABLE");
            type = ResRef::Id(static_cast<uint16_t>(v));
        } else if (kw.type == Type::Ident) {
            // A word that is not a known type becomes a type of the script's own, in upper case.
            // Kinds known but not handled are refused by name, so that they do not slip through as
            // such types.
            Take();
            if (k == "BITMAP")
                type = ResRef::Id(zp::kTypeBitmap);
            else if (k == "ICON")
                type = ResRef::Id(zp::kTypeGroupIcon);
            else if (k == "CURSOR")
                type = ResRef::Id(zp::kTypeGroupCursor);
            else if (k == "RCDATA")
                type = ResRef::Id(10);
            else if (k == "MENU" || k == "ACCELERATORS" || k == "DIALOGEX" || k == "VERSIONINFO")
                Fail(kw, k + " resources are not supported");
            else
                type = ResRef::Name(k);
        } else {
            Fail(kw, "expected a resource type before " + Describe(kw));
        }
        LoadOptions();
        // RCDATA or a type of the script's own may give its bytes in place: quoted texts
        // between BEGIN and END, joined without separators or a terminating zero.
        if (IsWord(Peek(), "BEGIN") || IsPunct(Peek(), "{")) {
            // Stops a bitmap or icon from being given as quoted bytes, which would bypass the
            // checks on the file's layout below.
            if (!type.isName && type != ResRef::Id(10))
                Fail(Peek(), "only RCDATA and named types take their data in place");
            Take();
            std::string text;
            while (!End()) {
                // Tested on each turn so that a missing END is reported as such and not as a
                // missing text.
                if (Peek().type == Type::End) Fail(Peek(), "BEGIN without END");
                text += Text("a text");
                // The comma between texts is optional, and one after the last text does no harm.
                if (IsPunct(Peek(), ",")) Take();
            }
            // The bytes are taken by length, so zero bytes written as \0 are kept: "ab" "\0" gives
            // three bytes.
            Add(first, std::move(type), std::move(name),
                std::vector<uint8_t>(text.begin(), text.end()));
            return;
        }
        const Token& fileTok = Peek();
        // In the other form of the statement the data comes from a file, named in quotes and
        // fetched through the same reader as the includes.
        std::string file = Text("a file name");
        auto bytes = reader_(file);
        if (!bytes) Fail(fileTok, "cannot open '" + file + "'");
        std::vector<uint8_t> data(bytes->begin(), bytes->end());
        // A bitmap loses its file header here, while icon and cursor files are only checked and go
        // in whole. Data of other types is taken as it stands.
        if (type == ResRef::Id(zp::kTypeBitmap)) data = PackedDib(fileTok, file, data);
        if (type == ResRef::Id(zp::kTypeGroupIcon) || type == ResRef::Id(zp::kTypeGroupCursor)) {
            CheckIconFile(fileTok, file, data, type == ResRef::Id(zp::kTypeGroupIcon) ? 1 : 2);
        }
        Add(first, std::move(type), std::move(name), std::move(data));
    }

    // A .bmp file without its 14-byte file header, as the platform keeps bitmap resources.
    std::vector<uint8_t> PackedDib(const Token& at, const std::string& file,
                                   const std::vector<uint8_t>& d) {
        // At least 54 bytes, the 14 of the file header and 40 more, must exist before the fields
        // below are read.
        if (d.size() < 14 + 40 || d[0] != 'B' || d[1] != 'M')
            Fail(at, "'" + file + "' is not a bitmap file");
        uint32_t headerSize = zp::GetU32(d.data() + 14);
        uint32_t bitsOffset = zp::GetU32(d.data() + 10);
        // The pixel offset counts from the start of the file and is dropped with the file header,
        // so it is checked while it can still be compared. With a 40-byte info header the pixels
        // cannot begin before byte 54.
        if (headerSize < 12 || 14 + headerSize > d.size() || bitsOffset > d.size() ||
            bitsOffset < 14 + headerSize) {
            Fail(at, "'" + file + "' is a damaged bitmap file");
        }
        return std::vector<uint8_t>(d.begin() + 14, d.end());
    }

    void CheckIconFile(const Token& at, const std::string& file, const std::vector<uint8_t>& d,
                       uint16_t kind) {
        // The file starts with a zero word, the kind (1 for icons, 2 for cursors) and the number
        // of images, then has 16 bytes for each image. A count of 3 needs 6 + 48, or 54 bytes. The
        // length test comes first so that the reads stay inside the data.
        if (d.size() < 6 + 16 || zp::GetU16(d.data()) != 0 || zp::GetU16(d.data() + 2) != kind ||
            zp::GetU16(d.data() + 4) == 0 || 6 + 16u * zp::GetU16(d.data() + 4) > d.size()) {
            Fail(at, "'" + file + (kind == 1 ? "' is not an icon file" : "' is not a cursor file"));
        }
    }

    void StringTable() {
        // A script may have several tables. They all fill the one map, so an id used in one cannot
        // be used again in another.
        LoadOptions();
        if (!Begin()) Fail(Peek(), "expected BEGIN before " + Describe(Peek()));
        while (!End()) {
            const Token& at = Peek();
            if (at.type == Type::End) Fail(at, "STRINGTABLE without END");
            int64_t id = Expr();
            if (id < 0 || id > 0xFFFF) Fail(at, "string id out of range");
            // The comma between the id and its text is optional.
            if (IsPunct(Peek(), ",")) Take();
            const Token& textTok = Peek();
            std::string text = Text("a text");
            if (text.size() > zp::kMaxStringLength) {
                Fail(textTok,
                     "text longer than " + std::to_string(zp::kMaxStringLength) + " characters");
            }
            // Refused rather than overwritten, so that a text is not lost without notice.
            if (strings_.count(static_cast<uint16_t>(id))) {
                Fail(at, "duplicate string id " + std::to_string(id));
            }
            strings_[static_cast<uint16_t>(id)] = std::move(text);
        }
    }

    void Dialog(const Token& at, ResRef name) {
        // Starts with its fields zeroed or empty, which is what remains for a caption or font the
        // script does not give.
        zp::DialogTemplate d{};
        LoadOptions();
        d.x = Short("x");
        Comma();
        d.y = Short("y");
        Comma();
        d.cx = Short("width");
        Comma();
        d.cy = Short("height");
        // Without STYLE a dialog is a bordered pop-up with a system menu, as rc made it.
        uint32_t style = WS_POPUP | WS_BORDER | WS_SYSMENU;
        // Only noted while the options are read, because they may come in any order and a STYLE
        // after CAPTION would wipe out bits set at once.
        bool caption = false, font = false;
        for (;;) {
            const Token& opt = Peek();
            if (IsWord(opt, "STYLE")) {
                Take();
                // STYLE replaces the default style instead of adding to it, so it starts from 0,
                // and a NOT can take away only what an earlier term of the same statement gave.
                style = Style(0);
            } else if (IsWord(opt, "CAPTION")) {
                Take();
                d.caption = TemplateText("a caption");
                caption = true;
            } else if (IsWord(opt, "FONT")) {
                Take();
                const Token& pt = Peek();
                int64_t points = Expr();
                // Sizes from 1 to 1000 pass, which also makes the narrowing to 16 bits lossless.
                if (points <= 0 || points > 1000) Fail(pt, "bad font size");
                d.fontPoints = static_cast<int16_t>(points);
                Comma();
                d.fontFace = TemplateText("a font name");
                if (d.fontFace.empty()) Fail(pt, "empty font name");
                font = true;
            } else if (IsWord(opt, "BEGIN") || IsPunct(opt, "{")) {
                break;
            } else if (opt.type == Type::Ident &&
                       (Upper(opt.text) == "MENU" || Upper(opt.text) == "CLASS" ||
                        Upper(opt.text) == "EXSTYLE")) {
                Fail(opt, Upper(opt.text) + " is not supported in a dialog");
            } else {
                Fail(opt, "expected BEGIN before " + Describe(opt));
            }
        }
        // A caption brings its title bar, a font the flag that says there is one.
        if (caption) style |= WS_CAPTION;
        if (font) style |= DS_SETFONT;
        d.style = style;
        // The loop above ends only in front of BEGIN or {, so this consumes the token and its
        // result needs no test.
        Begin();
        while (!End()) {
            if (Peek().type == Type::End) Fail(Peek(), "DIALOG without END");
            d.items.push_back(Control());
        }
        // A dialog holds 65535 controls at most. The error points at the dialog's name, because no
        // single control is to blame.
        if (d.items.size() > 0xFFFF) Fail(at, "too many controls");
        Add(at, ResRef::Id(zp::kTypeDialog), std::move(name), zp::SerializeDialog(d));
    }

    void Rect(zp::DialogItemTemplate* it, bool sizeOptional) {
        it->x = Short("x");
        Comma();
        it->y = Short("y");
        // Used by ICON: with no comma after y, the size stays at the zeros the item began with. A
        // comma here always introduces a width, so an ICON that gives a style must give its size
        // first.
        if (sizeOptional && !IsPunct(Peek(), ",")) return;
        Comma();
        it->cx = Short("width");
        Comma();
        it->cy = Short("height");
    }

    zp::DialogItemTemplate Control() {
        // Reads one control, keyword first. The shortcuts put an optional style at the end; for
        // example LTEXT "Name", -1, 4, 8, 40, 10 is a static control with id -1 at 4, 8, sized 40
        // by 10, with SS_LEFT and WS_GROUP from the table.
        const Token& kw = Peek();
        if (kw.type != Type::Ident) Fail(kw, "expected a control before " + Describe(kw));
        std::string k = Upper(kw.text);
        Take();
        zp::DialogItemTemplate it{};
        // Passed on as the starting style, not added at the end, so that a script can write NOT
        // WS_VISIBLE.
        const uint32_t base = WS_CHILD | WS_VISIBLE;
        // The general form names its class and must give a style, which stands before the
        // rectangle and not after it.
        if (k == "CONTROL") {
            it.text = TemplateText("the control's text");
            Comma();
            it.id = Id();
            Comma();
            const Token& cls = Peek();
            if (cls.type == Type::String || cls.type == Type::Ident) {
                Take();
                // The lower-cased copy serves to recognize the system classes, so BUTTON and
                // Button both become button. Another class keeps the script's spelling.
                std::string lower = cls.text;
                std::transform(lower.begin(), lower.end(), lower.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                // The system classes by their usual names; a registered class as written.
                it.className = (lower == "button" || lower == "edit" || lower == "static" ||
                                lower == "listbox" || lower == "combobox" || lower == "scrollbar")
                                   ? lower
                                   : cls.text;
                if (it.className.empty()) Fail(cls, "empty class name");
                if (it.className.size() > kMaxTemplateText) TooLong(cls, "a class name");
            } else {
                Fail(cls, "expected a class name before " + Describe(cls));
            }
            Comma();
            it.style = Style(base);
            Comma();
            Rect(&it, false);
            return it;
        }
        if (k == "ICON") {
            // The text holds the name of the icon to show, not words to display.
            it.text = TemplateText("the icon's name");
            Comma();
            it.id = Id();
            Comma();
            it.className = "static";
            it.style = base | SS_ICON;
            Rect(&it, true);
            if (IsPunct(Peek(), ",")) {
                Take();
                it.style = Style(it.style);
            }
            return it;
        }
        for (const ControlKind& c : kControls) {
            // Compares contents, as k is a std::string. The loop goes on until the keyword fits,
            // and a word that fits no entry ends at the error below.
            if (k != c.keyword) continue;
            if (c.hasText) {
                it.text = TemplateText("the control's text");
                Comma();
            }
            it.id = Id();
            Comma();
            Rect(&it, false);
            it.className = c.className;
            // The defaults are in place before the optional style is read, so NOT WS_TABSTOP on a
            // PUSHBUTTON really removes the bit.
            it.style = base | c.style;
            if (IsPunct(Peek(), ",")) {
                Take();
                it.style = Style(it.style);
            }
            return it;
        }
        Fail(kw, "unknown control statement '" + kw.text + "'");
    }

    const std::vector<Token>& t_;
    // Index of the next token; it never passes the End token.
    size_t pos_ = 0;
    const FileReader& reader_;
    CompileError* err_;
    std::vector<Resource> out_;
    // Ordered by id, which fixes the order of the string resources however the script lists them.
    std::map<uint16_t, std::string> strings_;
};

}  // namespace

CompileResult CompileScript(std::string_view text, const std::string& fileName,
                            const FileReader& reader) {
    CompileResult r;
    // Declared before the parser and kept to the end of the function, because the parser refers to
    // these tokens without copying them.
    std::vector<Token> toks;
    if (!Tokenize(text, fileName, reader, &toks, &r.error)) return r;
    Parser p(toks, reader, &r.error);
    // Both stages write to the same error. Callers must go by ok and not by an empty message,
    // since a malformed token passed over in a header leaves its message behind.
    r.ok = p.Run(&r.resources);
    return r;
}

// The returned reader owns the directory list and can outlive the caller's. Directories are tried
// in the given order and the first readable file wins.
FileReader DirectoryReader(std::vector<std::string> dirs) {
    return [dirs = std::move(dirs)](const std::string& name) -> std::optional<std::string> {
        namespace fs = std::filesystem;
        std::vector<fs::path> candidates;
        // An absolute path is tried as it stands. A relative one is tried only under the given
        // directories, so the current directory counts only if it is listed.
        if (fs::path(name).is_absolute()) {
            candidates.push_back(name);
        } else {
            for (const std::string& d : dirs) candidates.push_back(fs::path(d) / name);
        }
        for (const fs::path& p : candidates) {
            // With an error code passed in, a path that cannot be examined counts as no file
            // instead of throwing.
            std::error_code ec;
            if (!fs::is_regular_file(p, ec)) continue;
            // Binary mode keeps the bytes as they are; text mode on Windows would change line ends
            // and damage images.
            std::ifstream in(p, std::ios::binary);
            // A file that exists but cannot be opened does not end the search; the next directory
            // gets its turn.
            if (!in) continue;
            std::ostringstream s;
            s << in.rdbuf();
            // An empty file gives an empty string, which still counts as found, unlike the nullopt
            // below.
            return s.str();
        }
        return std::nullopt;
    };
}

}  // namespace zrc
