// help.cpp — WinHelp and the platform's help viewer: a top-level window "Help" that shows
// the text of the asked-for topic. The viewer stays until every window that opened it has
// sent HELP_QUIT (one count per window); when help cannot start (Config.helpAvailable off)
// WinHelp gives 0 and nothing opens. The topics' texts are the module's own: HELPTOPIC
// resources of its image (a topic it lacks shows "Help Topic Does Not Exist"). The viewer
// appears without taking the activation, so the dialog that asked keeps the keyboard.
#include <string>

#include "core/system.h"
#include "dialog/dialog_internal.h"
#include "res/resources.h"
#include "user/user.h"

namespace zp {

namespace {

constexpr const char* kNoTopic =
    "Help Topic Does Not Exist\n"
    "\n"
    "The topic you asked for is not in this Help file. Contact your application vendor for "
    "an updated Help file.";

std::string BaseName(const std::string& path) {
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The topic's text from the module's resources: type HELPTOPIC, named after the help file
// without its extension and the context ("CONTROL_9000") or INDEX ("CONTROL_INDEX").
std::string TopicFor(const Resources& res, const std::string& file, UINT command, DWORD data) {
    std::string base = BaseName(file);  // resource names match without regard to case
    if (size_t dot = base.rfind('.'); dot != std::string::npos) base.resize(dot);
    const std::string name =
        base + "_" + (command == HELP_INDEX ? std::string("INDEX") : std::to_string(data));
    if (base.empty() || name.find('#') != std::string::npos) return kNoTopic;
    auto bytes = res.Find(name.c_str(), "HELPTOPIC");
    if (!bytes || bytes->empty()) return kNoTopic;
    return std::string(bytes->begin(), bytes->end());
}

struct HelpViewer : WindowExtra {
    Dialogs* owner = nullptr;  // told when the window goes; cleared while the system ends
    std::string topic;
};

HelpViewer* ViewerOf(HWND hwnd) {
    return HasSys() && hwnd ? Sys().user().ExtraAs<HelpViewer>(hwnd) : nullptr;
}

void PaintViewer(HWND hwnd, const HelpViewer& v) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillSolid(hdc, rc.left, rc.top, rc.right, rc.bottom, GetSysColor(COLOR_WINDOW));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    // The first line is the topic's title, in the bold system font; the rest in the dialog
    // font of the era.
    std::string title = v.topic, body;
    if (size_t nl = v.topic.find('\n'); nl != std::string::npos) {
        title = v.topic.substr(0, nl);
        body = v.topic.substr(nl + 1);
    }
    RECT tr{static_cast<SHORT>(rc.left + 8), static_cast<SHORT>(rc.top + 6),
            static_cast<SHORT>(rc.right - 8), rc.bottom};
    HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    SetTextColor(hdc, RGB(0, 128, 0));
    SHORT h = DrawText(hdc, title.c_str(), static_cast<SHORT>(title.size()), &tr,
                       DT_WORDBREAK | DT_NOPREFIX);
    HFONT body_font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS,
                                 "MS Sans Serif");
    if (body_font) SelectObject(hdc, body_font);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    tr.top = static_cast<SHORT>(tr.top + h);
    DrawText(hdc, body.c_str(), static_cast<SHORT>(body.size()), &tr, DT_WORDBREAK | DT_NOPREFIX);
    if (old) SelectObject(hdc, old);
    if (body_font) DeleteObject(body_font);
    EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT CALLBACK HelpWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    HelpViewer* v = ViewerOf(hwnd);
    switch (msg) {
        case WM_PAINT:
            if (v) {
                PaintViewer(hwnd, *v);
                return 0;
            }
            break;
        case WM_ERASEBKGND:
            return 1;
        case WM_DESTROY:
            if (v && v->owner) {
                Dialogs* owner = v->owner;
                v->owner = nullptr;
                owner->HelpClosed();
            }
            return 0;
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

void Dialogs::HelpClosed() {
    help_.window = 0;
    help_.callers.clear();
}

}  // namespace zp

using namespace zp;  // the dialog manager's own types, for the call of the API below

BOOL WinHelp(HWND caller, LPCSTR file, UINT command, DWORD data) {
    Dialogs& dialogs = CurrentDialogs();
    System& sys = Sys();
    Dialogs::HelpState& help = dialogs.help();
    const std::string name = file ? file : "";
    if (caller && !IsWindow(caller)) {
        sys.trace().Diag("WinHelp: bad window 0x%04X", caller);
        return FALSE;
    }
    if (command == HELP_QUIT) {
        sys.trace().Line("help %s %u %lu", name.c_str(), command, static_cast<unsigned long>(data));
        help.callers.erase(caller);
        if (help.callers.empty() && help.window) {
            HWND w = help.window;
            DestroyWindow(w);  // its WM_DESTROY clears the help state
            help.window = 0;
        }
        return TRUE;
    }
    if (command != HELP_CONTEXT && command != HELP_INDEX) {
        sys.trace().Diag("WinHelp: command %u is not supported", command);
        return FALSE;
    }
    if (name.empty()) {
        sys.trace().Diag("WinHelp: no help file");
        return FALSE;
    }
    if (!sys.config().helpAvailable) return FALSE;  // help cannot start

    const std::string topic = TopicFor(sys.res(), name, command, data);
    if (!help.window || !IsWindow(help.window)) {
        const int sw = sys.config().screenWidth, sh = sys.config().screenHeight;
        HWND w = CreateWindowEx(0, kHelpClass, "Help", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                                static_cast<SHORT>(sw / 2 - 20), static_cast<SHORT>(sh / 24),
                                static_cast<SHORT>(sw / 2), static_cast<SHORT>(sh - sh / 12), 0, 0,
                                0, nullptr);
        if (!w) {
            sys.trace().Diag("WinHelp: the viewer window could not be made");
            return FALSE;
        }
        auto v = std::make_unique<HelpViewer>();
        v->owner = &dialogs;
        v->topic = topic;
        sys.user().SetExtra(w, std::move(v));
        help.window = w;
        ShowWindow(w, SW_SHOWNOACTIVATE);
    } else if (HelpViewer* v = ViewerOf(help.window)) {
        v->topic = topic;
        InvalidateRect(help.window, nullptr, TRUE);
    }
    help.callers.insert(caller);
    sys.trace().Line("help %s %u %lu", name.c_str(), command, static_cast<unsigned long>(data));
    return TRUE;
}
