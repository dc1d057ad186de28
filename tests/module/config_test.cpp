// config_test.cpp — whole runs of configure mode: the configuration dialog's settings, and
// the change-password dialog it opens.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "module/run_support.h"
#include "password/password.h"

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

TEST_F(Configure, NegativeSpeedShowsAndSavesAgain) {
    WriteIni("[ScreenSaver.Zandrel]\nxVelocity=65535\nSound=0\nPWProtected=1\n");
    Run("/c", "wait 200\nkey enter\n");
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "xVelocity"), "65535");
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "Sound"), "0");
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "PWProtected"), "1");
}

TEST_F(Configure, UnreadableSpeedIsSavedAsZero) {
    Run("/c", "wait 200\nkey end\nkey backspace\ntype 1x\nkey enter\n");
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "xVelocity"), "0");
}

TEST_F(Configure, TypedSpeedIsSaved) {
    Run("/c", "wait 200\nkey end\nkey backspace\ntype -12\nkey enter\n");
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "xVelocity"), "65524");
}

TEST_F(Configure, PasswordProtectedFollowsItsBox) {
    Run("/c", "wait 200\nkey alt+p\nwait 100\nkey enter\n");
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "PWProtected"), "1");
    EXPECT_EQ(Value("ScreenSaver.Zandrel", "Sound"), "1");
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

TEST_F(Configure, HelpOpensAtItsTopicAndIsToldToQuitAtTheEnd) {
    Run("/c",
        "wait 200\nkey alt+p\nwait 100\nkey alt+s\nwait 200\nkey alt+h\nwait 200\nkey escape\n"
        "wait 100\nkey escape\n");
    EXPECT_EQ(Count("messagebox"), 0) << TraceText();
    std::vector<std::string> help = Lines("help ");
    ASSERT_EQ(help.size(), 2u) << TraceText();
    EXPECT_EQ(help[0], "help control.hlp 1 9000");
    EXPECT_EQ(help[1], "help control.hlp 2 0");
    EXPECT_LT(Index("help control.hlp 2 0"), Index("dialog end 2000 0"));
}

// In set mode Enter presses Cancel until the new password has text.
TEST_F(Configure, EnterWithNoNewPasswordCancelsInSetMode) {
    Run("/c",
        "wait 200\nkey alt+p\nwait 100\nkey alt+s\nwait 200\nkey enter\nwait 100\nkey escape\n");
    EXPECT_EQ(Count("dialog end 2000 0"), 1) << TraceText();
    EXPECT_EQ(Count("messagebox"), 0);
    EXPECT_FALSE(IniExists());
}

}  // namespace
}  // namespace ztest
