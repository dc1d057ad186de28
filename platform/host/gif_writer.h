// gif_writer.h — the bytes of a recording on their way to its file: chunks of bytes and frames,
// and the writer that codes the frames and puts it all in the file on a thread of its own.
#pragma once

#include <sys/uio.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/gif_coder.h"

namespace zp {

// Encoded bytes and frames kept before they go to the file: each chunk wakes the writer, and
// a wake costs up to a hundred microseconds on a virtual machine, so they are few (~18 an
// hour of the saver). A chunk holds frames by reference (their bytes are the writer's to
// make), and a few may wait while the writer codes a large frame, so that the run does not
// wait for it; each waiting chunk takes about 150 KB.
inline constexpr size_t kChunkFrames = 4096;
inline constexpr size_t kChunkBytes = 96 * 1024;
inline constexpr size_t kChunksWaiting = 8;
// A frame's head: the graphic control extension, then the image descriptor.
inline constexpr size_t kGifFrameHeadBytes = 8 + kGifImageDescBytes;

// Encoded bytes on their way to the file, with the frames to be written between them (a frame's
// bytes are made by whoever writes it).
struct GifChunk {
    std::vector<uint8_t> bytes;
    // Each frame's coded bytes come before bytes[at]. The frames are held alive by held,
    // once for each run of the same frame (the saver's step is one frame tick after tick):
    // a reference taken for every writing would have the two threads pass its count back
    // and forth.
    std::vector<std::pair<size_t, GifFrame*>> frames;
    std::vector<std::shared_ptr<GifFrame>> held;
    void Add(size_t at, const std::shared_ptr<GifFrame>& f) {
        if (held.empty() || held.back() != f) held.push_back(f);
        frames.emplace_back(at, f.get());
    }
    bool Empty() const { return bytes.empty() && frames.empty(); }
    bool Full() const { return frames.size() >= kChunkFrames || bytes.size() >= kChunkBytes; }
    // Room for a full chunk (a chunk is filled a frame's head past kChunkBytes at most).
    void Reserve() {
        bytes.reserve(kChunkBytes + kGifFrameHeadBytes);
        frames.reserve(kChunkFrames);
    }
    void Clear() {
        bytes.clear();
        frames.clear();
        held.clear();  // lets go of frames forgotten since
    }
};

// Writes chunks to a file, in order, on a thread of its own, coding their frames as it meets
// them: the run waits neither for the encoder nor for the kernel (which takes an hour's tens of
// megabytes, and first lets go of the file that was there, if any: tens of milliseconds for
// a recording as long). Past kChunksWaiting chunks the one who appends waits, so memory stays
// flat on a slow disk.
class GifFileWriter {
public:
    explicit GifFileWriter(std::string path) : path_(std::move(path)), thread_([this] { Run(); }) {}
    ~GifFileWriter() { Finish(); }
    GifFileWriter(const GifFileWriter&) = delete;
    GifFileWriter& operator=(const GifFileWriter&) = delete;

    // Takes chunk's bytes and frames and leaves it empty.
    void Append(std::unique_ptr<GifChunk>& chunk);
    // Waits until every byte appended so far is in the file.
    void Drain();
    // Writes what is left, closes the file and stops; false when the file could not be opened
    // or written, or a frame could not be coded (see codingFailed).
    bool Finish();
    // After Finish: a frame could not be coded.
    bool codingFailed() const { return codingFailed_; }

private:
    void Run();
    // A file that is there is written over and cut to its new length at the end, not
    // emptied first: emptying a long recording costs the kernel tens of milliseconds at the
    // start, and on some file systems as many again at the close, to put its replacement on
    // disk first (a recording made again to the same path is the usual case). A file that
    // is not a regular one (a pipe, a device) is written as it is.
    void Open();
    bool Close();
    // A chunk goes to the file in one system call (a few when it is long or the file takes
    // it in parts, as a pipe does), from where its bytes and its frames' bytes lie: they are
    // not copied into a buffer first.
    bool Write(const GifChunk& c);
    void Piece(const uint8_t* bytes, size_t n);  // the next piece of the chunk being written
    bool WritePieces();

    std::string path_;
    // The writer's thread's alone:
    int fd_ = -1;
    std::vector<iovec> pieces_;  // of the chunk being written
    bool regular_ = false;       // a regular file (cut to its length at the end)
    uint64_t written_ = 0;
    GifFrameCoder coder_;  // the writer's own: frames are coded here, off the run's thread
    std::mutex mutex_;
    std::condition_variable work_, room_;
    std::deque<std::unique_ptr<GifChunk>> queue_;
    std::vector<std::unique_ptr<GifChunk>> spare_;
    bool writing_ = false, stopping_ = false, failed_ = false, idle_ = false, flush_ = false;
    bool codingFailed_ = false;  // the writer's thread alone touches it until Finish
    std::thread thread_;         // last: it starts once the rest is made
};

// Takes away a recording that did not end, when it is a file of its own: a pipe, a device
// or a link (to /dev/stdout, say) named for the recording stays where it is.
void RemoveHalfRecording(const std::string& path);

}  // namespace zp
