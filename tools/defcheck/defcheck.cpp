// defcheck.cpp — checks the module definition file against the module's contract,
// and that every name it exports is a defined symbol of the built module.
//
// usage: defcheck [--nm=PATH] <file.def> [<library or executable>...]
// Checks NAME, the "SCRNSAVE :" description, EXETYPE, HEAPSIZE, STACKSIZE and the seven
// exports with their ordinals; then, for each binary, runs `nm` and looks for each exported
// name among its defined text symbols. Prints one line per fault; exit 0 when all is well,
// 1 on a fault, 2 when a file cannot be read.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The module's contract: what the host and the platform's loader rely on.
constexpr const char* kModuleName = "ZANDREL";
// The prefix is compared with its case as written, unlike the module name and EXETYPE, which are
// upper-cased first.
constexpr const char* kDescriptionPrefix = "SCRNSAVE :";
constexpr const char* kExeType = "WINDOWS";
constexpr long kHeapSize = 8000;
constexpr long kStackSize = 5000;
// Ordinal to name. CheckDef walks this table one way for missing or differently named exports and
// the other way for extra ones, so adding an export means changing both the .def file and this
// table.
const std::map<int, std::string> kExports = {
    {1, "SCREENSAVERPROC"},
    {2, "SCREENSAVERCONFIGUREDIALOG"},
    {3, "ARROWCONTROLPROC"},
    {4, "DLGCHANGEPASSWORD"},
    {5, "DLGGETPASSWORD"},
    {6, "DLGINVALIDPASSWORD"},
    {7, "HELPMESSAGEFILTERHOOKFUNCTION"},
};

// A line whose first word, in any letter case, is listed here opens a statement; any other first
// word is an entry of the open section or a fault.
const std::set<std::string> kStatements = {
    "NAME", "LIBRARY",  "DESCRIPTION", "EXETYPE",   "PROTMODE", "REALMODE", "STUB",      "CODE",
    "DATA", "SEGMENTS", "HEAPSIZE",    "STACKSIZE", "EXPORTS",  "IMPORTS",  "APPLOADER", "OLD"};

struct Export {
    std::string name;
    int ordinal = 0;  // 0: none given
    // Kept so that CheckDef, which runs after parsing, can still point at the line of an entry.
    int line = 0;
};

struct DefFile {
    std::map<std::string, std::vector<std::string>> statements;  // keyword → its words
    std::map<std::string, int> lines;                            // keyword → its line
    std::vector<Export> exports;
};

// Counts faults from parsing, the contract check and the symbol check alike; main turns it into
// the exit status.
int g_faults = 0;

// Reports and returns, so one run shows the faults of the whole file instead of stopping at the
// first.
void Fault(const std::string& where, const std::string& what) {
    std::printf("defcheck: %s: %s\n", where.c_str(), what.c_str());
    ++g_faults;
}

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Splits a line into words; a quoted text ('...' or "...") is one word, quotes removed.
// A ';' outside quotes starts a comment.
bool Words(const std::string& line, std::vector<std::string>& out) {
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ';') break;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // The text ends at the same quote character that opened it, so the other kind, blanks and
        // ';' may stand inside.
        if (c == '\'' || c == '"') {
            size_t end = line.find(c, i + 1);
            // The words found so far stay in out; ParseDef drops the whole line in that case.
            if (end == std::string::npos) return false;
            out.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // A quote in the middle of a bare word is an ordinary character; only a blank or ';' ends
        // the word, so NAME ZANDREL;x gives NAME and ZANDREL.
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) &&
               line[i] != ';')
            ++i;
        out.push_back(line.substr(start, i - start));
    }
    return true;
}

