// settings_file.h — reading and replacing a settings file in its folder: the writers' lock,
// the temporary and its owner, the rename, and the temporaries a killed writer left.
//
// Every call names its files relative to the folder that SettingsFolder found and judged
// (settings_folder.h has the rules of links, folders and owners), never by path: a folder on
// the way swapped for another since then changes nothing of where they are read and written.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "ini/settings_folder.h"

namespace zp::ini_file {

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole settings file of folder (a link at its name is not followed: links are
// resolved, by the rules, before). Missing: no such file, or its folder not there yet;
// Failed: something stands there that cannot be read as a file (a folder, a FIFO, a
// device, a file over the size limit, no permission).
ReadResult ReadAll(const SettingsFolder& folder, std::string* bytes, std::string* why);

// The advisory lock every writer of one settings file takes around its read, edit and
// rename: "." + the file's name + ".lock" beside the file. The lock file stays (removing
// it would let two writers lock two different files); the lock goes with the descriptor.
class WriteLock {
public:
    // Waits up to wait for the lock; false (with why) when it cannot be had. timedOut: the
    // lock was there but stayed held by another writer.
    bool Take(const SettingsFolder& folder, std::chrono::milliseconds wait, std::string* why,
              bool* timedOut);

private:
    Descriptor fd_;
};

// Removes the temporaries of earlier writes to the file that ended before their rename (a
// killed process): "." + name + ".zandrel-save-" + six letters or digits, regular files of
// this user. Called under the write lock, when no other writer has a temporary open.
void RemoveStaleTemporaries(const SettingsFolder& folder);

// True when this user may not write the file, as the period's own write would have failed
// on it: no write permission for this user (for root: no write permission for anyone).
bool ReadOnly(const SettingsFolder& folder);

// Writes bytes to a temporary file beside the file (mode 0600 while it is written), flushes
// it to disk, gives it the mode, owner and group of the file it replaces (a new file: 0600,
// and the folder's owner when root makes it in a user's folder), renames it over the file
// and flushes the folder. On failure nothing is left behind and the file is untouched.
bool WriteAtomically(const SettingsFolder& folder, const std::string& bytes, std::string* why);

// The moments of a save at which a test may change the file system under it, to show that
// the save works only in the folder it checked.
enum class SaveStep {
    FolderChecked,     // the folder and the folders above it passed their checks
    Locked,            // the writers' lock is held, before the file is read
    TemporaryWritten,  // the new file is written and flushed, before its rename
};

// Calls hook at each step of every save from now on (an empty hook: none). For tests.
void SetSaveStepHookForTests(std::function<void(SaveStep)> hook);

// Calls the hook set for tests, if any.
void ReachedSaveStep(SaveStep step);

}  // namespace zp::ini_file
