// file_read.cpp — reading a regular file without blocking and within a size limit.
#include "core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

FileRead ReadRegularFile(const std::string& path, size_t limit, bool noFollow) {
    return ReadRegularFileAt(AT_FDCWD, path, limit, noFollow);
}

FileRead ReadRegularFileAt(int dirFd, const std::string& path, size_t limit, bool noFollow) {
    FileRead r;
    auto fail = [&](FileRead::Status s, std::string why) {
        r.status = s;
        r.why = std::move(why);
        WipeBytes(r.bytes.data(), r.bytes.size());
        r.bytes.clear();
        return r;
    };
    // O_NONBLOCK: opening a FIFO with no writer returns at once instead of waiting for one.
    Fd f{::openat(dirFd, path.c_str(),
                  O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0))};
    if (f.fd < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR) return fail(FileRead::Status::Missing, "no such file");
        if (e == ELOOP && noFollow) return fail(FileRead::Status::Failed, "it became a link");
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
    // Read straight into the result, with room for one byte more than the file has, so
    // that its end shows at once. The bytes are copied nowhere else: a settings file holds
    // a stored password, and what is read is wiped where it was whenever it moves.
    size_t got = 0;
    r.bytes.resize(std::min(limit, static_cast<size_t>(st.st_size)) + 1);
    for (;;) {
        if (got == r.bytes.size()) {
            if (got > limit) return fail(FileRead::Status::TooLarge, tooLarge);
            // The file grew while being read.
            std::string bigger(std::min(limit + 1, got * 2), '\0');
            std::memcpy(bigger.data(), r.bytes.data(), got);
            WipeBytes(r.bytes.data(), r.bytes.size());
            r.bytes.swap(bigger);
        }
        ssize_t n = ::read(f.fd, r.bytes.data() + got, r.bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(FileRead::Status::Failed, std::strerror(errno));
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got > limit) return fail(FileRead::Status::TooLarge, tooLarge);
    r.bytes.resize(got);
    r.status = FileRead::Status::Ok;
    return r;
}

}  // namespace zp
