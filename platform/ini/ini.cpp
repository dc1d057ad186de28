// ini.cpp — the private-profile (INI) service: parsing, lookups, byte-preserving
// edits and the atomic rewrite of a settings file.
#include "ini/ini.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <tuple>

#include "core/file_read.h"
#include "core/secret.h"
#include "core/system.h"
#include "ini/settings_file.h"
#include "kernel/text.h"

namespace zp {

namespace fs = std::filesystem;

namespace {

using ini_file::ReachedSaveStep;
using ini_file::ReadAll;
using ini_file::ReadOnly;
using ini_file::ReadResult;
using ini_file::RemoveStaleTemporaries;
using ini_file::SaveStep;
using ini_file::SettingsFolder;
using ini_file::WriteAtomically;
using ini_file::WriteLock;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Sections, keys and file names match without case, by the same ANSI table as lstrcmpi.
bool SameName(std::string_view a, std::string_view b) { return AnsiEqualNoCase(a, b); }

std::string Printable(std::string_view s) { return Trace::Printable(s); }

// A settings file holds a stored password, which is as good as the password itself: every
// buffer that held the file's bytes or its lines is wiped before it is let go.
void Wipe(std::string& s) { WipeBytes(s.data(), s.capacity()); }
void Wipe(std::vector<IniLine>& lines) {
    for (auto& l : lines) Wipe(l.text);
}
template <typename... T>
struct WipedAtExit {
    std::tuple<T&...> held;
    explicit WipedAtExit(T&... t) : held(t...) {}
    ~WipedAtExit() {
        std::apply([](auto&... each) { (Wipe(each), ...); }, held);
    }
};

// Classifies a line whose text and line ending are in place.
void ClassifyInPlace(IniLine& l) {
    l.type = IniLine::Type::Other;
    l.name.clear();
    l.valueAt = 0;
    std::string_view t = l.text;
    size_t lead = 0;
    while (lead < t.size() && IsBlank(t[lead])) ++lead;
    if (lead == t.size()) {
        l.type = IniLine::Type::Blank;
    } else if (t[lead] == ';') {
        l.type = IniLine::Type::Comment;
    } else if (t[lead] == '[') {
        l.type = IniLine::Type::Section;
        size_t close = t.find(']', lead + 1);
        size_t end = close == std::string_view::npos ? t.size() : close;
        l.name = std::string(Trim(t.substr(lead + 1, end - lead - 1)));
    } else if (size_t eq = t.find('='); eq != std::string_view::npos) {
        std::string_view key = Trim(t.substr(0, eq));
        if (key.empty()) {
            l.type = IniLine::Type::Other;
        } else {
            l.type = IniLine::Type::Key;
            l.name = std::string(key);
            l.valueAt = eq + 1;
        }
    }
}

// What a reader makes of the text after '=': up to a NUL, without blanks around it and
// one matching pair of quotes.
std::string_view ReadBack(std::string_view v) {
    if (size_t nul = v.find('\0'); nul != std::string_view::npos) v = v.substr(0, nul);
    v = Trim(v);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return v;
}

// The value of a key line as a reader sees it (a view into the line: no copy).
std::string_view ValueOf(const IniLine& l) {
    return ReadBack(std::string_view(l.text).substr(l.valueAt));
}

// The text written after '=' for a value: the value itself, or, when a reader would not
// give it back exactly (blanks at its ends, a matching pair of quotes around it), the value
// in one more pair of double quotes, which every reader of the file strips again.
std::string StoredForm(std::string_view value) {
    const bool quoted = ReadBack(value) != value;
    std::string stored;
    stored.reserve(value.size() + 2);
    if (quoted) stored += '"';
    stored += value;
    if (quoted) stored += '"';
    return stored;
}

// Sets s to its first keep bytes followed by tail, leaving no copy of what s held: a
// buffer it outgrows is wiped before it goes.
void SetText(std::string& s, size_t keep, std::string_view a, std::string_view b = {},
             std::string_view c = {}) {
    const size_t n = keep + a.size() + b.size() + c.size();
    if (n > s.capacity()) {
        std::string bigger;
        bigger.reserve(n);
        bigger.assign(s, 0, keep);
        Wipe(s);
        s = std::move(bigger);
    } else {
        s.resize(keep);
    }
    s += a;
    s += b;
    s += c;
}

// True for the key whose value the trace never shows.
bool SecretKey(std::string_view key) { return SameName(key, "Password"); }

// Index of the first section header with that name, or npos.
size_t FindSection(const std::vector<IniLine>& lines, std::string_view name) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].type == IniLine::Type::Section && SameName(lines[i].name, name)) return i;
    }
    return std::string::npos;
}

