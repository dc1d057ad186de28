// ini_safety_test.cpp — the settings file where it meets other users and odd file states:
// links, folders, owners, permissions and files that cannot be read, in one table of
// situations; a folder swapped for a link in the middle of a save; created folders, stale
// temporaries and a held lock.
//
// The situations that need a second user make throwaway users (useradd) when the suite
// runs as root; otherwise they are skipped, with a line saying why.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_read.h"
#include "core/system.h"
#include "ini/ini.h"
#include "ini/settings_file.h"
#include "support/file_bytes.h"
#include "support/fixture.h"
#include "win16.h"

namespace {

namespace fs = std::filesystem;

// Uses lstat, so for a symbolic link the owner and mode are those of the link, not of its target.
// If the call fails, the test is marked failed but goes on with an all-zero struct, which reads as
// owner 0 and mode 0.
struct stat LStat(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st;
}

// Each line is ended rather than separated by a newline, so no lines at all give the empty string
// that FileSystemSituations compares with when nothing should be said.
std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

// How many descriptors this process has open.
size_t OpenDescriptors() {
    // Listing the folder opens a descriptor too, and it is counted. Each call counts its own, so
    // two results can be compared although each is one higher than without the listing.
    return static_cast<size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Two throwaway users, a victim and another user, made for one test and removed after it.
class ThrowawayUsers {
public:
    // Stops at the first obstacle with the reason in why_ and ok_ still false. A user made before
    // that point keeps its made flag, so the destructor removes it even when the second one could
    // not be made.
    ThrowawayUsers() {
        if (::geteuid() != 0) {
            why_ = "not root, so no second user can be made";
            return;
        }
        // userdel is looked for as well, so that no user is made that could not be removed again.
        if (std::system("command -v useradd >/dev/null 2>&1 && command -v userdel >/dev/null") !=
            0) {
            why_ = "useradd is not installed";
            return;
        }
        // The process id keeps the names of two suites running at once apart: process 1234 makes
        // zsv1234 and zso1234.
        const std::string id = std::to_string(::getpid());
        for (auto* u : {&victim_, &other_}) {
            u->name = (u == &victim_ ? "zsv" : "zso") + id;
            // useradd takes a lock on the user database: try again while another holds it.
            bool made = false;
            // Twenty tries with 100 ms after each failed one: about two seconds of waiting before
            // the user is given up.
            for (int attempt = 0; attempt < 20 && !made; ++attempt) {
                // With --user-group each user gets a group of its own. The situations with a
                // group-writable folder rest on that: the victim's group has no other member, and
                // the other user's group does not contain the victim.
                made = std::system(("useradd --no-create-home --user-group --shell "
                                    "/usr/sbin/nologin " +
                                    u->name + " >/dev/null 2>&1")
                                       .c_str()) == 0;
                if (!made) ::usleep(100 * 1000);
            }
            // getpwnam may reuse its result on the next call, so the ids are copied out in this
            // same pass of the loop.
            const struct passwd* pw = made ? ::getpwnam(u->name.c_str()) : nullptr;
            if (!pw) {
                why_ = "useradd could not make the user " + u->name;
                return;
            }
            u->made = true;
            u->uid = pw->pw_uid;
            u->gid = pw->pw_gid;
        }
        ok_ = true;
    }
    ~ThrowawayUsers() {
        // Removes just the users marked as made, with the same retries as the constructor, and
        // gives up silently after the twentieth.
        for (auto* u : {&victim_, &other_})
            if (u->made) {
                for (int attempt = 0; attempt < 20; ++attempt) {
                    if (std::system(("userdel " + u->name + " >/dev/null 2>&1").c_str()) == 0)
                        break;
                    ::usleep(100 * 1000);
                }
            }
    }
    // True once both users exist; until then why() holds the reason.
    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }

    // The ids start as 0, which is root's, so they name this user only after made is set.
    // FileSystemSituations checks ok() before it builds a situation that uses them.
    struct User {
        std::string name;
        uid_t uid = 0;
        gid_t gid = 0;
        bool made = false;
    };
    const User& victim() const { return victim_; }
    const User& other() const { return other_; }

private:
    bool ok_ = false;
    std::string why_;
    User victim_, other_;
};

// What a write did, seen from the process that made it.
struct Outcome {
    // Taken from the child's exit status: true for 0, false for anything else.
    bool saved = false;
    std::string said;  // the lines said, one a line
};

// Adds to the common fixture a way to save under another identity. That happens in a child process
// because a process that has given up root cannot take it back, and the test still needs root to
// build and check later situations.
class IniSafety : public ztest::PlatformTest {
protected:
    // Runs body in a child process as uid:gid (uid -1: as this process), the settings in
    // folder, and gives back whether body's write saved and what the system said.
    Outcome AsUser(int uid, gid_t gid, const fs::path& folder, const std::function<bool()>& body) {
        // The pipe carries the text said and the exit status carries the result: 0 saved, 1 not
        // saved, 3 the identity could not be changed, 4 the text was not written whole.
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            // The order matters: after setuid the process no longer has the right to change its
            // groups. Clearing the supplementary groups keeps the child from reaching files
            // through those of root.
            if (uid >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 ||
                             ::setuid(static_cast<uid_t>(uid)) != 0))
                ::_exit(3);
            // The configuration is copied before the reset, which destroys the system it is read
            // from. The new system is built after the change of identity, so whatever it does on
            // starting is done as the chosen user.
            zp::Config c = sys().config();
            c.settingsDir = folder.string();
            sys_.reset();
            sys_ = std::make_unique<zp::System>(c, nullptr);
            const bool saved = body();
            // Ends the action. The service holds its lines back until then, as
            // HeldLockIsWaitedForOnceAnAction shows, so reading them earlier would miss them.
            sys().InputAwaited();
            const std::string said = Joined(sys().Said());
            ssize_t w = ::write(fds[1], said.data(), said.size());
            ::_exit(w == static_cast<ssize_t>(said.size()) ? (saved ? 0 : 1) : 4);
        }
        ::close(fds[1]);
        Outcome o;
        char buf[4096];
        // The end of the text is seen when no process holds the writing end, which is why the
        // parent closes its copy first. Reading comes before waitpid: a child with more text than
        // the pipe holds would otherwise block while the parent waited for it.
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
            o.said.append(buf, static_cast<size_t>(n));
        ::close(fds[0]);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        // Status 3, 4 or death by a signal means the situation was not really tried, so it fails
        // here rather than passing for a refused save.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1)
            << "the child failed: " << status;
        o.saved = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return o;
    }
};

