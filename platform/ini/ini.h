// ini.h — the private-profile (INI) service: reads and edits settings files
// in the system's settings directory, byte-preserving and atomic.
//
// A settings file is shared with other programs, so an edit changes only the
// one line it must and keeps every other byte: comments, blank lines, order,
// odd spacing, the file's own line ending and a missing final newline. Every
// call reads the file afresh (nothing is cached: others may change it between
// calls). An edit is written to a temporary file in the same directory,
// flushed to disk and renamed over the original, so a failure leaves the
// original as it was.
//
// Safety of an edit (settings_folder.h has the rules of links, folders and owners,
// settings_file.h the lock and the temporary; docs/host.md tells the user):
// - The folder of the file is walked to from the root one name at a time, judged, and held
//   open by one descriptor for the whole read or edit: the lock, the read, the temporary,
//   its owner and the rename name their files relative to it, so a folder on the way
//   renamed or swapped for a link meanwhile changes nothing of where they go.
// - Writers of one file serialise on an advisory lock (flock on the file
//   ".NAME.lock" beside it) from the read to the rename, so two processes that
//   edit the same file at once both keep their edit. A writer waits for a held
//   lock once an action of the user: when it could not be had, the other
//   writes of that action (until the module next waits for input) fail at once.
// - The temporary (".NAME.zandrel-save-XXXXXX") is mode 0600 while it is
//   written; it then takes the mode, owner and group of the file it replaces,
//   or 0600 for a file that is new. Temporaries left by a writer that died are
//   removed by the next write, under the lock; no other file is.
// - A symbolic link, at the file or at any folder on the way to it, is followed
//   only as the kernel's protected links would follow it: a link of this user
//   or root, or one in a folder no one else can write; a link of another user
//   must lead to a file of that user. The edit
//   goes to the link's final target (temporary beside the target, renamed over
//   it): the link stays.
// - The folder written in must belong to this user (or root), and be sticky if
//   others can write in it; folders the service makes are 0700.
// - A file this user may not write (read-only) or cannot read is left as it is,
//   and so is one that another user put in a folder others can write.
// - Every failure of a file is said (System::Say) once the action is done, one
//   line for each file and reason, naming the keys not saved; a settings file
//   that cannot be read is said once.
// - The trace shows the value of no key named "Password", only its length, and
//   every buffer that held the file's bytes or lines is wiped before it goes.
//
// File rules: sections open with "[name]" (leading blanks allowed), key lines
// are "key=value", lines whose first non-blank is ';' are comments. Section
// and key names match without regard to (ASCII) case, ignoring blanks around
// them; the first matching section and key win. Lines before the first
// section, and lines without '=' inside one, are kept but never match. A
// value's text ends at its first NUL byte.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "win16.h"

namespace zp {

class System;
struct Holdings;
struct IniLine;

class Ini {
public:
    explicit Ini(System& sys);
    ~Ini();
    Ini(const Ini&) = delete;
    Ini& operator=(const Ini&) = delete;

    // The INI service holds nothing between calls.
    void Hold(Holdings&) const {}

    // GetPrivateProfileInt: nDefault (as 16 bits) when the section or key is
    // absent; otherwise the value's leading decimal digits (after blanks and
    // the quotes GetString removes) as an unsigned number that wraps to 16
    // bits; a value without leading digits gives 0.
    UINT GetInt(LPCSTR section, LPCSTR key, int nDefault, LPCSTR file);

    // GetPrivateProfileString: copies the value (without leading and trailing
    // blanks and one matching pair of surrounding quotes, ' or ") or, when the
    // section or key is absent, the default (NULL: empty), cut to nSize - 1
    // characters and always terminated; returns the count copied. A NULL key
    // lists the section's key names (a NULL section lists the section names),
    // each zero-terminated, with one more zero at the end; when they do not
    // fit, the last name is cut, two zeros end the buffer and nSize - 2 is
    // returned. A list of an absent section is empty.
    int GetString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int nSize, LPCSTR file);

    // WritePrivateProfileString: sets key=value, creating the file, section or
    // key as needed (a new key after the section's last key line, a new
    // section at the end of the file); a NULL value deletes the key, a NULL key
    // deletes the section. A value that a read would not give back exactly
    // (blanks at either end, or a matching pair of quotes around it, as in a
    // stored password 'WorT') is written in one more pair of double quotes, so
    // it reads back as given. Deleting keeps every byte outside what it deletes,
    // the line endings before it included. TRUE on success (also when there was
    // nothing to delete); FALSE, with the file untouched, when the name is
    // refused, the text would break the file's structure, the line would be
    // longer than kIniMaxLine, or the write fails.
    BOOL Write(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

    // The full path of a file in the settings directory, or nothing when the
    // name is refused (empty, or carrying a directory separator, ':' or "..").
    // Names match without regard to case: an existing file whose name differs
    // only in case is the one given.
    std::optional<std::string> PathFor(std::string_view fileName) const;

    // True when fileName carries no directory: no '/', '\\' or ':', no "..".
    static bool PlainFileName(std::string_view fileName);

    // The module waits for input: the action of the user is over. Says what it could not
    // save, and lets the next action wait for a held lock again.
    void ActionDone();

    // How long a write waits for a lock another writer holds (10 s; tests make it short).
    void SetLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

private:
    // The lines of a settings file for a lookup: a missing or unreadable file reads as
    // empty (an unreadable one is said, once).
    std::vector<IniLine> Load(const std::string& path);
    // Notes that [section] key was not saved to path, for ActionDone to say.
    void NotSaved(const std::string& path, const std::string& why, std::string_view section,
                  std::string_view key);

    struct NotSavedLine {
        std::string path, why, what;
        std::string section;  // the section of the last key in what
    };

    System& sys_;
    std::chrono::milliseconds lockWait_{10000};
    // Files whose lock this action could not have, with why.
    std::map<std::string, std::string> lockGivenUp_;
    std::set<std::string> unreadableSaid_;  // files said to be unreadable
    std::vector<NotSavedLine> notSaved_;    // what this action could not save, and why
};

// One line of a settings file as it stands in the bytes: the content and the
// line ending that follows it ("\r\n", "\n" or "" for a last line without one).
struct IniLine {
    enum class Type : uint8_t { Blank, Comment, Section, Key, Other };
    std::string text;
    std::string eol;
    Type type = Type::Other;
    std::string name;    // section name or key name, blanks trimmed
    size_t valueAt = 0;  // Key: offset of the value text in text (just after '=')
};

// The longest line, in bytes without its line ending, that a write makes. A longer line
// already in a file is read like any other (its value cut to the caller's buffer, as for
// a short one) and kept as it stands by writes that do not replace it.
inline constexpr size_t kIniMaxLine = 1024;

// Splits file bytes into classified lines; joining text + eol of every line
// gives back exactly the bytes. The vector has room for that many more lines.
std::vector<IniLine> ParseIni(const std::string& bytes, size_t room = 0);

// The line ending a file uses (that of its first line ending; "\r\n" when it
// has none).
std::string IniLineEnding(const std::string& bytes);

}  // namespace zp
