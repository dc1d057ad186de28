// gif_writer.cpp — the writer of a recording's file, on a thread of its own.
#include "host/gif_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace zp {

// Carries a recording's chunks from the thread that fills them to the file. Append queues a chunk
// and hands back an empty one; Run, on the writer's thread, takes chunks in order, and Write codes
// the frames that have no bytes yet and lines up pieces for writev. mutex_ guards the queue, the
// spares and the flags the threads share. Failures are only noted along the way, and Finish
// reports them.
void RemoveHalfRecording(const std::string& path) {
    struct stat st {};
    // lstat looks at a link itself rather than its target, so a symbolic link is not taken for a
    // regular file.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
}

void GifFileWriter::Append(std::unique_ptr<GifChunk>& chunk) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queue_.size() < kChunksWaiting; });
    queue_.push_back(std::move(chunk));
    // A spare chunk has been cleared but keeps its vectors' capacity, so a steady run stops
    // allocating.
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
    // Only Run clears flush_, once the queue is empty, so Drain has to come before Finish ends
    // that thread.
    room_.wait(lock, [this] { return queue_.empty() && !writing_ && !flush_; });
}

bool GifFileWriter::Finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_.notify_one();
    // The destructor calls Finish again; by then the thread is joined and this is skipped. After
    // the join the flags need no lock.
    if (thread_.joinable()) thread_.join();
    return !failed_ && !codingFailed_;
}

void GifFileWriter::Run() {
    Open();
    std::unique_lock<std::mutex> lock(mutex_);
    if (fd_ < 0) failed_ = true;
    for (;;) {
        idle_ = true;
        work_.wait(lock, [this] { return !queue_.empty() || stopping_ || flush_; });
        idle_ = false;
        if (queue_.empty() && flush_) {
            flush_ = false;  // every chunk taken is in the file already
            room_.notify_all();
            continue;
        }
        // Stopping ends the loop only on an empty queue, so chunks already appended are still
        // written.
        if (queue_.empty()) break;
        std::unique_ptr<GifChunk> chunk = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        const bool ok = Write(*chunk);
        chunk->Clear();
        lock.lock();
        writing_ = false;
        // The loop goes on after a failure, so chunks keep leaving the queue and neither Append
        // nor Drain waits forever.
        if (!ok) failed_ = true;
        spare_.push_back(std::move(chunk));
        room_.notify_all();
    }
    if (fd_ >= 0 && !Close()) failed_ = true;
    fd_ = -1;
}

void GifFileWriter::Open() {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return;
    struct stat st {};
    regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    pieces_.reserve(2 * kChunkFrames + 1);
}

bool GifFileWriter::Close() {
    bool ok = !regular_ || ::ftruncate(fd_, static_cast<off_t>(written_)) == 0;
    return ::close(fd_) == 0 && ok;
}

void GifFileWriter::Piece(const uint8_t* bytes, size_t n) {
    // An empty piece at the end would make writev return 0, which WritePieces takes for a failure.
    if (n > 0) pieces_.push_back({const_cast<uint8_t*>(bytes), n});
}

bool GifFileWriter::Write(const GifChunk& c) {
    pieces_.clear();
    size_t at = 0;
    // With 30 bytes and frames at 10 and 20, the pieces are bytes 0-9, a frame, bytes 10-19, a
    // frame, bytes 20-29. A frame met again already has its data and is not coded twice.
    for (const auto& [before, frame] : c.frames) {
        Piece(c.bytes.data() + at, before - at);
        at = before;
        if (frame->data.empty() && !coder_.Code(*frame)) codingFailed_ = true;
        Piece(frame->data.data(), frame->data.size());
    }
    Piece(c.bytes.data() + at, c.bytes.size() - at);
    return WritePieces();
}

bool GifFileWriter::WritePieces() {
    if (fd_ < 0) return false;
    size_t first = 0;
    while (first < pieces_.size()) {
        const int count = static_cast<int>(std::min<size_t>(pieces_.size() - first, IOV_MAX));
        const ssize_t n = ::writev(fd_, pieces_.data() + first, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written_ += static_cast<uint64_t>(n);
        // Past the pieces written whole, and into the one written in part.
        for (size_t left = static_cast<size_t>(n); left > 0;) {
            // If pieces of 10 and 20 bytes meet a write of 15, the first is passed and the second
            // keeps 15 bytes, starting 5 in.
            iovec& p = pieces_[first];
            const size_t take = std::min(left, p.iov_len);
            p.iov_base = static_cast<uint8_t*>(p.iov_base) + take;
            p.iov_len -= take;
            left -= take;
            if (p.iov_len == 0) ++first;
        }
    }
    return true;
}

}  // namespace zp
