// settings_file.cpp — where a settings file may be read and written, and how it is
// replaced: links, folders, owners, the writers' lock and the temporary.
#include "ini/settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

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

// The name of a hidden file that belongs to file: "." + its name + suffix.
std::string SideName(const fs::path& file, std::string_view suffix) {
    std::string name(1, '.');
    name += file.filename().string();
    name += suffix;
    return name;
}

// Temporaries are named ".NAME" + kTempMark + six letters or digits (mkstemp's): a name no
// other program gives its files, so that removing stale ones removes only ours.
constexpr std::string_view kTempMark = ".zandrel-save-";

std::string UidText(uid_t uid) { return std::to_string(static_cast<unsigned long>(uid)); }

// A group that holds only its owner: the private group Debian gives each user, named as the
// user, with no other members listed.
bool PrivateGroupOf(gid_t gid, uid_t uid) {
    const struct passwd* pw = ::getpwuid(uid);
    if (!pw) return false;
    const std::string user = pw->pw_name;
    const struct group* gr = ::getgrgid(gid);
    if (!gr || user != gr->gr_name) return false;
    for (char** m = gr->gr_mem; m && *m; ++m)
        if (user != *m) return false;
    return true;
}

// True when users other than the folder's owner may write in it.
bool OpenToOthers(const struct stat& dir) {
    if (dir.st_mode & S_IWOTH) return true;
    return (dir.st_mode & S_IWGRP) && !PrivateGroupOf(dir.st_gid, dir.st_uid);
}

// Root making a file or folder for a user (in a folder of theirs) gives it to them, so that
// the user's own next run can use it.
void GiveToFolderOwner(int fd, const fs::path& dir) {
    struct stat st {};
    if (::geteuid() != 0 || ::stat(dir.c_str(), &st) != 0 || st.st_uid == 0) return;
    if (fd >= 0) {
        (void)::fchown(fd, st.st_uid, st.st_gid);
    }
}

}  // namespace

