// handles.h — the emulated system's handle table.
//
// Every handle the platform gives out (windows, DCs, GDI objects, resources,
// menus, instances) is a 16-bit value looked up here together with its kind.
// A stale handle, or one of the wrong kind, is simply not found: callers then
// fail as the old platform failed (0 or FALSE) instead of touching freed state.
#pragma once

#include <cstdint>
#include <unordered_map>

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
    // Registers obj under a fresh handle. Values start at 0x0100 and are not
    // reused until the 16-bit space wraps, so a stale handle stays stale.
    // 0 when every value is in use: the caller fails as the platform did when
    // its heaps were full, and must not keep obj.
    uint16_t Add(Kind kind, void* obj);
    void Remove(uint16_t h);
    // The object for h when h is live and of that kind, else nullptr.
    void* Find(uint16_t h, Kind kind) const;
    template <class T>
    T* Get(uint16_t h, Kind kind) const {
        return static_cast<T*>(Find(h, kind));
    }
    bool IsKind(uint16_t h, Kind kind) const { return Find(h, kind) != nullptr; }
    // Number of live handles of a kind (for leak accounting).
    int Count(Kind kind) const;
    void Clear();

private:
    struct Entry {
        Kind kind;
        void* obj;
    };
    std::unordered_map<uint16_t, Entry> entries_;
    uint16_t next_ = 0x0100;
};

}  // namespace zp
