// class_table.h — the registered window classes: the module's, each under a name of its
// instance once, and the system's (the dialog manager's controls), each under a name once.
// A class with live windows cannot be unregistered; the system's are never unregistered.
//
// Private to platform/user; RegisterClass and UnregisterClass (windows.cpp) and the system
// classes (user.cpp) change it, window creation finds classes in it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "win16.h"

namespace zp {

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    SHORT cbWndExtra = 0;
    HINSTANCE hInstance = 0;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    bool system = false;
    int windows = 0;  // live windows of the class
};

class ClassTable {
public:
    // Adds a class made from wc under name; false when the name is taken (by a class of the
    // same instance, or for a system class by another system class).
    bool Add(const WNDCLASS& wc, std::string name, bool system);
    // Removes the module's class of that name and instance; false when there is none, or
    // when windows of it still exist.
    bool Remove(const std::string& name, HINSTANCE inst);
    // The class a window of that name and instance is made of: the module's own first, then
    // the system's, then one of another instance of the module (there is one module).
    std::shared_ptr<WindowClass> Find(const std::string& name, HINSTANCE inst) const;
    // The module's classes still registered (the system's are not the module's to free).
    int ModuleClasses() const;

private:
    std::vector<std::shared_ptr<WindowClass>> classes_;
};

}  // namespace zp