// The place one situation is built in.
struct Scene {
    fs::path base;      // a folder of this situation alone
    // Set to base/settings before make runs; make may point it elsewhere, and the child is given
    // the value make leaves.
    fs::path settings;  // the settings folder
    fs::path other;     // a file that must not change (or that a link leads to)
    // Filled by Keep and compared by the unchanged check, so a situation that uses that check has
    // to call Keep in its make.
    std::string otherBefore;
    const ThrowawayUsers* users = nullptr;
    // These four read through users, which has to be set before make runs.
    uid_t vu() const { return users->victim().uid; }
    gid_t vg() const { return users->victim().gid; }
    uid_t ou() const { return users->other().uid; }
    gid_t og() const { return users->other().gid; }
    fs::path file() const { return settings / "control.ini"; }
    // Missing folders above p are created too, but they keep the suite's user as owner and the
    // mode the umask gives; uid, gid and mode go to p alone. The chmod is separate because the
    // umask would cut bits from a mode given at creation. A failed ASSERT leaves just this helper,
    // so the caller of make checks for fatal failures.
    void Folder(const fs::path& p, mode_t mode, uid_t uid, gid_t gid) const {
        fs::create_directories(p);
        ASSERT_EQ(::chown(p.c_str(), uid, gid), 0);
        ASSERT_EQ(::chmod(p.c_str(), mode), 0);
    }
    // The bytes are written first and the mode is set last, so that modes such as 0444 or 0200 do
    // not get in the way of building the file.
    void File(const fs::path& p, const std::string& bytes, mode_t mode, uid_t uid,
              gid_t gid) const {
        ztest::WriteFileBytes(p, bytes);
        ASSERT_EQ(::chown(p.c_str(), uid, gid), 0);
        ASSERT_EQ(::chmod(p.c_str(), mode), 0);
    }
    // lchown changes the owner of the link; chown would follow it and change the target. A
    // relative target counts from the folder the link lies in.
    void Link(const fs::path& to, const fs::path& at, uid_t uid, gid_t gid) const {
        fs::create_symlink(to, at);
        ASSERT_EQ(::lchown(at.c_str(), uid, gid), 0);
    }
    // Remembers the bytes as they are now, so it has to come after the file is written.
    void Keep(const fs::path& p) {
        other = p;
        otherBefore = ztest::ReadFileBytes(p);
    }
};

