// handles.cpp — the emulated system's handle table.
#include "core/handles.h"

#include <cassert>
#include <cstddef>

namespace zp {

namespace {
constexpr size_t kHandleValues = 0x10000 - 0x0100;  // 0x0100 .. 0xFFFF
}  // namespace

const char* KindName(Kind k) {
    switch (k) {
        case Kind::Window:
            return "window";
        case Kind::Instance:
            return "instance";
        case Kind::Module:
            return "module";
        case Kind::DC:
            return "dc";
        case Kind::Bitmap:
            return "bitmap";
        case Kind::Brush:
            return "brush";
        case Kind::Pen:
            return "pen";
        case Kind::Font:
            return "font";
        case Kind::Icon:
            return "icon";
        case Kind::Cursor:
            return "cursor";
        case Kind::Menu:
            return "menu";
        case Kind::ResInfo:
            return "resinfo";
        case Kind::ResData:
            return "resdata";
    }
    return "?";
}

uint16_t HandleTable::Add(Kind kind, void* obj) {
    assert(obj != nullptr);
    if (entries_.size() >= kHandleValues) return 0;
    for (;;) {
        uint16_t h = next_;
        next_ = next_ == 0xFFFF ? 0x0100 : static_cast<uint16_t>(next_ + 1);
        if (entries_.find(h) == entries_.end()) {
            entries_.emplace(h, Entry{kind, obj});
            return h;
        }
    }
}

void HandleTable::Remove(uint16_t h) { entries_.erase(h); }

void* HandleTable::Find(uint16_t h, Kind kind) const {
    auto it = entries_.find(h);
    if (it == entries_.end() || it->second.kind != kind) return nullptr;
    return it->second.obj;
}

int HandleTable::Count(Kind kind) const {
    int n = 0;
    for (const auto& [h, e] : entries_)
        if (e.kind == kind) ++n;
    return n;
}

void HandleTable::Clear() {
    entries_.clear();
    next_ = 0x0100;
}

}  // namespace zp
