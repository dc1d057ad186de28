// ini_fuzz.cpp — the settings service on random files: reads into buffers of exactly the
// size asked for, one write or delete, then a reread.
//
// Input: one byte naming the operation ('w' write, 'k' delete a key, 's' delete a section),
// then the section, the key and the value, each ended by a NUL byte, then the file's bytes.
// A section or key written "#N" is the Nth section (key of that section) found in the file.
//
// Oracle, after the operation:
//   - a refused operation (FALSE) leaves the file's bytes as they were;
//   - otherwise every line outside the entry is kept byte for byte (only the last line may
//     gain or lose its line ending), the entry reads back as written (or as absent after a
//     delete), and no temporary file is left beside control.ini;
//   - the trace of a write of a key named Password does not depend on the value's letters
//     and digits (it may show its length, never the value).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/system.h"
#include "fuzz_support.h"
#include "ini/ini.h"
#include "kernel/ansi_case.h"

namespace {

using zfuzz::Shown;

struct Line {
    std::string text, eol;
};

std::vector<Line> Split(const std::string& b) {
    std::vector<Line> out;
    size_t pos = 0;
    while (pos < b.size()) {
        size_t nl = b.find('\n', pos);
        if (nl == std::string::npos) {
            out.push_back({b.substr(pos), ""});
            break;
        }
        size_t end = nl;
        if (end > pos && b[end - 1] == '\r') --end;
        out.push_back({b.substr(pos, end - pos), b.substr(end, nl + 1 - end)});
        pos = nl + 1;
    }
    return out;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }
std::string_view Trim(std::string_view s) {
    while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
    return s;
}
// Names are compared without regard to case in the ANSI set, accented letters included
// (Ù and ù are one name), as the settings service compares them.
bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (zp::AnsiUpperByte(static_cast<uint8_t>(a[i])) !=
            zp::AnsiUpperByte(static_cast<uint8_t>(b[i])))
            return false;
    }
    return true;
}

enum class Kind { Blank, Comment, Section, Key, Other };

// The file rules as documented for settings files.
Kind Classify(const std::string& t, std::string* name) {
    std::string_view v = t;
    size_t lead = 0;
    while (lead < v.size() && Blank(v[lead])) ++lead;
    if (lead == v.size()) return Kind::Blank;
    if (v[lead] == ';') return Kind::Comment;
    if (v[lead] == '[') {
        size_t close = v.find(']', lead + 1);
        size_t end = close == std::string_view::npos ? v.size() : close;
        *name = std::string(Trim(v.substr(lead + 1, end - lead - 1)));
        return Kind::Section;
    }
    size_t eq = v.find('=');
    if (eq == std::string_view::npos) return Kind::Other;
    std::string_view key = Trim(v.substr(0, eq));
    if (key.empty()) return Kind::Other;
    *name = std::string(key);
    return Kind::Key;
}

// Index of the first section header named sec, or lines.size().
size_t FirstSection(const std::vector<Line>& lines, std::string_view sec) {
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string n;
        if (Classify(lines[i].text, &n) == Kind::Section && Same(n, sec)) return i;
    }
    return lines.size();
}
size_t SectionEnd(const std::vector<Line>& lines, size_t h) {
    std::string n;
    size_t i = h + 1;
    while (i < lines.size() && Classify(lines[i].text, &n) != Kind::Section) ++i;
    return i;
}

// The lines without the entry an operation may change: the key's lines in the first section
// of that name (key operations; the whole section when it is new), every section of that
// name (section deletes).
std::vector<Line> WithoutEntry(const std::vector<Line>& lines, std::string_view sec,
                               std::string_view key, bool wholeSection, bool sectionIsNew) {
    std::vector<Line> out;
    std::vector<bool> drop(lines.size(), false);
    if (wholeSection || sectionIsNew) {
        for (size_t h = 0; h < lines.size(); ++h) {
            std::string n;
            if (Classify(lines[h].text, &n) == Kind::Section && Same(n, sec)) {
                size_t end = SectionEnd(lines, h);
                for (size_t i = h; i < end; ++i) drop[i] = true;
                h = end - 1;
                if (!wholeSection) break;
            }
        }
    } else {
        size_t h = FirstSection(lines, sec);
        if (h < lines.size()) {
            size_t end = SectionEnd(lines, h);
            for (size_t i = h + 1; i < end; ++i) {
                std::string n;
                if (Classify(lines[i].text, &n) == Kind::Key && Same(n, key)) drop[i] = true;
            }
        }
    }
    for (size_t i = 0; i < lines.size(); ++i)
        if (!drop[i]) out.push_back(lines[i]);
    return out;
}

