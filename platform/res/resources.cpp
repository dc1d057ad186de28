// resources.cpp — validation of the compiled resource image, lookup, and resource handles.
#include "res/resources.h"

#include <cstring>

#include "core/system.h"
#include "kernel/text.h"

namespace zp {

namespace {

// "#123" names the integer id 123, as the platform allowed.
std::optional<uint16_t> HashId(const char* s) {
    // A lone "#" is no number, so Matches goes on to compare it as an ordinary name.
    if (s[0] != '#' || s[1] == '\0') return std::nullopt;
    unsigned long v = 0;
    for (const char* p = s + 1; *p; ++p) {
        if (*p < '0' || *p > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned long>(*p - '0');
        // Tested after each digit, so v never grows past 655359 and cannot overflow. "#65535" is
        // an id; "#65536" is left to be compared as a name.
        if (v > 0xFFFF) return std::nullopt;
    }
    return static_cast<uint16_t>(v);
}

}  // namespace

Resources::Resources(System& sys, const ResourceImage* image) : sys_(sys) {
    // Having no image is not an error: the object stays empty, valid() is false and nothing is
    // traced.
    if (!image || !image->data) return;
    std::string why;
    if (!Validate(*image, &why)) {
        // Validate sets data_ and size_ and appends entries as it goes, so those accepted before
        // the bad one must be dropped for count() to be 0 and lookups to find nothing.
        entries_.clear();
        data_ = nullptr;
        size_ = 0;
        sys_.trace().Diag("resource image damaged: %s; the module has no resources", why.c_str());
        return;
    }
    data_ = image->data;
    size_ = image->size;
    valid_ = true;
}

Resources::~Resources() {
    // The handle table may already be cleared by the system; removing is harmless either way.
    for (auto& [index, info] : infos_) sys_.handles().Remove(info.first);
    for (auto& [h, loaded] : loaded_) sys_.handles().Remove(h);
}

// Decodes the type or name field of an entry into an id or an upper-case text. It reads through
// data_ and size_, so Validate must set both before the first call.
bool Resources::ReadRef(uint32_t raw, Ref* out) const {
    if (!(raw & kRefIsName)) {
        if (raw > 0xFFFF) return false;
        out->isName = false;
        out->id = static_cast<uint16_t>(raw);
        return true;
    }
    // With the flag bit cleared the rest is an offset from the start of the image: 0x80000040
    // refers to byte 64.
    size_t off = raw & ~kRefIsName;
    if (off >= size_) return false;
    // The search is limited to the bytes left in the image, so a name without a terminator is
    // refused instead of being followed past the end.
    const void* end = std::memchr(data_ + off, 0, size_ - off);
    if (!end) return false;
    size_t len = static_cast<const uint8_t*>(end) - (data_ + off);
    if (len == 0 || len > kMaxResourceName) return false;
    out->isName = true;
    // Folded once here, so that Matches has to fold only the query.
    out->name = AnsiUpperText(std::string_view(reinterpret_cast<const char*>(data_ + off), len));
    return true;
}

bool Resources::Validate(const ResourceImage& image, std::string* why) {
    data_ = image.data;
    size_ = image.size;
    if (size_ < kImageHeaderSize) {
        *why = "shorter than its header";
        return false;
    }
    if (std::memcmp(data_, kResourceMagic, 4) != 0) {
        *why = "bad magic";
        return false;
    }
    if (GetU16(data_ + 4) != kResourceVersion) {
        *why = "unknown version " + std::to_string(GetU16(data_ + 4));
        return false;
    }
    uint32_t count = GetU32(data_ + 8);
    // Dividing the space avoids a product that could overflow, and bounds the reserve below. An
    // image of 60 bytes has room for (60 - 12) / 16 = 3 entries.
    if (count > (size_ - kImageHeaderSize) / kImageEntrySize) {
        *why = "entry table runs past the end";
        return false;
    }
    entries_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = data_ + kImageHeaderSize + i * kImageEntrySize;
        Entry e;
        if (!ReadRef(GetU32(p), &e.type) || !ReadRef(GetU32(p + 4), &e.name)) {
            *why = "entry " + std::to_string(i) + " has a bad type or name";
            return false;
        }
        e.offset = GetU32(p + 8);
        e.size = GetU32(p + 12);
        // The offset is tested first so that the subtraction cannot wrap, and no sum is formed
        // that could. In an image of 100 bytes, offset 90 with size 10 passes and size 11 fails.
        // Bytes relies on this check.
        if (e.offset > size_ || e.size > size_ - e.offset) {
            *why = "entry " + std::to_string(i) + " lies outside the image";
            return false;
        }
        if (!e.type.isName && e.type.id == kTypeString && e.size > kMaxStringLength) {
            *why = "text " + std::to_string(e.name.isName ? 0 : e.name.id) + " is longer than " +
                   std::to_string(kMaxStringLength) + " characters";
            return false;
        }
        entries_.push_back(std::move(e));
    }
    return true;
}

bool Resources::Matches(const Ref& ref, LPCSTR query) {
    // Must come before anything reads the query as text: such a value is an id in pointer form,
    // not an address that can be read.
    if (IS_INTRESOURCE(query)) {
        return !ref.isName && ref.id == static_cast<uint16_t>(reinterpret_cast<uintptr_t>(query));
    }
    // A query of "#14" matches the integer id 14 only, never an entry whose stored name is the
    // text "#14".
    if (auto id = HashId(query)) return !ref.isName && ref.id == *id;
    return ref.isName && ref.name == AnsiUpperText(query);
}

// Scans in image order, so the first of two entries with the same type and name wins. A null name
// or type, which is also what an id of 0 looks like, finds nothing.
std::optional<size_t> Resources::Lookup(LPCSTR name, LPCSTR type) const {
    if (!name || !type) return std::nullopt;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (Matches(entries_[i].type, type) && Matches(entries_[i].name, name)) return i;
    }
    return std::nullopt;
}

