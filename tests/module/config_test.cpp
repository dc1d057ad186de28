// config_test.cpp — whole runs of configure mode: the configuration dialog's settings, and
// the change-password dialog it opens.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <string>

#include "frame/skeleton.h"
#include "module/run_support.h"
#include "password/password.h"
#include "resources/zandrel_ids.h"
#include "support/same_bytes.h"

namespace ztest {
namespace {

class Configure : public ModuleRun {
protected:
    std::string Value(const char* section, const char* key) {
        std::string ini = ReadIni(), head = std::string("[") + section + "]";
        size_t at = ini.find(head);
        if (at == std::string::npos) return "<no section>";
        size_t end = ini.find("\n[", at + 1);
        std::string body = ini.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::string k = std::string("\n") + key + "=";
        size_t p = body.find(k);
        if (p == std::string::npos) return "<no key>";
        size_t v = p + k.size();
        return body.substr(v, body.find_first_of("\r\n", v) - v);
    }
    // Settings that cannot be written: the settings directory is a file.
    void UnwritableSettings() {
        std::string file = (dir_ / "not-a-directory").string();
        std::ofstream(file) << "x";
        config.settingsDir = file;
    }
};

TEST_F(Configure, OkWritesAllThreeKeysWithTheDefaults) {
    zp::RunResult r = Run("/c", "wait 200\nkey enter\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Count("dialog end 2003 1"), 1) << TraceText();
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "xVelocity"), "3");
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "Sound"), "1");
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "PWProtected"), "0");
    EXPECT_TRUE(r.held.Empty()) << r.held.Describe();
}

TEST_F(Configure, CancelWritesNothing) {
    zp::RunResult r = Run("/c", "wait 200\nkey escape\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Count("dialog end 2003 0"), 1);
    EXPECT_FALSE(IniExists());
}

// The speed as the field holds it when OK is pressed, and as it is saved: the signed 16-bit
// number the field reads as, in its unsigned form; a text that is no such number saves 0.
struct SpeedCase {
    const char* what;
    const char* ini;     // the settings file before
    const char* typing;  // what replaces the field's text ("" keeps it)
    const char* saved;
};

class ConfigureSpeed : public Configure, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(ConfigureSpeed, IsSavedAsTheFieldReadsIt) {
    const SpeedCase& c = GetParam();
    if (*c.ini) WriteIni(c.ini);
    std::string script = "wait 200\n";
    if (*c.typing)
        script += std::string("key end\nkey backspace\nkey backspace\nkey backspace\n") +
                  "key backspace\nkey backspace\nkey backspace\ntype " + c.typing + "\n";
    zp::RunResult r = Run("/c", script + "key enter\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "xVelocity"), c.saved) << TraceText();
}

INSTANTIATE_TEST_SUITE_P(Speeds, ConfigureSpeed,
                         ::testing::Values(SpeedCase{"NegativeShowsAndSavesAgain",
                                                     "[ScreenSaver.Zandrel]\nxVelocity=65535\n", "",
                                                     "65535"},
                                           SpeedCase{"Typed", "", "-12", "65524"},
                                           SpeedCase{"Largest", "", "32767", "32767"},
                                           SpeedCase{"Smallest", "", "-32768", "32768"},
                                           SpeedCase{"OutOfRange", "", "32768", "0"},
                                           SpeedCase{"FarOutOfRange", "", "99999", "0"},
                                           SpeedCase{"Unreadable", "", "1x", "0"},
                                           SpeedCase{"Empty", "", " ", "0"}),
                         [](const auto& info) { return std::string(info.param.what); });

// The sound box toggles, and only the sound setting follows it.
TEST_F(Configure, SoundBoxUnticks) {
    Run("/c", "wait 200\nkey alt+a\nwait 100\nkey enter\n");
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "Sound"), "0");
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "PWProtected"), "0");
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "xVelocity"), "3");
}

