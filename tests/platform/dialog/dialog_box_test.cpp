// dialog_box_test.cpp — DialogBox: results, failures, the owner, the first focus, the trace,
// nesting with timers running, the message-filter hook, and what is left afterwards.
#include "platform/dialog/dialog_fixture.h"

namespace dlgtest {
namespace {

using DialogBoxTest = DialogTest;

TEST_F(DialogBoxTest, ReturnsTheValueGivenToEndDialog) {
    g_handler = [](HWND dlg, UINT msg, WPARAM wp, LPARAM) -> std::optional<BOOL> {
        if (msg == WM_COMMAND && wp == kMore) {
            // No other call here passes 42, so the result can only have come through this
            // EndDialog.
            EndDialog(dlg, 42);
            return TRUE;
        }
        return std::nullopt;
    };
    Click(kMore);
    EXPECT_EQ(Run(kMain), 42);
    EXPECT_EQ(script().Remaining(), 0u);
}

TEST_F(DialogBoxTest, FailsWithMinusOneWithoutLeavingAnything) {
    FARPROC fp = MakeProcInstance(static_cast<DLGPROC>(TestDlgProc), inst);
    EXPECT_EQ(DialogBox(inst, MAKEINTRESOURCE(999), 0, fp), -1) << "missing template";
    // This one can fail only once the template has been found and its controls are looked at, so
    // it also tests the cleaning up of a dialog already begun.
    EXPECT_EQ(DialogBox(inst, MAKEINTRESOURCE(kBadClass), 0, fp), -1) << "unknown control class";
    EXPECT_EQ(DialogBox(0x4242, MAKEINTRESOURCE(kMain), 0, fp), -1) << "bad instance";
    FreeProcInstance(fp);
    // Comes last because the calls above need the procedure instance alive. The template and the
    // instance are good here, so the freed procedure is the only reason to fail.
    EXPECT_EQ(DialogBox(inst, MAKEINTRESOURCE(kMain), 0, fp), -1) << "freed procedure instance";
    EXPECT_TRUE(sys().Held().Empty()) << sys().Held().Describe();
    EXPECT_TRUE(TraceHas("diag DialogBox: no dialog template 999"));
}

// A string template is traced by the name the caller gave.
TEST_F(DialogBoxTest, NamedTemplateIsTracedByNameWithItsScreenRectangle) {
    Press(VK_RETURN, '\r');
    EXPECT_EQ(Run("namedbox"), IDOK);
    // DS_ABSALIGN: 20,30 dialog units from the screen origin for the client area, which the
    // dialog frame (4) and caption (20) surround. The base units come from the 8-point font.
    int bx = 0, by = 0;
    // At 96 dots per inch 8 points are 8 * 96 / 72, about 11 pixels; the minus sign asks for that
    // as the character height.
    HFONT f = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                         VARIABLE_PITCH | FF_SWISS, "Helv");
    ASSERT_TRUE(sys().gdi().DialogBaseUnits(f, &bx, &by));
    DeleteObject(f);
    // A horizontal dialog unit is a quarter of bx and a vertical one an eighth of by. The window
    // starts 4 to the left of the client area and 4 + 20 = 24 above it. With base units of 8 and
    // 16, x would be 40 - 4 = 36 and y 60 - 24 = 36.
    const int x = 20 * bx / 4 - 4, y = 30 * by / 8 - 24;
    // The frame adds 4 on each side, so 8 to the width, and with the caption 28 to the height.
    const int w = 80 * bx / 4 + 8, h = 40 * by / 8 + 28;
    const std::string open = "dialog open namedbox \"Named\" " + std::to_string(x) + "," +
                             std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h);
    EXPECT_TRUE(TraceHas(open)) << open << "\n" << TraceText();
    EXPECT_TRUE(TraceHas("dialog end namedbox 1"));
}

