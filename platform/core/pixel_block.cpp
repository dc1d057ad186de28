// pixel_block.cpp — PixelBlock: large blocks mapped from the system's zero pages.
#include "core/pixel_block.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__) && !defined(MADV_POPULATE_WRITE)
#define MADV_POPULATE_WRITE 23
#endif

namespace zp {

#if defined(__linux__)
namespace {
// From this size on a block is mapped on its own: its pages are the system's zero pages until
// written, given back whole when it is freed, and can be populated in one call.
constexpr size_t kMappedBytes = size_t{256} << 10;
// From this size on a block written whole is mapped in huge pages (where the system has them).
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHugeBytes = size_t{4} << 20;
}  // namespace
#endif

PixelBlock::PixelBlock(size_t count, Start start) : n_(count) {
    if (count == 0) return;
    if (count > SIZE_MAX / sizeof(uint32_t)) throw std::bad_alloc();
    const size_t bytes = count * sizeof(uint32_t);
#if defined(__linux__)
    if (bytes >= kHugeBytes && start != Start::Zero) {
        // A block written whole (a large screen) in huge pages: a few hundred times fewer
        // pages to hand over, clear and give back. Mapped on a huge page's boundary, the
        // ends trimmed, then populated in one call, but for a block written in order: its
        // pages are cleared one at a time as they are first written, so the clearing and the
        // owner's writes meet in the cache instead of each going through the whole block.
        void* raw = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (raw != MAP_FAILED) {
            const auto at = reinterpret_cast<uintptr_t>(raw);
            const uintptr_t aligned = (at + kHugePage - 1) & ~(kHugePage - 1);
            if (aligned > at) munmap(raw, aligned - at);
            const uintptr_t end = at + bytes + kHugePage, used = aligned + bytes;
            if (end > used) munmap(reinterpret_cast<void*>(used), end - used);
            void* p = reinterpret_cast<void*>(aligned);
            madvise(p, bytes, MADV_HUGEPAGE);
            // A kernel without populating faults them in.
            if (start != Start::ZeroInOrder) madvise(p, bytes, MADV_POPULATE_WRITE);
            p_ = static_cast<uint32_t*>(p);
            mapped_ = true;
            return;
        }
    }
    if (bytes >= kMappedBytes) {
        // Populated, the kernel hands over every page in one call instead of one fault a page.
        const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (start == Start::Zero ? 0 : MAP_POPULATE);
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        p_ = static_cast<uint32_t*>(p);
        mapped_ = true;
        return;
    }
#endif
    p_ = static_cast<uint32_t*>(start == Start::Overwrite ? std::malloc(bytes)
                                                          : std::calloc(count, sizeof(uint32_t)));
    if (!p_) throw std::bad_alloc();
}

PixelBlock& PixelBlock::operator=(PixelBlock&& o) noexcept {
    if (this != &o) {
        Release();
        p_ = o.p_, n_ = o.n_, mapped_ = o.mapped_;
        o.p_ = nullptr, o.n_ = 0, o.mapped_ = false;
    }
    return *this;
}

void PixelBlock::Release() {
#if defined(__linux__)
    if (mapped_) munmap(p_, n_ * sizeof(uint32_t));
#endif
    if (!mapped_) std::free(p_);
    p_ = nullptr, n_ = 0, mapped_ = false;
}

}  // namespace zp