// Returns false only when the file cannot be opened. Bad lines are reported through Fault and
// skipped, and the result is still true.
bool ParseDef(const std::string& path, DefFile& def) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line, section;
    std::vector<std::string> w;
    for (int n = 1; std::getline(in, line); ++n) {
        std::string where = path + ":" + std::to_string(n);
        if (!Words(line, w)) {
            Fault(where, "unterminated quote");
            continue;
        }
        if (w.empty()) continue;
        std::string key = Upper(w[0]);
        if (kStatements.count(key)) {
            // EXPORTS and IMPORTS may be repeated, since their entries add up; for the other
            // statements a second one is a fault and its words replace the first's.
            if (def.statements.count(key) && key != "EXPORTS" && key != "IMPORTS")
                Fault(where, key + " given twice");
            def.statements[key].assign(w.begin() + 1, w.end());
            def.lines[key] = n;
            section = key;
            // With words after EXPORTS on the same line, control goes on below, and erasing the
            // keyword makes the line look like a plain entry.
            if (key != "EXPORTS" || w.size() == 1) continue;
            w.erase(w.begin());  // an export on the EXPORTS line itself
        } else if (section != "EXPORTS" && section != "IMPORTS" && section != "SEGMENTS") {
            Fault(where, "unknown statement '" + w[0] + "'");
            continue;
        }
        // Entries of IMPORTS and SEGMENTS are accepted but not examined.
        if (section != "EXPORTS") continue;
        Export e;
        e.name = w[0];
        e.line = n;
        for (size_t k = 1; k < w.size(); ++k) {
            const std::string& t = w[k];
            if (t[0] != '@') continue;
            // The number may be joined to the '@' or be the next word: "@1" and "@ 1" both give
            // "1", and in the second form ++k also consumes that word. Words that do not start
            // with '@' are passed over.
            std::string digits = t.size() > 1 ? t.substr(1) : (k + 1 < w.size() ? w[++k] : "");
            // At most five digits, so the value is 99999 at the most and std::stoi cannot
            // overflow. A bad ordinal leaves e.ordinal at 0, and CheckDef then reports the export
            // as having none.
            bool ok = !digits.empty() && digits.size() < 6;
            for (char c : digits) ok = ok && std::isdigit(static_cast<unsigned char>(c));
            if (!ok)
                Fault(where, "bad ordinal '" + t + "' for " + e.name);
            else
                e.ordinal = std::stoi(digits);
        }
        def.exports.push_back(e);
    }
    return true;
}

// Gives the first word of a statement. When the statement is missing or has no words, it reports
// that itself and returns an empty string, which callers take as a sign to skip their own
// comparison.
std::string One(const DefFile& def, const char* key, const std::string& path) {
    auto it = def.statements.find(key);
    if (it == def.statements.end()) {
        Fault(path, std::string("no ") + key + " statement");
        return "";
    }
    if (it->second.empty()) {
        Fault(path + ":" + std::to_string(def.lines.at(key)),
              std::string(key) + " without a value");
        return "";
    }
    return it->second[0];
}

void CheckNumber(const DefFile& def, const char* key, long want, const std::string& path) {
    std::string v = One(def, key, path);
    if (v.empty()) return;
    char* end = nullptr;
    // Base 0 accepts C notation, so 8000 and 0x1F40 are the same heap size; *end is non-zero when
    // something follows the digits, as in 8000K, and that is a fault too.
    long got = std::strtol(v.c_str(), &end, 0);
    if (*end || got != want)
        Fault(path, std::string(key) + " is " + v + ", the module needs " + std::to_string(want));
}

