// dialog_keys_test.cpp — the dialog's keyboard interface, driven by key presses: tab and group
// order, Enter and the default button, Escape and Close, mnemonics, WM_NEXTDLGCTL.
#include "platform/dialog/dialog_fixture.h"

namespace dlgtest {
namespace {

using DialogKeysTest = DialogTest;

// Plays key presses and probes against a running modal dialog and checks where the focus, the
// default button and the commands end up. Each test queues its steps first and then calls Run,
// which blocks while the script backend hands out one step each time the queue is empty. Values
// that probes and handlers record therefore go into locals captured by reference and are checked
// after Run returns. A script must contain something that ends the dialog, often a final Escape,
// since running out of steps raises ForcedStop{9}.
constexpr uint16_t kVkF4 = 0x73;

// Ends the running dialog from a probe (outside any message) and wakes its loop.
void EndActive(SHORT result) {
    // The handle is read once, before EndDialog, so the wake-up message goes to the same dialog
    // even if ending it changes the active window. Without a message the loop could go back to
    // waiting, and with no step left that wait throws.
    HWND dlg = GetActiveWindow();
    EndDialog(dlg, result);
    PostMessage(dlg, WM_NULL, 0, 0);
}

bool LooksDefault(HWND dlg, int id) {
    // Asks the button itself through WM_GETDLGCODE, so this reports how it is drawn now.
    // DM_GETDEFID answers a different question: which id the dialog has on record.
    return (SendDlgItemMessage(dlg, static_cast<SHORT>(id), WM_GETDLGCODE, 0, 0) &
            DLGC_DEFPUSHBUTTON) != 0;
}

TEST_F(DialogKeysTest, TabAndShiftTabFollowTemplateOrderSkippingDisabledAndWrapping) {
    std::vector<int> order;
    auto note = [&] { Probe([&] { order.push_back(FocusId()); }); };
    note();
    // From the name field, five Tabs reach kMore by way of kSecretEdit, kCheck, OK and Cancel. The
    // sixth wraps to the name field. With the note before the loop and the two after Shift+Tab,
    // that makes nine entries.
    for (int i = 0; i < 6; ++i) {
        Press(VK_TAB, '\t');
        note();
    }
    // Going back from the first tab stop wraps to the last one, kMore, and the next step back
    // gives Cancel.
    Press(VK_TAB, '\t', /*shift=*/true);
    note();
    Press(VK_TAB, '\t', true);
    note();
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Run(kMain), IDCANCEL);
    // The disabled button and the field without WS_TABSTOP are passed over.
    EXPECT_EQ(order, (std::vector<int>{kNameEdit, kSecretEdit, kCheck, IDOK, IDCANCEL, kMore,
                                       kNameEdit, kMore, IDCANCEL}));
}

TEST_F(DialogKeysTest, ArrowsMoveInsideTheGroupAndWrap) {
    std::vector<int> order;
    g_handler = [](HWND dlg, UINT msg, WPARAM, LPARAM) -> std::optional<BOOL> {
        if (msg == WM_INITDIALOG) {
            // Starts the test on OK. Returning FALSE from WM_INITDIALOG tells the dialog manager
            // to keep this focus; the default TRUE would move it to the first tab stop.
            SetFocus(GetDlgItem(dlg, IDOK));
            return FALSE;
        }
        return std::nullopt;
    };
    auto note = [&] { Probe([&] { order.push_back(FocusId()); }); };
    // OK carries WS_GROUP and no later item does, so its group runs to the end of the template:
    // OK, Cancel, kMore, kShowEdit. Right and Down go forward, Left and Up go back. Arrows ignore
    // WS_TABSTOP, which is why kShowEdit can be reached here but not with Tab.
    Press(VK_RIGHT);
    note();
    Press(VK_DOWN);
    note();
    Press(VK_LEFT);
    note();
    Press(VK_UP);
    note();
    Press(VK_UP);
    note();  // wraps to the group's last usable control: the plain field
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Run(kMain), IDCANCEL);
    EXPECT_EQ(order, (std::vector<int>{IDCANCEL, kMore, IDCANCEL, IDOK, kShowEdit}));
}