// One past the last line of the section whose header is at h.
size_t SectionEnd(const std::vector<IniLine>& lines, size_t h) {
    size_t i = h + 1;
    while (i < lines.size() && lines[i].type != IniLine::Type::Section) ++i;
    return i;
}

const IniLine* FindKey(const std::vector<IniLine>& lines, std::string_view section,
                       std::string_view key) {
    size_t h = FindSection(lines, section);
    if (h == std::string::npos) return nullptr;
    size_t end = SectionEnd(lines, h);
    for (size_t i = h + 1; i < end; ++i) {
        if (lines[i].type == IniLine::Type::Key && SameName(lines[i].name, key)) return &lines[i];
    }
    return nullptr;
}

int CopyOut(std::string_view text, LPSTR out, int nSize) {
    size_t n = std::min(text.size(), static_cast<size_t>(nSize - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

// Names, each zero-terminated, then one more zero; cut as the platform cut it.
int CopyList(const std::vector<std::string>& names, LPSTR out, int nSize) {
    std::string all;
    for (const auto& n : names) {
        all += n;
        all += '\0';
    }
    size_t cap = static_cast<size_t>(nSize);
    if (all.size() + 1 <= cap) {
        std::memcpy(out, all.data(), all.size());
        out[all.size()] = '\0';
        if (all.empty() && cap >= 2) out[1] = '\0';
        return static_cast<int>(all.size());
    }
    if (cap < 2) {
        out[0] = '\0';
        return 0;
    }
    std::memcpy(out, all.data(), cap - 2);
    out[cap - 2] = '\0';
    out[cap - 1] = '\0';
    return static_cast<int>(cap - 2);
}

std::string Serialize(const std::vector<IniLine>& lines) {
    size_t size = 0;
    for (const auto& l : lines) size += l.text.size() + l.eol.size();
    std::string out;
    out.reserve(size);
    for (const auto& l : lines) {
        out += l.text;
        out += l.eol;
    }
    return out;
}

}  // namespace

std::vector<IniLine> ParseIni(const std::string& bytes, size_t room) {
    // Each line's text is copied once, straight into its place: no temporary holds it, and
    // the vector never grows (which would leave copies of short lines behind).
    std::vector<IniLine> lines;
    lines.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1 + room);
    size_t pos = 0;
    while (pos < bytes.size()) {
        IniLine& l = lines.emplace_back();
        size_t nl = bytes.find('\n', pos);
        if (nl == std::string::npos) {
            l.text.assign(bytes, pos, std::string::npos);
            ClassifyInPlace(l);
            break;
        }
        const bool crlf = nl > pos && bytes[nl - 1] == '\r';
        const size_t end = crlf ? nl - 1 : nl;
        l.text.assign(bytes, pos, end - pos);
        l.eol = crlf ? "\r\n" : "\n";
        ClassifyInPlace(l);
        pos = nl + 1;
    }
    return lines;
}

std::string IniLineEnding(const std::string& bytes) {
    size_t nl = bytes.find('\n');
    if (nl == std::string::npos) return "\r\n";  // the old platform's own text files
    return (nl > 0 && bytes[nl - 1] == '\r') ? "\r\n" : "\n";
}

Ini::Ini(System& sys) : sys_(sys) {}

Ini::~Ini() { ActionDone(); }

std::vector<IniLine> Ini::Load(const std::string& path) {
    std::string bytes, why;
    // Read only where a write could be made: a file in a folder that another user may
    // replace could give this user's saver that user's password.
    ReadResult r = ReadResult::Failed;
    SettingsFolder folder;
    if (folder.Find(path, &why) && (why = folder.Refusal()).empty())
        r = ReadAll(folder, &bytes, &why);
    WipedAtExit wiped(bytes);
    if (r == ReadResult::Failed) {
        sys_.trace().Line("ini unreadable %s: %s", path.c_str(), why.c_str());
        // Said once a file: the saver reads its settings again at every close attempt.
        if (unreadableSaid_.insert(path).second)
            sys_.Say("cannot read the settings file " + path + " (" + why +
                     "): every setting reads as its default, so password protection could "
                     "not be read and is off");
    }
    return r == ReadResult::Ok ? ParseIni(bytes) : std::vector<IniLine>{};
}

void Ini::NotSaved(const std::string& path, const std::string& why, std::string_view section,
                   std::string_view key) {
    const std::string sec = "[" + Printable(section) + "]";
    const std::string what = key.empty() ? sec : sec + " " + Printable(key);
    for (auto& n : notSaved_) {
        if (n.path == path && n.why == why) {
            // Keys of one section follow each other: "[S] a, b, [T] c".
            n.what += ", " + (sec == n.section && !key.empty() ? Printable(key) : what);
            n.section = sec;
            return;
        }
    }
    notSaved_.push_back({path, why, what, sec});
}

void Ini::ActionDone() {
    lockGivenUp_.clear();
    for (const auto& n : notSaved_)
        sys_.Say("not saved to " + n.path + ": " + n.what + " (" + n.why + ")");
    notSaved_.clear();
}

bool Ini::PlainFileName(std::string_view name) {
    if (name.empty()) return false;
    if (name.find_first_of("/\\:") != std::string_view::npos) return false;
    return name.find("..") == std::string_view::npos;
}

std::optional<std::string> Ini::PathFor(std::string_view fileName) const {
    if (!PlainFileName(fileName)) return std::nullopt;
    const std::string& dirName = sys_.config().settingsDir;
    fs::path dir(dirName.empty() ? "." : dirName);
    fs::path exact = dir / std::string(fileName);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(exact, ec))) return exact.string();
    // File names on the old platform did not regard case: an existing
    // "CONTROL.INI" is the file asked for as "control.ini".
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (SameName(it->path().filename().string(), fileName)) return it->path().string();
    }
    return exact.string();
}