// A setting file's other keys are shown as they were and saved again with OK.
TEST_F(Configure, SoundAndProtectionShowAndSaveAgain) {
    WriteIni("[ScreenSaver.Zandrel]\nxVelocity=5\nSound=0\nPWProtected=1\n");
    Run("/c", "wait 200\nkey enter\n");
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "xVelocity"), "5");
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "Sound"), "0");
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "PWProtected"), "1");
}

// The protection box toggles with each click, and "Set Password..." follows it at once:
// it opens the change-password dialog only while the box is ticked (also at opening).
struct ProtectCase {
    const char* what;
    bool protectedBefore;
    int clicks;
    const char* press = "click-item 108";  // one click on the box
};

class ConfigureProtection : public Configure, public ::testing::WithParamInterface<ProtectCase> {};

TEST_P(ConfigureProtection, BoxTogglesAndSetPasswordFollowsIt) {
    const ProtectCase& c = GetParam();
    if (c.protectedBefore) WriteIni("[ScreenSaver.Zandrel]\nPWProtected=1\n");
    const bool ticked = c.protectedBefore != (c.clicks % 2 == 1);
    std::string script = "wait 200\n";
    for (int i = 0; i < c.clicks; ++i) script += std::string(c.press) + "\nwait 50\n";
    // Both ways of pressing the button; while it is disabled neither does anything.
    script += "click-item 109\nwait 200\n";
    if (ticked) script += "key escape\nwait 100\n";
    script += "key alt+s\nwait 200\n";
    if (ticked) script += "key escape\nwait 100\n";
    zp::RunResult r = Run("/c", script + "key enter\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Count("dialog open 2000"), ticked ? 2 : 0) << TraceText();
    EXPECT_EQ(Count("dialog end 2003 1"), 1) << TraceText();
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "PWProtected"), ticked ? "1" : "0");
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "Sound"), "1") << "the other box is left alone";
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, ConfigureProtection,
    ::testing::Values(ProtectCase{"OffUntouched", false, 0}, ProtectCase{"OffTickedOnce", false, 1},
                      ProtectCase{"OffTickedAndUnticked", false, 2},
                      ProtectCase{"OffThreeClicks", false, 3},
                      ProtectCase{"OffTickedByItsMnemonic", false, 1, "key alt+p"},
                      ProtectCase{"OffTwiceByItsMnemonic", false, 2, "key alt+p"},
                      ProtectCase{"OnUntouched", true, 0}, ProtectCase{"OnUnticked", true, 1},
                      ProtectCase{"OnUntickedAndTicked", true, 2}),
    [](const auto& info) { return std::string(info.param.what); });

// However the change-password dialog ends, the focus is then on OK: Space presses the
// focused button, and it is OK that ends the configuration dialog, not "Set Password..."
// (which the click gave the focus) opening the change-password dialog again.
struct EndCase {
    const char* what;
    const char* ending;  // the input that ends the change-password dialog
    int result;
};

class ConfigureAfterPassword : public Configure, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ConfigureAfterPassword, FocusIsOnOk) {
    WriteIni("[ScreenSaver.Zandrel]\nPWProtected=1\n");
    zp::RunResult r = Run("/c", std::string("wait 200\nclick-item 109\nwait 200\n") +
                                    GetParam().ending + "wait 200\nkey space\n");
    EXPECT_EQ(Count("dialog open 2000"), 1) << TraceText();
    EXPECT_EQ(Count("dialog end 2000 " + std::to_string(GetParam().result)), 1) << TraceText();
    EXPECT_EQ(Count("dialog end 2003 1"), 1) << TraceText();
    EXPECT_EQ(r.exitCode, 1);
}

INSTANTIATE_TEST_SUITE_P(Endings, ConfigureAfterPassword,
                         ::testing::Values(EndCase{"Escape", "key escape\n", 0},
                                           EndCase{"CancelClicked", "click-item 2\n", 0},
                                           EndCase{"PasswordSet",
                                                   "type abc\nkey tab\ntype abc\nkey enter\n", 1}),
                         [](const auto& info) { return std::string(info.param.what); });

