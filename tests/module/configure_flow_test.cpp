// configure_flow_test.cpp — a password's whole life across runs of the program: set in the
// configuration dialog, asked for by the running saver, changed and cleared again; and the
// shared settings file keeping everything that is not the saver's. Each step is a run of the
// zandrel program of its own, as the control panel and the idle timer would start it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "module/run_support.h"
#include "support/same_bytes.h"

namespace ztest {
namespace {

// A settings file as the control panel and other savers leave it: comments, other
// sections, CRLF line endings and a section of another saver that shares the password.
const char kSharedIni[] =
    "; control panel settings\r\n"
    "[Desktop]\r\n"
    "Wallpaper=leaves.bmp\r\n"
    "TileWallpaper = 1\r\n"
    "\r\n"
    "[ScreenSaver.Marquee]\r\n"
    "Text=Gone fishing\r\n"
    "PWProtected=1\r\n"
    "\r\n"
    "[ScreenSaver]\r\n"
    "Password=\r\n";

class ConfigureFlow : public ModuleRun {
protected:
    // Runs the program with this command line and script; the trace replaces result.trace.
    void Run(const std::string& cmdLine, const std::string& script) {
        const std::string scriptPath = (dir_ / "script.txt").string();
        const std::string tracePath = (dir_ / "trace.txt").string();
        std::ofstream(scriptPath) << script;
        const std::string command =
            "ZANDREL_BACKEND=headless ZANDREL_SECONDS=2 ZANDREL_SETTINGS_DIR='" + dir_.string() +
            "' ZANDREL_SCRIPT='" + scriptPath + "' ZANDREL_TRACE='" + tracePath +
            "' '" ZANDREL_BINARY "' " + cmdLine + " >/dev/null 2>&1";
        int status = std::system(command.c_str());
        result = zp::RunResult{};
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(tracePath);
        for (std::string line; std::getline(in, line);) result.trace.push_back(line);
    }

