// controls_test.cpp — the built-in controls in a running dialog, driven by typing and clicks:
// edit fields (typing, caret keys, limit, notifications, masking), buttons and check boxes,
// icon statics, the dialog item calls for numbers, and the drawn look.
#include <sys/prctl.h>

#include <algorithm>

#include "dialog/dialog_internal.h"
#include "platform/dialog/dialog_fixture.h"

namespace dlgtest {
namespace {

using ControlsTest = DialogTest;

// Keeps only the codes from 0x100 up, where the EN_ notifications begin; a button's BN_CLICKED is
// 0 and drops out. The codes stay in the order they arrived, which the test of update before
// change depends on.
std::vector<WORD> EditCodes(WORD id) {
    std::vector<WORD> v;
    for (const Command& c : g_commands)
        if (c.id == id && c.code >= 0x100) v.push_back(c.code);
    return v;
}

TEST_F(ControlsTest, EditTypingBackspaceDeleteAndCaretKeys) {
    std::vector<std::string> texts;
    // The input is scripted before Run opens the dialog, so the text can't be read here directly.
    // Each note adds a probe that reads it at that point of the script.
    auto note = [&] { Probe([&] { texts.push_back(ItemText(GetActiveWindow(), kNameEdit)); }); };
    Type("abcd");
    note();
    // Two steps left from the end of "abcd" put the caret between b and c, so Backspace takes the
    // b and leaves "acd". Home and Delete then take the a from the other side of the caret.
    Press(VK_LEFT);
    Press(VK_LEFT);
    Press(VK_BACK, 0x08);
    note();
    Press(VK_HOME);
    Press(VK_DELETE);
    note();
    Press(VK_END);
    Type("X");
    note();
    Press(VK_HOME);
    Press(VK_END, 0, /*shift=*/true);  // select everything, then type over it
    Type("z");
    note();
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Run(kMain), IDCANCEL);
    EXPECT_EQ(texts, (std::vector<std::string>{"abcd", "acd", "cd", "cdX", "z"}));
}

TEST_F(ControlsTest, LimitStopsTypingWithMaxTextButNotSetText) {
    g_handler = [](HWND dlg, UINT msg, WPARAM, LPARAM) -> std::optional<BOOL> {
        // Posted, as the module does: in force once the dialog's queue is read.
        if (msg == WM_INITDIALOG) PostMessage(GetDlgItem(dlg, kNameEdit), EM_LIMITTEXT, 3, 0);
        return std::nullopt;
    };
    std::string typed, set, cut, over, overSet;
    SHORT cutLength = 0;
    auto selectAll = [] {
        // The low word is the start of the selection and the high word its end. An end of 0xFFFF
        // lies beyond any text used here, so everything is selected.
        SendDlgItemMessage(GetActiveWindow(), kNameEdit, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
    };
    // With a limit of 3, a, b and c go in; d and e are refused.
    Type("abcde");
    // A selection is typed over even when the field is full, and even when it holds more than
    // the limit: what the typing leaves is measured.
    Probe([&] {
        typed = ItemText(GetActiveWindow(), kNameEdit);
        selectAll();
    });
    Type("xy");
    Probe([&] {
        HWND d = GetActiveWindow();
        over = ItemText(d, kNameEdit);
        // The limit holds for typing only, so six characters fit here. Typing z over all of them
        // leaves one, which is within the limit even though the field was over it before.
        SetDlgItemText(d, kNameEdit, "123456");
        selectAll();
    });
    Type("z");
    Probe([&] {
        HWND d = GetActiveWindow();
        overSet = ItemText(d, kNameEdit);
        SetDlgItemText(d, kNameEdit, "123456");
        set = ItemText(d, kNameEdit);
        // Filled with x so that a missing terminator shows: strnlen would then count 4 and cut
        // would read "123x".
        char buf[4] = {'x', 'x', 'x', 'x'};
        cutLength = GetDlgItemText(d, kNameEdit, buf, sizeof buf);  // at most 3 and a zero
        cut = std::string(buf, strnlen(buf, sizeof buf));
    });
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Run(kMain), IDCANCEL);
    EXPECT_EQ(typed, "abc");
    EXPECT_EQ(over, "xy");
    EXPECT_EQ(overSet, "z");
    EXPECT_EQ(set, "123456");
    EXPECT_EQ(cut, "123");
    EXPECT_EQ(cutLength, 3);
    auto codes = EditCodes(kNameEdit);
    // One for d and one for e. Typing over a selection and setting a longer text must add none.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), 2);
}

TEST_F(ControlsTest, EditNotifiesUpdateThenChangeForTypingAndSetText) {
    Type("a");
    // A text set by the program notifies just as typing does, which accounts for the second pair
    // of EN_UPDATE and EN_CHANGE.
    Probe([] { SetDlgItemText(GetActiveWindow(), kNameEdit, ""); });
    // Moving on to the next field is what brings EN_KILLFOCUS; the EN_SETFOCUS at the front comes
    // from the dialog's first focus.
    Press(VK_TAB, '\t');
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Run(kMain), IDCANCEL);
    EXPECT_EQ(EditCodes(kNameEdit), (std::vector<WORD>{EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_UPDATE,
                                                       EN_CHANGE, EN_KILLFOCUS}));
}

