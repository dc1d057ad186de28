// saver_window.h — whether the module's saver window is up: a shown top-level window of the
// class the module names in its SAVERCLASS TEXT resource (the platform does not know it).
#pragma once

#include <cstdint>
#include <string>

namespace zp {

class System;

class SaverWindowWatch {
public:
    // True while a window of the saver class is shown (once found, until it is destroyed).
    bool Shown(System& sys);
    // The saver window Shown last found (0: none).
    uint16_t Window() const { return window_; }

private:
    uint16_t window_ = 0;  // the saver window last found
    std::string class_;    // empty: the module names none (or not yet looked up)
    bool looked_ = false;
};

}  // namespace zp