// Ctrl+Esc asks for the task list; the configuration dialog lets it be, and stays up.
TEST_F(Configure, TaskListKeyIsNotAnEscape) {
    zp::RunResult r = Run("/c", "wait 200\nkey ctrl+escape\nwait 100\nkey enter\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Count("syscommand 0xF130"), 1) << TraceText();
    EXPECT_EQ(Count("dialog end 2003 1"), 1) << TraceText();
}

TEST_F(Configure, SettingsThatCannotBeSavedAreReported) {
    UnwritableSettings();
    zp::RunResult r = Run("/c", "wait 200\nkey enter\nwait 200\nkey enter\n");
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(Count("messagebox \""), 1) << TraceText();
    EXPECT_EQ(Lines("messagebox \"")[0],
              "messagebox \"Vurava v ovivod\" \"The settings could not be saved.\" 0x0000");
    EXPECT_EQ(Count("dialog end 2003 1"), 1);
}

// Set mode: the new password typed twice (in other letter cases), OK, then OK in the
// configuration dialog, where the focus is back on OK.
TEST_F(Configure, SetPasswordStoresItsScrambledForm) {
    zp::RunResult r = Run("/c",
                          "wait 200\nkey alt+p\nwait 100\nkey alt+s\nwait 200\ntype abc\n"
                          "key tab\ntype ABC\nkey enter\nwait 200\nkey enter\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Count("dialog open 2000 \"Change Password\""), 1) << TraceText();
    EXPECT_EQ(Count("dialog end 2000 1"), 1);
    EXPECT_EQ(Count("dialog end 2003 1"), 1);
    EXPECT_EQ(Value("ScreenSaver", "Password"), "kiC");  // "ABC", worked by hand
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "PWProtected"), "1");
    EXPECT_EQ(TraceText().find("abc"), std::string::npos);
}

TEST_F(Configure, CancelKeepsAPasswordAlreadyChanged) {
    Run("/c",
        "wait 200\nkey alt+p\nwait 100\nkey alt+s\nwait 200\ntype abc\nkey tab\ntype abc\n"
        "key enter\nwait 200\nkey escape\n");
    EXPECT_EQ(Count("dialog end 2003 0"), 1) << TraceText();
    EXPECT_EQ(Value("ScreenSaver", "Password"), "kiC");
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "PWProtected"), "<no section>");
}

TEST_F(Configure, NewPasswordsThatDifferAreReported) {
    Run("/c",
        "wait 200\nkey alt+p\nwait 100\nkey alt+s\nwait 200\ntype abc\nkey tab\ntype abd\n"
        "key enter\nwait 200\nkey enter\nwait 100\nkey escape\nwait 100\nkey escape\n");
    ASSERT_EQ(Count("messagebox \""), 1) << TraceText();
    EXPECT_EQ(Lines("messagebox \"")[0],
              "messagebox \"Change Password\" \"The values for New Password and Retype New "
              "Password do not match.\\n\\nTry again.\" 0x0010");
    EXPECT_EQ(Count("dialog end 2000 0"), 1);
    EXPECT_FALSE(IniExists());
}

TEST_F(Configure, WrongOldPasswordIsReported) {
    WriteIni("[ScreenSaver.Zandrel]\nPWProtected=1\n[ScreenSaver]\nPassword=" + Stored("abc") +
             "\n");
    Run("/c",
        "wait 200\nkey alt+s\nwait 200\ntype xyz\nkey enter\nwait 200\nkey enter\nwait 100\n"
        "key escape\nwait 100\nkey escape\n");
    ASSERT_EQ(Count("messagebox \""), 1) << TraceText();
    EXPECT_EQ(Lines("messagebox \"")[0],
              "messagebox \"Change Password\" \"The value for Old Password is not correct.\\n\\n"
              "Check your screen-saver password, and then try again.\" 0x0010");
    EXPECT_EQ(Value("ScreenSaver", "Password"), "kiC");
}

