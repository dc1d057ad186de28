// settings_folder.h — the folder a settings file is in: found by walking the file's path
// from the root one name at a time, judged by the rules below, and held open, so that every
// later step of a read or a save works in the folder that was judged.
//
// The settings may live in a folder that others can write (a shared or sticky folder), and
// the program may run as root for a user (sudo keeps HOME). So that nobody can make this
// user (or root) read or write a file that is not theirs, links, folders and owners follow
// the rules of the kernel's protected links and of ssh's StrictModes. Each folder on the way
// is opened relative to the one above it without following a link, and every step after the
// walk (the lock, the read, the temporary, its owner, the rename) names its file relative to
// the open folder: a folder on the way that is renamed, or swapped for a link, once it was
// judged changes nothing of where the settings are read and written.
#pragma once

#include <sys/stat.h>

#include <cassert>
#include <filesystem>
#include <string>
#include <vector>

namespace zp::ini_file {

namespace fs = std::filesystem;

// An open file descriptor, closed with its owner.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int Release();

private:
    int fd_ = -1;
};

// The folder of one settings file, and the file's name in it.
class SettingsFolder {
public:
    // Walks to the file at path, following a symbolic link on the way (at the file's name,
    // the settings folder itself or any folder above it) only as the kernel's protected links
    // would: a link of this user or root, or one in a folder that no one but its owner can
    // write (in a sticky folder, also a link of the folder's owner). A link of another user
    // must, in the end, lead to a file of that same user (or to no file yet, in a folder of
    // theirs). The file reached is the link's final target, so that the link stays a link
    // and every file sharing the target sees an edit. Folders not there yet end the walk
    // (Make makes them). False (with why) for a loop of links, a link that may not be
    // followed, a folder on the way that cannot be looked into, or, in a folder others can
    // write, a file of a user who is neither this one, root nor the folder's owner: reading
    // it would give this user another's password, writing it would give another this user's.
    bool Find(const fs::path& path, std::string* why);

    // Makes the folders that Find did not find, each 0700 whatever the umask (the XDG
    // base-directory rule for the folders a program makes), and, when root makes one in a
    // folder of a user, gives it to that user. A folder is made only below folders that pass
    // Refusal's checks. False with why when one cannot be made (or may not be made in).
    bool Make(std::string* why);

    // Why settings may not be read or written in this folder, or "" when they may: it and
    // every folder above it must belong to this user (or root, or this user be root), and
    // when others may write in one, it must be sticky (so that no one else can rename or
    // remove this user's files and folders there, or put others in their place). A folder
    // not there yet is not judged.
    std::string Refusal() const;

    // The folder is there (found or made): fd() may be used.
    bool There() const { return missing_.empty() && !chain_.empty(); }
    // Something stands at the file's name (a file, a folder, a FIFO ...): fileStat() is its.
    bool FileThere() const { return There() && fileThere_; }
    const struct stat& fileStat() const { return fileStat_; }

    // The open folder, to name files relative to (There() only).
    int fd() const {
        assert(There());
        return chain_.back().fd.get();
    }
    // The folder's owner and modes as they are now.
    bool FolderStat(struct stat* st) const;

    // The file's name in the folder.
    const std::string& name() const { return name_; }
    // The file as messages name it: the path given or, when a link was followed, its target.
    const fs::path& target() const { return target_; }
    // The folder as messages name it.
    fs::path folder() const;

private:
    struct Step {
        Descriptor fd;
        fs::path path;  // absolute, with no link in it
    };
    std::vector<Step> chain_;           // from the root down to the file's folder, each open
    std::vector<std::string> missing_;  // the folders below chain_ not there yet, in order
    std::string name_;
    fs::path target_;
    bool fileThere_ = false;
    struct stat fileStat_ {};
};

// True when users other than the folder's owner may write in it: others, or a group that is
// not the owner's own private group.
bool OpenToOthers(const struct stat& dir);

// A user id as messages show it.
std::string UidText(uid_t uid);

}  // namespace zp::ini_file