// The columns of a control's client area that hold ink, as runs [first, last].
std::vector<std::pair<int, int>> InkRuns(zp::System& sys, HWND control) {
    // The client rectangle starts at 0,0, so its right and bottom are the width and height;
    // ClientToScreen gives the offset needed to read pixels from the screen.
    RECT r;
    GetClientRect(control, &r);
    POINT at{0, 0};
    ClientToScreen(control, &at);
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < r.right; ++x) {
        // One pure black pixel anywhere in the column is enough, and the scan down stops there.
        // Other colours don't count as ink.
        bool ink = false;
        for (int y = 0; y < r.bottom && !ink; ++y)
            ink = sys.gdi().ScreenPixel(at.x + x, at.y + y) == 0x000000;
        if (!ink) continue;
        // A column right after the last run extends it; a gap starts a new one. Ink in columns 3,
        // 4, 5 and 8 gives {3, 5} and {8, 8}. Shapes that touch or overlap in x therefore come
        // back as a single run.
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.push_back({x, x});
    }
    return runs;
}

// The masked field shows one '*' per character, each standing apart, and its caret beside the
// last one without touching it. The typed text is in no trace line and not in the stored
// window text.
TEST_F(ControlsTest, PasswordFieldShowsSeparateStarsAndKeepsItsTextToItself) {
    // The name field has the first focus, so one Tab leads to the password field.
    Press(VK_TAB, '\t');
    Type("Pw9");
    std::vector<std::pair<int, int>> withCaret, without;
    std::string read, stored;
    // Taken while the field still has the focus, since the caret is drawn only then.
    Probe([&] { withCaret = InkRuns(sys(), GetDlgItem(GetActiveWindow(), kSecretEdit)); });
    Press(VK_TAB, '\t');  // away, so the field shows no caret
    Probe([&] {
        HWND d = GetActiveWindow();
        // The two reads differ on purpose: the dialog item call asks the control and gets the real
        // text, while Text returns what the window itself stores, which must stay empty.
        read = ItemText(d, kSecretEdit);
        stored = sys().user().Text(GetDlgItem(d, kSecretEdit));
        without = InkRuns(sys(), GetDlgItem(d, kSecretEdit));
    });
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Run(kMain), IDCANCEL);
    EXPECT_EQ(read, "Pw9");
    EXPECT_EQ(stored, "");
    ASSERT_EQ(without.size(), 3u) << "three stars, apart from each other";
    // A caret touching the last star would be merged into its run and leave only three, so the
    // count also proves the gap.
    ASSERT_EQ(withCaret.size(), 4u) << "three stars and the caret, none touching";
    // The same columns with and without the caret: showing it must not shift the stars.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(withCaret[i], without[i]);
    EXPECT_EQ(withCaret[3].first, withCaret[3].second) << "a caret one pixel wide";
    EXPECT_FALSE(TraceHas("Pw9"));
}

