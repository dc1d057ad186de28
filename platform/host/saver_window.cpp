// saver_window.cpp — finding the module's saver window among the top-level windows.
#include "host/saver_window.h"

#include "core/system.h"
#include "res/resources.h"
#include "user/user.h"
#include "win16.h"

namespace zp {

bool SaverWindowWatch::Shown(System& sys) {
    if (!looked_) {
        looked_ = true;
        if (auto bytes = sys.res().Find("SAVERCLASS", "TEXT"))
            class_.assign(bytes->begin(), bytes->end());
    }
    if (class_.empty()) return false;
    User& user = sys.user();
    if (window_ && user.ClassName(window_) == class_) return true;
    window_ = 0;
    HWND active = user.ActiveWindow();
    if (!active) return false;
    // Walk the top-level windows, topmost first.
    for (HWND w = GetWindow(user.TopLevelOf(active), GW_HWNDFIRST); w;
         w = GetWindow(w, GW_HWNDNEXT)) {
        if (user.ClassName(w) == class_ && IsWindowVisible(w)) {
            window_ = w;
            return true;
        }
    }
    return false;
}

}  // namespace zp