// The old password is compared by its stored form without regard to letter case: the form
// in other cases, as a hand-edited settings file may hold it, is still the old password.
TEST_F(Configure, StoredFormInOtherLetterCasesIsStillTheOldPassword) {
    std::string stored = Stored("abc");
    for (char& ch : stored)
        ch = std::isupper(static_cast<unsigned char>(ch)) ? char(std::tolower(ch))
                                                          : char(std::toupper(ch));
    ASSERT_NE(stored, Stored("abc")) << "pick a password whose stored form has letters";
    WriteIni("[ScreenSaver.Zandrel]\nPWProtected=1\n[ScreenSaver]\nPassword=" + stored + "\n");
    Run("/c", "wait 200\nkey alt+s\nwait 200\ntype abc\nkey enter\nwait 200\nkey escape\n");
    EXPECT_EQ(Count("messagebox"), 0) << TraceText();
    EXPECT_EQ(Count("dialog end 2000 1"), 1) << TraceText();
}

TEST_F(Configure, ClearingThePasswordStoresTheEmptyText) {
    WriteIni("[ScreenSaver.Zandrel]\nPWProtected=1\n[ScreenSaver]\nPassword=" + Stored("abc") +
             "\n");
    zp::RunResult r =
        Run("/c", "wait 200\nkey alt+s\nwait 200\ntype ABC\nkey enter\nwait 200\nkey escape\n");
    EXPECT_EQ(Count("dialog end 2000 1"), 1) << TraceText();
    EXPECT_EQ(Value("ScreenSaver", "Password"), "");
    EXPECT_EQ(r.exitCode, 1);
}

TEST_F(Configure, PasswordThatCannotBeSavedIsReported) {
    UnwritableSettings();
    Run("/c",
        "wait 200\nkey alt+p\nwait 100\nkey alt+s\nwait 200\ntype abc\nkey tab\ntype abc\n"
        "key enter\nwait 200\nkey enter\nwait 100\nkey escape\n");
    ASSERT_GE(Count("messagebox \""), 1) << TraceText();
    EXPECT_EQ(Lines("messagebox \"")[0],
              "messagebox \"Change Password\" \"The password could not be saved.\" 0x0010");
    EXPECT_EQ(Count("dialog end 2000 1"), 1);
}

TEST_F(Configure, HelpThatCannotStartIsReported) {
    config.helpAvailable = false;
    Run("/c",
        "wait 200\nkey alt+p\nwait 100\nkey alt+s\nwait 200\nkey f1\nwait 200\nkey enter\n"
        "wait 100\nkey escape\nwait 100\nkey escape\n");
    ASSERT_EQ(Count("messagebox \""), 1) << TraceText();
    EXPECT_EQ(Lines("messagebox \"")[0],
              "messagebox \"Vurava v ovivod\" \"Not enough memory to start Help.\\n\\nQuit one or "
              "more applications to increase available memory, and then try again.\" 0x0000");
    EXPECT_EQ(Count("dialog end 2000 0"), 1);
}

// Help opens at its topic, and however the change-password dialog then ends, help is told
// to quit before it closes.
class ConfigureHelp : public Configure, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ConfigureHelp, OpensAtItsTopicAndIsToldToQuitAtTheEnd) {
    Run("/c", std::string("wait 200\nkey alt+p\nwait 100\nkey alt+s\nwait 200\nkey alt+h\n") +
                  "wait 200\n" + GetParam().ending + "wait 100\nkey escape\n");
    EXPECT_EQ(Count("messagebox"), 0) << TraceText();
    std::vector<std::string> help = Lines("help ");
    ASSERT_EQ(help.size(), 2u) << TraceText();
    EXPECT_EQ(help[0], "help control.hlp 1 9000");
    EXPECT_EQ(help[1], "help control.hlp 2 0");
    const std::string end = "dialog end 2000 " + std::to_string(GetParam().result);
    ASSERT_GE(Index(end), 0) << TraceText();
    EXPECT_LT(Index("help control.hlp 2 0"), Index(end));
}

INSTANTIATE_TEST_SUITE_P(Endings, ConfigureHelp,
                         ::testing::Values(EndCase{"Escape", "key escape\n", 0},
                                           EndCase{"PasswordSet",
                                                   "type abc\nkey tab\ntype abc\nkey enter\n", 1}),
                         [](const auto& info) { return std::string(info.param.what); });