bool KeptOutsideEntry(const std::vector<Line>& before, std::vector<Line> after, bool sectionAdded,
                      std::string* why) {
    // A new section may come after one blank line that separates it from the one before.
    if (sectionAdded && after.size() == before.size() + 1 && after.back().text.empty())
        after.pop_back();
    if (before.size() != after.size()) {
        *why = std::to_string(before.size()) + " lines outside the entry became " +
               std::to_string(after.size());
        return false;
    }
    for (size_t i = 0; i < before.size(); ++i) {
        // The last line keeps its bytes; a line ending after it may be added (or go).
        const bool last = i + 1 == before.size();
        const std::string was = before[i].text + before[i].eol, now = after[i].text + after[i].eol;
        const bool kept =
            last ? now.compare(0, was.size(), was) == 0 || was.compare(0, now.size(), now) == 0
                 : was == now;
        if (!kept) {
            *why = "line " + std::to_string(i + 1) + " \"" + Shown(before[i].text) +
                   "\" became \"" + Shown(after[i].text) + "\"";
            return false;
        }
    }
    return true;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads a value through buffers of exactly its size (and one byte short), so that a write
// past the end is caught by the address sanitizer.
std::string ReadExact(zp::Ini& ini, const char* sec, const char* key, const char* def) {
    std::vector<char> big(70000);
    int n = ini.GetString(sec, key, def, big.data(), static_cast<int>(big.size()), "control.ini");
    ZFUZZ_CHECK(n >= 0 && n < static_cast<int>(big.size()));
    std::string full(big.data(), static_cast<size_t>(n));
    auto exact = std::make_unique<char[]>(static_cast<size_t>(n) + 1);
    int m = ini.GetString(sec, key, def, exact.get(), n + 1, "control.ini");
    ZFUZZ_CHECK(m == n, "an exact buffer gave another count");
    ZFUZZ_CHECK(std::memcmp(exact.get(), full.data(), static_cast<size_t>(n)) == 0 &&
                    exact[static_cast<size_t>(n)] == 0,
                "an exact buffer gave other bytes");
    if (key && n > 0) {
        auto shorter = std::make_unique<char[]>(static_cast<size_t>(n));
        int k = ini.GetString(sec, key, def, shorter.get(), n, "control.ini");
        ZFUZZ_CHECK(k == n - 1 && std::memcmp(shorter.get(), full.data(), size_t(k)) == 0 &&
                        shorter[size_t(k)] == 0,
                    "a buffer one byte short is not cut to its size");
    }
    return full;
}

// The Nth section of the file ("#N"), or the Nth key of section sec.
std::string Pick(const std::string& field, const std::vector<Line>& lines, const char* sec) {
    if (field.size() < 2 || field[0] != '#') return field;
    std::vector<std::string> names;
    size_t from = 0, to = lines.size();
    if (sec) {
        from = FirstSection(lines, Trim(sec));
        if (from == lines.size()) return field;
        to = SectionEnd(lines, from);
        ++from;
    }
    for (size_t i = from; i < to; ++i) {
        std::string n;
        Kind k = Classify(lines[i].text, &n);
        if ((sec ? Kind::Key : Kind::Section) == k) names.push_back(n);
    }
    if (names.empty()) return field;
    return names[static_cast<size_t>(std::atoi(field.c_str() + 1)) % names.size()];
}

zp::System& TheSystem() {
    static std::unique_ptr<zp::System> sys = [] {
        zp::Config c;
        c.settingsDir = zfuzz::ScratchDir().string();
        return std::make_unique<zp::System>(c, nullptr);
    }();
    return *sys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    std::string in(reinterpret_cast<const char*>(data), size);
    const char op = in[0];
    if (op != 'w' && op != 'k' && op != 's') return 0;
    size_t p = 1;
    std::string field[3];
    for (auto& f : field) {
        size_t z = in.find('\0', p);
        if (z == std::string::npos) return 0;
        f = in.substr(p, z - p);
        p = z + 1;
    }
    const std::string before = in.substr(p);
    const std::vector<Line> oldLines = Split(before);
    // A name picked from the file may hold a NUL byte; the service sees it cut there.
    auto cut = [](std::string s) { return s.substr(0, s.find('\0')); };
    const std::string sec = cut(Pick(field[0], oldLines, nullptr));
    const std::string key = cut(Pick(field[1], oldLines, sec.c_str()));
    const std::string& value = field[2];

    zp::System& sys = TheSystem();
    zp::Ini& ini = sys.ini();
    sys.trace().Clear();
    const std::filesystem::path dir = zfuzz::ScratchDir();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(e.path(), ec);
    const std::string path = (dir / "control.ini").string();
    {
        std::ofstream f(path, std::ios::binary);
        f << before;
    }

    // Reads of what stands there now, through exact buffers.
    ReadExact(ini, nullptr, nullptr, nullptr);
    ReadExact(ini, sec.c_str(), nullptr, nullptr);
    ReadExact(ini, sec.c_str(), key.c_str(),
              "\x01"
              "absent");
    (void)ini.GetInt(sec.c_str(), key.c_str(), 7, "control.ini");

    const bool sectionExisted = FirstSection(oldLines, Trim(sec)) < oldLines.size();
    BOOL ok = FALSE;
    sys.trace().Clear();
    if (op == 'w') ok = ini.Write(sec.c_str(), key.c_str(), value.c_str(), "control.ini");
    if (op == 'k') ok = ini.Write(sec.c_str(), key.c_str(), nullptr, "control.ini");
    if (op == 's') ok = ini.Write(sec.c_str(), nullptr, nullptr, "control.ini");

    const std::vector<std::string> writeTrace = sys.trace().Lines();
    const std::string after = ReadFile(path);
    if (!ok) {
        ZFUZZ_CHECK(after == before, "a refused write changed the file");
    } else {
        const std::vector<Line> newLines = Split(after);
        std::string why;
        const bool added = op == 'w' && !sectionExisted;
        ZFUZZ_CHECK(KeptOutsideEntry(WithoutEntry(oldLines, Trim(sec), Trim(key), op == 's', false),
                                     WithoutEntry(newLines, Trim(sec), Trim(key), op == 's', added),
                                     added, &why),
                    why);
        const std::string got = ReadExact(ini, sec.c_str(), key.c_str(),
                                          "\x01"
                                          "absent");
        if (op == 'w') {
            ZFUZZ_CHECK(got == value,
                        "wrote \"" + Shown(value) + "\", read \"" + Shown(got) + "\"");
        } else {
            ZFUZZ_CHECK(got ==
                            "\x01"
                            "absent",
                        "a deleted entry still reads");
        }
        if (op == 's') {
            char list[4];
            ZFUZZ_CHECK(ini.GetString(sec.c_str(), nullptr, nullptr, list, 4, "control.ini") == 0,
                        "a deleted section still lists keys");
        }
    }
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        const bool lock = name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0;
        ZFUZZ_CHECK(name == "control.ini" || lock, "left behind: " + Shown(name));
    }
    // The trace of a write of Password may show the value's length, never the value: the
    // same write with other letters and digits (quotes and blanks kept) traces the same.
    std::string other = value;
    for (char& c : other)
        if (std::isalnum(static_cast<unsigned char>(c))) c = c == 'q' ? 'z' : 'q';
    if (op == 'w' && Same(Trim(key), "Password") && other != value) {
        for (const auto& e : std::filesystem::directory_iterator(dir, ec))
            std::filesystem::remove_all(e.path(), ec);
        {
            std::ofstream f(path, std::ios::binary);
            f << before;
        }
        sys.trace().Clear();
        ini.Write(sec.c_str(), key.c_str(), other.c_str(), "control.ini");
        ZFUZZ_CHECK(sys.trace().Lines() == writeTrace,
                    "the trace of a password write shows the value");
    }
    return 0;
}