fs::path FolderOf(const fs::path& file) {
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

// Reads a whole settings file (a link at path is not followed: links are resolved, by the
// rules below, before). Missing: no such file; Failed: something stands there that cannot
// be read as a file (a folder, a FIFO, a device, a file over the size limit, no permission).
ReadResult ReadAll(const std::string& path, std::string* bytes, std::string* why) {
    FileRead r = ReadRegularFile(path, kMaxSettingsBytes, /*noFollow=*/true);
    *bytes = std::move(r.bytes);
    if (r.status == FileRead::Status::Missing) return ReadResult::Missing;
    if (!r.ok()) {
        *why = r.why;
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

// Why settings may not be written in this folder, or "" when they may: it must belong to
// this user (or root, or this user be root), and when others may write in it, it must be
// sticky (so that no one else can rename or remove this user's files there).
std::string FolderRefusal(const fs::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return "";  // made (0700) later, or its failure said
    const uid_t me = ::geteuid();
    if (me != 0 && st.st_uid != me && st.st_uid != 0)
        return "the folder " + dir.string() + " belongs to another user (uid " +
               UidText(st.st_uid) + ")";
    if (OpenToOthers(st) && !(st.st_mode & S_ISVTX))
        return "the folder " + dir.string() + " can be written by other users and is not sticky";
    return "";
}

namespace {

// Whether a link may be followed, as the kernel's protected links would allow: a link of
// this user or root, or one in a folder that no one but its owner can write (in a sticky
// folder, also a link of the folder's owner). A link of another user must, in the end, lead
// to a file of that same user (checked by ResolveLinks).
bool MayFollow(const fs::path& link, const struct stat& lst, std::string* why) {
    const uid_t me = ::geteuid();
    if (lst.st_uid == me || lst.st_uid == 0) return true;
    struct stat dir {};
    if (::stat(FolderOf(link).c_str(), &dir) != 0) {
        *why = "cannot look at the folder of the link " + link.string();
        return false;
    }
    if (!OpenToOthers(dir) || ((dir.st_mode & S_ISVTX) && dir.st_uid == lst.st_uid)) return true;
    *why = link.string() + " is a link made by another user (uid " + UidText(lst.st_uid) +
           ") in a folder others can write";
    return false;
}

}  // namespace

// The file that a read or write works on: path itself or, when path is a symbolic link that
// may be followed, the link's final target, so that the link stays a link and every file
// sharing the target sees the edit. False (with why) for a loop of links or a link that may
// not be followed.
bool ResolveLinks(const fs::path& path, fs::path* target, std::string* why) {
    fs::path p = path;
    std::vector<uid_t> strangers;  // owners of the followed links that are neither us nor root
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            // A file reached through another user's link must be that user's own (or not yet
            // there, in a folder of that user): the link gives nothing its maker could not
            // write.
            const bool there = ::lstat(p.c_str(), &st) == 0;
            if (!there && ::stat(FolderOf(p).c_str(), &st) != 0) st.st_uid = 0;
            for (uid_t u : strangers) {
                if (st.st_uid != u) {
                    *why = "a link made by another user (uid " + UidText(u) + ") leads to " +
                           p.string() + ", which is not theirs";
                    return false;
                }
            }
            *target = p;
            return true;
        }
        if (!MayFollow(p, st, why)) return false;
        if (st.st_uid != ::geteuid() && st.st_uid != 0) strangers.push_back(st.st_uid);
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

// Makes the missing folders of dir, each 0700 whatever the umask (the XDG base-directory
// rule for the folders a program makes). False with why when one cannot be made.
bool MakeFolders(const fs::path& dir, std::string* why) {
    std::error_code ec;
    if (dir.empty() || fs::is_directory(dir, ec)) return true;
    if (!MakeFolders(dir.parent_path(), why)) return false;
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = "cannot create " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::fchmod(fd, 0700) != 0) {
        *why = "cannot make " + dir.string() + " private: " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    GiveToFolderOwner(fd, FolderOf(dir));
    ::close(fd);
    return true;
}

WriteLock::~WriteLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool WriteLock::Take(const fs::path& file, std::chrono::milliseconds wait, std::string* why,
                     bool* timedOut) {
    *timedOut = false;
    fs::path lockPath = FolderOf(file) / SideName(file, ".lock");
    fd_ = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd_ < 0) {
        *why = "cannot open the lock file " + lockPath.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && st.st_uid == ::geteuid()) GiveToFolderOwner(fd_, FolderOf(file));
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            *why = std::string("cannot lock ") + lockPath.string() + ": " + std::strerror(errno);
            return false;
        }
        if (std::chrono::steady_clock::now() >= until) {
            const auto ms = wait.count();
            *why = "its lock " + lockPath.string() + " stayed held by another program for " +
                   (ms % 1000 ? std::to_string(ms) + " ms" : std::to_string(ms / 1000) + " s");
            *timedOut = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Removes the temporaries of earlier writes to file that ended before their rename (a
// killed process): "." + name + kTempMark + six letters or digits, regular files of this
// user. Called under the write lock, when no other writer has a temporary open.
void RemoveStaleTemporaries(const fs::path& file) {
    const fs::path dir = FolderOf(file);
    const std::string prefix = SideName(file, kTempMark);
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
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1) {
            ::unlinkat(::dirfd(d), e->d_name, 0);
        }
    }
    ::closedir(d);
}

// True when this user may not write the file, as the period's own write would have failed
// on it: no write permission for this user (for root: no write permission for anyone).
bool ReadOnly(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return false;
    if (::geteuid() == 0) return (st.st_mode & 0222) == 0;
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// Writes bytes to a temporary file beside path (mode 0600 while it is written), flushes
// it to disk, gives it the mode, owner and group of the file it replaces (a new file: 0600,
// and the folder's owner when root makes it in a user's folder) and renames it over path.
// On failure nothing is left behind and path is untouched.
bool WriteAtomically(const fs::path& path, const std::string& bytes, std::string* why) {
    const fs::path dir = FolderOf(path);
    std::string tmpl = (dir / SideName(path, std::string(kTempMark) + "XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());  // 0600
    if (fd < 0) {
        *why = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    const bool replacing = ::lstat(path.c_str(), &st) == 0;
    const mode_t mode = replacing ? (st.st_mode & 07777) : 0600;
    bool ok = true;
    struct stat mine {};
    if (replacing && ::fstat(fd, &mine) == 0 &&
        (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid) &&
        ::fchown(fd, st.st_uid, st.st_gid) != 0) {
        ok = false;
        *why = "cannot keep its owner and group (" + UidText(st.st_uid) + ":" +
               std::to_string(st.st_gid) + "): " + std::strerror(errno);
    }
    if (!replacing) GiveToFolderOwner(fd, dir);
    if (ok && !(WriteFully(fd, bytes) && ::fsync(fd) == 0 && ::fchmod(fd, mode) == 0)) {
        ok = false;
        *why = std::string("cannot write the temporary file: ") + std::strerror(errno);
    }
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
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace zp::ini_file