// One row of the Enter table. The expected id is checked twice: as the dialog's result and as the
// first command it received.
struct EnterCase {
    const char* what;
    int tabs;        // Tab presses before Enter
    int newDefault;  // DM_SETDEFID before, 0 for none
    WORD expected;
    bool setLater = false;  // DM_SETDEFID after the Tab presses instead, just before Enter
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EnterCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.what; }

class EnterKeyTest : public DialogTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterKeyTest, PressesTheFocusedOrDefaultButton) {
    const EnterCase c = GetParam();
    g_handler = [&](HWND dlg, UINT msg, WPARAM wp, LPARAM) -> std::optional<BOOL> {
        // After this message the handler still falls through to nullopt, so the default procedure
        // returns TRUE and the focus goes to the first tab stop as usual.
        if (msg == WM_INITDIALOG && c.newDefault && !c.setLater)
            SendMessage(dlg, DM_SETDEFID, c.newDefault, 0);
        // TestDlgProc ends the dialog for OK and Cancel only, so the kMore cases need their own
        // EndDialog.
        if (msg == WM_COMMAND && wp == kMore) {
            EndDialog(dlg, kMore);
            return TRUE;
        }
        return std::nullopt;
    };
    for (int i = 0; i < c.tabs; ++i) Press(VK_TAB, '\t');
    // Queued after the Tabs, so the focus is already on OK when the default id changes. This tells
    // the focused button apart from the recorded default: Enter must still press OK.
    if (c.setLater) Probe([&] { SendMessage(GetActiveWindow(), DM_SETDEFID, c.newDefault, 0); });
    Press(VK_RETURN, '\r');
    EXPECT_EQ(Run(kMain), static_cast<SHORT>(c.expected)) << c.what;
    // Clicks leaves out edit notifications, which arrive as WM_COMMAND too and would otherwise
    // come first. The ASSERT guards the front() call below.
    ASSERT_FALSE(Clicks().empty());
    EXPECT_EQ(Clicks().front().id, c.expected) << c.what;
}

// The Tab counts follow the template's tab stops: 2 reaches the check box, 3 OK and 4 Cancel. A
// check box is a button but not a push button, so Enter there goes to the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnterKeyTest,
    ::testing::Values(EnterCase{"focus in a field: the default button", 0, 0, IDOK},
                      EnterCase{"focus on Cancel: Cancel", 4, 0, IDCANCEL},
                      EnterCase{"focus on a check box: the default button", 2, 0, IDOK},
                      EnterCase{"after DM_SETDEFID: the new default", 0, kMore, kMore},
                      EnterCase{"DM_SETDEFID, focus on Cancel: Cancel", 4, kMore, IDCANCEL},
                      EnterCase{"focus on OK, then DM_SETDEFID: still OK", 3, kMore, IDOK, true}));

TEST_F(DialogKeysTest, EnterWithoutDefaultButtonSendsIdOk) {
    Press(VK_RETURN, '\r');
    // This template has no default push button and no control with the id IDOK, yet the command
    // arrives with that id and the default procedure ends the dialog on it.
    EXPECT_EQ(Run(kNoDefault), IDOK);
    EXPECT_EQ(Clicks(), (std::vector<Command>{{IDOK, BN_CLICKED}}));
}

TEST_F(DialogKeysTest, DisabledDefaultAndCancelButtonsOnlyBeep) {
    Press(VK_RETURN, '\r');
    Press(VK_ESCAPE, 0x1B);
    // WM_CLOSE takes the same route as Escape and so meets the same disabled Cancel button.
    Probe([] { PostMessage(GetActiveWindow(), WM_CLOSE, 0, 0); });
    // Nothing above can end this dialog, so the probe does. The result 5 is neither IDOK nor
    // IDCANCEL, which shows that no command ended it.
    Probe([] { EndActive(5); });
    EXPECT_EQ(Run(kCancelOff), 5);
    EXPECT_TRUE(Clicks().empty());
    int beeps = 0;
    for (const auto& l : sys().trace().Events()) beeps += l == "beep";
    // One beep each for Enter, Escape and WM_CLOSE.
    EXPECT_EQ(beeps, 3);
}

