// prompt_proc_test.cpp — which activation notices and system commands the password prompt
// and its incorrect-password box swallow, by their dialog procedures' answers.
#include <gtest/gtest.h>

#include "password/password.h"

namespace {

// Feeds single messages straight to the two dialog procedures and checks only whether each answers
// nonzero. No dialog is created: window handle and lParam are 0 throughout. Each test walks its
// own table of these rows, and each row first sets the global flag that stands for the state of
// the incorrect-password box.
struct ProcCase {
    const char* what;
    UINT msg;
    WPARAM wParam;
    BOOL flag;  // bInvalidUp for the prompt, bInvalidEnded for the box
    BOOL handled;
};

TEST(PromptProc, SwallowsItsDeactivationAndRefusesSwitching) {
    // A wParam of 0 means deactivation in the three activation messages. Those rows come in pairs:
    // WM_ACTIVATE with 0 is swallowed at flag 0 but let through at flag 1, whereas SC_CLOSE is
    // swallowed at both.
    const ProcCase cases[] = {
        {"losing the activation", WM_ACTIVATE, 0, 0, TRUE},
        {"losing it while the box is up", WM_ACTIVATE, 0, 1, FALSE},
        {"gaining it", WM_ACTIVATE, WA_ACTIVE, 0, FALSE},
        {"app losing it", WM_ACTIVATEAPP, 0, 0, TRUE},
        {"app losing it, box up", WM_ACTIVATEAPP, 0, 1, FALSE},
        {"caption going inactive", WM_NCACTIVATE, 0, 0, TRUE},
        {"caption going inactive, box up", WM_NCACTIVATE, 0, 1, FALSE},
        {"caption going active", WM_NCACTIVATE, 1, 0, FALSE},
        {"next window", WM_SYSCOMMAND, SC_NEXTWINDOW, 0, TRUE},
        {"previous window", WM_SYSCOMMAND, SC_PREVWINDOW, 0, TRUE},
        {"next window, box up", WM_SYSCOMMAND, SC_NEXTWINDOW, 1, FALSE},
        {"close", WM_SYSCOMMAND, SC_CLOSE, 0, TRUE},
        {"close, box up", WM_SYSCOMMAND, SC_CLOSE, 1, TRUE},
        {"task list", WM_SYSCOMMAND, SC_TASKLIST, 1, TRUE},
        {"hot key", WM_SYSCOMMAND, SC_HOTKEY, 0, TRUE},
        {"move", WM_SYSCOMMAND, SC_MOVE, 0, FALSE},
        {"screen save", WM_SYSCOMMAND, SC_SCREENSAVE, 0, FALSE},
        {"a field's notification", WM_COMMAND, 107, 0, FALSE},
    };
    for (const ProcCase& t : cases) {
        SCOPED_TRACE(t.what);
        bInvalidUp = t.flag;
        // Folds any nonzero answer to TRUE, so the comparison does not depend on its exact value.
        EXPECT_EQ(DLGGETPASSWORD(0, t.msg, t.wParam, 0) ? TRUE : FALSE, t.handled);
    }
    // The flag is a global that outlives this test, and rows above set it to 1.
    bInvalidUp = 0;
}

TEST(InvalidPasswordProc, KeepsItsCaptionUntilEndedAndRefusesSwitching) {
    // Unlike the prompt, the box is expected to leave WM_ACTIVATE, WM_ACTIVATEAPP and SC_CLOSE
    // unhandled.
    const ProcCase cases[] = {
        {"caption going inactive", WM_NCACTIVATE, 0, 0, TRUE},
        {"caption going inactive once ended", WM_NCACTIVATE, 0, 1, FALSE},
        {"losing the activation", WM_ACTIVATE, 0, 0, FALSE},
        {"app losing it", WM_ACTIVATEAPP, 0, 0, FALSE},
        {"next window", WM_SYSCOMMAND, SC_NEXTWINDOW, 0, TRUE},
        {"previous window", WM_SYSCOMMAND, SC_PREVWINDOW, 0, TRUE},
        {"task list", WM_SYSCOMMAND, SC_TASKLIST, 0, TRUE},
        {"hot key", WM_SYSCOMMAND, SC_HOTKEY, 0, TRUE},
        {"close", WM_SYSCOMMAND, SC_CLOSE, 0, FALSE},
    };
    for (const ProcCase& t : cases) {
        SCOPED_TRACE(t.what);
        // The last row's flag is 0, which leaves the global cleared after the loop.
        bInvalidEnded = t.flag;
        EXPECT_EQ(DLGINVALIDPASSWORD(0, t.msg, t.wParam, 0) ? TRUE : FALSE, t.handled);
    }
}

}  // namespace
