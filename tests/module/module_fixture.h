// module_fixture.h — a platform of its own for tests that drive the module's procedures
// directly: the module instance recorded and the section name loaded, as WINMAIN does, and
// helpers for the settings file and the screen.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/system.h"
#include "frame/skeleton.h"
#include "gdi/gdi.h"
#include "support/fixture.h"

namespace ztest {

class ModuleTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        hMainInstance = sys().moduleInstance();
        LoadString(hMainInstance, IDS_APPNAME, szAppName, sizeof(szAppName));
    }

    std::string IniPath() const { return (dir() / "control.ini").string(); }
    void WriteIni(const std::string& text) const {
        std::ofstream(IniPath(), std::ios::binary) << text;
    }
    std::string ReadIni() const {
        std::ifstream in(IniPath(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A screen pixel, 0x00RRGGBB.
    uint32_t Pixel(int x, int y) { return sys().gdi().Screen().Pixel(x, y); }
};

inline constexpr uint32_t kWhite = 0xFFFFFF;

}  // namespace ztest
