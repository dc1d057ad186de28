// dialog_fuzz.cpp — the dialog manager on random templates and random input.
//
// Input: a template (style, size, font, up to 12 controls of the built-in classes with
// random styles, ids and texts), then events of two bytes (moves, clicks, keys, typed
// characters). When they are used up the harness sends Cancel.
//
// Oracle: the dialog is built or refused (-1) without harm; while it runs, after every
// event, the focus is nowhere or inside the dialog; the dialog ends with the value its
// procedure gave EndDialog; afterwards nothing is held and no window is left.
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/backend.h"
#include "core/system.h"
#include "dialog/dialogs.h"
#include "fuzz_support.h"
#include "host/script.h"
#include "res/res_format.h"
#include "user/user.h"
#include "win16.h"

namespace {

// Turns the input bytes into a dialog template, runs it modally and feeds the remaining bytes to
// it as user input. The entry point and the harness share one reader, so events start where the
// template stopped. While RunNative runs, Wait checks the window and focus, then hands over one
// batch of events. The dialog procedure and the harness share dlg and ended, which tell Check when
// its tests apply.
constexpr int kWidth = 320, kHeight = 240;

class Reader {
public:
    Reader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    // Past the end this yields 0 without advancing, so a short input still gives a complete
    // template; only More tells the end from a real zero byte.
    uint8_t U8() { return p_ < n_ ? d_[p_++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
    uint32_t U32() { return U16() | static_cast<uint32_t>(U16()) << 16; }
    bool More() const { return p_ < n_; }

private:
    const uint8_t* d_;
    size_t n_, p_ = 0;
};

struct Harness : zp::Backend {
    explicit Harness(Reader& r) : in(r) {}
    Reader& in;
    HWND dlg = 0;
    bool ended = false;
    int cancels = 0;
    // Each element is delivered by one Wait call, so Check runs between batches but not inside
    // one.
    std::deque<std::vector<zp::InputEvent>> pending;

    void Check(zp::System& sys) {
        // dlg stays 0 until WM_INITDIALOG, so a refused template is not tested here. Once ended is
        // set the window may rightly be gone.
        if (!dlg || ended) return;
        ZFUZZ_CHECK(IsWindow(dlg), "the dialog went away without EndDialog");
        HWND f = GetFocus();
        ZFUZZ_CHECK(!f || f == dlg || sys.user().IsDescendant(dlg, f),
                    "the focus is outside the dialog");
    }
    void Wait(zp::System& sys, uint32_t untilMs, std::vector<zp::InputEvent>& out) override {
        Check(sys);
        // Advances the clock by at most 20 ms and never back: at 100, a deadline of 500 gives 120,
        // and one of 90 leaves 100.
        sys.SetNow(std::max(sys.Now(), std::min(untilMs, sys.Now() + 20)));
        if (pending.empty()) Next(sys);
        if (!pending.empty()) {
            out = std::move(pending.front());
            pending.pop_front();
        }
    }
    void Next(zp::System& sys) {
        if (!in.More()) {
            // Bounds the run once the bytes are gone: 19 calls may post Cancel, and the 20th is a
            // finding instead of an endless loop.
            ZFUZZ_CHECK(++cancels < 20, "the dialog does not end on Cancel");
            // Posted straight to the dialog, so it needs no Cancel button and no focus.
            if (dlg && IsWindow(dlg)) PostMessage(dlg, WM_COMMAND, IDCANCEL, 0L);
            return;
        }
        static const uint16_t kKeys[] = {VK_RETURN, VK_ESCAPE, VK_TAB,   VK_SPACE,
                                         VK_BACK,   VK_LEFT,   VK_RIGHT, VK_UP,
                                         VK_DOWN,   VK_HOME,   VK_END,   VK_DELETE};
        const uint8_t kind = in.U8() % 5, a = in.U8();
        zp::InputEvent e;
        POINT pt = sys.user().CursorPos();
        switch (kind) {
            case 0:
                e.type = zp::InputEvent::Type::MouseMove;
                // Scales a byte to the screen: 255 gives x = 318, and y = 239 below.
                e.x = static_cast<int16_t>(a * kWidth / 256);
                e.y = static_cast<int16_t>(in.U8() * kHeight / 256);
                pending.push_back({e});
                break;
            case 1:
                e.x = static_cast<int16_t>(pt.x);
                e.y = static_cast<int16_t>(pt.y);
                e.button = a % 3;
                e.type = zp::InputEvent::Type::ButtonDown;
                // Press and release are separate batches, so the dialog's state is checked while
                // the button is down.
                pending.push_back({e});
                e.type = zp::InputEvent::Type::ButtonUp;
                pending.push_back({e});
                break;
            case 2: {
                zp::ScriptEvent k;
                k.kind = zp::ScriptEvent::Kind::Key;
                k.vk = kKeys[a % std::size(kKeys)];
                // Bit 6 adds Shift independently of the key index: 74 picks index 2, Tab, with
                // Shift.
                k.shift = a & 0x40;
                pending.push_back(zp::KeyStroke(k));
                break;
            }
            case 3: {
                zp::ScriptEvent k;
                k.kind = zp::ScriptEvent::Kind::Key;
                k.vk = static_cast<uint16_t>('A' + a % 26);
                k.alt = true;
                pending.push_back(zp::KeyStroke(k));
                break;
            }
            default:
                pending.push_back(zp::TypeCharacter(static_cast<char>(0x20 + a % 95)));
                break;
        }
    }
    void Present(zp::System&) override {}
    int Finish(zp::System&, int code) override { return code; }
};

zp::System& TheSystem() {
    // One system serves all inputs, so each run must leave it without windows, held objects or a
    // backend.
    static auto sys = [] {
        zp::Config c;
        c.screenWidth = kWidth;
        c.screenHeight = kHeight;
        return std::make_unique<zp::System>(c, nullptr);
    }();
    return *sys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    zp::DialogTemplate t{};
    const uint8_t flags = in.U8();
    t.style = WS_POPUP | (flags & 1 ? WS_CAPTION : 0) | (flags & 2 ? WS_SYSMENU : 0) |
              (flags & 4 ? DS_MODALFRAME : 0) | (flags & 8 ? WS_VISIBLE : 0);
    t.x = static_cast<int16_t>(in.U8());
    t.y = static_cast<int16_t>(in.U8());
    t.cx = static_cast<int16_t>(in.U8());
    t.cy = static_cast<int16_t>(in.U8());
    t.caption = "fuzz";
    if (flags & 16) {
        t.fontFace = "MS Sans Serif";
        t.fontPoints = 8;
    }
    const char* classes[] = {"button", "edit", "static"};
    const int16_t ids[] = {IDOK, IDCANCEL, 100, 101, 102, -1};
    const int items = in.U8() % 13;
    for (int i = 0; i < items; ++i) {
        zp::DialogItemTemplate it{};
        const uint8_t c = in.U8();
        it.className = classes[c % 3];
        // Ids may repeat among the controls. For example, c = 5 gives a static with IDCANCEL.
        it.id = ids[(c >> 2) % 6];
        // All other style bits stay random, but each item must be a child and not a popup.
        it.style = (in.U32() & ~(WS_POPUP | WS_CHILD)) | WS_CHILD;
        it.x = static_cast<int16_t>(in.U8());
        it.y = static_cast<int16_t>(in.U8());
        it.cx = static_cast<int16_t>(in.U8() % 100);
        it.cy = static_cast<int16_t>(in.U8() % 40);
        for (int n = in.U8() % 8; n > 0; --n) it.text += static_cast<char>(0x20 + in.U8() % 95);
        t.items.push_back(std::move(it));
    }

    zp::System& sys = TheSystem();
    auto backend = std::make_unique<Harness>(in);
    // Taken before the move, since h is still read after the dialog returns.
    Harness& h = *backend;
    sys.SetBackend(std::move(backend));
    // Matches neither -1 nor a procedure result, so a dialog that returns without EndDialog fails
    // the comparison below.
    int endedWith = -100;
    SHORT r = sys.dialogs().RunNative(
        t, 0,
        [&](HWND hDlg, UINT msg, WPARAM wp, LPARAM) -> BOOL {
            if (msg == WM_INITDIALOG) h.dlg = hDlg;
            if (msg == WM_COMMAND && (wp == IDOK || wp == IDCANCEL)) {
                endedWith = static_cast<int>(wp);
                // Set before EndDialog, so that destroying the window is not reported by Check.
                h.ended = true;
                EndDialog(hDlg, static_cast<SHORT>(wp));
                return TRUE;
            }
            return FALSE;
        },
        "", MSGF_DIALOGBOX);
    if (r != -1) ZFUZZ_CHECK(r == endedWith, "the dialog ended with " + std::to_string(r));
    const zp::Holdings held = sys.Held();
    ZFUZZ_CHECK(held.Empty(), "held after the dialog: " + held.Describe());
    ZFUZZ_CHECK(!h.dlg || !IsWindow(h.dlg), "the dialog window is left");
    // The harness refers to the local reader, so it must be detached before this function returns,
    // and after the last use of h.
    sys.SetBackend(nullptr);
    sys.trace().Clear();
    return 0;
}
