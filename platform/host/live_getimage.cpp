// live_getimage.cpp — a pixmap handed to xscreensaver-getimage, and read back.
#include "host/live_getimage.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "host/live_xlib.h"

// Gets a picture by running an external program that draws into a pixmap made here, then copying
// that pixmap into memory. PictureFromHelper does the X work at both ends and RunHelper runs the
// child process between them, handing over only the window and pixmap ids as text. The order
// matters: the old name property is gone and the pixmap exists on the server before the child
// starts, and the pixmap is freed only after RunHelper returns. Each failure leaves the image
// empty, and where there is something to report, a reason in why.
extern char** environ;

namespace zp {

namespace {

constexpr const char* kHelperName = "xscreensaver-getimage";
// Where Debian puts it (package xscreensaver-data); the daemon puts this folder first on its
// hacks' PATH.
constexpr const char* kHackFolder = "/usr/libexec/xscreensaver";
// The property the helper sets on the window to name what it painted ("desktop", or the
// picture file's name); it sets none when it paints colour bars.
constexpr const char* kImageNameProperty = "_SCREENSAVER_IMAGE_FILENAME";

// The regular-file test is needed because access with X_OK also succeeds on a directory that may
// be searched.
bool Executable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Takes the first match in PATH order and tries the fixed folder only after that; an empty string
// means not found. With PATH "/a::/b", at goes 0, 3, 4 and then 7, past the size of 6: "/a" and
// "/b" are tried and the empty entry between them is skipped.
std::string FindHelper() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(at, end - at);
        if (!dir.empty() && Executable(dir + "/" + kHelperName)) return dir + "/" + kHelperName;
        at = end + 1;
    }
    const std::string fallback = std::string(kHackFolder) + "/" + kHelperName;
    return Executable(fallback) ? fallback : std::string();
}

std::string Hex(unsigned long id) {
    // Room for "0x", the 16 digits of a 64-bit id and the terminator, 19 bytes in all.
    char s[24];
    std::snprintf(s, sizeof s, "0x%lx", id);
    return s;
}

// Runs the helper on window and pixmap; true when it ended by itself with exit code 0 in time.
bool RunHelper(const std::string& helper, Window window, Pixmap pixmap, uint32_t timeoutMs,
               const std::function<bool()>& stopped, std::string& why) {
    // FindHelper always joins folder and name with a slash, so find_last_of finds one.
    const std::string folder = helper.substr(0, helper.find_last_of('/'));
    const char* path = std::getenv("PATH");
    // An unset or empty PATH adds no colon, since a trailing one would stand for the current
    // directory.
    std::string pathEntry = "PATH=" + folder + (path && *path ? std::string(":") + path : "");
    std::vector<std::string> envText;
    for (char** e = environ; e && *e; ++e)
        if (std::string(*e).rfind("PATH=", 0) != 0) envText.emplace_back(*e);
    envText.push_back(pathEntry);
    // envp points into the strings of envText, so it is filled only once envText has stopped
    // growing; a later push_back could move them.
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string a0 = helper, a1 = Hex(window), a2 = Hex(pixmap);
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};

    // What it prints (its notes and complaints) would only clutter the daemon's log.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attrs;
    posix_spawnattr_init(&attrs);
    // Group 0 makes the child the leader of a new group whose id is its own pid, which is what
    // lets kill(-pid) below reach its descendants too. A blocked mask and ignored signals would
    // otherwise be inherited through exec, so both are reset.
    posix_spawnattr_setflags(
        &attrs, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attrs, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attrs, &none);
    posix_spawnattr_setsigdefault(&attrs, &all);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, helper.c_str(), &files, &attrs, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attrs);
    if (spawned != 0) {
        why = helper + " could not be started";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        // WNOHANG keeps the loop free to check the deadline and stopped between looks, about every
        // 5 ms.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) {
            why = helper + " was lost";
            return false;
        }
        const bool late = std::chrono::steady_clock::now() >= deadline;
        if (late || stopped()) {
            // It and whatever it started (the picture file's helper) end together.
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // A run that was only stopped leaves why empty, so no complaint is made about it.
            if (late)
                why = helper + " gave no picture within " + std::to_string(timeoutMs / 1000) + " s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The exit code means something only when WIFEXITED holds, hence the test before each use.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = helper + (WIFEXITED(status)
                            ? " failed (exit code " + std::to_string(WEXITSTATUS(status)) + ")"
                            : std::string(" ended by a signal"));
        return false;
    }
    return true;
}

}  // namespace

HelperPicture PictureFromHelper(uint64_t id, uint32_t timeoutMs, std::function<bool()> stopped) {
    HelperPicture out;
    const std::string helper = FindHelper();
    if (helper.empty()) {
        out.why = std::string(kHelperName) + " is not installed (package xscreensaver-data)";
        return out;
    }
    // The unique_ptr closes the connection on every return path.
    std::unique_ptr<Display, int (*)(Display*)> dpy(XOpenDisplay(nullptr), XCloseDisplay);
    if (!dpy) {
        out.why = "the display could not be opened";
        return out;
    }
    const Window window = static_cast<Window>(id);
    ClearXFailure();
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(dpy.get(), window, &attrs) || XFailed() || attrs.width <= 0 ||
        attrs.height <= 0 || !attrs.visual) {
        out.why = "the window " + Hex(window) + " cannot be looked at";
        return out;
    }
    // A name left by an earlier picture in the same window (the settings tool's preview) must
    // not pass for this one's.
    const Atom nameProperty = XInternAtom(dpy.get(), kImageNameProperty, False);
    // The XSync below also sends this deletion, so it reaches the server before the helper can set
    // a new name.
    XDeleteProperty(dpy.get(), window, nameProperty);
    const Pixmap pixmap =
        XCreatePixmap(dpy.get(), window, static_cast<unsigned>(attrs.width),
                      static_cast<unsigned>(attrs.height), static_cast<unsigned>(attrs.depth));
    XSync(dpy.get(), False);
    // X errors arrive asynchronously, so a failed XCreatePixmap shows only after the XSync; the id
    // it returned proves nothing.
    if (XFailed()) {
        out.why = "no pixmap could be made for it";
        return out;
    }
    if (RunHelper(helper, window, pixmap, timeoutMs, stopped, out.why)) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Only the property's existence counts: the call returns Success for a missing one too,
        // with type None. The data is freed unread.
        const bool named =
            XGetWindowProperty(dpy.get(), window, nameProperty, 0, 256, False, AnyPropertyType,
                               &type, &format, &count, &after, &data) == Success &&
            type != None;
        if (data) XFree(data);
        // Without a name the helper succeeded but painted no real picture, so both image and why
        // stay empty.
        if (named) {
            XImage* img = XGetImage(dpy.get(), pixmap, 0, 0, static_cast<unsigned>(attrs.width),
                                    static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
            XSync(dpy.get(), False);
            if (!img || XFailed())
                out.why = "its picture could not be read back";
            else if (!ImagePixels(img, attrs.width, attrs.height, attrs.visual->red_mask,
                                  attrs.visual->green_mask, attrs.visual->blue_mask, out.image))
                out.why = "the screen is not a true-colour one";
            if (img) XDestroyImage(img);
            out.width = attrs.width;
            out.height = attrs.height;
            // Keeps the size at 0 by 0 whenever there is no image, whichever step above failed.
            if (out.image.empty()) out.width = out.height = 0;
        }
    }
    XFreePixmap(dpy.get(), pixmap);
    XSync(dpy.get(), False);
    return out;
}

}  // namespace zp