// A password field's storage keeps nothing it let go of (backspaced, replaced), and while
// the field exists the process makes no core dump.
TEST_F(ControlsTest, PasswordFieldWipesWhatItLetsGoAndStopsCoreDumps) {
    // A precondition for the last check: "given back" means a return to 1, so the process has to
    // start there.
    ASSERT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
    const std::string typed(40, 'Q');  // longer than the first buffer: it grows once
    Press(VK_TAB, '\t');
    Type(typed);
    // 40 characters less 10 leaves the 30 expected below, with ten freed places in the storage to
    // look at.
    for (int i = 0; i < 10; ++i) Press(VK_BACK, 0x08);
    // These starting values can't pass the checks below, so a probe that never ran, or stopped
    // early, fails the test.
    int dumpable = -1;
    size_t length = 0, leftAfterBackspace = 99, leftAfterClear = 99;
    // Storage covers the whole buffer, not just the text, so counting the non-zero bytes after
    // size() finds characters that were removed but not overwritten.
    auto leftovers = [](const zp::SecretText& t) {
        std::string_view all = t.Storage();
        return static_cast<size_t>(std::count_if(all.begin() + static_cast<long>(t.size()),
                                                 all.end(), [](char c) { return c != 0; }));
    };
    Probe([&] {
        HWND field = GetDlgItem(GetActiveWindow(), kSecretEdit);
        const zp::ControlState* st = zp::ControlOf(field);
        // Inside the lambda a failed ASSERT leaves only the probe. The script still goes on to
        // Escape, so the dialog ends and the test doesn't hang.
        ASSERT_NE(st, nullptr);
        dumpable = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        length = st->text.size();
        leftAfterBackspace = leftovers(st->text);
        // Emptying the field lets go of all 30 characters at once. Now size() is 0, so the second
        // count covers the entire buffer.
        SetWindowText(field, "");
        leftAfterClear = leftovers(st->text);
    });
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Run(kMain), IDCANCEL);
    EXPECT_EQ(dumpable, 0) << "core dumps stay on while the password field exists";
    EXPECT_EQ(length, 30u);
    EXPECT_EQ(leftAfterBackspace, 0u);
    EXPECT_EQ(leftAfterClear, 0u);
    // Run has returned, so the dialog and its field are gone and the setting must be back to 1.
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1) << "not given back after the field";
}

TEST_F(ControlsTest, AutoCheckBoxTogglesOnEachClickAndNotifies) {
    std::vector<UINT> states;
    auto note = [&] {
        Probe([&] { states.push_back(IsDlgButtonChecked(GetActiveWindow(), kCheck)); });
    };
    Click(kCheck);
    note();
    Click(kCheck);
    note();
    // Setting the state by a call sends no BN_CLICKED. The state changes four times here, but the
    // box appears only three times in the list of clicks: two from the mouse and one from the
    // space bar.
    Probe([] { CheckDlgButton(GetActiveWindow(), kCheck, 1); });
    note();
    Press(VK_SPACE, ' ');  // the focus is on the box since the click
    note();
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Run(kMain), IDCANCEL);
    EXPECT_EQ(states, (std::vector<UINT>{1, 0, 1, 0}));
    EXPECT_EQ(Clicks(), (std::vector<Command>{{kCheck, BN_CLICKED},
                                              {kCheck, BN_CLICKED},
                                              {kCheck, BN_CLICKED},
                                              {IDCANCEL, BN_CLICKED}}));
}

