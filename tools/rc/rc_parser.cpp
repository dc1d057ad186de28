// rc_parser.cpp — parses resource script statements into resources.
#include "rc_parser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "res/res_format.h"

namespace zrc {

namespace {

using Type = Token::Type;

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The old platform's numbers for the names a script may use without a header.
const std::map<std::string, int64_t>& BuiltinConstants() {
    static const std::map<std::string, int64_t> k = {
        {"WS_OVERLAPPED", 0x00000000},
        {"WS_POPUP", 0x80000000},
        {"WS_CHILD", 0x40000000},
        {"WS_MINIMIZE", 0x20000000},
        {"WS_VISIBLE", 0x10000000},
        {"WS_DISABLED", 0x08000000},
        {"WS_CLIPSIBLINGS", 0x04000000},
        {"WS_CLIPCHILDREN", 0x02000000},
        {"WS_MAXIMIZE", 0x01000000},
        {"WS_CAPTION", 0x00C00000},
        {"WS_BORDER", 0x00800000},
        {"WS_DLGFRAME", 0x00400000},
        {"WS_VSCROLL", 0x00200000},
        {"WS_HSCROLL", 0x00100000},
        {"WS_SYSMENU", 0x00080000},
        {"WS_THICKFRAME", 0x00040000},
        {"WS_GROUP", 0x00020000},
        {"WS_TABSTOP", 0x00010000},
        {"WS_MINIMIZEBOX", 0x00020000},
        {"WS_MAXIMIZEBOX", 0x00010000},
        {"DS_ABSALIGN", 0x01},
        {"DS_SYSMODAL", 0x02},
        {"DS_LOCALEDIT", 0x20},
        {"DS_SETFONT", 0x40},
        {"DS_MODALFRAME", 0x80},
        {"DS_NOIDLEMSG", 0x100},
        {"BS_PUSHBUTTON", 0x00},
        {"BS_DEFPUSHBUTTON", 0x01},
        {"BS_CHECKBOX", 0x02},
        {"BS_AUTOCHECKBOX", 0x03},
        {"BS_RADIOBUTTON", 0x04},
        {"BS_3STATE", 0x05},
        {"BS_AUTO3STATE", 0x06},
        {"BS_GROUPBOX", 0x07},
        {"BS_AUTORADIOBUTTON", 0x09},
        {"BS_LEFTTEXT", 0x20},
        {"ES_LEFT", 0x0000},
        {"ES_CENTER", 0x0001},
        {"ES_RIGHT", 0x0002},
        {"ES_MULTILINE", 0x0004},
        {"ES_UPPERCASE", 0x0008},
        {"ES_LOWERCASE", 0x0010},
        {"ES_PASSWORD", 0x0020},
        {"ES_AUTOVSCROLL", 0x0040},
        {"ES_AUTOHSCROLL", 0x0080},
        {"ES_NOHIDESEL", 0x0100},
        {"SS_LEFT", 0x00},
        {"SS_CENTER", 0x01},
        {"SS_RIGHT", 0x02},
        {"SS_ICON", 0x03},
        {"SS_BLACKRECT", 0x04},
        {"SS_SIMPLE", 0x0B},
        {"SS_NOPREFIX", 0x80},
        {"IDOK", 1},
        {"IDCANCEL", 2},
        {"IDABORT", 3},
        {"IDRETRY", 4},
        {"IDIGNORE", 5},
        {"IDYES", 6},
        {"IDNO", 7},
        {"IDC_STATIC", -1},
    };
    return k;
}

constexpr uint32_t kWsChild = 0x40000000, kWsVisible = 0x10000000, kWsTabstop = 0x00010000,
                   kWsGroup = 0x00020000, kWsBorder = 0x00800000, kWsCaption = 0x00C00000,
                   kWsPopup = 0x80000000, kWsSysmenu = 0x00080000, kDsSetfont = 0x40;

bool IsLoadOption(const std::string& upper) {
    static const char* const kOptions[] = {"PRELOAD",     "LOADONCALL", "FIXED", "MOVEABLE",
                                           "DISCARDABLE", "PURE",       "IMPURE"};
    return std::any_of(std::begin(kOptions), std::end(kOptions),
                       [&](const char* o) { return upper == o; });
}

// What a control statement makes: its class, default style and argument shape.
struct ControlKind {
    const char* keyword;
    const char* className;
    uint32_t style;
    bool hasText;
};

const ControlKind kControls[] = {
    {"LTEXT", "static", 0x00 | kWsGroup, true},
    {"RTEXT", "static", 0x02 | kWsGroup, true},
    {"CTEXT", "static", 0x01 | kWsGroup, true},
    {"EDITTEXT", "edit", 0x0000 | kWsBorder | kWsTabstop, false},
    {"PUSHBUTTON", "button", 0x00 | kWsTabstop, true},
    {"DEFPUSHBUTTON", "button", 0x01 | kWsTabstop, true},
    {"CHECKBOX", "button", 0x02 | kWsTabstop, true},
    {"AUTOCHECKBOX", "button", 0x03 | kWsTabstop, true},
    {"RADIOBUTTON", "button", 0x04 | kWsTabstop, true},
    {"AUTORADIOBUTTON", "button", 0x09 | kWsTabstop, true},
    {"GROUPBOX", "button", 0x07, true},
};

struct Failure {};  // unwinds the parser after the error has been recorded

class Parser {
public:
    Parser(const std::vector<Token>& toks, const FileReader& reader, CompileError* err)
        : t_(toks), reader_(reader), err_(err) {}