// In set mode OK is disabled and Enter presses Cancel until the new password has text, and
// again once it is emptied: a click on OK does nothing, and the change-password dialog ends at
// the Enter, before the host's own Escape.
struct SetModeEnterCase {
    const char* what;
    const char* typing;  // in the New field before Enter
};

class SetModeEnter : public Configure, public ::testing::WithParamInterface<SetModeEnterCase> {};

TEST_P(SetModeEnter, PressesCancelWhileNewIsEmpty) {
    Run("/c", std::string("wait 200\nkey alt+p\nwait 100\nkey alt+s\nwait 200\n") +
                  GetParam().typing + "click-item 1\nwait 100\nkey enter\n");
    EXPECT_EQ(Count("dialog end 2000 0"), 1) << TraceText();
    EXPECT_LT(Index("dialog end 2000 0"), Index("escape (auto)")) << TraceText();
    EXPECT_EQ(Count("messagebox"), 0);
    EXPECT_EQ(Count("ini write"), 0) << "nothing is stored";
}

INSTANTIATE_TEST_SUITE_P(Typing, SetModeEnter,
                         ::testing::Values(SetModeEnterCase{"NothingTyped", ""},
                                           SetModeEnterCase{"TypedAndEmptied",
                                                            "type a\nkey backspace\n"},
                                           SetModeEnterCase{"RetypeOnly", "key tab\ntype abc\n"}),
                         [](const auto& info) { return std::string(info.param.what); });

// Which fields are enabled shows in where Tab goes: a disabled field is passed by. Space then
// presses the button Tab reached (or types into the field it reached).
struct FieldsCase {
    const char* what;
    bool changeMode;     // a password stored before
    const char* keys;    // in the change-password dialog
    const char* expect;  // a trace line the keys must bring, before the host's own Escape
    int times = 1;       // how many times
};

class ChangePasswordFields : public Configure, public ::testing::WithParamInterface<FieldsCase> {};

TEST_P(ChangePasswordFields, DisabledFieldsAreSkipped) {
    const FieldsCase& c = GetParam();
    std::string ini = "[ScreenSaver.Zandrel]\nPWProtected=1\n";
    if (c.changeMode) ini += "[ScreenSaver]\nPassword=" + Stored("abc") + "\n";
    WriteIni(ini);
    Run("/c", std::string("wait 200\nkey alt+s\nwait 200\n") + c.keys + "wait 200\n");
    const int autoEscape = Index("escape (auto)");
    int before = 0;
    for (int i = 0; Index(c.expect, i) >= 0; ++i) before += Index(c.expect, i) < autoEscape;
    EXPECT_EQ(before, c.times) << TraceText();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ChangePasswordFields,
    ::testing::Values(
        // Change mode opens with New and Retype disabled: Tab from Old reaches OK, and OK
        // with no old password is the wrong old password.
        FieldsCase{"ChangeModeOpensWithNewDisabled", true, "key tab\nkey space\n",
                   "messagebox \"Change Password\" \"The value for Old Password"},
        // Typing into Old enables them; emptying it disables them again.
        FieldsCase{"EmptiedOldDisablesNewAgain", true,
                   "type a\nkey backspace\nkey tab\nkey space\n",
                   "messagebox \"Change Password\" \"The value for Old Password"},
        // After the wrong-old-password box all is empty, New disabled again.
        FieldsCase{"AfterAWrongOldNewIsDisabledAgain", true,
                   "type x\nkey enter\nwait 100\nkey enter\nwait 100\nkey tab\nkey space\n",
                   "messagebox \"Change Password\" \"The value for Old Password", 2},
        // Set mode opens with Old disabled: Shift+Tab from New wraps round to Cancel.
        FieldsCase{"SetModeOpensWithOldDisabled", false, "key shift+tab\nkey space\n",
                   "dialog end 2000 0"},
        // A mismatch in change mode leaves Old as it was: the next try is taken.
        FieldsCase{"AMismatchKeepsTheOldPassword", true,
                   "type abc\nkey tab\ntype new1\nkey tab\ntype new2\nkey enter\nwait 100\n"
                   "key enter\nwait 100\ntype new3\nkey tab\ntype new3\nkey enter\n",
                   "dialog end 2000 1"}),
    [](const auto& info) { return std::string(info.param.what); });

