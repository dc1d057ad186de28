// settings_test.cpp — the saver's loaded texts and its settings in control.ini.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "module/module_fixture.h"
#include "saver/bouncer.h"

namespace ztest {
namespace {

using Settings = ModuleTest;

// GetIniEntries fills the global text buffers; the tests below call it first, because they use
// these texts as the section, key and file names.
TEST_F(Settings, TextsLoadIntoTheirBuffers) {
    GetIniEntries();
    EXPECT_STREQ(szAppName, "ScreenSaver.Zandrel");
    EXPECT_STREQ(szIsPassword, "PWProtected");
    EXPECT_STREQ(szIniFile, "control.ini");
    EXPECT_STREQ(szScreenSaver, "ScreenSaver");
    EXPECT_STREQ(szPassword, "Password");
    EXPECT_STREQ(szChangePW, "Change Password");
    EXPECT_STREQ(szHelpFile, "control.hlp");
    EXPECT_STREQ(szDifferentPW,
                 "The values for New Password and Retype New Password do not match.\n\nTry again.");
    EXPECT_STREQ(szBadOldPW,
                 "The value for Old Password is not correct.\n\nCheck your screen-saver password, "
                 "and then try again.");
    // The longest text, whole: 113 characters against 254.
    EXPECT_EQ(std::strlen(szNoHelpMemory), 113u);
    EXPECT_STREQ(szNoSaveSettings, "The settings could not be saved.");
    EXPECT_STREQ(szNoSavePassword, "The password could not be saved.");
}

TEST_F(Settings, DefaultsWithoutTheSaversSection) {
    // Both keys stand in the file, but under other sections. Getting 3 and not 9 shows that the
    // lookup keeps to the saver's own section.
    WriteIni("[ScreenSaver]\nPassword=X\n[Other]\nxVelocity=9\n");
    GetIniEntries();
    GetIniSettings();
    EXPECT_EQ(xVelocInit, 3);
    EXPECT_EQ(bSound, 1);
    EXPECT_EQ(bPassword, 0);
    EXPECT_EQ(wElapse, 50);
    EXPECT_EQ(yPosInit, 0);
}

TEST_F(Settings, ReadsTheSaversSection) {
    // Each value differs from its default (12 against 3, 0 against 1, 1 against 0), so a read that
    // fell back would show.
    WriteIni("[ScreenSaver.Zandrel]\nxVelocity=12\nSound=0\nPWProtected=1\n");
    GetIniEntries();
    GetIniSettings();
    EXPECT_EQ(xVelocInit, 12);
    EXPECT_EQ(bSound, 0);
    EXPECT_EQ(bPassword, 1);
}

struct RoundTrip {
    SHORT value;
    const char* text;
};

TEST_F(Settings, IntegersAreStoredAsTheirSixteenBitsUnsigned) {
    GetIniEntries();
    // The text is the value modulo 65536: -1 is written as 65536 - 1 = 65535. Reading it into the
    // signed setting must bring -1 back.
    const RoundTrip cases[] = {
        {0, "0"}, {3, "3"}, {-1, "65535"}, {-32768, "32768"}, {32767, "32767"}};
    for (const RoundTrip& t : cases) {
        SCOPED_TRACE(t.text);
        ASSERT_TRUE(WriteProfileInt(szAppName, szXVelocityName, t.value));
        char value[16] = "";
        // The key is spelled out here, so the name held in szXVelocityName is checked along with
        // the number.
        GetPrivateProfileString(szAppName, "xVelocity", "", value, sizeof value, szIniFile);
        EXPECT_STREQ(value, t.text);
        GetIniSettings();
        EXPECT_EQ(xVelocInit, t.value);
    }
}

TEST_F(Settings, WritingTheSaversKeysKeepsTheRestOfTheFile) {
    const std::string before =
        "; shared by the control panel\n[ScreenSaver]\nPassword=A*\n\n[Desktop]\nPattern=(None)\n";
    WriteIni(before);
    GetIniEntries();
    ASSERT_TRUE(WriteProfileInt(szAppName, szXVelocityName, 5));
    ASSERT_TRUE(WriteProfileInt(szAppName, szSoundName, 0));
    ASSERT_TRUE(WriteProfileInt(szAppName, szIsPassword, 1));
    std::string after = ReadIni();
    // Comparing the whole prefix covers the comment, the blank line and the order of the sections;
    // the new section may only come after them.
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_NE(after.find("[ScreenSaver.Zandrel]"), std::string::npos);
    char pw[21] = "";
    GetPrivateProfileString(szScreenSaver, szPassword, "", pw, sizeof pw, szIniFile);
    EXPECT_STREQ(pw, "A*");
    GetIniSettings();
    EXPECT_EQ(xVelocInit, 5);
    EXPECT_EQ(bSound, 0);
    EXPECT_EQ(bPassword, 1);
}

}  // namespace
}  // namespace ztest