TEST_F(DialogBoxTest, OwnerIsDisabledWhileRunningAndActiveAgainAfter) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = inst;
    wc.lpszClassName = "Owner";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND owner = CreateWindowEx(0, "Owner", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, 0, 0,
                                inst, nullptr);
    // The owner has to be active beforehand, or the last check couldn't speak of a return.
    ASSERT_EQ(GetActiveWindow(), owner);
    bool enabledAtInit = true;
    g_handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<BOOL> {
        // Looks already at WM_INITDIALOG: the owner must be disabled before the procedure first
        // runs, not just once the loop starts.
        if (msg == WM_INITDIALOG) enabledAtInit = IsWindowEnabled(owner) != 0;
        return std::nullopt;
    };
    bool enabledInLoop = true;
    HWND activeInLoop = 0;
    Probe([&] {
        enabledInLoop = IsWindowEnabled(owner) != 0;
        activeInLoop = GetActiveWindow();
    });
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Run(kMain, owner), IDCANCEL);
    EXPECT_FALSE(enabledAtInit);
    EXPECT_FALSE(enabledInLoop);
    EXPECT_NE(activeInLoop, owner);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    DestroyWindow(owner);
}

TEST_F(DialogBoxTest, InitDialogTrueFocusesTheFirstTabStopWithItsTextSelected) {
    g_handler = [](HWND dlg, UINT msg, WPARAM, LPARAM) -> std::optional<BOOL> {
        // Set before the dialog gives out the first focus, so there is a text to select when the
        // focus arrives.
        if (msg == WM_INITDIALOG) SetDlgItemText(dlg, kNameEdit, "hello");
        return std::nullopt;
    };
    LONG sel = 0;
    Probe([&] {
        EXPECT_EQ(FocusId(), kNameEdit);
        sel = SendMessage(GetFocus(), EM_GETSEL, 0, 0);
    });
    Press(VK_RETURN, '\r');
    EXPECT_EQ(Run(kMain), IDOK);
    // EM_GETSEL packs the start into the low word and the end into the high word; all of "hello"
    // is 0 to 5.
    EXPECT_EQ(LOWORD(sel), 0);
    EXPECT_EQ(HIWORD(sel), 5);
}

TEST_F(DialogBoxTest, InitDialogFalseKeepsTheFocusTheProcedureChose) {
    g_handler = [](HWND dlg, UINT msg, WPARAM, LPARAM) -> std::optional<BOOL> {
        if (msg == WM_INITDIALOG) {
            SetFocus(GetDlgItem(dlg, kSecretEdit));
            // FALSE tells the dialog that the procedure has set the focus itself, so the first tab
            // stop must not take it.
            return FALSE;
        }
        return std::nullopt;
    };
    int focus = 0;
    Probe([&] { focus = FocusId(); });
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Run(kMain), IDCANCEL);
    EXPECT_EQ(focus, kSecretEdit);
}