// Every situation: the settings are read (the protection flag), then one key is saved.
TEST_F(IniSafety, FileSystemSituations) {
    ThrowawayUsers users;
    const uid_t me = ::geteuid();
    const gid_t myGroup = ::getegid();
    // Me keeps the identity of the suite. Victim switches to the throwaway user. NonRoot switches
    // only when the suite is root, because the permission bits under test would not hold root
    // back.
    enum class Runner { Me, Victim, NonRoot };
    struct Situation {
        // More than a label: a text that starts with "root" marks a situation that needs the suite
        // to run as root and needs the throwaway users. Rewording its start changes when it is
        // skipped.
        const char* what;
        Runner runner;
        std::function<void(Scene&)> make;
        bool saved;
        const char* said;  // a part of what is said; "" for nothing said at all
        // Runs in the test process after the child has ended, so it sees what the save left on
        // disk.
        std::function<void(const Scene&)> check;
    };
    const std::string profile = "export PATH=$HOME/bin:$PATH\n";
    // Line ends are plain newlines here, which tells an edited file from a new one: the expected
    // bytes of a file the service creates have CR LF.
    const std::string settings = "[ScreenSaver.Zandrel]\nPWProtected=1\n";
    auto unchanged = [](const Scene& s) {
        EXPECT_EQ(ztest::ReadFileBytes(s.other), s.otherBefore);
    };
    const Situation situations[] = {
        {"the user's own file in a private folder", Runner::Me,
         [&](Scene& s) { s.Folder(s.settings, 0700, me, myGroup); }, true, "",
         [](const Scene& s) {
             // No file was there before, so the service made it: CR LF line ends, and mode 0600 on
             // the next line.
             EXPECT_EQ(ztest::ReadFileBytes(s.file()), "[S]\r\nk=1\r\n");
             EXPECT_EQ(LStat(s.file()).st_mode & 07777, 0600u);
         }},
        {"another user's link in a sticky shared folder, to the user's profile", Runner::Victim,
         [&](Scene& s) {
             // Mode 01777 lets everyone create entries, while the sticky bit keeps users from
             // renaming or removing those of others. Root owns the folder, so the owner of the
             // link is what decides here.
             s.Folder(s.settings, 01777, 0, 0);
             s.Folder(s.base / "home", 0700, s.vu(), s.vg());
             s.File(s.base / "home" / ".profile", profile, 0644, s.vu(), s.vg());
             // Keep comes before Link because it sets s.other, the target the link is given.
             s.Keep(s.base / "home" / ".profile");
             s.Link(s.other, s.file(), s.ou(), s.og());
         },
         false, "is a link made by another user",
         [&](const Scene& s) {
             unchanged(s);
             EXPECT_TRUE(fs::is_symlink(fs::symlink_status(s.file())));
         }},
        {"the user's own link in a sticky shared folder", Runner::Victim,
         [&](Scene& s) {
             s.Folder(s.settings, 01777, 0, 0);
             s.Folder(s.base / "home", 0700, s.vu(), s.vg());
             s.File(s.base / "home" / "zandrel.ini", settings, 0600, s.vu(), s.vg());
             s.Link(s.base / "home" / "zandrel.ini", s.file(), s.vu(), s.vg());
         },
         true, "",
         [&](const Scene& s) {
             // The save goes through the link and edits the target: the old lines stay, then come
             // a blank line and the new section, with the plain newlines the file already used.
             EXPECT_EQ(ztest::ReadFileBytes(s.base / "home" / "zandrel.ini"),
                       settings + "\n[S]\nk=1\n");
         }},
        {"another user's link as the settings folder, in a sticky shared folder", Runner::Victim,
         [&](Scene& s) {
             s.Folder(s.base / "share", 01777, 0, 0);
             s.Folder(s.base / "home", 0700, s.vu(), s.vg());
             s.settings = s.base / "share" / "zandrel";
             s.Link(s.base / "home", s.settings, s.ou(), s.og());
         },
         false, "is a link made by another user",
         [](const Scene& s) { EXPECT_FALSE(fs::exists(s.base / "home" / "control.ini")); }},
        {"another user's link higher up the way, in a sticky shared folder", Runner::Victim,
         [&](Scene& s) {
             s.Folder(s.base / "share", 01777, 0, 0);
             s.Folder(s.base / "home" / "zandrel", 0700, s.vu(), s.vg());
             // The link is in the middle of the path: share/up leads to home, so share/up/zandrel
             // is really home/zandrel, the victim's own private folder. The refusal can thus come
             // only from the link on the way.
             s.settings = s.base / "share" / "up" / "zandrel";
             s.Link(s.base / "home", s.base / "share" / "up", s.ou(), s.og());
         },
         false, "is a link made by another user",
         [](const Scene& s) {
             EXPECT_FALSE(fs::exists(s.base / "home" / "zandrel" / "control.ini"));
         }},
        {"the user's own link as the settings folder, in a sticky shared folder", Runner::Victim,
         [&](Scene& s) {
             s.Folder(s.base / "share", 01777, 0, 0);
             s.Folder(s.base / "home" / "zandrel", 0700, s.vu(), s.vg());
             s.settings = s.base / "share" / "zandrel";
             // Counted from share, where the link lies, ../home/zandrel is base/home/zandrel. This
             // covers a relative target as well as a link of the user's own.
             s.Link("../home/zandrel", s.settings, s.vu(), s.vg());
         },
         true, "",
         [](const Scene& s) {
             EXPECT_EQ(ztest::ReadFileBytes(s.base / "home" / "zandrel" / "control.ini"),
                       "[S]\r\nk=1\r\n");
         }},
        {"another user's file put in a sticky shared folder", Runner::Victim,
         [&](Scene& s) {
             s.Folder(s.settings, 01777, 0, 0);
             // Mode 0666 would let the victim write the file, so the permission bits alone do not
             // explain the refusal.
             s.File(s.file(), settings + "Password=abc\n", 0666, s.ou(), s.og());
             s.Keep(s.file());
         },
         false, "in a folder others can write): every setting reads as its default", unchanged},
        {"root in a sticky shared folder: another user's file", Runner::Me,
         [&](Scene& s) {
             s.Folder(s.settings, 01777, 0, 0);
             // Root may write any file here whatever its mode, so the refusal has to come from the
             // service's own check of the owner.
             s.File(s.file(), settings, 0666, s.ou(), s.og());
             s.Keep(s.file());
         },
         false, "belongs to another user", unchanged},
        {"root for a user: the user's settings folder a link to a folder of root", Runner::Me,
         [&](Scene& s) {
             s.Folder(s.base / "home", 0700, s.vu(), s.vg());
             s.Folder(s.base / "etc", 0755, 0, 0);
             s.settings = s.base / "home" / "zandrel";
             s.Link(s.base / "etc", s.settings, s.vu(), s.vg());
         },
         false, "which is not theirs",
         [](const Scene& s) { EXPECT_TRUE(fs::is_empty(s.base / "etc")); }},
        {"root for a user: the user's lock file a hard link to a file of root", Runner::Me,
         [&](Scene& s) {
             s.Folder(s.settings, 0700, s.vu(), s.vg());
             s.File(s.base / "shadow", "root:*:19000:0:99999:7:::\n", 0600, 0, 0);
             // The lock's name and shadow are now one file with two names. Handing the lock to the
             // user, as is done for a new one, would hand over shadow, so the save has to go
             // through without changing the owner.
             ASSERT_EQ(
                 ::link((s.base / "shadow").c_str(), (s.settings / ".control.ini.lock").c_str()),
                 0);
         },
         true, "",
         [](const Scene& s) {
             const struct stat st = LStat(s.base / "shadow");
             EXPECT_EQ(st.st_uid, 0u);
             EXPECT_EQ(st.st_gid, 0u);
         }},
        {"root for a user: the user's link to a file of root", Runner::Me,
         [&](Scene& s) {
             s.Folder(s.settings, 0700, s.vu(), s.vg());
             s.File(s.base / "shadow", "root:*:19000:0:99999:7:::\n", 0640, 0, 0);
             s.Keep(s.base / "shadow");
             s.Link(s.other, s.file(), s.vu(), s.vg());
         },
         false, "which is not theirs", unchanged},
        {"root for a user: the user's file keeps its owner, group and mode", Runner::Me,
         [&](Scene& s) {
             s.Folder(s.settings, 0700, s.vu(), s.vg());
             s.File(s.file(), settings, 0640, s.vu(), s.vg());
         },
         true, "",
         [&](const Scene& s) {
             // The new contents arrive by renaming a temporary into place, and that temporary is
             // made by root. Owner, group and mode stay as they were only if the save carries them
             // over.
             const struct stat st = LStat(s.file());
             EXPECT_EQ(st.st_uid, s.vu());
             EXPECT_EQ(st.st_gid, s.vg());
             EXPECT_EQ(st.st_mode & 07777, 0640u);
         }},
        {"root for a user: a new file and its lock are the user's", Runner::Me,
         [&](Scene& s) { s.Folder(s.settings, 0700, s.vu(), s.vg()); }, true, "",
         [&](const Scene& s) {
             EXPECT_EQ(LStat(s.file()).st_uid, s.vu());
             EXPECT_EQ(LStat(s.settings / ".control.ini.lock").st_uid, s.vu());
         }},
        {"a settings folder of another user", Runner::Victim,
         [&](Scene& s) { s.Folder(s.settings, 01777, s.ou(), s.og()); }, false,
         "belongs to another user", [](const Scene& s) { EXPECT_FALSE(fs::exists(s.file())); }},
        {"a settings folder of another user, with their file in it", Runner::Victim,
         [&](Scene& s) {
             s.Folder(s.settings, 0755, s.ou(), s.og());
             s.File(s.file(), settings + "Password=abc\n", 0644, s.ou(), s.og());
             s.Keep(s.file());
         },
         false, ")): every setting reads as its default", unchanged},
        {"a folder above the settings folder belongs to another user", Runner::Victim,
         [&](Scene& s) {
             // Folder creates theirs as root's and gives just mine to the victim; the chown on the
             // next line then hands theirs to the other user.
             s.Folder(s.base / "theirs" / "mine", 0700, s.vu(), s.vg());
             ASSERT_EQ(::chown((s.base / "theirs").c_str(), s.ou(), s.og()), 0);
             s.settings = s.base / "theirs" / "mine";
         },
         false, "theirs belongs to another user",
         [](const Scene& s) { EXPECT_FALSE(fs::exists(s.file())); }},
        {"a folder above the settings folder that others may only pass through", Runner::Victim,
         [&](Scene& s) {
             // With 0711 the victim can pass through the folder but not read it, so a check of the
             // path that needed to open it for reading would fail.
             s.Folder(s.base / "pass", 0711, 0, 0);
             s.Folder(s.base / "pass" / "mine", 0700, s.vu(), s.vg());
             s.settings = s.base / "pass" / "mine";
         },
         true, "",
         [](const Scene& s) { EXPECT_EQ(ztest::ReadFileBytes(s.file()), "[S]\r\nk=1\r\n"); }},
        {"a settings folder its user may write and pass through but not list", Runner::NonRoot,
         [&](Scene& s) {
             const uid_t u = me == 0 ? s.vu() : me;
             const gid_t g = me == 0 ? s.vg() : myGroup;
             // With 0300 files can be made and opened by name, but the folder cannot be listed.
             // Looking for stale temporaries needs a listing, and the save has to succeed without
             // one.
             s.Folder(s.settings, 0300, u, g);
         },
         true, "",
         [](const Scene& s) { EXPECT_EQ(ztest::ReadFileBytes(s.file()), "[S]\r\nk=1\r\n"); }},
        {"a folder above the settings folder others can write, not sticky", Runner::Me,
         [&](Scene& s) {
             // The open folder gets its 0777 separately because Folder sets the mode of the last
             // folder only. Without the sticky bit anyone could rename mine and put something else
             // in its place, however private mine is.
             s.Folder(s.base / "open" / "mine", 0700, me, myGroup);
             ASSERT_EQ(::chmod((s.base / "open").c_str(), 0777), 0);
             s.settings = s.base / "open" / "mine";
         },
         false, "open can be written by other users and is not sticky",
         [](const Scene& s) { EXPECT_FALSE(fs::exists(s.file())); }},
        {"a folder others can write, not sticky", Runner::Me,
         [&](Scene& s) { s.Folder(s.settings, 0777, me, myGroup); }, false,
         "can be written by other users and is not sticky",
         [](const Scene& s) { EXPECT_FALSE(fs::exists(s.file())); }},
        {"a folder its group can write, the group another user's", Runner::Victim,
         [&](Scene& s) { s.Folder(s.settings, 0770, s.vu(), s.og()); }, false,
         "can be written by other users and is not sticky",
         [](const Scene& s) { EXPECT_FALSE(fs::exists(s.file())); }},
        {"a folder its group can write, the group the user's own (a umask of 002)", Runner::Victim,
         [&](Scene& s) { s.Folder(s.settings, 0770, s.vu(), s.vg()); }, true, "",
         [](const Scene& s) { EXPECT_EQ(ztest::ReadFileBytes(s.file()), "[S]\r\nk=1\r\n"); }},
        {"a FIFO", Runner::Me,
         [&](Scene& s) {
             s.Folder(s.settings, 0700, me, myGroup);
             // An ordinary open for reading would wait here for a writer that never comes, and the
             // test would wait with it for the child's text.
             ASSERT_EQ(::mkfifo(s.file().c_str(), 0600), 0);
         },
         false, "(not a regular file): every setting reads as its default",
         [](const Scene& s) { EXPECT_TRUE(fs::is_fifo(s.file())); }},
        {"a folder in its place", Runner::Me,
         [&](Scene& s) { s.Folder(s.file(), 0700, me, myGroup); }, false,
         "(a folder, not a regular file)",
         [](const Scene& s) { EXPECT_TRUE(fs::is_directory(s.file())); }},
        {"a file over the size limit", Runner::Me,
         [&](Scene& s) {
             s.Folder(s.settings, 0700, me, myGroup);
             s.File(s.file(), settings, 0600, me, myGroup);
             // One byte over the limit: 16777217 bytes against the 16777216 named in the expected
             // message. The settings at the start are valid, so size is the sole reason for the
             // refusal.
             fs::resize_file(s.file(), zp::kMaxSettingsBytes + 1);
         },
         false, "(larger than 16777216 bytes)",
         [](const Scene& s) { EXPECT_EQ(fs::file_size(s.file()), zp::kMaxSettingsBytes + 1); }},
        {"a file the user may not read", Runner::NonRoot,
         [&](Scene& s) {
             const uid_t u = me == 0 ? s.vu() : me;
             const gid_t g = me == 0 ? s.vg() : myGroup;
             s.Folder(s.settings, 0700, u, g);
             // Mode 0200 allows writing but not reading. A save that went ahead could not know the
             // other lines of the file and would lose them, so it is refused and the file keeps
             // its mode.
             s.File(s.file(), settings, 0200, u, g);
         },
         false, "(Permission denied): every setting reads as its default",
         [](const Scene& s) { EXPECT_EQ(LStat(s.file()).st_mode & 07777, 0200u); }},
        {"a read-only file", Runner::Me,
         [&](Scene& s) {
             s.Folder(s.settings, 0700, me, myGroup);
             // The folder is writable, so replacing the file by a rename would work in spite of
             // 0444, and root could even write it directly. The service has to look at the mode
             // itself.
             s.File(s.file(), settings, 0444, me, myGroup);
             s.Keep(s.file());
         },
         false, "the file is read-only",
         [&](const Scene& s) {
             unchanged(s);
             EXPECT_EQ(LStat(s.file()).st_mode & 07777, 0444u);
         }},
    };
    // A second user reaches the test's folders only when every folder above them lets others
    // pass (a TMPDIR made by `mktemp -d` does not): then those situations cannot be set up.
    std::string closedAbove;
    // Starts above the test's own folder and climbs to the root, where parent_path gives the same
    // path again and the break ends the loop. If several folders are closed, the highest one is
    // named in the message.
    for (fs::path p = dir().parent_path(); !p.empty(); p = p.parent_path()) {
        if ((LStat(p).st_mode & S_IXOTH) == 0) closedAbove = p.string();
        if (p == p.root_path()) break;
    }
    int n = 0;
    for (const auto& c : situations) {
        // Situations whose text starts with "root" run as the suite's user but build files owned
        // by the throwaway users, so they need them too.
        const bool needsUsers = c.runner == Runner::Victim ||
                                (c.runner == Runner::NonRoot && me == 0) ||
                                std::string(c.what).rfind("root", 0) == 0;
        if (needsUsers && !closedAbove.empty()) {
            std::printf("skipped \"%s\": other users cannot pass %s, above the test's folder\n",
                        c.what, closedAbove.c_str());
            continue;
        }
        if (std::string(c.what).rfind("root", 0) == 0 && me != 0) {
            std::printf("skipped \"%s\": the suite does not run as root\n", c.what);
            continue;
        }
        if (needsUsers && !users.ok()) {
            std::printf("skipped \"%s\": %s\n", c.what, users.why().c_str());
            continue;
        }
        SCOPED_TRACE(c.what);
        Scene s;
        s.users = &users;
        s.base = dir() / ("situation" + std::to_string(++n));
        fs::create_directories(s.base);
        // The default, set before make so that make can build in it or replace it.
        s.settings = s.base / "settings";
        c.make(s);
        // A fatal failure inside make returns only from make or its helper. Without this check the
        // save would run on a half-built situation.
        if (::testing::Test::HasFatalFailure()) return;
        const bool asVictim =
            c.runner == Runner::Victim || (c.runner == Runner::NonRoot && me == 0);
        Outcome o =
            AsUser(asVictim ? static_cast<int>(users.victim().uid) : -1,
                   asVictim ? users.victim().gid : 0, s.settings, [] {
                       // The value is dropped; the read is made for what it causes to be said,
                       // such as "every setting reads as its default".
                       GetPrivateProfileInt("ScreenSaver.Zandrel", "PWProtected", 0, "control.ini");
                       return WritePrivateProfileString("S", "k", "1", "control.ini") != 0;
                   });
        EXPECT_EQ(o.saved, c.saved) << c.what << "\n" << o.said;
        // An empty text demands complete silence; any other is looked for as a part of what was
        // said.
        if (c.said[0]) {
            EXPECT_NE(o.said.find(c.said), std::string::npos) << c.what << ": " << o.said;
            if (!c.saved) {
                // The section and key come before the bracket that opens the reason.
                EXPECT_NE(o.said.find(": [S] k ("), std::string::npos)
                    << c.what << ": the line names what was not saved: " << o.said;
            }
        } else {
            EXPECT_EQ(o.said, "") << c.what;
        }
        c.check(s);
    }
}