UINT Ini::GetInt(LPCSTR section, LPCSTR key, int nDefault, LPCSTR file) {
    UINT def = static_cast<UINT>(static_cast<uint16_t>(nDefault));
    if (!section || !key || !file) {
        sys_.trace().Diag("GetPrivateProfileInt with a null section, key or file name");
        return def;
    }
    auto path = PathFor(file);
    if (!path) {
        sys_.trace().Diag("GetPrivateProfileInt: file name refused %s", Printable(file).c_str());
        return def;
    }
    auto lines = Load(*path);
    WipedAtExit wiped(lines);
    const IniLine* l = FindKey(lines, Trim(section), Trim(key));
    if (!l) return def;
    // Leading digits only; the value wraps to 16 bits as the platform's
    // 16-bit arithmetic did ("70000" gives 4464).
    uint16_t v = 0;
    for (char c : ValueOf(*l)) {
        if (c < '0' || c > '9') break;
        v = static_cast<uint16_t>(v * 10 + (c - '0'));
    }
    return v;
}

int Ini::GetString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int nSize, LPCSTR file) {
    if (!out || nSize <= 0) {
        if (!out) sys_.trace().Diag("GetPrivateProfileString into a null buffer");
        return 0;
    }
    if (!def) def = "";
    if (!file) {
        sys_.trace().Diag("GetPrivateProfileString with a null file name");
        return CopyOut(def, out, nSize);
    }
    auto path = PathFor(file);
    if (!path) {
        sys_.trace().Diag("GetPrivateProfileString: file name refused %s", Printable(file).c_str());
        return CopyOut(def, out, nSize);
    }
    auto lines = Load(*path);
    WipedAtExit wiped(lines);
    if (!section) {
        std::vector<std::string> names;
        for (const auto& l : lines) {
            if (l.type == IniLine::Type::Section) names.push_back(l.name);
        }
        return CopyList(names, out, nSize);
    }
    if (!key) {
        std::vector<std::string> names;
        size_t h = FindSection(lines, Trim(section));
        if (h != std::string::npos) {
            size_t end = SectionEnd(lines, h);
            for (size_t i = h + 1; i < end; ++i) {
                if (lines[i].type == IniLine::Type::Key) names.push_back(lines[i].name);
            }
        }
        return CopyList(names, out, nSize);
    }
    const IniLine* l = FindKey(lines, Trim(section), Trim(key));
    return l ? CopyOut(ValueOf(*l), out, nSize) : CopyOut(def, out, nSize);
}