    bool Run(std::vector<Resource>* out) {
        try {
            while (Peek().type != Type::End) Statement();
        } catch (const Failure&) {
            return false;
        }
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
    const Token& Take() {
        const Token& t = Peek();
        if (pos_ < t_.size() - 1) ++pos_;
        return t;
    }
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
    void LoadOptions() {
        while (Peek().type == Type::Ident && IsLoadOption(Upper(Peek().text))) Take();
    }

    // ---- expressions
    int64_t Primary() {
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
            return -Primary();
        }
        if (IsPunct(t, "~")) {
            Take();
            return ~Primary() & 0xFFFFFFFF;
        }
        if (t.type == Type::Ident) {
            auto it = BuiltinConstants().find(t.text);
            if (it == BuiltinConstants().end()) Fail(t, "unknown name '" + t.text + "'");
            Take();
            return it->second;
        }
        Fail(t, "expected a number before " + Describe(t));
    }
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
        if (v < -32768 || v > 32767) Fail(at, std::string(what) + " out of range");
        return static_cast<int16_t>(v);
    }
    // Control ids: -1 .. 65535 (65535 is -1 in 16 bits).
    int16_t Id() {
        const Token& at = Peek();
        int64_t v = Expr();
        if (v < -32768 || v > 65535) Fail(at, "id out of range");
        return static_cast<int16_t>(static_cast<uint16_t>(v));
    }

    // ---- statements
    ResRef NameRef() {
        const Token& t = Peek();
        if (t.type == Type::Number || IsPunct(t, "(")) {
            int64_t v = Expr();
            if (v < 0 || v > 0xFFFF) Fail(t, "resource id out of range");
            return ResRef::Id(static_cast<uint16_t>(v));
        }
        if (t.type == Type::Ident || t.type == Type::String) {
            Take();
            if (t.text.empty() || t.text.size() > zp::kMaxResourceName)
                Fail(t, "bad resource name");
            return ResRef::Name(Upper(t.text));
        }
        Fail(t, "expected a resource statement before " + Describe(t));
    }

    void Add(const Token& at, ResRef type, ResRef name, std::vector<uint8_t> data) {
        for (const Resource& r : out_) {
            if (r.type == type && r.name == name) Fail(at, "duplicate resource");
        }
        out_.push_back({std::move(type), std::move(name), std::move(data)});
    }

