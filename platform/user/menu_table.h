// menu_table.h — the menus the window manager owns: the system-menu copies that
// GetSystemMenu makes for a window to change. Each is in the handle table under its handle
// for as long as it lives, and goes with it: reverted, with its window, or at teardown.
//
// Private to platform/user; GetSystemMenu (misc.cpp) makes and reverts them, a destroyed
// window's goes with it (windows.cpp), the rest at teardown (user.cpp).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/handles.h"
#include "win16.h"

namespace zp {

struct MenuItem {
    UINT id = 0;
    UINT flags = 0;
    std::string text;
};
struct Menu {
    std::vector<MenuItem> items;
};

class MenuTable {
public:
    // Keeps the menu under a new handle; 0 when the handle table is full.
    HMENU Add(HandleTable& handles, std::unique_ptr<Menu> menu) {
        const HMENU h = handles.Add(Kind::Menu, menu.get());
        if (h) menus_.emplace(h, std::move(menu));
        return h;
    }
    // The menu and its handle go.
    void Free(HandleTable& handles, HMENU h) {
        menus_.erase(h);
        handles.Remove(h);
    }
    void FreeAll(HandleTable& handles) {
        for (auto& [h, m] : menus_) handles.Remove(h);
        menus_.clear();
    }
    // The menu of a handle this table gave; nullptr for any other.
    Menu* Find(HMENU h) const {
        auto it = menus_.find(h);
        return it == menus_.end() ? nullptr : it->second.get();
    }

private:
    std::unordered_map<HMENU, std::unique_ptr<Menu>> menus_;
};

}  // namespace zp
