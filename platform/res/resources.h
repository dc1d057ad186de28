// resources.h — the module's compiled resources: lookup, loading, locking and dialog templates.
//
// The resource compiler (tools/rc, `zrc`) turns the module's script into one byte image that is
// linked into the program (format in res_format.h). Resources validates that image once, when
// it is constructed; a damaged image is reported as a diag and then behaves as an empty one, so
// no lookup ever reads outside it. The KERNEL resource calls (FindResource .. LoadString) and
// LoadBitmap / LoadIcon / LoadCursor in res_api.cpp sit on top of this class.
//
// Handles: FindResource gives one HRSRC (kind ResInfo) per resource, the same every time, valid
// until the system ends. LoadResource gives a fresh HGLOBAL (kind ResData) each call, counted in
// Holdings.resourcesLoaded until FreeResource; each LockResource on it is counted in
// Holdings.resourceLocks until GlobalUnlock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "res/res_format.h"
#include "win16.h"

namespace zp {

class System;
struct Holdings;

class Resources {
public:
    // image may be null (a module without resources).
    Resources(System& sys, const ResourceImage* image);
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // True when an image was given and it passed validation.
    bool valid() const { return valid_; }
    // Number of resources in the image (0 when empty or damaged).
    size_t count() const { return entries_.size(); }

    // The bytes of a resource. name and type are MAKEINTRESOURCE(id) or strings, matched
    // without regard to case ("#123" names the id 123); nullopt when absent.
    std::optional<std::span<const uint8_t>> Find(LPCSTR name, LPCSTR type) const;
    // The parsed dialog template (type RT_DIALOG); nullopt when absent or damaged (diag).
    std::optional<DialogTemplate> FindDialog(LPCSTR name) const;
    // The text of string-table entry id; nullopt when absent.
    std::optional<std::string_view> FindString(UINT id) const;

    // True when p lies inside a resource that is currently locked (LockResource without the
    // matching GlobalUnlock); then *start and *size describe that resource's bytes.
    bool LockedBlockContaining(const void* p, const uint8_t** start, size_t* size) const;
    // How often the resource whose bytes begin at start has lost its last lock (unlock or
    // free), and when it last did; 0 and 0 for a resource never released. A player of the
    // resource's bytes asks this to learn whether they went away under it.
    uint64_t ReleaseCount(const uint8_t* start, uint32_t* lastMs = nullptr) const;

    // Resources belong to the module instance: true for it, false with a diag naming the
    // call for any other instance.
    bool IsModule(HINSTANCE h, const char* call) const;

    // ---- the KERNEL calls; each fails with 0 / NULL and a diag on a bad handle.
    // The HRSRC of a resource, or 0 when absent (no diag: asking is not misuse).
    HRSRC FindHandle(LPCSTR name, LPCSTR type);
    // A new loaded-resource handle for info, or 0.
    HGLOBAL Load(HRSRC info);
    // The resource's bytes, counting one lock; NULL on a bad handle.
    const uint8_t* Lock(HGLOBAL data);
    // Undoes one lock: TRUE while the resource is still locked afterwards, FALSE when it is
    // now unlocked, FALSE with a diag when it was not locked or the handle is bad.
    BOOL Unlock(HGLOBAL data);
    // Releases a loaded resource: FALSE on success, TRUE with a diag on a bad handle. Freeing a
    // resource that is still locked releases its locks too and is traced as a diag.
    BOOL Free(HGLOBAL data);
    // The resource's size in bytes; 0 on a bad handle.
    DWORD SizeOf(HRSRC info) const;
    // The resource index behind info (for loaders that cache per resource), or nullopt.
    std::optional<size_t> IndexOf(HRSRC info) const;
    // The index of a resource by name and type, or nullopt.
    std::optional<size_t> Lookup(LPCSTR name, LPCSTR type) const;
    std::span<const uint8_t> Bytes(size_t index) const;
    // The name of resource index as the module stores it: upper-case text, or "#id".
    std::string NameOf(size_t index) const;

    // The icon handle made for resource index, so repeated LoadIcon calls give one handle.
    HICON CachedIcon(size_t index) const;
    void CacheIcon(size_t index, HICON icon) { icons_[index] = icon; }

    // Adds the loaded resources and locks still held.
    void Hold(Holdings& h) const;

private:
    struct Ref {
        bool isName = false;
        uint16_t id = 0;
        std::string name;  // upper-case
    };
    struct Entry {
        Ref type;
        Ref name;
        uint32_t offset = 0;
        uint32_t size = 0;
    };
    struct Info {  // the object behind an HRSRC
        size_t index;
    };
    struct Loaded {  // the object behind an HGLOBAL
        size_t index;
        int locks = 0;
    };

    bool Validate(const ResourceImage& image, std::string* why);
    bool ReadRef(uint32_t raw, Ref* out) const;
    static bool Matches(const Ref& ref, LPCSTR query);
    Loaded* LoadedFor(HGLOBAL h, const char* call) const;
    // Counts a release when the last lock on a resource's bytes has gone.
    void NoteUnlocked(size_t index);

    System& sys_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool valid_ = false;
    std::vector<Entry> entries_;
    std::map<size_t, std::pair<HRSRC, std::unique_ptr<Info>>> infos_;
    std::map<HGLOBAL, std::unique_ptr<Loaded>> loaded_;
    std::map<size_t, HICON> icons_;
    struct Released {
        uint64_t count = 0;
        uint32_t lastMs = 0;
    };
    std::map<const uint8_t*, Released> released_;  // by the first byte of the resource
};

}  // namespace zp
