// arrow_fixture.h — what the spin-arrow tests share: a system over the test dialog's
// resources, a backend that plays timed steps on the virtual clock, the record of every
// WM_VSCROLL a parent receives, and text pixel maps for the painted look.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "arrow/cparrow.h"
#include "core/backend.h"
#include "core/system.h"
#include "frame/skeleton.h"
#include "gdi/gdi.h"
#include "support/temp_dir.h"
#include "testdata/arrow/arrow_test_resources.h"
#include "user/user.h"

namespace arrowtest {

// One WM_VSCROLL as the parent saw it.
struct Scroll {
    WORD code;
    WORD id;      // LOWORD(lParam)
    HWND hwnd;    // HIWORD(lParam)
    uint32_t at;  // Sys().Now() when it arrived
    bool operator==(const Scroll&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const Scroll& s) {
    return o << "{code " << s.code << " id " << s.id << " hwnd 0x" << std::hex << s.hwnd << std::dec
             << " at " << s.at << "}";
}

// Every WM_VSCROLL of the running test, in order.
inline std::vector<Scroll> g_scrolls;

inline void RecordScroll(WPARAM wParam, LPARAM lParam) {
    g_scrolls.push_back(
        {wParam, LOWORD(lParam), static_cast<HWND>(HIWORD(lParam)), zp::Sys().Now()});
}

// Plays steps at chosen virtual times. A step runs when the clock reaches its time and may
// add input; the queue then gets a look before the next step, so what a step posts is
// handled at that time. Nothing left and nothing due ends the run with ForcedStop{0}.
class StepBackend : public zp::Backend {
public:
    using Action = std::function<void(std::vector<zp::InputEvent>&)>;
    struct Step {
        uint32_t at;
        Action act;
    };

    // Steps of the same time run in the order they were added.
    void At(uint32_t at, Action act) {
        auto pos =
            std::upper_bound(steps_.begin() + static_cast<std::ptrdiff_t>(next_), steps_.end(), at,
                             [](uint32_t t, const Step& s) { return t < s.at; });
        steps_.insert(pos, Step{at, std::move(act)});
    }

    void Wait(zp::System& sys, uint32_t untilMs, std::vector<zp::InputEvent>& out) override {
        if (next_ < steps_.size() && steps_[next_].at <= untilMs) {
            Step s = steps_[next_++];  // a copy: the action may add steps
            if (s.at > sys.Now()) sys.SetNow(s.at);
            s.act(out);
            return;
        }
        if (untilMs == UINT32_MAX || next_ == steps_.size()) throw zp::ForcedStop{0};
        if (untilMs > sys.Now()) sys.SetNow(untilMs);
    }
    // Ends the run (ForcedStop{0}) at a time.
    void Stop(uint32_t at) {
        At(at, [](std::vector<zp::InputEvent>&) { throw zp::ForcedStop{0}; });
    }
    // Steps that have not run yet.
    size_t Remaining() const { return steps_.size() - next_; }
    void Present(zp::System&) override {}
    int Finish(zp::System&, int exitCode) override { return exitCode; }

private:
    std::vector<Step> steps_;  // in time order
    size_t next_ = 0;
};

inline zp::InputEvent Move(int x, int y) {
    zp::InputEvent e;
    e.type = zp::InputEvent::Type::MouseMove;
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    return e;
}

inline zp::InputEvent Button(bool down, int button, int x, int y, bool shift = false) {
    zp::InputEvent e;
    e.type = down ? zp::InputEvent::Type::ButtonDown : zp::InputEvent::Type::ButtonUp;
    e.button = static_cast<uint8_t>(button);
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    e.shift = shift;
    return e;
}

constexpr int kLeft = 0, kRight = 1;

// A fresh system over the test dialog's resources, with the step backend installed and the
// module instance recorded where the module looks for it.
class ArrowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        zp::Config c;
        c.settingsDir = dir_.path().string();
        sys_ = std::make_unique<zp::System>(c, &ArrowTestResources());
        auto backend = std::make_unique<StepBackend>();
        steps_ = backend.get();
        sys_->SetBackend(std::move(backend));
        hMainInstance = sys_->moduleInstance();
        g_scrolls.clear();
    }
    void TearDown() override { sys_.reset(); }

