// settings_file.cpp — reading and replacing a settings file in its open folder: the
// writers' lock, the temporary, its owner and the rename.
#include "ini/settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <thread>

#include "core/file_read.h"

namespace zp::ini_file {

namespace {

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

// The name of a hidden file that belongs to the file: "." + its name + suffix.
std::string SideName(const SettingsFolder& folder, std::string_view suffix) {
    std::string name(1, '.');
    name += folder.name();
    name += suffix;
    return name;
}

// Temporaries are named ".NAME" + kTempMark + six letters or digits: a name no other program
// gives its files, so that removing stale ones removes only ours.
constexpr std::string_view kTempMark = ".zandrel-save-";
constexpr std::string_view kTempLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kTempLetterCount = 6;

bool TempLetters(std::string_view s) {
    return s.size() == kTempLetterCount && s.find_first_not_of(kTempLetters) == s.npos;
}

// Creates a new temporary beside the file, mode 0600, never opening one already there (nor
// following a link by that name). Gives the descriptor and its name, or -1 with errno set.
int CreateTemporary(const SettingsFolder& folder, std::string* name) {
    std::minstd_rand letters{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, kTempLetters.size() - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = SideName(folder, kTempMark);
        for (size_t i = 0; i < kTempLetterCount; ++i) *name += kTempLetters[pick(letters)];
        const int fd = ::openat(folder.fd(), name->c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Root making a file for a user (in a folder of theirs) gives it to them, so that the
// user's own next run can use it.
void GiveToFolderOwner(int fd, const SettingsFolder& folder) {
    struct stat st {};
    if (::geteuid() != 0 || !folder.FolderStat(&st) || st.st_uid == 0) return;
    (void)::fchown(fd, st.st_uid, st.st_gid);
}

// The folder opened for listing its entries and flushing it (not open: this user may only
// pass through it).
Descriptor OpenForReading(const SettingsFolder& folder) {
    return Descriptor(::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

ReadResult ReadAll(const SettingsFolder& folder, std::string* bytes, std::string* why) {
    if (!folder.There()) return ReadResult::Missing;
    FileRead r = ReadRegularFileAt(folder.fd(), folder.name(), kMaxSettingsBytes,
                                   /*noFollow=*/true);
    *bytes = std::move(r.bytes);
    if (r.status == FileRead::Status::Missing) return ReadResult::Missing;
    if (!r.ok()) {
        *why = r.why;
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

bool WriteLock::Take(const SettingsFolder& folder, std::chrono::milliseconds wait, std::string* why,
                     bool* timedOut) {
    *timedOut = false;
    const std::string name = SideName(folder, ".lock");
    const fs::path shown = folder.folder() / name;
    // Only a lock file made here and now is given to the folder's owner: one already there
    // may be a hard link to a file of root's.
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    fd_ = Descriptor(::openat(folder.fd(), name.c_str(), kFlags | O_CREAT | O_EXCL, 0600));
    if (fd_.open()) {
        GiveToFolderOwner(fd_.get(), folder);
    } else if (errno == EEXIST) {
        fd_ = Descriptor(::openat(folder.fd(), name.c_str(), kFlags));
    }
    if (!fd_.open()) {
        *why = "cannot open the lock file " + shown.string() + ": " + std::strerror(errno);
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            *why = std::string("cannot lock ") + shown.string() + ": " + std::strerror(errno);
            return false;
        }
        if (std::chrono::steady_clock::now() >= until) {
            const auto ms = wait.count();
            *why = "its lock " + shown.string() + " stayed held by another program for " +
                   (ms % 1000 ? std::to_string(ms) + " ms" : std::to_string(ms / 1000) + " s");
            *timedOut = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void RemoveStaleTemporaries(const SettingsFolder& folder) {
    // A folder this user may only pass through cannot be listed: nothing is removed.
    Descriptor listed = OpenForReading(folder);
    DIR* d = listed.open() ? ::fdopendir(listed.get()) : nullptr;
    if (!d) return;
    listed.Release();  // closedir closes it
    const std::string prefix = SideName(folder, kTempMark);
    while (const dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (name.substr(0, prefix.size()) != prefix || !TempLetters(name.substr(prefix.size())))
            continue;
        struct stat st {};
        if (::fstatat(folder.fd(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1) {
            ::unlinkat(folder.fd(), e->d_name, 0);
        }
    }
    ::closedir(d);
}

bool ReadOnly(const SettingsFolder& folder) {
    struct stat st {};
    if (!folder.There() ||
        ::fstatat(folder.fd(), folder.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (::geteuid() == 0) return (st.st_mode & 0222) == 0;
    return ::faccessat(folder.fd(), folder.name().c_str(), W_OK, AT_EACCESS) != 0 &&
           errno == EACCES;
}

bool WriteAtomically(const SettingsFolder& folder, const std::string& bytes, std::string* why) {
    const int dir = folder.fd();
    std::string tmp;
    Descriptor fd(CreateTemporary(folder, &tmp));
    if (!fd.open()) {
        *why = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    const bool replacing = ::fstatat(dir, folder.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    const mode_t mode = replacing ? (st.st_mode & 07777) : 0600;
    bool ok = true;
    struct stat mine {};
    if (replacing && ::fstat(fd.get(), &mine) == 0 &&
        (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid) &&
        ::fchown(fd.get(), st.st_uid, st.st_gid) != 0) {
        ok = false;
        *why = "cannot keep its owner and group (" + UidText(st.st_uid) + ":" +
               std::to_string(st.st_gid) + "): " + std::strerror(errno);
    }
    if (!replacing) GiveToFolderOwner(fd.get(), folder);
    if (ok &&
        !(WriteFully(fd.get(), bytes) && ::fsync(fd.get()) == 0 && ::fchmod(fd.get(), mode) == 0)) {
        ok = false;
        *why = std::string("cannot write the temporary file: ") + std::strerror(errno);
    }
    if (::close(fd.Release()) != 0 && ok) {
        ok = false;
        *why = std::string("cannot close the temporary file: ") + std::strerror(errno);
    }
    if (ok) ReachedSaveStep(SaveStep::TemporaryWritten);
    if (ok && ::renameat(dir, tmp.c_str(), dir, folder.name().c_str()) != 0) {
        ok = false;
        *why = std::string("cannot replace the file: ") + std::strerror(errno);
    }
    if (!ok) {
        ::unlinkat(dir, tmp.c_str(), 0);
        return false;
    }
    // Make the rename itself durable.
    if (Descriptor listed = OpenForReading(folder); listed.open()) ::fsync(listed.get());
    return true;
}

namespace {

std::function<void(SaveStep)>& SaveStepHook() {
    static std::function<void(SaveStep)> hook;
    return hook;
}

}  // namespace

void SetSaveStepHookForTests(std::function<void(SaveStep)> hook) {
    SaveStepHook() = std::move(hook);
}

void ReachedSaveStep(SaveStep step) {
    if (SaveStepHook()) SaveStepHook()(step);
}

}  // namespace zp::ini_file
