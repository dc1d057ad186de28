// message_box_test.cpp — MessageBox: buttons and answers by style, keys, placement, owner,
// icon, the message-filter code and the trace lines.
#include "platform/dialog/dialog_fixture.h"

namespace dlgtest {
namespace {

using MessageBoxTest = DialogTest;

// Answers message boxes with scripted keys and inspects one while it is open. MessageBox blocks
// until it is answered, so the keys and probes are queued before the call and run from inside its
// loop. The table covers button sets and keys; the separate test covers placement, owner, icon,
// hook and trace.
struct BoxCase {
    const char* what;
    UINT style;
    std::vector<std::pair<uint16_t, uint8_t>> keys;  // vk, character
    bool alt;
    SHORT expected;
};
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.what; }

class MessageBoxAnswers : public DialogTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxAnswers, GivesTheIdOfTheButtonPressed) {
    const BoxCase& c = GetParam();
    // The alt flag applies to every key of the case.
    for (auto [vk, ch] : c.keys) Press(vk, ch, false, c.alt);
    EXPECT_EQ(MessageBox(0, "Question?", "Box", c.style), c.expected) << c.what;
    // Shows that no key was left over. If Escape had closed the Yes/No box, the Enter queued after
    // it would still be here.
    EXPECT_EQ(script().Remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxAnswers,
    ::testing::Values(
        BoxCase{"OK: Enter", MB_OK, {{VK_RETURN, '\r'}}, false, IDOK},
        BoxCase{"OK: Escape answers OK", MB_OK, {{VK_ESCAPE, 0x1B}}, false, IDOK},
        BoxCase{"OK/Cancel: Escape", MB_OKCANCEL, {{VK_ESCAPE, 0x1B}}, false, IDCANCEL},
        BoxCase{"Yes/No, second default: Enter",
                MB_YESNO | MB_DEFBUTTON2,
                {{VK_RETURN, '\r'}},
                false,
                IDNO},
        BoxCase{"Yes/No: Escape does nothing",
                MB_YESNO,
                {{VK_ESCAPE, 0x1B}, {VK_RETURN, '\r'}},
                false,
                IDYES},
        BoxCase{"Yes/No/Cancel: Alt+N", MB_YESNOCANCEL, {{'N', 'n'}}, true, IDNO},
        BoxCase{"Retry/Cancel: Tab then Enter",
                MB_RETRYCANCEL,
                {{VK_TAB, '\t'}, {VK_RETURN, '\r'}},
                false,
                IDCANCEL},
        BoxCase{"Abort/Retry/Ignore: Alt+I", MB_ABORTRETRYIGNORE, {{'I', 'i'}}, true, IDIGNORE}));

TEST_F(MessageBoxTest, CentredOverADisabledOwnerWithTheIconOfItsStyle) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = inst;
    wc.lpszClassName = "Owner";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND owner =
        CreateWindowEx(0, "Owner", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, inst, nullptr);
    // Static because the hook must be a plain function pointer, and a lambda that captures cannot
    // become one. It outlives the test, hence the clear.
    static std::vector<SHORT> codes;
    codes.clear();
    HOOKPROC hook = [](SHORT code, WORD, LPMSG) -> LONG {
        codes.push_back(code);
        // Returning 0 lets the message go on to the box; a nonzero value would swallow the Enter
        // that closes it.
        return 0;
    };
    FARPROC fp = MakeProcInstance(hook, inst);
    SetWindowsHook(WH_MSGFILTER, fp);
    RECT r{};
    bool ownerEnabled = true;
    LONG icon = 0;
    // These values exist only while the box is open, so they are copied out here and checked after
    // it has closed.
    Probe([&] {
        HWND box = GetActiveWindow();
        GetWindowRect(box, &r);
        ownerEnabled = IsWindowEnabled(owner) != 0;
        icon = SendDlgItemMessage(box, 20, STM_GETICON, 0, 0);
    });
    Press(VK_RETURN, '\r');
    EXPECT_EQ(MessageBox(owner, "Stop\there", "Warn", MB_OK | MB_ICONEXCLAMATION), IDOK);
    // The hook is removed before its procedure instance is freed, so the system never holds a
    // freed address.
    UnhookWindowsHook(WH_MSGFILTER, fp);
    FreeProcInstance(fp);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The box is centred on the 640 by 480 screen, not on the owner, which covers only the top
    // left 100 by 100. A box 200 wide would start at 220.
    EXPECT_EQ(r.left, (640 - w) / 2);
    EXPECT_EQ(r.top, (480 - h) / 2);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(icon, LoadIcon(0, IDI_EXCLAMATION));
    ASSERT_FALSE(codes.empty());
    for (SHORT c : codes) EXPECT_EQ(c, MSGF_MESSAGEBOX);
    // The tab in the text is written to the trace as a backslash and a t. The style is MB_OK, 0,
    // with MB_ICONEXCLAMATION, 0x30.
    EXPECT_TRUE(TraceHas("messagebox \"Warn\" \"Stop\\there\" 0x0030"));
    EXPECT_TRUE(TraceHas("messagebox end 1"));
    DestroyWindow(owner);
}

}  // namespace
}  // namespace dlgtest
