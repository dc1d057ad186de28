// user_fixture.h — what the window-manager tests share: a system with test window classes
// whose procedure records every message, chosen answers per message, a backend that plays
// input at virtual times, and helpers that drive the queue.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/backend.h"
#include "core/system.h"
#include "support/fixture.h"
#include "user/user.h"
#include "win16.h"

namespace usertest {

// One message as a test window procedure received it.
struct Rec {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    // Virtual time on receipt, read from the system clock before any answer or default handling
    // runs.
    uint32_t at;
};

// A window procedure gets no pointer to the fixture, so the records live in globals that SetUp
// clears. As inline variables they are a single object for all the sources that include this
// header.
inline std::vector<Rec> g_msgs;
// Log reads this map when it is called, not when a message arrives, so messages sent during window
// creation still print under the name that Popup or Child enters afterwards. If a handle is
// reused, older records take the new name too.
inline std::map<HWND, std::string> g_names;
// A test's own answer to a message; nullopt lets DefWindowProc handle it.
inline std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> g_answer;

// The record is stored before the message is handled, so messages that an answer or DefWindowProc
// sends in turn appear after the one that caused them.
inline LRESULT CALLBACK RecordProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    g_msgs.push_back({h, m, w, l, zp::Sys().Now()});
    // Calling an empty std::function throws, hence this test. An answer of 0 is a real result and
    // skips DefWindowProc; only nullopt falls through to it.
    if (g_answer)
        if (auto r = g_answer(h, m, w, l)) return *r;
    return DefWindowProc(h, m, w, l);
}

// Gives nullptr for a message not listed here, and Log then prints its number. Adding a case
// therefore changes the strings that tests must expect.
inline const char* MsgName(UINT m) {
    switch (m) {
        case WM_CREATE:
            return "WM_CREATE";
        case WM_DESTROY:
            return "WM_DESTROY";
        case WM_NCDESTROY:
            return "WM_NCDESTROY";
        case WM_ACTIVATE:
            return "WM_ACTIVATE";
        case WM_NCACTIVATE:
            return "WM_NCACTIVATE";
        case WM_ACTIVATEAPP:
            return "WM_ACTIVATEAPP";
        case WM_SETFOCUS:
            return "WM_SETFOCUS";
        case WM_KILLFOCUS:
            return "WM_KILLFOCUS";
        case WM_MOUSEMOVE:
            return "WM_MOUSEMOVE";
        case WM_LBUTTONDOWN:
            return "WM_LBUTTONDOWN";
        case WM_LBUTTONUP:
            return "WM_LBUTTONUP";
        case WM_LBUTTONDBLCLK:
            return "WM_LBUTTONDBLCLK";
        case WM_RBUTTONDOWN:
            return "WM_RBUTTONDOWN";
        case WM_SETCURSOR:
            return "WM_SETCURSOR";
        case WM_MOUSEACTIVATE:
            return "WM_MOUSEACTIVATE";
        case WM_TIMER:
            return "WM_TIMER";
        case WM_PAINT:
            return "WM_PAINT";
        case WM_ERASEBKGND:
            return "WM_ERASEBKGND";
        case WM_KEYDOWN:
            return "WM_KEYDOWN";
        case WM_KEYUP:
            return "WM_KEYUP";
        case WM_CHAR:
            return "WM_CHAR";
        case WM_SYSKEYDOWN:
            return "WM_SYSKEYDOWN";
        case WM_SYSKEYUP:
            return "WM_SYSKEYUP";
        case WM_SYSCHAR:
            return "WM_SYSCHAR";
        case WM_ENABLE:
            return "WM_ENABLE";
        case WM_CLOSE:
            return "WM_CLOSE";
        case WM_SYSCOMMAND:
            return "WM_SYSCOMMAND";
        default:
            return nullptr;
    }
}

// The received messages among `only`, as "name MESSAGE wParam".
inline std::vector<std::string> Log(std::initializer_list<UINT> only) {
    std::vector<std::string> out;
    // Walks the records in order of receipt; the order of `only` has no effect on the result.
    for (const auto& r : g_msgs) {
        if (std::find(only.begin(), only.end(), r.msg) == only.end()) continue;
        auto n = g_names.find(r.hwnd);
        const char* mn = MsgName(r.msg);
        // A window named "c" that received WM_KEYDOWN with wParam 81 gives "c WM_KEYDOWN 81". A
        // handle without a name prints as its number.
        out.push_back((n == g_names.end() ? std::to_string(r.hwnd) : n->second) + " " +
                      (mn ? mn : std::to_string(r.msg)) + " " + std::to_string(r.wParam));
    }
    return out;
}