// The span points into the image itself, with no copy made. An index out of range throws, from
// at().
std::span<const uint8_t> Resources::Bytes(size_t index) const {
    const Entry& e = entries_.at(index);
    return {data_ + e.offset, e.size};
}

std::optional<std::span<const uint8_t>> Resources::Find(LPCSTR name, LPCSTR type) const {
    auto i = Lookup(name, type);
    if (!i) return std::nullopt;
    return Bytes(*i);
}

std::optional<DialogTemplate> Resources::FindDialog(LPCSTR name) const {
    auto bytes = Find(name, RT_DIALOG);
    if (!bytes) return std::nullopt;
    auto dlg = ParseDialog(*bytes);
    if (!dlg) sys_.trace().Diag("dialog template damaged");
    return dlg;
}

std::optional<std::string_view> Resources::FindString(UINT id) const {
    // By the 16-bit id itself: text 0 is a text like any other, though MAKEINTRESOURCE(0)
    // would name nothing at all.
    const auto want = static_cast<uint16_t>(id);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (e.type.isName || e.type.id != kTypeString || e.name.isName || e.name.id != want)
            continue;
        std::span<const uint8_t> bytes = Bytes(i);
        // A view of the image's own bytes, without a terminator; callers must go by its size.
        return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    return std::nullopt;
}

bool Resources::LockedBlockContaining(const void* p, const uint8_t** start, size_t* size) const {
    auto* b = static_cast<const uint8_t*>(p);
    for (const auto& [h, loaded] : loaded_) {
        if (loaded->locks <= 0) continue;
        std::span<const uint8_t> bytes = Bytes(loaded->index);
        // Compare as addresses: p may point anywhere.
        auto lo = reinterpret_cast<uintptr_t>(bytes.data());
        auto at = reinterpret_cast<uintptr_t>(b);
        // Testing at >= lo first keeps the difference from wrapping. A resource of 100 bytes at
        // address 1000 covers 1000 to 1099, and an empty one contains no address.
        if (at >= lo && at - lo < bytes.size()) {
            if (start) *start = bytes.data();
            if (size) *size = bytes.size();
            return true;
        }
    }
    return false;
}

HRSRC Resources::FindHandle(LPCSTR name, LPCSTR type) {
    auto i = Lookup(name, type);
    if (!i) return 0;
    // Handles are kept by entry index, so asking for one resource as an id and as "#id" gives the
    // same HRSRC.
    auto it = infos_.find(*i);
    if (it != infos_.end()) return it->second.first;
    auto info = std::make_unique<Info>(Info{*i});
    // The table is given the raw pointer while infos_ takes ownership below. Moving the unique_ptr
    // leaves the Info at its address, so the pointer stays good.
    HRSRC h = sys_.handles().Add(Kind::ResInfo, info.get());
    if (!h) {
        sys_.trace().Diag("FindResource: no free handle");
        return 0;
    }
    infos_.emplace(*i, std::make_pair(h, std::move(info)));
    return h;
}

std::optional<size_t> Resources::IndexOf(HRSRC h) const {
    auto* info = sys_.handles().Get<Info>(h, Kind::ResInfo);
    if (!info) return std::nullopt;
    return info->index;
}