BOOL Ini::Write(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    auto& trace = sys_.trace();
    if (!file) {
        trace.Diag("WritePrivateProfileString with a null file name");
        return FALSE;
    }
    auto path = PathFor(file);
    if (!path) {
        trace.Diag("WritePrivateProfileString: file name refused %s", Printable(file).c_str());
        return FALSE;
    }
    if (!section) {
        // All three NULL asked the platform to flush its cache; there is none.
        if (!key && !value) return TRUE;
        trace.Diag("WritePrivateProfileString with a null section");
        return FALSE;
    }
    std::string_view sec = Trim(section);
    if (sec.empty() || sec.find_first_of("]\r\n") != std::string_view::npos) {
        trace.Diag("WritePrivateProfileString: section name refused %s",
                   Printable(section).c_str());
        return FALSE;
    }
    std::string_view k = key ? Trim(key) : std::string_view{};
    if (key && (k.empty() || k.find_first_of("=\r\n") != std::string_view::npos ||
                k.front() == '[' || k.front() == ';')) {
        trace.Diag("WritePrivateProfileString: key name refused %s", Printable(key).c_str());
        return FALSE;
    }
    if (value && std::strpbrk(value, "\r\n")) {
        trace.Diag("WritePrivateProfileString: a value cannot hold a line break");
        return FALSE;
    }

    if (!key) {
        trace.Line("ini delete [%s]", Printable(sec).c_str());
    } else if (!value) {
        trace.Line("ini delete [%s] %s", Printable(sec).c_str(), Printable(k).c_str());
    } else if (SecretKey(k)) {
        trace.Line("ini write [%s] %s (%zu chars)", Printable(sec).c_str(), Printable(k).c_str(),
                   std::strlen(value));
    } else {
        trace.Line("ini write [%s] %s=%s", Printable(sec).c_str(), Printable(k).c_str(),
                   Printable(value).c_str());
    }
    std::string stored = value ? StoredForm(value) : std::string();
    WipedAtExit wipedStored(stored);

    std::string why;
    auto failed = [&](const std::string& where) {
        trace.Line("ini write failed %s: %s", where.c_str(), why.c_str());
        NotSaved(where, why, sec, k);
        return FALSE;
    };
    // The folder is walked to and judged once, and held open: the lock, the read, the
    // temporary and the rename all work in it, whatever is renamed on the way meanwhile.
    SettingsFolder folder;
    if (!folder.Find(*path, &why)) return failed(*path);
    const std::string target = folder.target().string();
    const bool erasing = !key || !value;
    if (erasing && !folder.FileThere()) return TRUE;  // nothing to delete
    if (!folder.Make(&why)) return failed(target);
    why = folder.Refusal();
    if (!why.empty()) return failed(target);
    ReachedSaveStep(SaveStep::FolderChecked);

    // One action of the user (the OK of a dialog, which writes several keys) waits for a
    // held lock at most once: once it could not be had, the action's other writes of that
    // file fail at once.
    if (auto given = lockGivenUp_.find(target); given != lockGivenUp_.end()) {
        why = given->second;
        return failed(target);
    }
    // From the read to the rename no other writer of the file runs, so no edit is lost;
    // temporaries still lying there belong to writers that died.
    WriteLock lock;
    bool timedOut = false;
    if (!lock.Take(folder, lockWait_, &why, &timedOut)) {
        if (timedOut) lockGivenUp_[target] = why;
        return failed(target);
    }
    RemoveStaleTemporaries(folder);
    ReachedSaveStep(SaveStep::Locked);

    std::string bytes;
    ReadResult r = ReadAll(folder, &bytes, &why);
    WipedAtExit wipedBytes(bytes);
    if (r == ReadResult::Failed) return failed(target);
    if (r == ReadResult::Missing && erasing) return TRUE;  // nothing to delete
    if (r == ReadResult::Ok && ReadOnly(folder)) {
        why = "the file is read-only";
        return failed(target);
    }

    // Room for what an edit adds (a blank line, a header, a key), so the lines never move.
    std::vector<IniLine> lines = ParseIni(bytes, 3);
    WipedAtExit wipedLines(lines);
    const std::string eol = IniLineEnding(bytes);
    // A file without a final newline keeps it missing, unless its last line is deleted:
    // then the lines before it keep their line endings as they are.
    bool noFinalNewline = !lines.empty() && lines.back().eol.empty();
    auto eraseLines = [&](size_t from, size_t to) {
        if (to == lines.size()) noFinalNewline = false;
        for (size_t i = from; i < to; ++i) Wipe(lines[i].text);
        lines.erase(lines.begin() + static_cast<ptrdiff_t>(from),
                    lines.begin() + static_cast<ptrdiff_t>(to));
    };
    auto tooLong = [&](size_t length) {
        if (length <= kIniMaxLine) return false;
        trace.Diag("WritePrivateProfileString: the line of [%s] %s would be longer than %zu bytes",
                   Printable(sec).c_str(), Printable(k).c_str(), kIniMaxLine);
        return true;
    };
    // A new line of text a + b + c at index at, built in its place.
    auto insertLine = [&](size_t at, std::string_view a, std::string_view b = {},
                          std::string_view c = {}) {
        IniLine& l = *lines.emplace(lines.begin() + static_cast<ptrdiff_t>(at));
        SetText(l.text, 0, a, b, c);
        l.eol = eol;
        ClassifyInPlace(l);
    };
    const size_t keyLine = k.size() + 1 + stored.size();

    size_t h = FindSection(lines, sec);
    if (!key) {
        // Every section of that name goes, header and lines up to the next section.
        while (h != std::string::npos) {
            eraseLines(h, SectionEnd(lines, h));
            h = FindSection(lines, sec);
        }
    } else if (h == std::string::npos) {
        if (value) {
            if (tooLong(sec.size() + 2) || tooLong(keyLine)) return FALSE;
            if (!lines.empty() && lines.back().type != IniLine::Type::Blank)
                insertLine(lines.size(), "");
            insertLine(lines.size(), "[", sec, "]");
            insertLine(lines.size(), k, "=", stored);
        }
    } else {
        size_t end = SectionEnd(lines, h);
        size_t lastKey = h;
        bool done = false;
        for (size_t i = h + 1; i < end;) {
            IniLine& l = lines[i];
            if (l.type == IniLine::Type::Key && SameName(l.name, k)) {
                if (!value) {
                    eraseLines(i, i + 1);
                    --end;
                    continue;
                }
                if (!done) {
                    // Keep the key as spelled and the spacing after '='.
                    size_t v = l.valueAt;
                    while (v < l.text.size() && IsBlank(l.text[v])) ++v;
                    if (tooLong(v + stored.size())) return FALSE;
                    SetText(l.text, v, stored);
                    ClassifyInPlace(l);
                    done = true;
                }
            }
            if (lines[i].type == IniLine::Type::Key) lastKey = i;
            ++i;
        }
        if (value && !done) {
            if (tooLong(keyLine)) return FALSE;
            insertLine(lastKey + 1, k, "=", stored);
        }
    }

    // Every line but the last ends with a line ending; the last keeps the
    // file's missing final newline if it had one missing.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].eol.empty()) lines[i].eol = eol;
    }
    if (noFinalNewline && !lines.empty()) lines.back().eol.clear();

    std::string out = Serialize(lines);
    WipedAtExit wipedOut(out);
    if (r == ReadResult::Ok && out == bytes) return TRUE;
    if (!WriteAtomically(folder, out, &why)) return failed(target);
    return TRUE;
}

}  // namespace zp

// ---------------------------------------------------------------- the API

UINT GetPrivateProfileInt(LPCSTR lpSection, LPCSTR lpKey, int nDefault, LPCSTR lpFile) {
    return zp::Sys().ini().GetInt(lpSection, lpKey, nDefault, lpFile);
}

int GetPrivateProfileString(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpDefault, LPSTR lpReturned,
                            int nSize, LPCSTR lpFile) {
    return zp::Sys().ini().GetString(lpSection, lpKey, lpDefault, lpReturned, nSize, lpFile);
}

BOOL WritePrivateProfileString(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpValue, LPCSTR lpFile) {
    return zp::Sys().ini().Write(lpSection, lpKey, lpValue, lpFile);
}
