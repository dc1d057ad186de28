// dialogs.cpp — the dialog manager object: its system classes and frame painter, its
// accounting, and the helpers its files share about windows, texts and notifications.
#include <algorithm>
#include <cstring>

#include "core/system.h"
#include "dialog/dialog_internal.h"
#include "user/user.h"

namespace zp {

namespace {

void Register(User& user, const char* name, WNDPROC proc, UINT style, HBRUSH background) {
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    user.RegisterSystemClass(wc);
}

}  // namespace

Dialogs::Dialogs(System& sys) : sys_(sys) {
    User& user = sys.user();
    const HBRUSH window = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    Register(user, kDialogClass, DialogWndProc, CS_SAVEBITS, window);
    Register(user, kButtonClass, ButtonWndProc, CS_DBLCLKS | CS_PARENTDC, window);
    Register(user, kEditClass, EditWndProc, CS_DBLCLKS, window);
    Register(user, kStaticClass, StaticWndProc, CS_PARENTDC, window);
    Register(user, kHelpClass, HelpWndProc, CS_HREDRAW | CS_VREDRAW, window);
    user.SetNonClientPainter(PaintNonClient);
}

Dialogs::~Dialogs() {
    // A viewer nobody quit is closed with the system, as the help program ended with it.
    if (help_.window && IsWindow(help_.window)) {
        HWND w = help_.window;
        help_.window = 0;
        help_.callers.clear();
        DestroyWindow(w);
    }
}

void Dialogs::Hold(Holdings& h) const {
    if (!help_.window) return;
    bool callerAlive = std::any_of(help_.callers.begin(), help_.callers.end(),
                                   [](HWND c) { return IsWindow(c) != 0; });
    if (!callerAlive) h.windows -= 1;
}

// ---------------------------------------------------------------- shared helpers
ControlState* ControlOf(HWND hwnd) {
    if (!HasSys() || !hwnd) return nullptr;
    return Sys().user().ExtraAs<ControlState>(hwnd);
}

ControlState& NewControl(HWND hwnd, ControlState::Type type) {
    auto st = std::make_unique<ControlState>(type);
    ControlState* p = st.get();
    Sys().user().SetExtra(hwnd, std::move(st));
    return *p;
}

LRESULT CopyTextOut(std::string_view text, WPARAM max, LPARAM lp) {
    char* buf = BufferParam(lp);
    if (!buf || max == 0) return 0;
    size_t n = std::min<size_t>(text.size(), static_cast<size_t>(max) - 1);
    if (n) std::memcpy(buf, text.data(), n);  // an empty text may have no data at all
    buf[n] = '\0';
    return static_cast<LRESULT>(n);
}

std::string StoredText(HWND hwnd) { return Sys().user().Text(hwnd); }

void Notify(HWND ctl, WORD code) {
    HWND parent = GetParent(ctl);
    if (!parent) return;
    SendMessage(parent, WM_COMMAND, GetWindowWord(ctl, GWW_ID), MAKELONG(ctl, code));
}

}  // namespace zp