    // Every line of before, except those in the saver's sections and the password, is in
    // after, in the same order.
    static void ExpectOthersKept(const std::string& before, const std::string& after) {
        size_t from = 0;
        size_t pos = 0;
        bool inOurs = false;
        while (pos < before.size()) {
            size_t end = before.find("\r\n", pos);
            std::string line = before.substr(pos, end - pos);
            pos = end == std::string::npos ? before.size() : end + 2;
            if (!line.empty() && line[0] == '[') inOurs = line == "[ScreenSaver.Zandrel]";
            if (inOurs || line.rfind("Password=", 0) == 0) continue;
            size_t at = after.find(line + "\r\n", from);
            ASSERT_NE(at, std::string::npos) << "lost or moved: " << line << "\n" << after;
            from = at + line.size() + 2;
        }
    }
};

TEST_F(ConfigureFlow, SetAcceptChangeAndClear) {
    WriteIni(kSharedIni);

    // 1. Configure: protect, set "Dozer7" twice, OK in both dialogs.
    Run("/c",
        "wait 200\nclick-item 108\nwait 100\nclick-item 109\nwait 200\ntype Dozer7\nkey tab\n"
        "type Dozer7\nkey enter\nwait 200\nkey enter\n");
    ASSERT_EQ(result.exitCode, 1) << TraceText();
    EXPECT_EQ(Count("dialog end 2000 1"), 1) << TraceText();
    EXPECT_EQ(Count("dialog end 2003 1"), 1);
    const std::string afterSet = ReadIni();
    EXPECT_NE(afterSet.find("PWProtected=1\r\n"), std::string::npos);
    EXPECT_EQ(afterSet.find("Dozer7"), std::string::npos) << "stored in clear";
    EXPECT_EQ(afterSet.find("DOZER7"), std::string::npos) << "stored in clear";
    ExpectOthersKept(kSharedIni, afterSet);
    EXPECT_EQ(TraceText().find("ozer7"), std::string::npos) << "typed text in the trace";

    // 2. The running saver refuses another password and accepts this one in any case.
    Run("/s",
        "wait 200\nkey space\nwait 100\ntype dozer8\nkey enter\nwait 100\nkey enter\n"
        "wait 200\nkey space\nwait 100\ntype dOZER7\nkey enter\n");
    EXPECT_EQ(result.exitCode, 0) << TraceText();
    EXPECT_EQ(Count("dialog open 2002"), 1);
    EXPECT_EQ(Count("dialog end 2001 1"), 1);

    // 3. Configure again: change mode; a wrong old password is refused with its box, the
    //    right one with empty new fields clears the password.
    Run("/c",
        "wait 200\nkey alt+s\nwait 200\ntype nope\nkey enter\nwait 200\nkey enter\n"
        "wait 200\ntype DOZER7\nkey enter\nwait 200\nkey escape\n");
    EXPECT_EQ(result.exitCode, 1) << TraceText();
    EXPECT_EQ(Count("messagebox \"Change Password\" \"The value for Old Password is not correct."),
              1)
        << TraceText();
    EXPECT_EQ(Count("dialog end 2000 1"), 1);
    EXPECT_EQ(Count("ini write [ScreenSaver] Password (0 chars)"), 1);
    EXPECT_EQ(Count("dialog end 2003 0"), 1);  // cancelled: the saver's keys stay as they were
    const std::string afterClear = ReadIni();
    EXPECT_NE(afterClear.find("[ScreenSaver]\r\nPassword=\r\n"), std::string::npos) << afterClear;
    ExpectOthersKept(kSharedIni, afterClear);

    // 4. Now only the empty password ends the protected saver.
    Run("/s", "wait 200\nkey space\nwait 100\nkey enter\n");
    EXPECT_EQ(result.exitCode, 0) << TraceText();
    EXPECT_EQ(Count("dialog end 2001 1"), 1);
}

// A password whose stored form a reader would change (quotes around it) is written so that
// it reads back whole: set in the dialog, it unlocks the saver and is the right old password.
// "znpmps" is stored as 'WorT'; the other is a two-letter password stored as "".
TEST_F(ConfigureFlow, PasswordWhoseStoredFormIsQuotedStillUnlocks) {
    std::string pairOfQuotes;
    for (char a = '!'; a <= '~' && pairOfQuotes.empty(); ++a)
        for (char b = '!'; b <= '~' && pairOfQuotes.empty(); ++b) {
            const char typed[] = {a, b, 0};
            if (Stored(typed) == "\"\"") pairOfQuotes = typed;
        }
    ASSERT_FALSE(pairOfQuotes.empty()) << "no two-letter password is stored as a pair of quotes";
    ASSERT_TRUE(SameBytes(Stored("znpmps"), "'WorT'", false)) << "the scrambling changed";
    // "!" and "#" are typed with Shift like any other symbol; a blank would be typed too.
    for (const std::string& password : {std::string("znpmps"), pairOfQuotes}) {
        const std::string stored = Stored(password.c_str());
        WriteIni(kSharedIni);
        Run("/c", "wait 200\nclick-item 108\nwait 100\nclick-item 109\nwait 200\ntype " + password +
                      "\nkey tab\ntype " + password + "\nkey enter\nwait 200\nkey enter\n");
        ASSERT_EQ(Count("dialog end 2000 1"), 1) << "the password was not set";
        EXPECT_TRUE(ReadIni().find("\r\nPassword=\"" + stored + "\"\r\n") != std::string::npos)
            << "the stored form is not in one more pair of quotes";

        Run("/s", "wait 200\nkey space\nwait 100\ntype " + password + "\nkey enter\n");
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(Count("dialog open 2002"), 0) << "the right password was refused";
        EXPECT_EQ(Count("dialog end 2001 1"), 1);

        // The change-password dialog takes it as the right old password.
        Run("/c", "wait 200\nkey alt+s\nwait 200\ntype " + password +
                      "\nkey enter\nwait 200\nkey escape\n");
        EXPECT_EQ(Count("messagebox \"Change Password\""), 0) << "the old password was refused";
        EXPECT_EQ(Count("dialog end 2000 1"), 1);
        EXPECT_EQ(TraceText().find(stored), std::string::npos) << "the stored form in the trace";
    }
}

// A password of accented letters, typed as UTF-8 in the scripts: set in the configuration
// dialog, it is stored scrambled from its ANSI upper case (å and Å, œ and Œ, ÿ and Ÿ are one
// letter each), and the running saver takes it in either case and refuses the letters
// without their accents.
TEST_F(ConfigureFlow, AccentedPasswordSetAndTypedInEitherCase) {
    const std::string set = "\xC3\x85ngstr\xC3\xB6m-\xC5\x93\xC3\xBF";    // Ångström-œÿ
    const std::string typed = "\xC3\xA5NGSTR\xC3\x96M-\xC5\x92\xC5\xB8";  // åNGSTRÖM-ŒŸ
    const std::string ansiUpper = "\xC5NGSTR\xD6M-\x8C\x9F";  // as stored, before scrambling
    WriteIni(kSharedIni);
    Run("/c", "wait 200\nclick-item 108\nwait 100\nclick-item 109\nwait 200\ntype " + set +
                  "\nkey tab\ntype " + set + "\nkey enter\nwait 200\nkey enter\n");
    ASSERT_EQ(Count("dialog end 2000 1"), 1) << TraceText();
    const std::string ini = ReadIni();
    const std::string stored = Stored(ansiUpper.c_str());
    EXPECT_TRUE(ini.find("\r\nPassword=" + stored + "\r\n") != std::string::npos ||
                ini.find("\r\nPassword=\"" + stored + "\"\r\n") != std::string::npos)
        << "not the stored form of the ANSI text";
    EXPECT_EQ(ini.find("NGSTR"), std::string::npos) << "stored in clear";

    Run("/s",
        "wait 200\nkey space\nwait 100\ntype Angstrom-oey\nkey enter\nwait 100\nkey enter\n"
        "wait 200\nkey space\nwait 100\ntype " +
            typed + "\nkey enter\n");
    EXPECT_EQ(result.exitCode, 0) << TraceText();
    EXPECT_EQ(Count("dialog open 2002"), 1) << "the letters without accents were taken";
    EXPECT_EQ(Count("dialog end 2001 1"), 1);
    EXPECT_EQ(TraceText().find("NGSTR"), std::string::npos) << "typed text in the trace";
}

}  // namespace
}  // namespace ztest
