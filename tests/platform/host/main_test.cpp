// main_test.cpp — the program itself: settings and scripts refused before the
// run, and the command line made from the arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Outcome {
    int code = -1;
    std::string out, err;
};

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs the program with only the given environment and arguments (shell words).
Outcome RunProgram(const std::string& env, const std::string& args) {
    auto dir =
        std::filesystem::temp_directory_path() / ("zandrel-main-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string out = (dir / "out").string(), err = (dir / "err").string();
    std::string cmd = "env -i HOME=" + dir.string() + " " + env + " '" ZANDREL_BINARY "' " + args +
                      " >'" + out + "' 2>'" + err + "' </dev/null";
    int status = std::system(cmd.c_str());
    Outcome o;
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = Slurp(out);
    o.err = Slurp(err);
    return o;
}

TEST(HostMain, RefusesBadSettingsWithExitCode2) {
    struct Case {
        const char* env;
        const char* message;
    } cases[] = {
        {"ZANDREL_SCREEN=12x12",
         "zandrel: ZANDREL_SCREEN=12x12: expected WIDTHxHEIGHT, each 160 to 4096 pixels (as in "
         "640x480)\n"},
#ifdef ZANDREL_HAVE_SDL2
        {"ZANDREL_BACKEND=live",
         "zandrel: ZANDREL_BACKEND=live: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
         "use headless\n"},
#else
        {"ZANDREL_BACKEND=live",
         "zandrel: ZANDREL_BACKEND=live: this program was built without the live backend (no "
         "SDL2); use headless\n"},
#endif
        {"ZANDREL_SECONDS=never",
         "zandrel: ZANDREL_SECONDS=never: expected whole seconds from 0 to 86400\n"},
        {"ZANDREL_RECORD=/no/such/folder/x.gif",
         "zandrel: ZANDREL_RECORD=/no/such/folder/x.gif: the folder /no/such/folder does not "
         "exist\n"},
        {"ZANDREL_SCRIPT=/no/such/script.txt",
         "zandrel: script /no/such/script.txt: cannot read it\n"},
    };
    for (const auto& c : cases) {
        Outcome o = RunProgram(c.env, "/s");
        EXPECT_EQ(o.code, 2) << c.env;
        EXPECT_EQ(o.err, c.message) << c.env;
        EXPECT_EQ(o.out, "") << c.env;
    }
}

TEST(HostMain, RefusesABadScriptWithItsLineNumber) {
    const std::string path = ZANDREL_TESTDATA "/host/bad_script.txt";
    Outcome o = RunProgram("ZANDREL_SCRIPT=" + path, "/s");
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.err,
              "zandrel: script " + path + ":3: press needs a button: left, right or middle\n");
}

TEST(HostMain, CommandLineIsTheArgumentsJoinedBySingleBlanks) {
    auto dir =
        std::filesystem::temp_directory_path() / ("zandrel-main-cmd-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string trace = (dir / "trace.txt").string();
    Outcome o = RunProgram("ZANDREL_SECONDS=0 ZANDREL_TRACE='" + trace +
                               "' ZANDREL_SETTINGS_DIR='" + dir.string() + "'",
                           "'/x' '' 'y '");
    std::istringstream lines(Slurp(trace));
    std::string first, last, l;
    std::getline(lines, first);
    EXPECT_EQ(first, "0 start \"/x  y \"");
    while (std::getline(lines, l)) last = l;
    EXPECT_EQ(last.find(" exit "), last.find(' ')) << last;
    EXPECT_EQ(last.substr(last.rfind(' ') + 1), std::to_string(o.code));
    std::filesystem::remove_all(dir);
}

}  // namespace
