// class_table.cpp — registering, finding and unregistering window classes.
#include "user/class_table.h"

#include <algorithm>

#include "kernel/text.h"

namespace zp {

bool ClassTable::Add(const WNDCLASS& wc, std::string name, bool system) {
    for (const auto& c : classes_) {
        // Module and system classes do not block each other. A module may register the name of a
        // system class, and Find then prefers the module's.
        if (!AnsiEqualNoCase(c->name, name) || c->system != system) continue;
        if (system || c->hInstance == wc.hInstance) return false;
    }
    auto c = std::make_shared<WindowClass>();
    c->name = std::move(name);
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    // A negative count of extra bytes is taken as 0.
    c->cbWndExtra = std::max<SHORT>(0, wc.cbWndExtra);
    c->hInstance = wc.hInstance;
    c->icon = wc.hIcon;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    c->system = system;
    classes_.push_back(std::move(c));
    return true;
}

bool ClassTable::Remove(const std::string& name, HINSTANCE inst) {
    for (auto it = classes_.begin(); it != classes_.end(); ++it) {
        const auto& c = *it;
        if (c->system || !AnsiEqualNoCase(c->name, name) || c->hInstance != inst) continue;
        if (c->windows > 0) return false;  // windows of the class still exist
        classes_.erase(it);
        return true;
    }
    return false;
}

std::shared_ptr<WindowClass> ClassTable::Find(const std::string& name, HINSTANCE inst) const {
    std::shared_ptr<WindowClass> sysClass;
    for (const auto& c : classes_) {
        if (!AnsiEqualNoCase(c->name, name)) continue;
        // Instance 0 matches the first module class of that name, whichever instance registered
        // it. The system class is only remembered here, because a matching module class may come
        // later in the list.
        if (!c->system && (inst == 0 || c->hInstance == inst)) return c;
        if (c->system) sysClass = c;
    }
    if (sysClass) return sysClass;
    // No system class has the name at this point, so what this finds can only belong to another
    // instance.
    for (const auto& c : classes_)
        if (AnsiEqualNoCase(c->name, name)) return c;
    return nullptr;
}

int ClassTable::ModuleClasses() const {
    return static_cast<int>(
        std::count_if(classes_.begin(), classes_.end(), [](const auto& c) { return !c->system; }));
}

}  // namespace zp