TEST_F(ControlsTest, PushButtonClicksOnlyWhenReleasedInside) {
    // Answers the button's command without ending the dialog, so the same button can be used
    // several times in one run.
    g_handler = [](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<BOOL> {
        if (msg == WM_COMMAND && wp == kMore) return TRUE;
        return std::nullopt;
    };
    bool pushedLook = false;
    // Sends the press alone, without its release, so that the next probe can look at the button
    // while it is held. The centre is looked up when the step is played, because the button
    // doesn't exist until the dialog is open.
    script().Add([&](std::vector<zp::InputEvent>& out) {
        POINT p{};
        ASSERT_TRUE(sys().user().ControlCenter(kMore, &p));
        zp::InputEvent e;
        e.type = zp::InputEvent::Type::MouseMove;
        e.x = p.x;
        e.y = p.y;
        out.push_back(e);
        e.type = zp::InputEvent::Type::ButtonDown;
        out.push_back(e);
    });
    Probe([&] {
        // Bit 0x0004 of the BM_GETSTATE result is the pushed state.
        pushedLook = (SendDlgItemMessage(GetActiveWindow(), kMore, BM_GETSTATE, 0, 0) & 4) != 0;
    });
    // The release comes near the screen's corner, away from the button, so this press must not
    // count as a click.
    script().Add([](std::vector<zp::InputEvent>& out) {
        zp::InputEvent e;
        e.type = zp::InputEvent::Type::MouseMove;
        e.x = 2;
        e.y = 2;
        out.push_back(e);
        e.type = zp::InputEvent::Type::ButtonUp;
        out.push_back(e);
    });
    // A full click and then the space bar on the focused button make the two kMore entries; the
    // abandoned press would have made a third.
    Click(kMore);
    Press(VK_SPACE, ' ');
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Run(kMain), IDCANCEL);
    EXPECT_TRUE(pushedLook);
    EXPECT_EQ(Clicks(), (std::vector<Command>{
                            {kMore, BN_CLICKED}, {kMore, BN_CLICKED}, {IDCANCEL, BN_CLICKED}}));
}

TEST_F(ControlsTest, IconStaticTakesAnIconItsSizeAndGivesThePreviousBack) {
    zp::DialogTemplate t{kDialogStyle, 0, 0, 60, 40, "Icon", "MS Sans Serif", 8, {}};
    // The item is given as 20 by 20 dialog units, yet the control must end up 32 by 32 pixels, the
    // size of the icon set into it.
    t.items = {Item(5, "static", "", SS_ICON, 2, 2, 20, 20)};
    HICON hand = LoadIcon(0, IDI_HAND), excl = LoadIcon(0, IDI_EXCLAMATION);
    ASSERT_TRUE(hand && excl);
    LONG first = -1, second = -1;
    // Different from the start, so the comparison fails if the probe doesn't run or the icon has
    // no ink.
    uint32_t corner = 0, expected = 1;
    RECT size{};
    auto proc = [&](HWND dlg, UINT msg, WPARAM, LPARAM) -> BOOL {
        if (msg != WM_INITDIALOG) return FALSE;
        // STM_SETICON returns the icon that was there before: none the first time, then the hand.
        first = SendDlgItemMessage(dlg, 5, STM_SETICON, hand, 0);
        second = SendDlgItemMessage(dlg, 5, STM_SETICON, excl, 0);
        return TRUE;
    };
    Probe([&] {
        HWND icon = GetDlgItem(GetActiveWindow(), 5);
        GetClientRect(icon, &size);
        POINT p{0, 0};
        ClientToScreen(icon, &p);
        // The icon's pixels as the system draws them onto white.
        zp::Surface s(32, 32, 0xFFFFFF);
        ASSERT_TRUE(sys().gdi().DrawIconOnSurface(s, 0, 0, excl));
        corner = 0;
        for (int y = 0; y < 32 && !corner; ++y)
            for (int x = 0; x < 32; ++x)
                if (s.Get(x, y) != 0xFFFFFF) {
                    // The two colours are taken for the same x and y, one from the reference
                    // surface and one from the screen at the control's origin, so they always
                    // describe the same pixel of the icon.
                    expected = s.Get(x, y);
                    corner = sys().gdi().ScreenPixel(p.x + x, p.y + y);
                    break;
                }
        EndDialog(GetActiveWindow(), 1);
        // WM_NULL does nothing itself; it gives the dialog's loop one more message after EndDialog
        // was called from a probe.
        PostMessage(GetActiveWindow(), WM_NULL, 0, 0);
    });
    // The template is built in memory and is no resource of the module, so it is run directly and
    // not through DialogBox.
    EXPECT_EQ(sys().dialogs().RunNative(t, 0, proc, "icon", MSGF_DIALOGBOX), 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, hand);
    EXPECT_EQ(corner, expected) << "the first inked pixel of the icon is on the screen";
    EXPECT_EQ(size.right, 32) << "an icon static takes the icon's size";
    EXPECT_EQ(size.bottom, 32);
}

