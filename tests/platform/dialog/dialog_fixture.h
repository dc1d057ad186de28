// dialog_fixture.h — what the dialog-manager tests share: a resource image of test dialog
// templates built in code, a backend that plays a script of steps whenever the queue has run
// dry (so each step sees everything before it handled), a recording test dialog procedure,
// and helpers that type and click as a person would.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/backend.h"
#include "core/system.h"
#include "dialog/dialogs.h"
#include "gdi/gdi.h"
#include "kernel/text.h"
#include "rc_parser.h"
#include "res/res_format.h"
#include "res/resources.h"
#include "support/temp_dir.h"
#include "user/user.h"
#include "win16.h"

namespace dlgtest {

// ---------------------------------------------------------------- a resource image in code
class ImageBuilder {
public:
    void Dialog(uint16_t id, const zp::DialogTemplate& t) { items_.push_back({id, {}, t}); }
    void Dialog(const std::string& name, const zp::DialogTemplate& t) {
        items_.push_back({0, name, t});
    }
    std::vector<uint8_t> Build() const {
        std::vector<zrc::Resource> res;
        for (const Item& it : items_) {
            res.push_back({zrc::ResRef::Id(zp::kTypeDialog),
                           it.name.empty() ? zrc::ResRef::Id(it.id)
                                           : zrc::ResRef::Name(zp::AnsiUpperText(it.name)),
                           zp::SerializeDialog(it.tpl)});
        }
        return zrc::BuildImage(res);
    }

private:
    struct Item {
        uint16_t id;
        std::string name;
        zp::DialogTemplate tpl;
    };
    std::vector<Item> items_;
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

inline zp::DialogItemTemplate Item(int16_t id, const char* cls, const char* text, DWORD style,
                                   int16_t x, int16_t y, int16_t cx, int16_t cy) {
    return zp::DialogItemTemplate{id, cls, text, kChild | style, x, y, cx, cy};
}

// Ids of the main test dialog.
enum : int16_t {
    kMain = 100,
    kNameLabel = 200,
    kNameEdit = 201,
    kSecretLabel = 202,
    kSecretEdit = 203,
    kCheck = 204,
    kDisabled = 205,
    kMore = 206,
    kShowEdit = 207,
    kNoDefault = 101,
    kSeven = 7,
    kBadClass = 102,
    kCancelOff = 103,
};

inline std::vector<uint8_t> TestImage() {
    ImageBuilder b;
    zp::DialogTemplate main{kDialogStyle, 10, 10, 160, 100, "Test dialog", "MS Sans Serif", 8, {}};
    main.items = {
        Item(kNameLabel, "static", "&Name:", SS_LEFT | WS_GROUP, 4, 4, 40, 10),
        Item(kNameEdit, "edit", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 50, 4, 80, 12),
        Item(kSecretLabel, "static", "&Secret:", SS_LEFT | WS_GROUP, 4, 20, 40, 10),
        Item(kSecretEdit, "edit", "", WS_BORDER | WS_TABSTOP | ES_PASSWORD, 50, 20, 80, 12),
        Item(kCheck, "button", "&Check", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 4, 36, 60, 12),
        Item(kDisabled, "button", "&Disabled", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED | WS_GROUP,
             70, 36, 60, 14),
        Item(IDOK, "button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 4, 70, 40, 14),
        Item(IDCANCEL, "button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 50, 70, 40, 14),
        Item(kMore, "button", "&More", BS_PUSHBUTTON | WS_TABSTOP, 96, 70, 40, 14),
        // Not a tab stop: a plain field to compare the masked one with.
        Item(kShowEdit, "edit", "", WS_BORDER, 50, 52, 80, 12),
    };
    b.Dialog(kMain, main);

    zp::DialogTemplate nodef{kDialogStyle, 0, 0, 100, 40, "No default", "MS Sans Serif", 8, {}};
    nodef.items = {Item(kNameEdit, "edit", "", WS_BORDER | WS_TABSTOP, 4, 4, 60, 12),
                   Item(kSeven, "button", "Seven", BS_PUSHBUTTON | WS_TABSTOP, 4, 20, 40, 14)};
    b.Dialog(kNoDefault, nodef);

    zp::DialogTemplate bad{kDialogStyle, 0, 0, 100, 40, "Bad", "MS Sans Serif", 8, {}};
    bad.items = {Item(IDOK, "button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 4, 4, 40, 14),
                 Item(9, "nosuchclass", "", 0, 4, 20, 40, 14)};
    b.Dialog(kBadClass, bad);

    zp::DialogTemplate off{kDialogStyle, 0, 0, 100, 40, "Cancel off", "MS Sans Serif", 8, {}};
    off.items = {
        Item(IDOK, "button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_DISABLED, 4, 4, 40, 14),
        Item(IDCANCEL, "button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 50, 4, 40, 14),
        Item(kNameEdit, "edit", "", WS_BORDER | WS_TABSTOP, 4, 20, 60, 12)};
    b.Dialog(kCancelOff, off);

    zp::DialogTemplate named{kDialogStyle | DS_ABSALIGN, 20, 30, 80, 40, "Named", "Helv", 8, {}};
    named.items = {Item(IDOK, "button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 4, 4, 40, 14)};
    b.Dialog("NAMEDBOX", named);
    return b.Build();
}

// ---------------------------------------------------------------- the script backend
// Steps run one at a time whenever the queue is empty, so each one sees the effects of the
// input before it. A Sleep step lets virtual time pass (timers fire meanwhile). With no step
// left the run ends with ForcedStop{9}, which fails the test that expected the dialog to end.
class ScriptBackend : public zp::Backend {
public:
    using Step = std::function<void(std::vector<zp::InputEvent>&)>;
    void Add(Step s) { steps_.push_back({std::move(s), 0}); }
    void Sleep(uint32_t ms) { steps_.push_back({nullptr, ms}); }
    size_t Remaining() const { return steps_.size(); }

    void Wait(zp::System& sys, uint32_t untilMs, std::vector<zp::InputEvent>& out) override {
        if (steps_.empty()) throw zp::ForcedStop{9};
        Entry& e = steps_.front();
        if (!e.step) {
            if (!sleepTarget_) sleepTarget_ = sys.Now() + e.sleep;
            if (untilMs < *sleepTarget_) {
                if (untilMs > sys.Now()) sys.SetNow(untilMs);
                return;
            }
            sys.SetNow(*sleepTarget_);
            sleepTarget_.reset();
            steps_.pop_front();
            return;
        }
        Step s = std::move(e.step);
        steps_.pop_front();
        s(out);
    }
    void Present(zp::System&) override {}
    int Finish(zp::System&, int exitCode) override { return exitCode; }

private:
    struct Entry {
        Step step;
        uint32_t sleep;
    };
    std::deque<Entry> steps_;
    std::optional<uint32_t> sleepTarget_;
};

// ---------------------------------------------------------------- the test dialog procedure
struct Command {
    WORD id;
    WORD code;
    bool operator==(const Command&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Command& c) {
    return o << "{" << c.id << ", 0x" << std::hex << c.code << std::dec << "}";
}

inline std::vector<Command> g_commands;  // every WM_COMMAND the test dialogs received
// A test's own handling, before the default below; nullopt goes on to the default.
inline std::function<std::optional<BOOL>(HWND, UINT, WPARAM, LPARAM)> g_handler;

// The default: focus to the first tab stop; OK and Cancel end the dialog with their ids.
inline BOOL CALLBACK TestDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) g_commands.push_back({wp, HIWORD(lp)});
    if (g_handler)
        if (auto r = g_handler(dlg, msg, wp, lp)) return *r;
    switch (msg) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            if (wp == IDOK || wp == IDCANCEL) {
                EndDialog(dlg, static_cast<SHORT>(wp));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

// Commands other than edit notifications (EN_ codes are 0x100 and up).
inline std::vector<Command> Clicks() {
    std::vector<Command> v;
    for (const Command& c : g_commands)
        if (c.code < 0x100) v.push_back(c);
    return v;
}

// ---------------------------------------------------------------- input
inline zp::InputEvent KeyEvent(bool down, uint16_t vk, uint8_t ch, bool shift, bool alt) {
    zp::InputEvent e;
    e.type = down ? zp::InputEvent::Type::KeyDown : zp::InputEvent::Type::KeyUp;
    e.vk = vk;
    e.ch = ch;
    e.shift = shift;
    e.alt = alt;
    return e;
}

class DialogTest : public ::testing::Test {
protected:
    virtual void Configure(zp::Config&) {}
    // The resources of the system: the test image unless a test wants the module's.
    virtual const zp::ResourceImage* Image() {
        image_ = TestImage();
        imageRef_ = zp::ResourceImage{image_.data(), image_.size()};
        return &imageRef_;
    }

    void SetUp() override {
        zp::Config c;
        c.settingsDir = dir_.path().string();
        Configure(c);
        sys_ = std::make_unique<zp::System>(c, Image());
        auto backend = std::make_unique<ScriptBackend>();
        script_ = backend.get();
        sys_->SetBackend(std::move(backend));
        inst = sys_->moduleInstance();
        g_commands.clear();
        g_handler = nullptr;
    }
    void TearDown() override {
        g_handler = nullptr;
        sys_.reset();
    }

    zp::System& sys() { return *sys_; }
    ScriptBackend& script() { return *script_; }

    // Runs a template with the test procedure; the instance is made and freed around it.
    SHORT Run(LPCSTR name, HWND owner = 0) {
        FARPROC fp = MakeProcInstance(static_cast<DLGPROC>(TestDlgProc), inst);
        SHORT r = DialogBox(inst, name, owner, fp);
        FreeProcInstance(fp);
        return r;
    }
    SHORT Run(int id, HWND owner = 0) { return Run(MAKEINTRESOURCE(id), owner); }

    // A look at the system once everything before it has been handled.
    void Probe(std::function<void()> fn) {
        script().Add([fn](std::vector<zp::InputEvent>&) { fn(); });
    }
    // A key pressed and released (ch: the character it makes).
    void Press(uint16_t vk, uint8_t ch = 0, bool shift = false, bool alt = false) {
        script().Add([=](std::vector<zp::InputEvent>& out) {
            out.push_back(KeyEvent(true, vk, ch, shift, alt));
            out.push_back(KeyEvent(false, vk, 0, shift, alt));
        });
    }
    void Type(const std::string& text) {
        for (char c : text) {
            bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
            uint16_t vk = std::isalnum(static_cast<unsigned char>(c))
                              ? static_cast<uint16_t>(std::toupper(static_cast<unsigned char>(c)))
                              : static_cast<uint16_t>(0xBA);
            Press(vk, static_cast<uint8_t>(c), upper);
        }
    }
    // A left click at the centre of a control of the active window.
    void Click(int16_t id) {
        script().Add([this, id](std::vector<zp::InputEvent>& out) {
            POINT p{};
            ASSERT_TRUE(sys().user().ControlCenter(id, &p)) << "no control " << id;
            zp::InputEvent e;
            e.x = p.x;
            e.y = p.y;
            e.type = zp::InputEvent::Type::MouseMove;
            out.push_back(e);
            e.type = zp::InputEvent::Type::ButtonDown;
            out.push_back(e);
            e.type = zp::InputEvent::Type::ButtonUp;
            out.push_back(e);
        });
    }

    // The id of the control with the focus (0 when none).
    static int FocusId() {
        HWND f = GetFocus();
        return f ? static_cast<SHORT>(GetWindowWord(f, GWW_ID)) : 0;
    }
    // The dialog that is active now.
    static HWND Active() { return GetActiveWindow(); }
    static std::string ItemText(HWND dlg, int id) {
        char buf[256];
        GetDlgItemText(dlg, static_cast<SHORT>(id), buf, sizeof buf);
        return buf;
    }
    std::string TraceText() const {
        std::string s;
        for (const auto& l : sys_->trace().Events()) s += l + "\n";
        return s;
    }
    bool TraceHas(const std::string& needle) const {
        for (const auto& l : sys_->trace().Events())
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }

    HINSTANCE inst = 0;
    std::unique_ptr<zp::System> sys_;
    ScriptBackend* script_ = nullptr;
    ztest::TempDir dir_;
    std::vector<uint8_t> image_;
    zp::ResourceImage imageRef_{};
};

}  // namespace dlgtest