    void Statement() {
        const Token& first = Peek();
        if (IsWord(first, "STRINGTABLE")) {
            Take();
            StringTable();
            return;
        }
        ResRef name = NameRef();
        const Token& kw = Peek();
        std::string k = kw.type == Type::Ident ? Upper(kw.text) : "";
        if (kw.type == Type::End) Fail(kw, "expected a resource type after the name");
        if (k == "DIALOG") {
            Take();
            Dialog(first, std::move(name));
            return;
        }
        ResRef type;
        if (kw.type == Type::Number) {
            type = ResRef::Id(static_cast<uint16_t>(Take().value));
        } else if (kw.type == Type::Ident) {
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
            if (!type.isName && type != ResRef::Id(10))
                Fail(Peek(), "only RCDATA and named types take their data in place");
            Take();
            std::string text;
            while (!End()) {
                if (Peek().type == Type::End) Fail(Peek(), "BEGIN without END");
                text += Text("a text");
                if (IsPunct(Peek(), ",")) Take();
            }
            Add(first, std::move(type), std::move(name),
                std::vector<uint8_t>(text.begin(), text.end()));
            return;
        }
        const Token& fileTok = Peek();
        std::string file = Text("a file name");
        auto bytes = reader_(file);
        if (!bytes) Fail(fileTok, "cannot open '" + file + "'");
        std::vector<uint8_t> data(bytes->begin(), bytes->end());
        if (type == ResRef::Id(zp::kTypeBitmap)) data = PackedDib(fileTok, file, data);
        if (type == ResRef::Id(zp::kTypeGroupIcon) || type == ResRef::Id(zp::kTypeGroupCursor)) {
            CheckIconFile(fileTok, file, data, type == ResRef::Id(zp::kTypeGroupIcon) ? 1 : 2);
        }
        Add(first, std::move(type), std::move(name), std::move(data));
    }

    // A .bmp file without its 14-byte file header, as the platform keeps bitmap resources.
    std::vector<uint8_t> PackedDib(const Token& at, const std::string& file,
                                   const std::vector<uint8_t>& d) {
        if (d.size() < 14 + 40 || d[0] != 'B' || d[1] != 'M')
            Fail(at, "'" + file + "' is not a bitmap file");
        uint32_t headerSize = zp::GetU32(d.data() + 14);
        uint32_t bitsOffset = zp::GetU32(d.data() + 10);
        if (headerSize < 12 || 14 + headerSize > d.size() || bitsOffset > d.size() ||
            bitsOffset < 14 + headerSize) {
            Fail(at, "'" + file + "' is a damaged bitmap file");
        }
        return std::vector<uint8_t>(d.begin() + 14, d.end());
    }

    void CheckIconFile(const Token& at, const std::string& file, const std::vector<uint8_t>& d,
                       uint16_t kind) {
        if (d.size() < 6 + 16 || zp::GetU16(d.data()) != 0 || zp::GetU16(d.data() + 2) != kind ||
            zp::GetU16(d.data() + 4) == 0 || 6 + 16u * zp::GetU16(d.data() + 4) > d.size()) {
            Fail(at, "'" + file + (kind == 1 ? "' is not an icon file" : "' is not a cursor file"));
        }
    }

    void StringTable() {
        LoadOptions();
        if (!Begin()) Fail(Peek(), "expected BEGIN before " + Describe(Peek()));
        while (!End()) {
            const Token& at = Peek();
            if (at.type == Type::End) Fail(at, "STRINGTABLE without END");
            int64_t id = Expr();
            if (id < 0 || id > 0xFFFF) Fail(at, "string id out of range");
            if (IsPunct(Peek(), ",")) Take();
            const Token& textTok = Peek();
            std::string text = Text("a text");
            if (text.size() > zp::kMaxStringLength) {
                Fail(textTok,
                     "text longer than " + std::to_string(zp::kMaxStringLength) + " characters");
            }
            if (strings_.count(static_cast<uint16_t>(id))) {
                Fail(at, "duplicate string id " + std::to_string(id));
            }
            strings_[static_cast<uint16_t>(id)] = std::move(text);
        }
    }