// The value is the 16-bit pattern the call returns, so -1 is listed as 65535. A refused text gives
// 0 with ok FALSE, and only ok tells that from a real zero.
struct IntCase {
    const char* text;
    BOOL isSigned;
    UINT value;
    BOOL ok;
};

TEST_F(ControlsTest, GetDlgItemIntReadsDecimalNumbersOnly) {
    // Signed reading takes -32768 to 32767 and unsigned 0 to 65535, and both edges are tried from
    // either side. Blanks around the number are accepted; a blank after the minus sign or letters
    // after the digits are not.
    const IntCase cases[] = {
        {"-1", TRUE, 65535, TRUE},     {"65535", TRUE, 0, FALSE}, {"65535", FALSE, 65535, TRUE},
        {"", TRUE, 0, FALSE},          {"abc", TRUE, 0, FALSE},   {" 12", TRUE, 12, TRUE},
        {"12 ", FALSE, 12, TRUE},      {"32768", TRUE, 0, FALSE}, {"32767", TRUE, 32767, TRUE},
        {"-32768", TRUE, 32768, TRUE}, {"-1", FALSE, 0, FALSE},   {"12abc", TRUE, 0, FALSE},
        {"65536", FALSE, 0, FALSE},    {"0003", TRUE, 3, TRUE},   {"- 1", TRUE, 0, FALSE},
    };
    std::vector<std::string> wrong;
    std::string shownSigned, shownUnsigned;
    Probe([&] {
        HWND d = GetActiveWindow();
        for (const IntCase& c : cases) {
            SetDlgItemText(d, kNameEdit, c.text);
            // Neither TRUE nor FALSE, so a call that leaves the flag unset shows up as a wrong
            // case.
            BOOL ok = 2;
            UINT v = GetDlgItemInt(d, kNameEdit, &ok, c.isSigned);
            // Mismatches are collected and reported together, each with its input and result.
            if (v != c.value || ok != c.ok)
                wrong.push_back(std::string("\"") + c.text +
                                "\" signed=" + std::to_string(c.isSigned) + " gave " +
                                std::to_string(v) + " ok=" + std::to_string(ok));
        }
        // The same bits shown two ways: signed they are -3, unsigned 65536 - 3 = 65533.
        SetDlgItemInt(d, kNameEdit, static_cast<UINT>(-3), TRUE);
        shownSigned = ItemText(d, kNameEdit);
        SetDlgItemInt(d, kNameEdit, static_cast<UINT>(-3), FALSE);
        shownUnsigned = ItemText(d, kNameEdit);
    });
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Run(kMain), IDCANCEL);
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
    EXPECT_EQ(shownSigned, "-3");
    EXPECT_EQ(shownUnsigned, "65533");
}