// Each field takes 20 characters and no more: the 21st is never typed, so a Backspace after
// it takes away the 20th, and the field then differs from a text of 20.
struct FieldLimitCase {
    const char* what;
    bool changeMode;   // the 20 letters stored before
    const char* keys;  // in the change-password dialog
    bool stored;       // the dialog ends with the password stored
};

class ChangePasswordLimit : public Configure,
                            public ::testing::WithParamInterface<FieldLimitCase> {};

TEST_P(ChangePasswordLimit, EachFieldTakesTwentyCharacters) {
    const FieldLimitCase& c = GetParam();
    std::string ini = "[ScreenSaver.Zandrel]\nPWProtected=1\n";
    if (c.changeMode) ini += "[ScreenSaver]\nPassword=" + Stored("abcdefghijklmnopqrst") + "\n";
    WriteIni(ini);
    Run("/c", std::string("wait 200\nkey alt+s\nwait 200\n") + c.keys + "key enter\nwait 200\n");
    const int ended = Index("dialog end 2000 1");
    EXPECT_EQ(ended >= 0 && ended < Index("escape (auto)"), c.stored) << TraceText();
    EXPECT_EQ(Count("messagebox \"Change Password\""), c.stored ? 0 : 1) << TraceText();
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ChangePasswordLimit,
    ::testing::Values(
        FieldLimitCase{"TwentyInNewAndRetype", false,
                       "type abcdefghijklmnopqrstu\nkey tab\ntype abcdefghijklmnopqrst\n", true},
        FieldLimitCase{"New", false,
                       "type abcdefghijklmnopqrstu\nkey backspace\nkey tab\n"
                       "type abcdefghijklmnopqrst\n",
                       false},
        FieldLimitCase{"Retype", false,
                       "type abcdefghijklmnopqrst\nkey tab\ntype abcdefghijklmnopqrstu\n"
                       "key backspace\n",
                       false},
        FieldLimitCase{"TwentyInOld", true, "type abcdefghijklmnopqrstu\n", true},
        FieldLimitCase{"Old", true, "type abcdefghijklmnopqrstu\nkey backspace\n", false}),
    [](const auto& info) { return std::string(info.param.what); });

// After New and Retype differ, the box, then both are empty and the focus is on New: what is
// typed next goes there, and the password is set.
TEST_F(Configure, AfterAMismatchTheFocusIsOnNew) {
    Run("/c",
        "wait 200\nkey alt+p\nwait 100\nkey alt+s\nwait 200\ntype abc\nkey tab\ntype abd\n"
        "key enter\nwait 200\nkey enter\nwait 100\ntype xyz\nkey tab\ntype xyz\nkey enter\n"
        "wait 200\nkey enter\n");
    EXPECT_EQ(Count("messagebox \"Change Password\" \"The values for New Password"), 1)
        << TraceText();
    EXPECT_EQ(Count("dialog end 2000 1"), 1) << TraceText();
    EXPECT_TRUE(SameBytes(Value("ScreenSaver", "Password"), Stored("xyz"), false));
}

// ---------------------------------------------------------------- what the dialog shows

// A timer of the test looks at the change-password dialog at each tick and keeps the last
// look: for Old, New and Retype whether the label and the field are enabled (+) or greyed (-)
// and how many characters the field holds; whether OK is enabled, which button is the default
// (the one Enter presses) and which control has the focus.
std::string g_shown;

