// live_wait.cpp — sleeping on the X connection and the signal pipe.
#include "host/live_wait.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace zp {

XConnectionWait::Woke XConnectionWait::Sleep(int ms) {
    if (XEventsQueued(dpy_, QueuedAlready) > 0) return Woke::Events;
    pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int n = ::poll(fds, wakeFd_ >= 0 ? 2 : 1, ms);
    if (n < 0) return errno == EINTR ? Woke::Wake : Woke::Timeout;
    if (n == 0) return Woke::Timeout;
    if (wakeFd_ >= 0 && (fds[1].revents & POLLIN)) {
        char bytes[16];
        if (::read(wakeFd_, bytes, sizeof bytes) < 0) {
            // Nothing there after all: the caller looks at the flag the signal set.
        }
        return Woke::Wake;
    }
    // A connection that has closed is readable too: the reader finds out when it reads.
    return Woke::Events;
}

}  // namespace zp