// Root saving for a user (sudo, or a configure run as root) checks the user's settings folder
// and the folders above it, then writes there. The user can rename those folders at any
// moment: if the user swapped the settings folder, or a folder above it, for a link to a
// folder of root's between the checks and the write, a save by path would write (its lock,
// its temporary, the new file) in root's folder and read root's file. The save works in the
// folder it checked, wherever that folder has moved to since, and root's stays as it was.
TEST_F(IniSafety, FolderSwappedDuringASaveIsNotWrittenIn) {
    using zp::ini_file::SaveStep;
    const struct {
        const char* what;
        // The point in the save at which the hook makes the swap.
        SaveStep step;
        bool above;  // the folder above the settings folder is swapped, not the folder itself
    } cases[] = {
        {"the settings folder, once checked", SaveStep::FolderChecked, false},
        {"the settings folder, once locked", SaveStep::Locked, false},
        {"the settings folder, before the rename", SaveStep::TemporaryWritten, false},
        {"the folder above, once checked", SaveStep::FolderChecked, true},
        {"the folder above, once locked", SaveStep::Locked, true},
        {"the folder above, before the rename", SaveStep::TemporaryWritten, true},
    };
    const std::string rootsFile = "[T]\nx=root\n";
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path base = dir() / ("race" + std::to_string(++n));
        const fs::path settings = base / "up" / "zandrel";
        const fs::path roots = base / "roots";  // root's folder, with a zandrel folder in it
        fs::create_directories(settings);
        fs::create_directories(roots / "zandrel");
        ztest::WriteFileBytes(settings / "control.ini", "[S]\nk=0\n");
        ztest::WriteFileBytes(roots / "zandrel" / "control.ini", rootsFile);
        // When the folder above is swapped, up becomes up.moved and a new link up leads to roots.
        // Otherwise up/zandrel becomes up/zandrel.moved and the link leads to roots/zandrel.
        // Either way the old path to control.ini now ends at root's file.
        const fs::path swapped = c.above ? base / "up" : settings;
        const fs::path moved = swapped.string() + ".moved";
        bool swappedThen = false;
        // The hook captures locals of this pass by reference, so it has to be taken out before
        // they go; that is done ahead of the ASSERT below, which may return early. The flag limits
        // the swap to one even if the step is reported again.
        zp::ini_file::SetSaveStepHookForTests([&](SaveStep step) {
            if (step != c.step || swappedThen) return;
            fs::rename(swapped, moved);
            fs::create_symlink(c.above ? roots : roots / "zandrel", swapped);
            swappedThen = true;
        });
        zp::Config config = sys().config();
        config.settingsDir = settings.string();
        sys_.reset();
        sys_ = std::make_unique<zp::System>(config, nullptr);
        // Counted after the new system is built, so that whatever it opens on starting is not
        // taken for a leak of the save.
        const size_t descriptors = OpenDescriptors();
        const bool saved = WritePrivateProfileString("S", "k", "1", "control.ini");
        EXPECT_EQ(OpenDescriptors(), descriptors) << "every folder and file of the save closed";
        zp::ini_file::SetSaveStepHookForTests(nullptr);
        sys().InputAwaited();
        ASSERT_TRUE(swappedThen) << "the save never reached the step";
        // Where the folder the save checked is now: up.moved/zandrel or up/zandrel.moved.
        const fs::path checked = c.above ? moved / "zandrel" : moved;
        EXPECT_TRUE(saved) << Joined(sys().Said());
        EXPECT_EQ(ztest::ReadFileBytes(checked / "control.ini"), "[S]\nk=1\n");
        // Root's file has x in [T] and no [S], so a save that read it or wrote to it would show in
        // one of these two comparisons.
        EXPECT_EQ(ztest::ReadFileBytes(roots / "zandrel" / "control.ini"), rootsFile);
        std::vector<std::string> inRoots;
        for (const auto& e : fs::directory_iterator(roots / "zandrel"))
            inRoots.push_back(e.path().filename().string());
        EXPECT_EQ(inRoots, std::vector<std::string>{"control.ini"})
            << "no lock file or temporary in root's folder";
    }
}