// Copies no resource bytes: each call makes a new Loaded with the entry's index and no locks, so
// two loads of one resource count their locks separately.
HGLOBAL Resources::Load(HRSRC h) {
    auto index = IndexOf(h);
    if (!index) {
        sys_.trace().Diag("LoadResource: 0x%04X is not a found resource", h);
        return 0;
    }
    auto loaded = std::make_unique<Loaded>(Loaded{*index, 0});
    HGLOBAL g = sys_.handles().Add(Kind::ResData, loaded.get());
    if (!g) {
        sys_.trace().Diag("LoadResource: no free handle");
        return 0;
    }
    loaded_.emplace(g, std::move(loaded));
    return g;
}

Resources::Loaded* Resources::LoadedFor(HGLOBAL h, const char* call) const {
    auto* loaded = sys_.handles().Get<Loaded>(h, Kind::ResData);
    if (!loaded) sys_.trace().Diag("%s: 0x%04X is not a loaded resource", call, h);
    return loaded;
}

const uint8_t* Resources::Lock(HGLOBAL h) {
    Loaded* loaded = LoadedFor(h, "LockResource");
    if (!loaded) return nullptr;
    ++loaded->locks;
    return Bytes(loaded->index).data();
}

BOOL Resources::Unlock(HGLOBAL h) {
    Loaded* loaded = LoadedFor(h, "GlobalUnlock");
    if (!loaded) return FALSE;
    // Keeps the count from going below zero, which would upset the sums in Hold and the tests for
    // a held lock.
    if (loaded->locks == 0) {
        sys_.trace().Diag("GlobalUnlock: 0x%04X is not locked", h);
        return FALSE;
    }
    --loaded->locks;
    if (loaded->locks > 0) return TRUE;
    // This handle has no locks left, but another handle to the same resource may; NoteUnlocked
    // decides whether that counts as a release.
    NoteUnlocked(loaded->index);
    return FALSE;
}

// Callers must drop their own lock first, or the loop would find it and record nothing. With two
// handles locked on one resource, the first to let go changes nothing and the second counts one
// release.
void Resources::NoteUnlocked(size_t index) {
    for (const auto& [h, other] : loaded_)
        if (other->index == index && other->locks > 0) return;
    // Creates a record with count 0 on the first release. The key is the address that Lock
    // returned, which is what ReleaseCount is asked with.
    Released& r = released_[Bytes(index).data()];
    ++r.count;
    r.lastMs = sys_.Now();
}

uint64_t Resources::ReleaseCount(const uint8_t* start, uint32_t* lastMs) const {
    auto it = released_.find(start);
    if (lastMs) *lastMs = it == released_.end() ? 0 : it->second.lastMs;
    return it == released_.end() ? 0 : it->second.count;
}

bool Resources::IsModule(HINSTANCE h, const char* call) const {
    // A zero handle is refused even if the module instance itself were 0.
    if (h != 0 && h == sys_.moduleInstance()) return true;
    sys_.trace().Diag("%s: 0x%04X is not the module instance", call, h);
    return false;
}

std::string Resources::NameOf(size_t index) const {
    // An index out of range gives an empty string here, where Bytes would throw.
    if (index >= entries_.size()) return std::string();
    const Ref& r = entries_[index].name;
    return r.isName ? r.name : "#" + std::to_string(r.id);
}

BOOL Resources::Free(HGLOBAL h) {
    Loaded* loaded = LoadedFor(h, "FreeResource");
    if (!loaded) return TRUE;
    if (loaded->locks > 0) {
        sys_.trace().Diag("FreeResource: 0x%04X freed while locked %d time(s)", h, loaded->locks);
    }
    // Both values are copied out because erase destroys the Loaded they come from.
    const size_t index = loaded->index;
    const bool wasLocked = loaded->locks > 0;
    sys_.handles().Remove(h);
    loaded_.erase(h);
    // Runs after the erase so that the freed handle's locks no longer count as held. However many
    // locks it had, at most one release is recorded.
    if (wasLocked) NoteUnlocked(index);
    return FALSE;
}

DWORD Resources::SizeOf(HRSRC h) const {
    auto index = IndexOf(h);
    if (!index) {
        sys_.trace().Diag("SizeofResource: 0x%04X is not a found resource", h);
        return 0;
    }
    return entries_[*index].size;
}

// 0 means that no icon has been cached for this index yet.
HICON Resources::CachedIcon(size_t index) const {
    auto it = icons_.find(index);
    return it == icons_.end() ? 0 : it->second;
}

// Adds to the totals already in h without clearing them: two handles with 2 and 0 locks add 2
// loaded resources and 2 locks.
void Resources::Hold(Holdings& h) const {
    for (const auto& [handle, loaded] : loaded_) {
        ++h.resourcesLoaded;
        h.resourceLocks += loaded->locks;
    }
}

}  // namespace zp
