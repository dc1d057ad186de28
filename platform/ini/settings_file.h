// settings_file.h — where a settings file may be read and written, and how it is
// replaced, so that the settings stay the user's.
//
// The settings may live in a folder that others can write (a shared or sticky folder), and
// the program may run as root for a user (sudo keeps HOME). So that nobody can make this
// user (or root) write a file that is not theirs, links, folders and owners follow the rules
// of the kernel's protected links and of ssh's StrictModes.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace zp::ini_file {

namespace fs = std::filesystem;

enum class ReadResult { Ok, Missing, Failed };

// Reads a whole settings file (a link at path is not followed: links are resolved, by the
// rules below, before). Missing: no such file; Failed: something stands there that cannot
// be read as a file (a folder, a FIFO, a device, a file over the size limit, no permission).
ReadResult ReadAll(const std::string& path, std::string* bytes, std::string* why);

// The folder a file is in ("." for a bare name).
fs::path FolderOf(const fs::path& file);

// Why settings may not be written in this folder, or "" when they may: it must belong to
// this user (or root, or this user be root), and when others may write in it, it must be
// sticky (so that no one else can rename or remove this user's files there).
std::string FolderRefusal(const fs::path& dir);

// The file that a read or write works on: path itself or, when path is a symbolic link that
// may be followed, the link's final target, so that the link stays a link and every file
// sharing the target sees the edit. False (with why) for a loop of links or a link that may
// not be followed.
bool ResolveLinks(const fs::path& path, fs::path* target, std::string* why);

// Makes the missing folders of dir, each 0700 whatever the umask (the XDG base-directory
// rule for the folders a program makes). False with why when one cannot be made.
bool MakeFolders(const fs::path& dir, std::string* why);

// The advisory lock every writer of one settings file takes around its read, edit and
// rename: "." + the file's name + ".lock" beside the file. The lock file stays (removing
// it would let two writers lock two different files); the lock goes with the descriptor.
class WriteLock {
public:
    WriteLock() = default;
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    ~WriteLock();
    // Waits up to wait for the lock; false (with why) when it cannot be had. timedOut: the
    // lock was there but stayed held by another writer.
    bool Take(const fs::path& file, std::chrono::milliseconds wait, std::string* why,
              bool* timedOut);

private:
    int fd_ = -1;
};

// Removes the temporaries of earlier writes to file that ended before their rename (a
// killed process): "." + name + ".zandrel-save-" + six letters or digits, regular files of
// this user. Called under the write lock, when no other writer has a temporary open.
void RemoveStaleTemporaries(const fs::path& file);

// True when this user may not write the file, as the period's own write would have failed
// on it: no write permission for this user (for root: no write permission for anyone).
bool ReadOnly(const fs::path& file);

// Writes bytes to a temporary file beside path (mode 0600 while it is written), flushes
// it to disk, gives it the mode, owner and group of the file it replaces (a new file: 0600,
// and the folder's owner when root makes it in a user's folder) and renames it over path.
// On failure nothing is left behind and path is untouched.
bool WriteAtomically(const fs::path& path, const std::string& bytes, std::string* why);

}  // namespace zp::ini_file
