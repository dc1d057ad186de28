// resources.h — the module's compiled resources: lookup, loading, locking and dialog templates.
//
// The resource compiler (tools/rc, `zrc`) turns the module's script into one byte image that is
// linked into the program. Resources validates that image once, when it is constructed; a damaged
// image makes every lookup fail (with a diag) instead of reading out of bounds. The KERNEL
// resource calls (FindResource .. LoadString) and LoadBitmap / LoadIcon / LoadCursor sit on top.
//
// Image layout (all integers little-endian):
//   header   "ZRES" u16 version(=1) u16 reserved u32 entryCount
//   entries  entryCount × { u32 typeRef u32 nameRef u32 dataOffset u32 dataSize }
//            a ref below 0x10000 is an integer id; otherwise (ref - 0x10000) is the offset of a
//            zero-terminated upper-case name in the image
//   then     names and data blocks
// A string table is stored as type RT_STRING entries, one per text, named by its id; the data
// is the text without a terminator. A dialog template (RT_DIALOG) uses the format documented
// in dialog_template.cpp and is read back with FindDialog.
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

#include "win16.h"

namespace zp {

class System;
struct Holdings;

// The compiled resource image as linked into the program.
struct ResourceImage {
    const uint8_t* data;
    size_t size;
};

// One control of a dialog template, in dialog units relative to the dialog's client area.
struct DialogItemTemplate {
    int16_t id;
    std::string className;  // "button", "edit", "static", or a registered class such as "cpArrow"
    std::string text;
    uint32_t style;  // includes WS_CHILD | WS_VISIBLE and the statement's default styles
    int16_t x, y, cx, cy;
};

// A dialog template as the dialog manager builds a dialog from it.
struct DialogTemplate {
    uint32_t style;
    int16_t x, y, cx, cy;
    std::string caption;
    std::string fontFace;
    int16_t fontPoints;  // 0 when the template has no FONT
    std::vector<DialogItemTemplate> items;  // in template order
};

// Serializes / parses the binary dialog template format stored in the image (shared by the
// compiler and the platform). Parse gives nullopt for a damaged or truncated template.
std::vector<uint8_t> SerializeDialog(const DialogTemplate& dlg);
std::optional<DialogTemplate> ParseDialog(std::span<const uint8_t> bytes);

// Magic and version of the image header.
inline constexpr char kResourceMagic[4] = {'Z', 'R', 'E', 'S'};
inline constexpr uint16_t kResourceVersion = 1;

class Resources {
public:
    // image may be null (a module without resources). A damaged image is reported once as a
    // diag and then behaves as an empty one.
    Resources(System& sys, const ResourceImage* image);
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // True when an image was given and it passed validation.
    bool valid() const { return valid_; }
    // Number of resources in the image (0 when empty or damaged).
    size_t count() const { return entries_.size(); }

    // The bytes of a resource. name and type are MAKEINTRESOURCE(id) or strings (matched without
    // regard to case); nullopt when absent or the image is damaged.
    std::optional<std::span<const uint8_t>> Find(LPCSTR name, LPCSTR type) const;
    // The parsed dialog template (type RT_DIALOG); nullopt when absent or damaged (diag).
    std::optional<DialogTemplate> FindDialog(LPCSTR name) const;
    // The text of string-table entry id; nullopt when absent.
    std::optional<std::string_view> FindString(UINT id) const;

    // True when p lies inside a resource that is currently locked (LockResource without the
    // matching GlobalUnlock); then *start / *size describe that resource's bytes.
    bool LockedBlockContaining(const void* p, const uint8_t** start, size_t* size) const;

    // ---- the KERNEL calls (see win16.h section 6); each fails with 0/NULL and a diag on misuse
    HRSRC FindResourceHandle(LPCSTR name, LPCSTR type);  // one HRSRC per resource, kept until end
    HGLOBAL Load(HRSRC info);       // a new ResData handle, counted until Free
    const uint8_t* Lock(HGLOBAL data);  // counts a lock; NULL on a bad handle
    BOOL Unlock(HGLOBAL data);      // TRUE while still locked afterwards, FALSE when now unlocked
    BOOL Free(HGLOBAL data);        // FALSE on success; TRUE (and diag) for a bad handle
    DWORD SizeOf(HRSRC info) const; // 0 on a bad handle

    // The HICON made for an icon resource, cached so that repeated loads give the same handle.
    HICON CachedIcon(size_t entryIndex) const;
    void CacheIcon(size_t entryIndex, HICON icon);

    void Hold(Holdings& h) const;

private:
    struct Entry {
        bool typeIsId;
        uint16_t typeId;
        std::string typeName;
        bool nameIsId;
        uint16_t nameId;
        std::string nameName;
        uint32_t offset;
        uint32_t size;
    };
    struct Info {  // behind an HRSRC
        size_t entry;
    };
    struct Loaded {  // behind an HGLOBAL
        size_t entry;
        int locks = 0;
    };

    bool Validate(const ResourceImage& image);
    std::optional<size_t> Lookup(LPCSTR name, LPCSTR type) const;
    std::span<const uint8_t> Bytes(size_t entry) const;

    System& sys_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool valid_ = false;
    std::vector<Entry> entries_;
    std::map<size_t, std::unique_ptr<Info>> infos_;           // entry → its HRSRC object
    std::map<size_t, HRSRC> infoHandles_;                      // entry → HRSRC
    std::map<HGLOBAL, std::unique_ptr<Loaded>> loaded_;       // live HGLOBALs
    std::map<size_t, HICON> icons_;
};

}  // namespace zp
