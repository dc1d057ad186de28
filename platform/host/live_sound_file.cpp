// live_sound_file.cpp — a sound device that is a file: the samples are written at the rate a
// card would take them, a buffer at a time, each a buffer's length after the one before on
// the monotonic clock. Benchmarks use it with /dev/null to pay what a sound device costs
// without a card; tests read what was played from it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "host/live_sound_device.h"

namespace zp {

namespace {

// Sleeps until the monotonic clock reads at.
void SleepUntil(const timespec& at) {
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

timespec Plus(timespec t, int64_t ns) {
    ns += t.tv_nsec;
    t.tv_sec += static_cast<time_t>(ns / 1000000000);
    t.tv_nsec = static_cast<long>(ns % 1000000000);
    return t;
}

class FileDevice : public SoundDevice {
public:
    FileDevice(int fd, uint32_t rate) : fd_(fd), rate_(rate) {
        ::clock_gettime(CLOCK_MONOTONIC, &due_);
    }
    ~FileDevice() override { ::close(fd_); }
    FileDevice(const FileDevice&) = delete;
    FileDevice& operator=(const FileDevice&) = delete;

    bool Write(const int16_t* samples, size_t n, std::string* why) override {
        // A card takes its first buffer at once and each later one when the one before has
        // played.
        SleepUntil(due_);
        const char* p = reinterpret_cast<const char*>(samples);
        size_t left = n * sizeof(int16_t);
        while (left > 0) {
            const ssize_t put = ::write(fd_, p, left);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                *why = std::string("cannot write the sound file: ") +
                       (put < 0 ? std::strerror(errno) : "nothing was written");
                return false;
            }
            p += put;
            left -= static_cast<size_t>(put);
        }
        due_ = Plus(due_, static_cast<int64_t>(n) * 1000000000 / rate_);
        return true;
    }

    void Drain() override { SleepUntil(due_); }

private:
    int fd_;
    uint32_t rate_;
    timespec due_{};  // when the samples written so far have played
};

class FileOpener : public SoundOpener {
public:
    explicit FileOpener(std::string path) : path_(std::move(path)) {}

    std::unique_ptr<SoundDevice> Open(uint32_t rate, size_t, std::string* why) override {
        // The first opening of the run empties the file; each later sound is added at its
        // end. No link is followed, and nothing that could block (a FIFO without a reader)
        // is waited for: only a regular file or a character device such as /dev/null.
        const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK |
                          (opened_ ? O_APPEND : O_TRUNC);
        const int fd = ::open(path_.c_str(), flags, 0600);
        if (fd < 0) {
            *why = "cannot open " + path_ + ": " + std::strerror(errno);
            return nullptr;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
            ::close(fd);
            *why = path_ + " is neither a regular file nor a character device";
            return nullptr;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        opened_ = true;
        return std::make_unique<FileDevice>(fd, rate);
    }

private:
    std::string path_;
    bool opened_ = false;
};

}  // namespace

std::unique_ptr<SoundOpener> FileSoundOpener(std::string path) {
    return std::make_unique<FileOpener>(std::move(path));
}

}  // namespace zp
