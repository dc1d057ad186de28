// settings_folder.cpp — walking to the folder of a settings file one name at a time,
// judging its links, folders and owners, and holding it open.
#include "ini/settings_folder.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace zp::ini_file {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

int Descriptor::Release() { return std::exchange(fd_, -1); }

std::string UidText(uid_t uid) { return std::to_string(static_cast<unsigned long>(uid)); }

namespace {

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

#ifdef __EMSCRIPTEN__
// The web page's files are its own, in its memory: no other user can change a folder there,
// and the folders above the settings (the root among them) are 0777. Its file system knows
// no descriptor that only names a file, so folders are opened for reading, and links are
// read by their name in their folder.
constexpr bool kFoldersAbove = false;
constexpr int kNameOnly = O_RDONLY;
#else
constexpr bool kFoldersAbove = true;
// A descriptor that names a folder or a link without opening its contents: a folder this
// user may only pass through (mode 0711) opens too, and a FIFO is never opened.
constexpr int kNameOnly = O_PATH;
#endif

// Looks at name in the folder parent without following a link there. Gives 0, what stands
// there in *st and, for a folder or a link, a descriptor of it in *fd; or the error.
int LookAt(int parent, const std::string& name, Descriptor* fd, struct stat* st) {
#ifdef __EMSCRIPTEN__
    if (::fstatat(parent, name.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(st->st_mode)) return 0;
    *fd = Descriptor(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd->open() ? 0 : errno;
#else
    *fd = Descriptor(::openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd->open()) return errno;
    return ::fstat(fd->get(), st) == 0 ? 0 : errno;
#endif
}

// The text of the link name in the folder parent, which LookAt opened as link.
bool ReadLinkText(int parent, const std::string& name, const Descriptor& link, std::string* text) {
#ifdef __EMSCRIPTEN__
    (void)link;
    const int at = parent;
    const char* of = name.c_str();
#else
    (void)parent;
    (void)name;
    const int at = link.get();
    const char* of = "";  // the link the descriptor names, whatever has its name now
#endif
    std::string buf(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(at, of, buf.data(), buf.size());
        if (n < 0) return false;
        if (static_cast<size_t>(n) < buf.size()) {
            buf.resize(static_cast<size_t>(n));
            *text = std::move(buf);
            return true;
        }
        if (buf.size() >= 65536) {
            errno = ENAMETOOLONG;
            return false;
        }
        buf.resize(buf.size() * 2);
    }
}

// Whether a link may be followed, as the kernel's protected links would allow: a link of
// this user or root, or one in a folder that no one but its owner can write (in a sticky
// folder, also a link of the folder's owner). A link of another user must, in the end, lead
// to a file of that same user (checked at the end of the walk).
bool MayFollow(const fs::path& link, const struct stat& lst, const struct stat& dir,
               std::string* why) {
    const uid_t me = ::geteuid();
    if (lst.st_uid == me || lst.st_uid == 0) return true;
    if (!OpenToOthers(dir) || ((dir.st_mode & S_ISVTX) && dir.st_uid == lst.st_uid)) return true;
    *why = link.string() + " is a link made by another user (uid " + UidText(lst.st_uid) +
           ") in a folder others can write";
    return false;
}

// The names of a path to walk, the next one last; "" and "." name nothing.
void PushNames(const fs::path& names, std::vector<std::string>* rest) {
    std::vector<std::string> in;
    for (const auto& n : names.relative_path()) {
        std::string s = n.string();
        if (!s.empty() && s != ".") in.push_back(std::move(s));
    }
    rest->insert(rest->end(), in.rbegin(), in.rend());
}

}  // namespace

bool OpenToOthers(const struct stat& dir) {
    if (dir.st_mode & S_IWOTH) return true;
    return (dir.st_mode & S_IWGRP) && !PrivateGroupOf(dir.st_gid, dir.st_uid);
}

bool SettingsFolder::Find(const fs::path& path, std::string* why) {
    chain_.clear();
    missing_.clear();
    name_.clear();
    fileThere_ = false;
    std::error_code ec;
    const fs::path whole = fs::absolute(path, ec);
    if (ec) {
        *why = "cannot tell where " + path.string() + " is: " + ec.message();
        return false;
    }
    Descriptor root(::open("/", kNameOnly | O_DIRECTORY | O_CLOEXEC));
    if (!root.open()) {
        *why = std::string("cannot open the root folder: ") + std::strerror(errno);
        return false;
    }
    chain_.push_back({std::move(root), whole.root_path()});

    std::vector<std::string> rest;  // the names still to walk, the next one last
    PushNames(whole, &rest);
    std::vector<uid_t> strangers;  // owners of the followed links that are neither us nor root
    bool followed = false;
    int hops = 0;
    const uid_t me = ::geteuid();
    while (!rest.empty()) {
        std::string name = std::move(rest.back());
        rest.pop_back();
        const bool last = rest.empty();
        if (name == "..") {
            // The chain holds no link, so its folder's parent is the one above it in the chain.
            if (!missing_.empty()) {
                missing_.pop_back();
            } else if (chain_.size() > 1) {
                chain_.pop_back();
            }
            continue;
        }
        if (!missing_.empty()) {
            // Below a folder not there yet nothing is there, link or not.
            if (last) {
                name_ = std::move(name);
            } else {
                missing_.push_back(std::move(name));
            }
            continue;
        }
        const Step& at = chain_.back();
        const fs::path next = at.path / name;
        Descriptor fd;
        struct stat st {};
        if (const int e = LookAt(at.fd.get(), name, &fd, &st); e != 0) {
            if (e != ENOENT) {
                *why = last ? std::string(std::strerror(e))
                            : "cannot look into " + next.string() + ": " + std::strerror(e);
                return false;
            }
            if (last) {
                name_ = std::move(name);
            } else {
                missing_.push_back(std::move(name));
            }
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            if (++hops > 40) {
                *why = "too many levels of symbolic links at " + path.string();
                return false;
            }
            struct stat dir {};
            if (::fstat(at.fd.get(), &dir) != 0) {
                *why = "cannot look at the folder of the link " + next.string() + ": " +
                       std::strerror(errno);
                return false;
            }
            if (!MayFollow(next, st, dir, why)) return false;
            if (st.st_uid != me && st.st_uid != 0) strangers.push_back(st.st_uid);
            std::string to;
            if (!ReadLinkText(at.fd.get(), name, fd, &to)) {
                *why = "cannot follow the link " + next.string() + ": " + std::strerror(errno);
                return false;
            }
            const fs::path toPath(to);
            if (toPath.is_absolute()) chain_.resize(1);
            PushNames(toPath, &rest);
            followed = true;
            continue;
        }
        if (last) {
            name_ = std::move(name);
            fileThere_ = true;
            fileStat_ = st;
        } else if (S_ISDIR(st.st_mode)) {
            chain_.push_back({std::move(fd), next});
        } else {
            // A file where a folder should be: the way ends here, as at a missing folder.
            missing_.push_back(std::move(name));
        }
    }
    if (name_.empty()) {
        *why = path.string() + " names no file";
        return false;
    }
    fs::path reached = chain_.back().path;
    for (const auto& m : missing_) reached /= m;
    reached /= name_;
    target_ = followed ? reached : path;

    // A file reached through another user's link must be that user's own (or not yet there,
    // in a folder of that user): the link gives nothing its maker could not write.
    struct stat dir {};
    const bool dirThere = There() && FolderStat(&dir);
    const uid_t owner = fileThere_ ? fileStat_.st_uid : dirThere ? dir.st_uid : 0;
    for (uid_t u : strangers) {
        if (owner != u) {
            *why = "a link made by another user (uid " + UidText(u) + ") leads to " +
                   target_.string() + ", which is not theirs";
            return false;
        }
    }
    // In a folder others can write, a file of neither this user, root nor the folder's owner
    // was put there by someone else (the kernel's protected regular files).
    if (fileThere_ && dirThere && fileStat_.st_uid != me && fileStat_.st_uid != 0 &&
        fileStat_.st_uid != dir.st_uid && OpenToOthers(dir)) {
        *why = target_.string() + " belongs to another user (uid " + UidText(fileStat_.st_uid) +
               ") in a folder others can write";
        return false;
    }
    return true;
}

bool SettingsFolder::Make(std::string* why) {
    if (missing_.empty()) return true;
    if (std::string refused = Refusal(); !refused.empty()) {
        *why = std::move(refused);
        return false;
    }
    for (const auto& name : missing_) {
        const Step& parent = chain_.back();
        const fs::path path = parent.path / name;
        const bool made = ::mkdirat(parent.fd.get(), name.c_str(), 0700) == 0;
        if (!made && errno != EEXIST) {
            *why = "cannot create " + path.string() + ": " + std::strerror(errno);
            return false;
        }
        // A folder made by another program since the walk is used as found: Refusal judges it.
        Descriptor fd(::openat(parent.fd.get(), name.c_str(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.open()) {
            *why = "cannot create " + path.string() + ": " + std::strerror(errno);
            return false;
        }
        if (made) {
            if (::fchmod(fd.get(), 0700) != 0) {
                *why = "cannot make " + path.string() + " private: " + std::strerror(errno);
                return false;
            }
            // Root making a folder for a user (in a folder of theirs) gives it to them, so
            // that the user's own next run can use it.
            struct stat up {};
            if (::geteuid() == 0 && ::fstat(parent.fd.get(), &up) == 0 && up.st_uid != 0)
                (void)::fchown(fd.get(), up.st_uid, up.st_gid);
        }
        chain_.push_back({std::move(fd), path});
    }
    missing_.clear();
    return true;
}

std::string SettingsFolder::Refusal() const {
    // The folder and each folder above it, as ssh's StrictModes checks them: whoever may
    // rename a folder on the way could put a folder of their own in its place.
    const uid_t me = ::geteuid();
    for (size_t i = chain_.size(); i-- > 0;) {
        const bool own = i + 1 == chain_.size() && missing_.empty();
        if (!kFoldersAbove && !own) break;
        const fs::path shown = own ? folder() : chain_[i].path;
        struct stat st {};
        if (::fstat(chain_[i].fd.get(), &st) != 0)
            return "cannot look at the folder " + shown.string() + ": " + std::strerror(errno);
        if (me != 0 && st.st_uid != me && st.st_uid != 0)
            return "the folder " + shown.string() + " belongs to another user (uid " +
                   UidText(st.st_uid) + ")";
        if (OpenToOthers(st) && !(st.st_mode & S_ISVTX))
            return "the folder " + shown.string() +
                   " can be written by other users and is not sticky";
    }
    return "";
}

bool SettingsFolder::FolderStat(struct stat* st) const { return There() && ::fstat(fd(), st) == 0; }

fs::path SettingsFolder::folder() const {
    return target_.parent_path().empty() ? fs::path(".") : target_.parent_path();
}

}  // namespace zp::ini_file