TEST_F(DialogKeysTest, DefaultLookFollowsFocusAndDmSetDefId) {
    std::vector<std::pair<bool, bool>> looks;  // OK, Cancel drawn as the default
    auto note = [&] {
        Probe([&] {
            HWND d = GetActiveWindow();
            looks.push_back({LooksDefault(d, IDOK), LooksDefault(d, IDCANCEL)});
        });
    };
    note();  // the field has the focus: OK is the default
    for (int i = 0; i < 4; ++i) Press(VK_TAB, '\t');
    note();  // Cancel has the focus: it looks the default
    // Two steps back from Cancel: first OK, then the check box.
    Press(VK_TAB, '\t', true);
    Press(VK_TAB, '\t', true);
    note();  // on the check box: OK again
    // The focus stays on the check box, so this change of look comes from the message alone.
    Probe([] { SendMessage(GetActiveWindow(), DM_SETDEFID, IDCANCEL, 0); });
    note();
    LONG defId = 0;
    DWORD okStyle = 0;
    Probe([&] {
        defId = SendMessage(GetActiveWindow(), DM_GETDEFID, 0, 0);
        okStyle = static_cast<DWORD>(GetWindowLong(GetDlgItem(GetActiveWindow(), IDOK), GWL_STYLE));
    });
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Run(kMain), IDCANCEL);
    EXPECT_EQ(looks, (std::vector<std::pair<bool, bool>>{
                         {true, false}, {false, true}, {true, false}, {false, true}}));
    // The low word is the default id and the high word is the DC_HASDEFID mark.
    EXPECT_EQ(defId, MAKELONG(IDCANCEL, DC_HASDEFID));
    // The low four bits of the style hold the button type. The template made OK a
    // BS_DEFPUSHBUTTON, so losing the default has to rewrite the style and not just the border.
    EXPECT_EQ(okStyle & 0x0F, static_cast<DWORD>(BS_PUSHBUTTON));
}

TEST_F(DialogKeysTest, EscapeSendsCancelFromTheCancelButton) {
    HWND cancel = 0;
    LPARAM lp = 0;
    g_handler = [&](HWND dlg, UINT msg, WPARAM wp, LPARAM l) -> std::optional<BOOL> {
        if (msg == WM_COMMAND && wp == IDCANCEL) {
            // The handle has to be read here, while the dialog still exists. The nullopt below
            // then lets the default procedure end it.
            cancel = GetDlgItem(dlg, IDCANCEL);
            lp = l;
        }
        return std::nullopt;
    };
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Run(kMain), IDCANCEL);
    // In Win16 the low word of lParam is the control's handle and the high word the notification
    // code, so Escape looks just like a click on Cancel.
    EXPECT_EQ(lp, MAKELONG(cancel, BN_CLICKED));
}

TEST_F(DialogKeysTest, CloseFromTheSystemMenuAndAltF4SendCancel) {
    Probe([] { PostMessage(GetActiveWindow(), WM_SYSCOMMAND, SC_CLOSE, 0); });
    EXPECT_EQ(Run(kMain), IDCANCEL);
    Press(kVkF4, 0, false, /*alt=*/true);
    EXPECT_EQ(Run(kMain), IDCANCEL);
    // Both runs add to the same list, because g_commands is cleared only in SetUp.
    EXPECT_EQ(Clicks(), (std::vector<Command>{{IDCANCEL, BN_CLICKED}, {IDCANCEL, BN_CLICKED}}));
}

