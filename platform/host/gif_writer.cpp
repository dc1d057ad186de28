// gif_writer.cpp — the writer of a recording's file, on a thread of its own.
#include "host/gif_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zp {

void RemoveHalfRecording(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
}

void GifFileWriter::Append(std::unique_ptr<GifChunk>& chunk) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queue_.size() < kChunksWaiting; });
    queue_.push_back(std::move(chunk));
    if (!spare_.empty()) {
        chunk = std::move(spare_.back());
        spare_.pop_back();
    } else {
        chunk = std::make_unique<GifChunk>();
        chunk->Reserve();
    }
    if (idle_) work_.notify_one();  // a busy writer looks at the queue again anyway
}

void GifFileWriter::Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    flush_ = true;
    work_.notify_one();
    room_.wait(lock, [this] { return queue_.empty() && !writing_ && !flush_; });
}

bool GifFileWriter::Finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_.notify_one();
    if (thread_.joinable()) thread_.join();
    return !failed_ && !codingFailed_;
}

void GifFileWriter::Run() {
    Open();
    std::unique_lock<std::mutex> lock(mutex_);
    if (!file_) failed_ = true;
    for (;;) {
        idle_ = true;
        work_.wait(lock, [this] { return !queue_.empty() || stopping_ || flush_; });
        idle_ = false;
        if (queue_.empty() && flush_) {
            if (file_ && std::fflush(file_) != 0) failed_ = true;
            flush_ = false;
            room_.notify_all();
            continue;
        }
        if (queue_.empty()) break;
        std::unique_ptr<GifChunk> chunk = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        const bool ok = Write(*chunk);
        chunk->Clear();
        lock.lock();
        writing_ = false;
        if (!ok) failed_ = true;
        spare_.push_back(std::move(chunk));
        room_.notify_all();
    }
    if (file_ && !Close()) failed_ = true;
    file_ = nullptr;
}

void GifFileWriter::Open() {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    struct stat st {};
    regular_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        return;
    }
    // Frames and the bytes between them come in pieces of a kilobyte or less.
    buffer_ = std::make_unique<char[]>(kFileBuffer);
    std::setvbuf(file_, buffer_.get(), _IOFBF, kFileBuffer);
}

bool GifFileWriter::Close() {
    bool ok = std::fflush(file_) == 0;
    if (ok && regular_) ok = ::ftruncate(::fileno(file_), static_cast<off_t>(written_)) == 0;
    return std::fclose(file_) == 0 && ok;
}

bool GifFileWriter::Write(const GifChunk& c) {
    size_t at = 0;
    bool ok = true;
    for (const auto& [before, frame] : c.frames) {
        ok = ok && Put(c.bytes.data() + at, before - at);
        at = before;
        if (frame->data.empty() && !coder_.Code(*frame)) codingFailed_ = true;
        ok = ok && Put(frame->data.data(), frame->data.size());
    }
    return ok && Put(c.bytes.data() + at, c.bytes.size() - at);
}

bool GifFileWriter::Put(const uint8_t* bytes, size_t n) {
    if (n == 0) return true;
    if (!file_ || std::fwrite(bytes, 1, n, file_) != n) return false;
    written_ += n;
    return true;
}

}  // namespace zp