// The flat look of the era, one pixel at a time: the default button's double black frame with
// its corners left out, a plain button's white highlight, the grey face, the navy caption of
// the active dialog and the white one of an inactive dialog.
TEST_F(ControlsTest, ButtonsAndCaptionAreDrawnInTheFlatLook) {
    // The value 1 is none of the expected colours, so a pixel that was never read fails.
    uint32_t corner = 1, edge = 1, inner = 1, plainInner = 1, face = 1, caption = 1;
    RECT okRect{}, cancelRect{}, dlgRect{};
    Probe([&] {
        HWND d = GetActiveWindow();
        GetWindowRect(GetDlgItem(d, IDOK), &okRect);
        GetWindowRect(GetDlgItem(d, IDCANCEL), &cancelRect);
        GetWindowRect(d, &dlgRect);
        auto px = [&](int x, int y) { return sys().gdi().ScreenPixel(x, y); };
        corner = px(okRect.left, okRect.top);
        // One pixel in from the corner lies on the outer line of the default button's frame, and
        // one further down on the inner line. At that same inner place a plain button, with its
        // single line, already shows the highlight.
        edge = px(okRect.left + 1, okRect.top);
        inner = px(okRect.left + 1, okRect.top + 1);
        plainInner = px(cancelRect.left + 1, cancelRect.top + 1);
        face = px(cancelRect.left + 4, cancelRect.bottom - 5);
        // Eight pixels in from the top right is past the 4-pixel frame and within the 20-pixel
        // caption, at the end away from the title's start.
        caption = px(dlgRect.right - 8, dlgRect.top + 8);
    });
    uint32_t inactiveCaption = 1;
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = inst;
    wc.lpszClassName = "Other";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND other = 0;
    Probe([&] {
        // A new visible popup takes the activation from the dialog. The caption is read while that
        // window still exists, since destroying it may hand the activation back.
        other = CreateWindowEx(0, "Other", "", WS_POPUP | WS_VISIBLE, 600, 440, 20, 20, 0, 0, inst,
                               nullptr);
        inactiveCaption = sys().gdi().ScreenPixel(dlgRect.right - 8, dlgRect.top + 8);
        DestroyWindow(other);
    });
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Run(kMain), IDCANCEL);
    EXPECT_EQ(corner, 0xFFFFFFu);
    EXPECT_EQ(edge, 0x000000u);
    EXPECT_EQ(inner, 0x000000u) << "the default button's frame is two pixels";
    EXPECT_EQ(plainInner, 0xFFFFFFu) << "a plain button's highlight";
    EXPECT_EQ(face, 0xC0C0C0u);
    EXPECT_EQ(caption, 0x000080u);
    EXPECT_EQ(inactiveCaption, 0xFFFFFFu);
}

// A dialog whose procedure refuses its deactivation keeps the active caption.
TEST_F(ControlsTest, RefusedDeactivationKeepsTheActiveCaption) {
    g_handler = [](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<BOOL> {
        // A wp of 0 asks the window to show itself as inactive. TRUE reports that message as
        // handled; the activating one still takes its usual way.
        if (msg == WM_NCACTIVATE && wp == 0) return TRUE;
        return std::nullopt;
    };
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = inst;
    wc.lpszClassName = "Other";
    ASSERT_TRUE(RegisterClass(&wc));
    uint32_t caption = 0;
    Probe([&] {
        HWND d = GetActiveWindow();
        RECT r;
        GetWindowRect(d, &r);
        HWND other = CreateWindowEx(0, "Other", "", WS_POPUP | WS_VISIBLE, 600, 440, 20, 20, 0, 0,
                                    inst, nullptr);
        // The same point as in the test before, where an ordinary dialog turns white.
        caption = sys().gdi().ScreenPixel(r.right - 8, r.top + 8);
        DestroyWindow(other);
    });
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Run(kMain), IDCANCEL);
    EXPECT_EQ(caption, 0x000080u);
}

}  // namespace
}  // namespace dlgtest
