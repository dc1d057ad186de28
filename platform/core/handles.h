// handles.h — the emulated system's handle table.
//
// Every handle the platform gives out (windows, DCs, GDI objects, resources,
// menus, instances) is a 16-bit value looked up here together with its kind.
// A stale handle, or one of the wrong kind, is simply not found: callers then
// fail as the old platform failed (0 or FALSE) instead of touching freed state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zp {

enum class Kind : uint8_t {
    Window,
    Instance,
    Module,
    DC,
    Bitmap,
    Brush,
    Pen,
    Font,
    Icon,
    Cursor,
    Menu,
    ResInfo,
    ResData,
};

const char* KindName(Kind k);

class HandleTable {
public:
    HandleTable();
    // Registers obj under a fresh handle. Values start at 0x0100 and are not
    // reused until the 16-bit space wraps, so a stale handle stays stale.
    // 0 when every value is in use: the caller fails as the platform did when
    // its heaps were full, and must not keep obj.
    uint16_t Add(Kind kind, void* obj);
    // Frees h's value; nothing for a value that is not live.
    void Remove(uint16_t h) {
        const size_t i = Index(h);
        if (i >= objs_.size() || !objs_[i]) return;
        --counts_[static_cast<size_t>(kinds_[i])];
        --live_;
        objs_[i] = nullptr;
    }
    // The object for h when h is live and of that kind, else nullptr. One indexed read:
    // the table is a flat array by handle value, so a lookup costs the same whatever
    // the number of live handles.
    void* Find(uint16_t h, Kind kind) const {
        const size_t i = Index(h);
        return i < objs_.size() && objs_[i] && kinds_[i] == kind ? objs_[i] : nullptr;
    }
    template <class T>
    T* Get(uint16_t h, Kind kind) const {
        return static_cast<T*>(Find(h, kind));
    }
    bool IsKind(uint16_t h, Kind kind) const { return Find(h, kind) != nullptr; }
    // The kind of a live handle; false when h is not live. For callers that accept one of
    // several kinds (a GDI object of any kind) without asking kind by kind.
    bool KindOf(uint16_t h, Kind* kind, void** obj) const {
        const size_t i = Index(h);
        if (i >= objs_.size() || !objs_[i]) return false;
        *kind = kinds_[i];
        *obj = objs_[i];
        return true;
    }
    // Number of live handles of a kind (for leak accounting).
    int Count(Kind kind) const { return counts_[static_cast<size_t>(kind)]; }
    void Clear();

private:
    static constexpr uint16_t kFirst = 0x0100;
    // The slot of h; past every slot for a value below kFirst.
    static size_t Index(uint16_t h) {
        return h >= kFirst ? static_cast<size_t>(h) - kFirst : SIZE_MAX;
    }
    // Indexed by value - kFirst: the object (nullptr: the value is free) and its kind, in
    // two arrays so that a slot takes 9 bytes, not 16 (the table fills once the values
    // wrap). Room for every value is reserved at once (address space only); slots are made
    // a run of values at a time as values are first handed out, so adding never reallocates.
    std::vector<void*> objs_;
    std::vector<Kind> kinds_;
    std::array<int, static_cast<size_t>(Kind::ResData) + 1> counts_{};
    size_t live_ = 0;
    uint16_t next_ = kFirst;
};

}  // namespace zp