// A message box over a dialog over a window, with the window's timer ticking throughout.
TEST_F(DialogBoxTest, NestedDialogAndMessageBoxKeepTimersTicking) {
    // Static because a lambda used as a window procedure can't capture; set to 0 again so that a
    // repeated run starts fresh.
    static int ticks = 0;
    ticks = 0;
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_TIMER) ++ticks;
        return DefWindowProc(h, m, w, l);
    };
    wc.hInstance = inst;
    wc.lpszClassName = "Ticker";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND owner =
        CreateWindowEx(0, "Ticker", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0, inst, nullptr);
    ASSERT_TRUE(SetTimer(owner, 1, 50, nullptr));
    SHORT boxResult = 0;
    g_handler = [&](HWND dlg, UINT msg, WPARAM wp, LPARAM) -> std::optional<BOOL> {
        if (msg == WM_COMMAND && wp == kMore) {
            // MessageBox returns only when the box closes, so this handler is still running while
            // the script's next steps are played to the box.
            boxResult =
                MessageBox(dlg, "Line one\nLine two", "Nested", MB_OKCANCEL | MB_ICONQUESTION);
            return TRUE;
        }
        return std::nullopt;
    };
    int ticksBeforeBox = 0, ticksInBox = 0;
    script().Sleep(500);
    Probe([&] { ticksBeforeBox = ticks; });
    Click(kMore);
    script().Sleep(500);
    Probe([&] {
        ticksInBox = ticks;
        char caption[64];
        GetWindowText(GetActiveWindow(), caption, sizeof caption);
        EXPECT_STREQ(caption, "Nested");
    });
    Press(VK_ESCAPE, 0x1B);  // the box: Cancel
    Press(VK_ESCAPE, 0x1B);  // the dialog: Cancel
    EXPECT_EQ(Run(kMain, owner), IDCANCEL);
    EXPECT_EQ(boxResult, IDCANCEL);
    // At 50 ms a tick, 500 ms hold ten; nine allows for one falling outside the edge. The second
    // count starts from the first, so it covers only the time of the box.
    EXPECT_GE(ticksBeforeBox, 9);
    EXPECT_GE(ticksInBox - ticksBeforeBox, 9);
    // The trace keeps the text on one line by writing the line break as a backslash and n. The
    // style 0x0021 is MB_OKCANCEL (1) plus MB_ICONQUESTION (0x20), and the result 2 is IDCANCEL.
    EXPECT_TRUE(TraceHas("messagebox \"Nested\" \"Line one\\nLine two\" 0x0021"));
    EXPECT_TRUE(TraceHas("messagebox end 2"));
    KillTimer(owner, 1);
    DestroyWindow(owner);
}

// The hook sees every message of the loop first; what it consumes the dialog never gets.
TEST_F(DialogBoxTest, MessageFilterHookComesFirstAndCanConsume) {
    static std::vector<std::pair<SHORT, UINT>> seen;
    seen.clear();
    HOOKPROC hook = [](SHORT code, WORD, LPMSG msg) -> LONG {
        seen.push_back({code, msg->message});
        // A non-zero answer consumes the message; everything but the Escape key press is passed
        // on.
        return msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE ? 1 : 0;
    };
    FARPROC fp = MakeProcInstance(hook, inst);
    SetWindowsHook(WH_MSGFILTER, fp);
    Press(VK_ESCAPE, 0x1B);  // consumed by the hook
    Press(VK_RETURN, '\r');
    SHORT r = Run(kMain);
    // The hook is removed before its procedure instance is freed, so the hook never refers to a
    // freed instance.
    UnhookWindowsHook(WH_MSGFILTER, fp);
    FreeProcInstance(fp);
    EXPECT_EQ(r, IDOK);
    bool sawEscape = false;
    for (auto [code, m] : seen) {
        EXPECT_EQ(code, MSGF_DIALOGBOX);
        sawEscape = sawEscape || m == WM_KEYDOWN;
    }
    EXPECT_TRUE(sawEscape);
    // Only Return's click arrives. Had Escape got through, the dialog would have been cancelled
    // first.
    EXPECT_EQ(Clicks(), (std::vector<Command>{{IDOK, BN_CLICKED}}));
}

TEST_F(DialogBoxTest, QuitMessageEndsTheDialogAndIsPutBack) {
    Probe([] { PostQuitMessage(7); });
    // The dialog's loop takes the quit message and ends with 0, but must post it again: the
    // caller's own GetMessage then returns FALSE with the exit code 7.
    EXPECT_EQ(Run(kMain), 0);
    MSG m;
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.wParam, 7);
}

TEST_F(DialogBoxTest, NothingIsLeftAfterTheDialogEnds) {
    Type("abc");
    Click(kCheck);
    Press(VK_RETURN, '\r');
    EXPECT_EQ(Run(kMain), IDOK);
    EXPECT_TRUE(sys().Held().Empty()) << sys().Held().Describe();
    // Scripted ahead, since MessageBox doesn't return until a key has closed it.
    Press(VK_RETURN, '\r');
    EXPECT_EQ(MessageBox(0, "text", "caption", MB_OK | MB_ICONHAND), IDOK);
    EXPECT_TRUE(sys().Held().Empty()) << sys().Held().Describe();
}

}  // namespace
}  // namespace dlgtest