// Plays input events at virtual times; with nothing left and nothing due, it stops the run
// with ForcedStop{0}.
class PlayBackend : public zp::Backend {
public:
    struct Item {
        // Virtual time at which the event is due. Items must be listed in rising order, because
        // Wait looks only at the next one and an early item behind a late one is held up.
        uint32_t at;
        zp::InputEvent ev;
    };
    explicit PlayBackend(std::vector<Item> items) : items_(std::move(items)) {}
    // Delivers at most one event per call. With untilMs 500, an item at 300 sets the clock to 300
    // and is handed out; an item at 700 stays, and the clock moves to 500 with nothing added.
    void Wait(zp::System& sys, uint32_t untilMs, std::vector<zp::InputEvent>& out) override {
        ++waits;
        if (next_ < items_.size() && items_[next_].at <= untilMs) {
            // The clock never runs backwards: an item that is already overdue is delivered at the
            // current time.
            if (items_[next_].at > sys.Now()) sys.SetNow(items_[next_].at);
            out.push_back(items_[next_++].ev);
            return;
        }
        // UINT32_MAX means there is no deadline. Any remaining item would have been due above, so
        // here the script is used up and waiting on would never end.
        if (untilMs == UINT32_MAX) throw zp::ForcedStop{0};
        if (untilMs > sys.Now()) sys.SetNow(untilMs);
    }
    void Present(zp::System&) override { ++presents; }
    int Finish(zp::System&, int exitCode) override { return exitCode; }
    // The wait that ends in ForcedStop is counted as well.
    int waits = 0, presents = 0;

private:
    std::vector<Item> items_;
    size_t next_ = 0;
};

inline zp::InputEvent Move(int x, int y) {
    zp::InputEvent e;
    e.type = zp::InputEvent::Type::MouseMove;
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    return e;
}
// Starts from Move so that the event also carries the pointer position. Button 0 is the left one.
inline zp::InputEvent Button(bool down, int x, int y, uint8_t button = 0) {
    zp::InputEvent e = Move(x, y);
    e.type = down ? zp::InputEvent::Type::ButtonDown : zp::InputEvent::Type::ButtonUp;
    e.button = button;
    return e;
}
// `ch` is the character the key produces, 0 for none. `alt` is taken as given, not worked out from
// `vk`, so each event sent while Alt is held must set it.
inline zp::InputEvent Key(bool down, uint16_t vk, uint8_t ch = 0, bool alt = false) {
    zp::InputEvent e;
    e.type = down ? zp::InputEvent::Type::KeyDown : zp::InputEvent::Type::KeyUp;
    e.vk = vk;
    e.ch = ch;
    e.alt = alt;
    return e;
}

class UserTest : public ztest::PlatformTest {
protected:
    void SetUp() override {
        // The base must come first, since the instance handle and both registrations below need
        // its system.
        ztest::PlatformTest::SetUp();
        g_msgs.clear();
        g_names.clear();
        g_answer = nullptr;
        inst = sys().moduleInstance();
        ASSERT_TRUE(Register("Plain", 0));
        ASSERT_TRUE(Register("Dbl", CS_DBLCLKS));
    }
    void TearDown() override {
        // The answer outlives the test body, so any locals it captured by reference are gone by
        // now. It is dropped before the base tears the system down.
        g_answer = nullptr;
        ztest::PlatformTest::TearDown();
    }

    BOOL Register(const char* name, UINT style, HBRUSH brush = 0) {
        WNDCLASS wc{};
        wc.style = style;
        wc.lpfnWndProc = RecordProc;
        wc.hInstance = inst;
        wc.hbrBackground = brush;
        wc.lpszClassName = name;
        return RegisterClass(&wc);
    }

    // A named top-level popup.
    HWND Popup(const std::string& name, int x, int y, int w, int h, DWORD style = WS_VISIBLE,
               HWND owner = 0, const char* cls = "Plain", DWORD ex = 0) {
        // A `style` argument replaces the default, so callers who add a style must repeat
        // WS_VISIBLE to get a visible window.
        HWND hw = CreateWindowEx(ex, cls, name.c_str(), WS_POPUP | style, static_cast<SHORT>(x),
                                 static_cast<SHORT>(y), static_cast<SHORT>(w),
                                 static_cast<SHORT>(h), owner, 0, inst, nullptr);
        g_names[hw] = name;
        return hw;
    }
    HWND Child(const std::string& name, HWND parent, int x, int y, int w, int h, WORD id = 0,
               DWORD style = WS_VISIBLE, const char* cls = "Plain") {
        // For a child window the menu parameter carries the control id.
        HWND hw = CreateWindowEx(0, cls, name.c_str(), WS_CHILD | style, static_cast<SHORT>(x),
                                 static_cast<SHORT>(y), static_cast<SHORT>(w),
                                 static_cast<SHORT>(h), parent, id, inst, nullptr);
        g_names[hw] = name;
        return hw;
    }

    // Feeds input now and dispatches everything that is waiting.
    void Feed(std::initializer_list<zp::InputEvent> events) {
        // All the events are queued before the first is dispatched.
        for (const auto& e : events) sys().user().InjectInput(e);
        sys().user().RunUntilIdle();
    }

    // Runs a GetMessage loop until the backend or the module stops it.
    int Loop() {
        MSG m;
        try {
            while (GetMessage(&m, 0, 0, 0)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
            // WM_QUIT ends the loop, and the cast restores the sign of its exit code: 0xFFFF comes
            // back as -1.
            return static_cast<SHORT>(m.wParam);
        } catch (const zp::ForcedStop& f) {
            // Keeps a forced stop apart from an ordinary quit code: ForcedStop{0} gives -1000,
            // ForcedStop{3} gives -1003.
            return -1000 - f.exitCode;
        }
    }

    int Diags() const {
        int n = 0;
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        for (const auto& l : sys_->trace().Events())
            if (l.rfind("diag ", 0) == 0) ++n;
        return n;
    }
    // The whole trace line must be equal; a part of it does not match.
    bool Traced(const std::string& line) const {
        for (const auto& l : sys_->trace().Events())
            if (l == line) return true;
        return false;
    }

    HINSTANCE inst = 0;
};

}  // namespace usertest