    void Dialog(const Token& at, ResRef name) {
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
        uint32_t style = kWsPopup | kWsBorder | kWsSysmenu;
        bool caption = false, font = false;
        for (;;) {
            const Token& opt = Peek();
            if (IsWord(opt, "STYLE")) {
                Take();
                style = Style(0);
            } else if (IsWord(opt, "CAPTION")) {
                Take();
                d.caption = Text("a caption");
                caption = true;
            } else if (IsWord(opt, "FONT")) {
                Take();
                const Token& pt = Peek();
                int64_t points = Expr();
                if (points <= 0 || points > 1000) Fail(pt, "bad font size");
                d.fontPoints = static_cast<int16_t>(points);
                Comma();
                d.fontFace = Text("a font name");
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
        if (caption) style |= kWsCaption;
        if (font) style |= kDsSetfont;
        d.style = style;
        Begin();
        while (!End()) {
            if (Peek().type == Type::End) Fail(Peek(), "DIALOG without END");
            d.items.push_back(Control());
        }
        if (d.items.size() > 0xFFFF) Fail(at, "too many controls");
        Add(at, ResRef::Id(zp::kTypeDialog), std::move(name), zp::SerializeDialog(d));
    }

    void Rect(zp::DialogItemTemplate* it, bool sizeOptional) {
        it->x = Short("x");
        Comma();
        it->y = Short("y");
        if (sizeOptional && !IsPunct(Peek(), ",")) return;
        Comma();
        it->cx = Short("width");
        Comma();
        it->cy = Short("height");
    }

    zp::DialogItemTemplate Control() {
        const Token& kw = Peek();
        if (kw.type != Type::Ident) Fail(kw, "expected a control before " + Describe(kw));
        std::string k = Upper(kw.text);
        Take();
        zp::DialogItemTemplate it{};
        const uint32_t base = kWsChild | kWsVisible;
        if (k == "CONTROL") {
            it.text = Text("the control's text");
            Comma();
            it.id = Id();
            Comma();
            const Token& cls = Peek();
            if (cls.type == Type::String || cls.type == Type::Ident) {
                Take();
                std::string lower = cls.text;
                std::transform(lower.begin(), lower.end(), lower.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                // The system classes by their usual names; a registered class as written.
                it.className = (lower == "button" || lower == "edit" || lower == "static" ||
                                lower == "listbox" || lower == "combobox" || lower == "scrollbar")
                                   ? lower
                                   : cls.text;
                if (it.className.empty()) Fail(cls, "empty class name");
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
            it.text = Text("the icon's name");
            Comma();
            it.id = Id();
            Comma();
            it.className = "static";
            it.style = base | 0x03;  // SS_ICON
            Rect(&it, true);
            if (IsPunct(Peek(), ",")) {
                Take();
                it.style = Style(it.style);
            }
            return it;
        }
        for (const ControlKind& c : kControls) {
            if (k != c.keyword) continue;
            if (c.hasText) {
                it.text = Text("the control's text");
                Comma();
            }
            it.id = Id();
            Comma();
            Rect(&it, false);
            it.className = c.className;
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
    size_t pos_ = 0;
    const FileReader& reader_;
    CompileError* err_;
    std::vector<Resource> out_;
    std::map<uint16_t, std::string> strings_;
};

}  // namespace

CompileResult CompileScript(std::string_view text, const std::string& fileName,
                            const FileReader& reader) {
    CompileResult r;
    std::vector<Token> toks;
    if (!Tokenize(text, fileName, reader, &toks, &r.error)) return r;
    Parser p(toks, reader, &r.error);
    r.ok = p.Run(&r.resources);
    return r;
}

FileReader DirectoryReader(std::vector<std::string> dirs) {
    return [dirs = std::move(dirs)](const std::string& name) -> std::optional<std::string> {
        namespace fs = std::filesystem;
        std::vector<fs::path> candidates;
        if (fs::path(name).is_absolute()) {
            candidates.push_back(name);
        } else {
            for (const std::string& d : dirs) candidates.push_back(fs::path(d) / name);
        }
        for (const fs::path& p : candidates) {
            std::error_code ec;
            if (!fs::is_regular_file(p, ec)) continue;
            std::ifstream in(p, std::ios::binary);
            if (!in) continue;
            std::ostringstream s;
            s << in.rdbuf();
            return s.str();
        }
        return std::nullopt;
    };
}

}  // namespace zrc
