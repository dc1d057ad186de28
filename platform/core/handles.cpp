// handles.cpp — the emulated system's handle table.
#include "core/handles.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace zp {

namespace {
// This is 65280 values; slot 0 stands for 0x0100 and slot 65279 for 0xFFFF.
constexpr size_t kHandleValues = 0x10000 - 0x0100;  // 0x0100 .. 0xFFFF
// Slots made at once when a value is first handed out (a page of object pointers).
constexpr size_t kSlotRun = 512;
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

HandleTable::HandleTable() {
    objs_.reserve(kHandleValues);
    kinds_.reserve(kHandleValues);
}

uint16_t HandleTable::Add(Kind kind, void* obj) {
    assert(obj != nullptr);
    // This check is what ends the loop below: with fewer than 65280 live handles, one trip round
    // the values must meet a free one.
    if (live_ >= kHandleValues) return 0;
    for (;;) {
        uint16_t h = next_;
        // Wrapping to kFirst keeps 0 from being given out, so it can mean failure.
        next_ = next_ == 0xFFFF ? kFirst : static_cast<uint16_t>(next_ + 1);
        const size_t i = static_cast<size_t>(h) - kFirst;
        if (i >= objs_.size()) {
            // The last run is cut short: at slot 65024 a full run would reach 65536, past the
            // 65280 reserved. The kind filled in means nothing while the object is null.
            const size_t n = std::min(kHandleValues, i + kSlotRun);
            objs_.resize(n, nullptr);
            kinds_.resize(n, Kind::Window);
        }
        if (objs_[i]) continue;
        objs_[i] = obj;
        kinds_[i] = kind;
        ++counts_[static_cast<size_t>(kind)];
        ++live_;
        return h;
    }
}

// Numbering restarts at 0x0100, so a handle kept from before can match a new object. The vectors
// keep their reserved capacity.
void HandleTable::Clear() {
    objs_.clear();
    kinds_.clear();
    counts_ = {};
    live_ = 0;
    next_ = kFirst;
}

}  // namespace zp
