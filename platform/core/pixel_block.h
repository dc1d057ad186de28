// pixel_block.h — storage for pixels, taken from the system as cheaply as it gives it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zp {

// Storage for pixels that reads as zero until written, with no pass of ours over it: a large
// block is mapped from the system's zero pages (all of them populated in one go when the
// owner is about to write every pixel anyway), a small one comes zeroed from the heap.
class PixelBlock {
public:
    // Zero: reads as zero, each page taken when first written. ZeroInOrder: reads as zero, and
    // the owner is about to write every pixel from the first to the last (a screen painted
    // whole): a block of some size has every page taken now, a very large one is mapped in
    // huge pages, each taken as the owner first writes it, so the kernel clears it right before
    // it is written, while it is in the cache. Overwrite: the owner writes every pixel before
    // it reads one (every page taken now; a block from the heap is not cleared).
    enum class Start { Zero, ZeroInOrder, Overwrite };
    PixelBlock() = default;
    PixelBlock(size_t count, Start start);  // throws std::bad_alloc when there is no memory
    ~PixelBlock() { Release(); }
    PixelBlock(PixelBlock&& o) noexcept : p_(o.p_), n_(o.n_), mapped_(o.mapped_) {
        o.p_ = nullptr, o.n_ = 0, o.mapped_ = false;
    }
    PixelBlock& operator=(PixelBlock&& o) noexcept;
    PixelBlock(const PixelBlock&) = delete;
    PixelBlock& operator=(const PixelBlock&) = delete;
    uint32_t* data() { return p_; }
    const uint32_t* data() const { return p_; }
    size_t size() const { return n_; }

private:
    void Release();
    uint32_t* p_ = nullptr;
    size_t n_ = 0;
    bool mapped_ = false;  // from mmap (else from calloc)
};

}  // namespace zp
