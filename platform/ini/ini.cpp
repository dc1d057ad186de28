// ini.cpp — the private-profile (INI) service: parsing, lookups, byte-preserving
// edits and the atomic rewrite of a settings file.
#include "ini/ini.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/file_read.h"
#include "core/system.h"
#include "kernel/text.h"

namespace zp {

namespace fs = std::filesystem;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Sections, keys and file names match without case, by the same ANSI table as lstrcmpi.
bool SameName(std::string_view a, std::string_view b) { return AnsiEqualNoCase(a, b); }

std::string Printable(std::string_view s) { return Trace::Printable(s); }

enum class ReadResult { Ok, Missing, Failed };

// Reads a whole settings file. Missing: no such file; Failed: something stands there
// that cannot be read as a file (a folder, a FIFO, a device, a file over the size limit).
ReadResult ReadAll(const std::string& path, std::string* bytes, std::string* why) {
    FileRead r = ReadRegularFile(path, kMaxSettingsBytes);
    *bytes = std::move(r.bytes);
    if (r.status == FileRead::Status::Missing) return ReadResult::Missing;
    if (!r.ok()) {
        *why = r.why;
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

bool WriteFully(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

// The name of a hidden file that belongs to file: "." + its name + suffix.
std::string SideName(const fs::path& file, std::string_view suffix) {
    std::string name(1, '.');
    name += file.filename().string();
    name += suffix;
    return name;
}

// The file a write replaces: path itself or, when path is a symbolic link, the link's
// final target, so that the link stays a link and every file sharing the target sees the
// edit. False (with why) for a loop of links.
bool WriteTarget(const fs::path& path, fs::path* target, std::string* why) {
    fs::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = p;
            return true;
        }
        std::error_code ec;
        fs::path next = fs::read_symlink(p, ec);
        if (ec) {
            *why = "cannot follow the link " + p.string() + ": " + ec.message();
            return false;
        }
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    *why = "too many levels of symbolic links at " + path.string();
    return false;
}

// The advisory lock every writer of one settings file takes around its read, edit and
// rename: "." + the file's name + ".lock" beside the file. The lock file stays (removing
// it would let two writers lock two different files); the lock goes with the descriptor.
class WriteLock {
public:
    WriteLock() = default;
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    ~WriteLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Waits up to kWait for the lock; false (with why) when it cannot be had.
    bool Take(const fs::path& file, std::string* why) {
        fs::path lockPath = file.parent_path() / SideName(file, ".lock");
        fd_ = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                     0600);
        if (fd_ < 0) {
            *why = "cannot open the lock file " + lockPath.string() + ": " + std::strerror(errno);
            return false;
        }
        const auto until = std::chrono::steady_clock::now() + kWait;
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                *why =
                    std::string("cannot lock ") + lockPath.string() + ": " + std::strerror(errno);
                return false;
            }
            if (std::chrono::steady_clock::now() >= until) {
                *why = lockPath.string() + " stayed locked by another writer";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    static constexpr std::chrono::seconds kWait{10};
    int fd_ = -1;
};

// Removes the temporaries of earlier writes to file that ended before their rename (a
// killed process): "." + name + "." + six letters or digits, regular files of this user.
// Called under the write lock, when no other writer has a temporary open.
void RemoveStaleTemporaries(const fs::path& file) {
    const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const std::string prefix = SideName(file, ".");
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) continue;
        bool sixAlnum = true;
        for (char c : name.substr(prefix.size())) {
            sixAlnum = sixAlnum &&
                       ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        }
        struct stat st {};
        if (sixAlnum && ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
            ::unlinkat(::dirfd(d), e->d_name, 0);
        }
    }
    ::closedir(d);
}

// Writes bytes to a temporary file beside path (mode 0600 while it is written), flushes
// it to disk, gives it the mode of the file it replaces (0600 for a new file) and renames
// it over path. On failure nothing is left behind and path is untouched.
bool WriteAtomically(const fs::path& path, const std::string& bytes, std::string* why) {
    fs::path dir = path.parent_path();
    std::string tmpl = (dir / SideName(path, ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());  // 0600
    if (fd < 0) {
        *why = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    mode_t mode = (::stat(path.c_str(), &st) == 0) ? (st.st_mode & 07777) : 0600;
    bool ok = WriteFully(fd, bytes) && ::fsync(fd) == 0 && ::fchmod(fd, mode) == 0;
    if (!ok) *why = std::string("cannot write the temporary file: ") + std::strerror(errno);
    if (::close(fd) != 0 && ok) {
        ok = false;
        *why = std::string("cannot close the temporary file: ") + std::strerror(errno);
    }
    if (ok && std::rename(tmpl.c_str(), path.c_str()) != 0) {
        ok = false;
        *why = std::string("cannot replace the file: ") + std::strerror(errno);
    }
    if (!ok) {
        ::unlink(tmpl.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

IniLine Classify(std::string text, std::string eol) {
    IniLine l;
    l.text = std::move(text);
    l.eol = std::move(eol);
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
    return l;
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

// The value of a key line as a reader sees it.
std::string ValueOf(const IniLine& l) {
    return std::string(ReadBack(std::string_view(l.text).substr(l.valueAt)));
}

// The text written after '=' for a value: the value itself, or, when a reader would not
// give it back exactly (blanks at its ends, a matching pair of quotes around it), the value
// in one more pair of double quotes, which every reader of the file strips again.
std::string StoredForm(std::string_view value) {
    std::string stored(value);
    if (ReadBack(value) == value) return stored;
    stored.insert(stored.begin(), '"');
    stored.push_back('"');
    return stored;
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

// Reads a settings file for a lookup: a missing or unreadable file reads as empty.
std::vector<IniLine> LoadForReading(System& sys, const std::string& path) {
    std::string bytes, why;
    ReadResult r = ReadAll(path, &bytes, &why);
    if (r == ReadResult::Failed)
        sys.trace().Line("ini unreadable %s: %s", path.c_str(), why.c_str());
    return r == ReadResult::Ok ? ParseIni(bytes) : std::vector<IniLine>{};
}

std::string Serialize(const std::vector<IniLine>& lines) {
    std::string out;
    for (const auto& l : lines) {
        out += l.text;
        out += l.eol;
    }
    return out;
}

}  // namespace

std::vector<IniLine> ParseIni(const std::string& bytes) {
    std::vector<IniLine> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        if (nl == std::string::npos) {
            lines.push_back(Classify(bytes.substr(pos), ""));
            break;
        }
        const bool crlf = nl > pos && bytes[nl - 1] == '\r';
        const size_t end = crlf ? nl - 1 : nl;
        lines.push_back(Classify(bytes.substr(pos, end - pos), crlf ? "\r\n" : "\n"));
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
    auto lines = LoadForReading(sys_, *path);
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
    auto lines = LoadForReading(sys_, *path);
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
    const std::string stored = value ? StoredForm(value) : std::string();

    std::string why;
    auto failed = [&](const std::string& where) {
        trace.Line("ini write failed %s: %s", where.c_str(), why.c_str());
        return FALSE;
    };
    fs::path target;
    if (!WriteTarget(*path, &target, &why)) return failed(*path);
    const bool erasing = !key || !value;
    struct stat tst {};
    if (erasing && ::stat(target.c_str(), &tst) != 0 && errno == ENOENT)
        return TRUE;  // nothing to delete
    fs::path dir = target.parent_path();
    std::error_code ec;
    if (!dir.empty() && !fs::is_directory(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) {
            why = "cannot create " + dir.string() + ": " + ec.message();
            return failed(target.string());
        }
    }

    // From the read to the rename no other writer of the file runs, so no edit is lost;
    // temporaries still lying there belong to writers that died.
    WriteLock lock;
    if (!lock.Take(target, &why)) return failed(target.string());
    RemoveStaleTemporaries(target);

    std::string bytes;
    ReadResult r = ReadAll(target.string(), &bytes, &why);
    if (r == ReadResult::Failed) return failed(target.string());
    if (r == ReadResult::Missing && erasing) return TRUE;  // nothing to delete

    std::vector<IniLine> lines = ParseIni(bytes);
    const std::string eol = IniLineEnding(bytes);
    // A file without a final newline keeps it missing, unless its last line is deleted:
    // then the lines before it keep their line endings as they are.
    bool noFinalNewline = !lines.empty() && lines.back().eol.empty();
    auto eraseLines = [&](size_t from, size_t to) {
        if (to == lines.size()) noFinalNewline = false;
        lines.erase(lines.begin() + static_cast<ptrdiff_t>(from),
                    lines.begin() + static_cast<ptrdiff_t>(to));
    };
    auto tooLong = [&](const std::string& line) {
        if (line.size() <= kIniMaxLine) return false;
        trace.Diag("WritePrivateProfileString: the line of [%s] %s would be longer than %zu bytes",
                   Printable(sec).c_str(), Printable(k).c_str(), kIniMaxLine);
        return true;
    };

    size_t h = FindSection(lines, sec);
    if (!key) {
        // Every section of that name goes, header and lines up to the next section.
        while (h != std::string::npos) {
            eraseLines(h, SectionEnd(lines, h));
            h = FindSection(lines, sec);
        }
    } else if (h == std::string::npos) {
        if (value) {
            std::string header = "[" + std::string(sec) + "]";
            std::string line = std::string(k) + "=" + stored;
            if (tooLong(header) || tooLong(line)) return FALSE;
            if (!lines.empty() && lines.back().type != IniLine::Type::Blank) {
                lines.push_back(Classify("", eol));
            }
            lines.push_back(Classify(std::move(header), eol));
            lines.push_back(Classify(std::move(line), eol));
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
                    std::string line = l.text.substr(0, v) + stored;
                    if (tooLong(line)) return FALSE;
                    l = Classify(std::move(line), l.eol);
                    done = true;
                }
            }
            if (lines[i].type == IniLine::Type::Key) lastKey = i;
            ++i;
        }
        if (value && !done) {
            std::string line = std::string(k) + "=" + stored;
            if (tooLong(line)) return FALSE;
            lines.insert(lines.begin() + static_cast<ptrdiff_t>(lastKey + 1),
                         Classify(std::move(line), eol));
        }
    }

    // Every line but the last ends with a line ending; the last keeps the
    // file's missing final newline if it had one missing.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].eol.empty()) lines[i].eol = eol;
    }
    if (noFinalNewline && !lines.empty()) lines.back().eol.clear();

    std::string out = Serialize(lines);
    if (r == ReadResult::Ok && out == bytes) return TRUE;
    if (!WriteAtomically(target, out, &why)) return failed(target.string());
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