WORD CALLBACK ShownProbe(HWND, UINT, UINT, DWORD) {
    HWND dlg = GetActiveWindow();
    if (!dlg || !GetDlgItem(dlg, IDC_OLDLABEL)) return 0;
    auto on = [dlg](int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) ? '+' : '-'; };
    auto field = [dlg, on](const char* name, int label, int edit) {
        char text[64];
        return std::string(name) + " " + on(label) + on(edit) +
               std::to_string(GetDlgItemText(dlg, edit, text, sizeof text)) + " ";
    };
    HWND focus = GetFocus();
    g_shown = field("old", IDC_OLDLABEL, IDC_OLDEDIT) + field("new", IDC_NEWLABEL, IDC_NEWEDIT) +
              field("retype", IDC_RETYPELABEL, IDC_RETYPEEDIT) + "ok " + on(IDOK) + " default " +
              std::to_string(LOWORD(SendMessage(dlg, DM_GETDEFID, 0, 0L))) + " focus " +
              std::to_string(focus ? GetWindowWord(focus, GWW_ID) : 0);
    return 0;
}

SHORT PASCAL ShownEntry(HINSTANCE hInst, HINSTANCE hPrev, LPSTR lpszCmdLine, SHORT nCmdShow) {
    FARPROC probe = MakeProcInstance(ShownProbe, hInst);
    UINT id = SetTimer(0, 0, 40, probe);
    SHORT code = WINMAIN(hInst, hPrev, lpszCmdLine, nCmdShow);
    KillTimer(0, id);
    FreeProcInstance(probe);
    return code;
}

struct ShownCase {
    const char* what;
    bool changeMode;    // "abc" stored before
    const char* keys;   // in the change-password dialog
    const char* shown;  // the last look before the host's own Escape
};

class ChangePasswordShows : public Configure, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ChangePasswordShows, GreyingDefaultAndFocus) {
    const ShownCase& c = GetParam();
    std::string ini = "[ScreenSaver.Zandrel]\nPWProtected=1\n";
    if (c.changeMode) ini += "[ScreenSaver]\nPassword=" + Stored("abc") + "\n";
    WriteIni(ini);
    g_shown = "never shown";
    result = zp::RunHeadless(ShownEntry, ZandrelResources(), config, "/c",
                             std::string("wait 200\nkey alt+s\nwait 200\n") + c.keys + "wait 200\n",
                             options);
    EXPECT_EQ(g_shown, c.shown) << TraceText();
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ChangePasswordShows,
    ::testing::Values(
        ShownCase{"SetModeOpens", false, "", "old --0 new ++0 retype ++0 ok - default 2 focus 105"},
        ShownCase{"SetModeNewTyped", false, "type a\n",
                  "old --0 new ++1 retype ++0 ok + default 1 focus 105"},
        ShownCase{"SetModeNewEmptiedAgain", false, "type a\nkey backspace\n",
                  "old --0 new ++0 retype ++0 ok - default 2 focus 105"},
        ShownCase{"SetModeRetypeTyped", false, "key tab\ntype a\n",
                  "old --0 new ++0 retype ++1 ok - default 2 focus 106"},
        ShownCase{"SetModeAfterAMismatch", false,
                  "type abc\nkey tab\ntype abd\nkey enter\nwait 200\nkey enter\n",
                  "old --0 new ++0 retype ++0 ok - default 2 focus 105"},
        ShownCase{"ChangeModeOpens", true, "",
                  "old ++0 new --0 retype --0 ok + default 1 focus 104"},
        ShownCase{"ChangeModeOldTyped", true, "type a\n",
                  "old ++1 new ++0 retype ++0 ok + default 1 focus 104"},
        ShownCase{"ChangeModeAfterAWrongOld", true,
                  "type x\nkey tab\ntype n\nkey enter\nwait 200\nkey enter\n",
                  "old ++0 new --0 retype --0 ok + default 1 focus 104"},
        ShownCase{"ChangeModeAfterAMismatch", true,
                  "type abc\nkey tab\ntype n1\nkey tab\ntype n2\nkey enter\nwait 200\n"
                  "key enter\n",
                  "old ++3 new ++0 retype ++0 ok + default 1 focus 105"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace ztest
