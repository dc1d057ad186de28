// proc_table.h — the procedure instances (FARPROC) the platform has handed out: one record
// each, kept for the whole run at a stable address, so a freed or foreign instance is
// recognised as such instead of being called.
//
// Private to platform/user; procinst.cpp makes, frees and calls them.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <variant>

#include "win16.h"

namespace zp {

enum class ProcKind : uint8_t { Wnd, Dlg, Timer, Hook, Foreign };
const char* ProcKindName(ProcKind k);

using ProcFunction =
    std::variant<WNDPROC, DLGPROC, TIMERPROC, HOOKPROC, std::function<LONG(WORD, WORD)>>;

struct ProcRecord {
    tagPROCINSTANCE thunk{};  // what the caller holds a pointer to; wId is the serial number
    ProcKind kind = ProcKind::Wnd;
    ProcFunction fn;
    bool live = true;
};

class ProcTable {
public:
    // The most records there can be: serial numbers are 16 bits.
    static constexpr size_t kMaxRecords = 0xFFFF;

    // A new live record under the next serial number (from 1); nullptr when kMaxRecords are
    // there.
    FARPROC Add(ProcKind kind, ProcFunction fn);
    // The FARPROC of an entry of another module, made the first time its name is asked for.
    FARPROC Foreign(const std::string& name, std::function<LONG(WORD, WORD)> fn);
    // The record behind p, freed or not; nullptr when p is not one of ours. p is looked up,
    // never read, before it is known to be ours.
    const ProcRecord* Find(const tagPROCINSTANCE* p) const {
        auto it = index_.find(p);
        return it == index_.end() ? nullptr : &records_[it->second];
    }
    // The instance with serial number serial (from 1); nullptr when there is none.
    FARPROC BySerial(LPARAM serial);
    // Marks the record behind p freed (p must be one of ours).
    void MarkFreed(const tagPROCINSTANCE* p) { records_[index_.at(p)].live = false; }
    // Instances made by MakeProcInstance and not freed.
    int LiveCount() const;

private:
    std::deque<ProcRecord> records_;  // a deque: records never move
    std::unordered_map<const tagPROCINSTANCE*, size_t> index_;
    std::map<std::string, FARPROC> foreign_;
};

}  // namespace zp