// Folders the service makes are private whatever the umask.
TEST_F(IniSafety, CreatedFoldersAreTheUsersAlone) {
    // Neither config nor zandrel exists yet, so the service has to make two levels, and both are
    // checked.
    const fs::path settings = dir() / "config" / "zandrel";
    zp::Config c = sys().config();
    c.settingsDir = settings.string();
    sys_.reset();
    sys_ = std::make_unique<zp::System>(c, nullptr);
    // A umask of 0 removes no bits, so the modes seen below are exactly those the service asked
    // for. It is put back before the checks, whatever the write returned.
    const mode_t old = ::umask(0);
    const BOOL ok = WritePrivateProfileString("S", "k", "1", "control.ini");
    ::umask(old);
    EXPECT_TRUE(ok);
    EXPECT_EQ(LStat(dir() / "config").st_mode & 07777, 0700u);
    EXPECT_EQ(LStat(settings).st_mode & 07777, 0700u);
    EXPECT_EQ(LStat(settings / "control.ini").st_mode & 07777, 0600u);
}

// Stale temporaries are only those the service names: files of the user that merely look
// alike stay.
TEST_F(IniSafety, OnlyTheServicesOwnTemporariesAreRemoved) {
    ztest::WriteFileBytes(dir() / "control.ini", "[S]\nk=0\n");
    // Near misses of the service's naming: other words after the file's name, the right prefix
    // with three characters where the stale one below has six, and a name without the leading dot.
    const std::vector<std::string> others = {".control.ini.backup", ".control.ini.2026v1",
                                             ".control.ini.zandrel-save-abc", "control.ini.old"};
    for (const auto& name : others) ztest::WriteFileBytes(dir() / name, "keep me");
    const fs::path stale = dir() / ".control.ini.zandrel-save-Ab12Cd";
    ztest::WriteFileBytes(stale, "half a file");
    // The clearing happens as part of an ordinary successful save; nothing else is called for it.
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "1", "control.ini"));
    EXPECT_FALSE(fs::exists(stale));
    for (const auto& name : others)
        EXPECT_EQ(ztest::ReadFileBytes(dir() / name), "keep me") << name;
}