    zp::System& sys() { return *sys_; }
    StepBackend& steps() { return *steps_; }

    // Input at a time.
    void Input(uint32_t at, zp::InputEvent ev) {
        steps().At(at, [ev](std::vector<zp::InputEvent>& out) { out.push_back(ev); });
    }
    // A look at the system at a time, once everything before it has been handled.
    void Probe(uint32_t at, std::function<void()> fn) {
        steps().At(at, [fn](std::vector<zp::InputEvent>&) { fn(); });
    }

    std::unique_ptr<zp::System> sys_;
    StepBackend* steps_ = nullptr;
    ztest::TempDir dir_;
};

// ---------------------------------------------------------------- pixel maps
// A text map has one line per row and one character per pixel: '.' the button face
// (192,192,192), '#' the button text (0,0,0), ',' the inverted face (63,63,63) and '@' the
// inverted text (255,255,255). Lines that start with ';' are comments.

inline char MapChar(uint32_t px) {
    switch (px) {
        case 0xC0C0C0:
            return '.';
        case 0x000000:
            return '#';
        case 0x3F3F3F:
            return ',';
        case 0xFFFFFF:
            return '@';
    }
    return '?';
}

inline std::vector<std::string> ReadMap(const std::string& path) {
    std::vector<std::string> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != ';') rows.push_back(line);
    return rows;
}

// The screen inside r as a map.
inline std::vector<std::string> ScreenMap(const RECT& r) {
    std::vector<std::string> rows;
    for (int y = r.top; y < r.bottom; ++y) {
        std::string row;
        for (int x = r.left; x < r.right; ++x) row += MapChar(zp::Sys().gdi().ScreenPixel(x, y));
        rows.push_back(row);
    }
    return rows;
}

// The map with rows [top, bottom) inverted.
inline std::vector<std::string> InvertRows(std::vector<std::string> rows, int top, int bottom) {
    for (int y = top; y < bottom && y < static_cast<int>(rows.size()); ++y)
        for (char& c : rows[y]) c = c == '.' ? ',' : c == '#' ? '@' : c == ',' ? '.' : '#';
    return rows;
}

inline std::string Joined(const std::vector<std::string>& rows) {
    std::string s;
    for (const auto& r : rows) s += r + "\n";
    return s;
}

// Compares the screen inside r with an expected map; on a difference the actual map is
// written next to the expected file as <name>.actual.txt.
inline ::testing::AssertionResult ScreenMatches(const RECT& r, const std::string& expectedFile) {
    constexpr int kTolerance = 0;  // palette-exact drawing: no pixel may differ
    std::vector<std::string> want = ReadMap(expectedFile);
    std::vector<std::string> got = ScreenMap(r);
    if (want.empty()) return ::testing::AssertionFailure() << "cannot read " << expectedFile;
    int diff = 0;
    if (want.size() != got.size()) diff = 1 << 20;
    for (size_t y = 0; y < want.size() && y < got.size(); ++y)
        for (size_t x = 0; x < want[y].size() || x < got[y].size(); ++x)
            if (x >= want[y].size() || x >= got[y].size() || want[y][x] != got[y][x]) ++diff;
    if (diff <= kTolerance) return ::testing::AssertionSuccess();
    std::string actual = expectedFile.substr(0, expectedFile.rfind('.')) + ".actual.txt";
    std::ofstream(actual) << Joined(got);
    return ::testing::AssertionFailure() << diff << " pixels differ from " << expectedFile
                                         << "; actual written to " << actual << "\n"
                                         << Joined(got);
}

}  // namespace arrowtest