void CheckDef(const DefFile& def, const std::string& path) {
    std::string name = One(def, "NAME", path);
    if (!name.empty() && Upper(name) != kModuleName)
        Fault(path, "module NAME is " + name + ", not " + kModuleName);

    std::string desc = One(def, "DESCRIPTION", path);
    std::string prefix = kDescriptionPrefix;
    if (!desc.empty()) {
        // The text must be quoted in the file, or One would return only its first word. For
        // 'SCRNSAVE :ZANDREL' the ten-character prefix matches and the remainder, ZANDREL, is
        // compared with the module name; a blank after the colon is a fault.
        if (desc.compare(0, prefix.size(), prefix) != 0)
            Fault(path, "DESCRIPTION '" + desc + "' does not start with '" + prefix + "'");
        else if (desc.size() == prefix.size() || desc[prefix.size()] == ' ')
            Fault(path, "DESCRIPTION must give the display name right after '" + prefix + "'");
        else if (Upper(desc.substr(prefix.size())) != kModuleName)
            Fault(path, "DESCRIPTION names '" + desc.substr(prefix.size()) + "', not the module " +
                            kModuleName);
    }

    std::string exe = One(def, "EXETYPE", path);
    if (!exe.empty() && Upper(exe) != kExeType) Fault(path, "EXETYPE is " + exe + ", not WINDOWS");
    // PROTMODE stands without a value, so only its presence is tested; One would report it as
    // lacking one.
    if (!def.statements.count("PROTMODE")) Fault(path, "no PROTMODE statement");
    CheckNumber(def, "HEAPSIZE", kHeapSize, path);
    CheckNumber(def, "STACKSIZE", kStackSize, path);

    // The pointers refer into def.exports, which must not change while this map is in use.
    std::map<int, const Export*> byOrdinal;
    std::set<std::string> seen;
    for (const Export& e : def.exports) {
        std::string where = path + ":" + std::to_string(e.line);
        if (!seen.insert(Upper(e.name)).second) Fault(where, e.name + " exported twice");
        // Skipping here keeps 0 out of byOrdinal, where it would show up as an unexpected export.
        if (e.ordinal == 0) {
            Fault(where, e.name + " has no ordinal");
            continue;
        }
        if (byOrdinal.count(e.ordinal))
            Fault(where, "ordinal @" + std::to_string(e.ordinal) + " used twice");
        // When an ordinal is used twice, the later entry is the one compared with the contract
        // below.
        byOrdinal[e.ordinal] = &e;
    }
    for (const auto& [ordinal, want] : kExports) {
        auto it = byOrdinal.find(ordinal);
        if (it == byOrdinal.end())
            Fault(path, "no export @" + std::to_string(ordinal) + " (" + want + ")");
        else if (it->second->name != want)
            Fault(path, "export @" + std::to_string(ordinal) + " is " + it->second->name +
                            ", not " + want);
    }
    for (const auto& [ordinal, e] : byOrdinal)
        if (!kExports.count(ordinal))
            Fault(path, "unexpected export " + e->name + " @" + std::to_string(ordinal));
}

// Defined global text symbols of a binary (an archive lists those of all its members).
bool DefinedSymbols(const std::string& nm, const std::string& binary, std::set<std::string>& out) {
    // -P selects the portable format, which puts the name first and the type letter second on each
    // line.
    std::string cmd = "'" + nm + "' -P --defined-only '" + binary + "' 2>/dev/null";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
        std::istringstream s(buf);
        std::string sym, type;
        // Lines with a single word, such as the heading nm prints for an archive member, carry no
        // symbol.
        if (!(s >> sym >> type)) continue;
        // T is a global text symbol and W a weak one; local symbols have lower-case letters and do
        // not count as exported.
        if (type == "T" || type == "W") out.insert(sym);
    }
    // The shell starts even if nm does not exist, so a missing tool or unreadable binary is
    // noticed only here, by the exit status.
    return pclose(p) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string nm = "nm";
    std::vector<std::string> files;
    // --nm= may stand anywhere; of the other arguments the first is the .def file and the rest are
    // binaries.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--nm=", 0) == 0)
            nm = a.substr(5);
        else
            files.push_back(a);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: defcheck [--nm=PATH] <file.def> [<binary>...]\n");
        return 2;
    }

    DefFile def;
    if (!ParseDef(files[0], def)) {
        std::fprintf(stderr, "defcheck: cannot read %s\n", files[0].c_str());
        return 2;
    }
    CheckDef(def, files[0]);

    for (size_t i = 1; i < files.size(); ++i) {
        // A fresh set for each binary: every one must define all the exports by itself, spelled
        // exactly as in the .def file.
        std::set<std::string> symbols;
        if (!DefinedSymbols(nm, files[i], symbols)) {
            std::fprintf(stderr, "defcheck: cannot list the symbols of %s\n", files[i].c_str());
            return 2;
        }
        for (const Export& e : def.exports)
            if (!symbols.count(e.name))
                Fault(files[i], "exported " + e.name + " is not a defined symbol");
    }

    if (g_faults == 0)
        std::printf("defcheck: %s: all %zu exports in order\n", files[0].c_str(),
                    def.exports.size());
    return g_faults ? 1 : 0;
}