TEST_F(DialogKeysTest, MnemonicsFocusAfterLabelsAndClickButtons) {
    std::vector<int> focus;
    std::vector<UINT> checks;
    auto note = [&] {
        Probe([&] {
            focus.push_back(FocusId());
            checks.push_back(IsDlgButtonChecked(GetActiveWindow(), kCheck));
        });
    };
    Press('S', 's', false, /*alt=*/true);  // label "&Secret:" → the field after it
    note();
    Press('C', 'c', false, true);  // "&Check": toggles and notifies
    note();
    Press('N', 'n');  // on a check box, a plain letter is a mnemonic too
    note();
    Press('C', 'c');  // in a field, a plain letter is typed
    note();
    Press('D', 'd', false, true);  // a disabled button does nothing
    note();
    Press('M', 'm', false, true);  // "&More": clicked
    Press(VK_ESCAPE, 0x1B);
    std::string typed;
    g_handler = [&](HWND dlg, UINT msg, WPARAM wp, LPARAM) -> std::optional<BOOL> {
        // Handled without ending the dialog, so the Escape after it still has a dialog to close.
        if (msg == WM_COMMAND && wp == kMore) return TRUE;
        // The field's text is read before the default procedure ends the dialog.
        if (msg == WM_COMMAND && wp == IDCANCEL) typed = ItemText(dlg, kNameEdit);
        return std::nullopt;
    };
    EXPECT_EQ(Run(kMain), IDCANCEL);
    EXPECT_EQ(focus, (std::vector<int>{kSecretEdit, kCheck, kNameEdit, kNameEdit, kNameEdit}));
    // Only Alt+C toggles the box. The later plain "c" goes into the name field, so the state stays
    // 1 and that field holds "c".
    EXPECT_EQ(checks, (std::vector<UINT>{0, 1, 1, 1, 1}));
    EXPECT_EQ(typed, "c");
    EXPECT_EQ(Clicks(), (std::vector<Command>{
                            {kCheck, BN_CLICKED}, {kMore, BN_CLICKED}, {IDCANCEL, BN_CLICKED}}));
}

TEST_F(DialogKeysTest, NextDlgCtlMovesTheFocusAndTheDefaultBorder) {
    std::vector<int> focus;
    Probe([&] {
        HWND d = GetActiveWindow();
        // With lParam TRUE, wParam is the handle of the control to focus. With FALSE, it is a
        // direction: 0 for next, nonzero for previous.
        SendMessage(d, WM_NEXTDLGCTL, GetDlgItem(d, kMore), TRUE);
        focus.push_back(FocusId());
        EXPECT_TRUE(LooksDefault(d, kMore));
        EXPECT_FALSE(LooksDefault(d, IDOK));
        SendMessage(d, WM_NEXTDLGCTL, 0, FALSE);  // next: wraps to the first field
        focus.push_back(FocusId());
        EXPECT_TRUE(LooksDefault(d, IDOK));
        SendMessage(d, WM_NEXTDLGCTL, 1, FALSE);  // previous
        focus.push_back(FocusId());
    });
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Run(kMain), IDCANCEL);
    EXPECT_EQ(focus, (std::vector<int>{kMore, kNameEdit, kMore}));
}

TEST_F(DialogKeysTest, DialogWithoutFocusableControlsTakesTheKeysItself) {
    zp::DialogTemplate t{kDialogStyle, 0, 0, 80, 30, "Note", "MS Sans Serif", 8, {}};
    // A static control cannot take the focus, so the dialog window has to hold it for key presses
    // to have a target.
    t.items = {Item(-1, "static", "Just a note.", SS_LEFT | WS_GROUP, 4, 4, 70, 10)};
    HWND focus = 0, dlg = 0;
    Probe([&] {
        dlg = GetActiveWindow();
        focus = GetFocus();
    });
    Press(VK_ESCAPE, 0x1B);
    auto proc = [](HWND d, UINT msg, WPARAM wp, LPARAM) -> BOOL {
        if (msg == WM_COMMAND && wp == IDCANCEL) EndDialog(d, IDCANCEL);
        return msg == WM_COMMAND;
    };
    // RunNative takes the template and the procedure directly, so neither a resource nor a
    // procedure instance is needed. Escape still sends IDCANCEL, though the template has no such
    // button.
    EXPECT_EQ(sys().dialogs().RunNative(t, 0, proc, "note", MSGF_DIALOGBOX), IDCANCEL);
    EXPECT_EQ(focus, dlg);
}

}  // namespace
}  // namespace dlgtest
