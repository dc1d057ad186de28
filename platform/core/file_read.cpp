// file_read.cpp — reading a regular file without blocking and within a size limit.
#include "core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/secret.h"

namespace zp {

namespace {

// Closes the descriptor however the read ends.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

FileRead ReadRegularFile(const std::string& path, size_t limit) {
    FileRead r;
    auto fail = [&](FileRead::Status s, std::string why) {
        r.status = s;
        r.why = std::move(why);
        r.bytes.clear();
        return r;
    };
    // O_NONBLOCK: opening a FIFO with no writer returns at once instead of waiting for one.
    Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (f.fd < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR) return fail(FileRead::Status::Missing, "no such file");
        return fail(FileRead::Status::Failed, std::strerror(e));
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return fail(FileRead::Status::Failed, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) {
        return fail(FileRead::Status::NotRegular,
                    S_ISDIR(st.st_mode) ? "a folder, not a regular file" : "not a regular file");
    }
    const std::string tooLarge = "larger than " + std::to_string(limit) + " bytes";
    if (static_cast<unsigned long long>(st.st_size) > limit)
        return fail(FileRead::Status::TooLarge, tooLarge);
    r.bytes.reserve(static_cast<size_t>(st.st_size));
    // The file may be control.ini, which holds a password's stored form: the buffer on the
    // stack is wiped however the read ends, so no copy stays behind in memory.
    struct WipedBuffer {
        char bytes[65536];
        ~WipedBuffer() { WipeBytes(bytes, sizeof bytes); }
    } chunk;
    char* const buf = chunk.bytes;
    for (;;) {
        ssize_t n = ::read(f.fd, buf, sizeof chunk.bytes);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(FileRead::Status::Failed, std::strerror(errno));
        }
        if (n == 0) break;
        if (r.bytes.size() + static_cast<size_t>(n) > limit)
            return fail(FileRead::Status::TooLarge, tooLarge);
        r.bytes.append(buf, static_cast<size_t>(n));
    }
    r.status = FileRead::Status::Ok;
    return r;
}

}  // namespace zp