// A lock held by another program is waited for once in an action: once it could not be
// had, the action's other writes fail at once, even when the lock is free by then, and the
// one line said names every key not saved. The next action tries again.
TEST_F(IniSafety, HeldLockIsWaitedForOnceAnAction) {
    ztest::WriteFileBytes(dir() / "control.ini", "[ScreenSaver.Zandrel]\nxVelocity=3\n");
    // Short, to keep the test quick; the same 100 ms is expected in the line said at the end.
    sys().ini().SetLockWait(std::chrono::milliseconds(100));
    // No save has run yet, so the lock file is created here under the name the service uses.
    int fd = ::open((dir() / ".control.ini.lock").c_str(), O_RDONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // another open file: it excludes this process too
    EXPECT_FALSE(WritePrivateProfileString("ScreenSaver.Zandrel", "xVelocity", "9", "control.ini"));
    ::close(fd);  // free now, but the action has given up on it
    EXPECT_FALSE(WritePrivateProfileString("ScreenSaver.Zandrel", "Sound", "0", "control.ini"));
    EXPECT_FALSE(
        WritePrivateProfileString("ScreenSaver.Zandrel", "PWProtected", "1", "control.ini"));
    // None of the three refused writes may have reached the file, not even the two made after the
    // lock was free.
    EXPECT_EQ(ztest::ReadFileBytes(dir() / "control.ini"), "[ScreenSaver.Zandrel]\nxVelocity=3\n");
    EXPECT_TRUE(sys().Said().empty()) << "said once the action is done";
    // Ends the action: the line is said now, and the failed wait is forgotten, which lets the
    // write at the end of the test succeed.
    sys().InputAwaited();
    ASSERT_EQ(sys().Said().size(), 1u) << Joined(sys().Said());
    const std::string& line = sys().Said()[0];
    // The keys stand in the order of the writes, under a single mention of their section.
    EXPECT_NE(line.find("not saved to " + (dir() / "control.ini").string() +
                        ": [ScreenSaver.Zandrel] xVelocity, Sound, PWProtected ("),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("stayed held by another program for 100 ms"), std::string::npos) << line;
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver.Zandrel", "Sound", "0", "control.ini"));
}

}  // namespace
