// main_test.cpp — the program itself: settings and scripts refused before the
// run, and the command line made from the arguments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "media/png_file.h"
#include "support/file_bytes.h"
#include "support/same_bytes.h"
#include "support/temp_dir.h"

namespace {

struct Outcome {
    int code = -1;
    std::string out, err;
};

// Runs the program with only the given environment and arguments (shell words).
Outcome RunProgram(const std::string& env, const std::string& args) {
    const std::filesystem::path& dir = ztest::ProcessTempDir().path();
    std::string out = (dir / "out").string(), err = (dir / "err").string();
    std::string cmd = "env -i HOME=" + dir.string() + " " + env + " '" ZANDREL_BINARY "' " + args +
                      " >'" + out + "' 2>'" + err + "' </dev/null";
    int status = std::system(cmd.c_str());
    Outcome o;
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = ztest::ReadFileBytes(out);
    o.err = ztest::ReadFileBytes(err);
    return o;
}

const char kNoSettingsFolder[] =
    "zandrel: no folder for the settings: HOME is not set (or not an absolute path); set HOME, "
    "an absolute XDG_CONFIG_HOME or ZANDREL_SETTINGS_DIR\n";

TEST(HostMain, RefusesBadSettingsWithExitCode2) {
    struct Case {
        const char* env;
        const char* message;
    } cases[] = {
        {"ZANDREL_SCREEN=12x12",
         "zandrel: ZANDREL_SCREEN=12x12: expected WIDTHxHEIGHT, each 160 to 4096 pixels (as in "
         "640x480)\n"},
#ifdef ZANDREL_HAVE_LIVE
        {"ZANDREL_BACKEND=live",
         "zandrel: ZANDREL_BACKEND=live: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
         "use headless\n"},
        // The display that could not be opened is named, in one line.
        {"ZANDREL_BACKEND=live DISPLAY=:4242",
         "zandrel: ZANDREL_BACKEND=live: the display :4242 could not be opened (no X server there "
         "took the connection)\n"},
#else
        {"ZANDREL_BACKEND=live",
         "zandrel: ZANDREL_BACKEND=live: this program was built without the live backend (no "
         "Xlib); use headless\n"},
#endif
        {"ZANDREL_SECONDS=never",
         "zandrel: ZANDREL_SECONDS=never: expected whole seconds from 0 to 86400\n"},
        {"ZANDREL_RECORD=/no/such/folder/x.gif",
         "zandrel: ZANDREL_RECORD=/no/such/folder/x.gif: the folder /no/such/folder does not "
         "exist\n"},
        {"ZANDREL_SCRIPT=/no/such/script.txt",
         "zandrel: script /no/such/script.txt: cannot read it\n"},
        // Every file the run writes is tried before the run, not found unwritable at its end.
        {"ZANDREL_TRACE=/tmp", "zandrel: ZANDREL_TRACE=/tmp: a folder, not a file\n"},
        {"ZANDREL_AUDIO=/proc/heard.wav",
         "zandrel: ZANDREL_AUDIO=/proc/heard.wav: cannot be written: No such file or directory\n"},
        {"ZANDREL_TRACE=/proc/trace.txt",
         "zandrel: ZANDREL_TRACE=/proc/trace.txt: cannot be written: No such file or "
         "directory\n"},
        // Without a folder for the settings they would land in the current folder.
        {"HOME=", kNoSettingsFolder},
        {"HOME=relative/home", kNoSettingsFolder},
        {"HOME= XDG_CONFIG_HOME=relative/config", kNoSettingsFolder},
    };
    for (const auto& c : cases) {
        Outcome o = RunProgram(c.env, "/s");
        EXPECT_EQ(o.code, 2) << c.env;
        EXPECT_EQ(o.err, c.message) << c.env;
        EXPECT_EQ(o.out, "") << c.env;
    }
    // Any one of the three is enough.
    for (const char* env : {"HOME= XDG_CONFIG_HOME=/nonexistent/config",
                            "HOME= ZANDREL_SETTINGS_DIR=relative/settings"}) {
        Outcome o = RunProgram(std::string("ZANDREL_SECONDS=0 ") + env, "/s");
        EXPECT_EQ(o.code, 0) << env << ": " << o.err;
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
    const ztest::TempDir temp;
    const std::filesystem::path& dir = temp.path();
    const std::string trace = (dir / "trace.txt").string();
    Outcome o = RunProgram("ZANDREL_SECONDS=0 ZANDREL_TRACE='" + trace +
                               "' ZANDREL_SETTINGS_DIR='" + dir.string() + "'",
                           "'/x' '' 'y '");
    std::istringstream lines(ztest::ReadFileBytes(trace));
    std::string first, last, l;
    std::getline(lines, first);
    EXPECT_EQ(first, "0 start \"/x  y \"");
    while (std::getline(lines, l)) last = l;
    EXPECT_EQ(last.find(" exit "), last.find(' ')) << last;
    EXPECT_EQ(last.substr(last.rfind(' ') + 1), std::to_string(o.code));
}

// XScreenSaver's options at the end of the command line are the host's: the module sees the
// rest (here the saver's /s, not a command line it would take for a configure request); a
// window option without a usable id stops the program before the run.
TEST(HostMain, XScreenSaverOptionsAtTheEndAreNotTheModules) {
    const ztest::TempDir temp;
    const std::filesystem::path& dir = temp.path();
    const std::string trace = (dir / "trace.txt").string();
    struct Case {
        const char* args;
        const char* start;
        int code;  // the saver's 0, or the 1 of a configure request
    } cases[] = {
        {"/s --window-id 0x400F2A", "0 start \"/s\"", 0},
        {"/s -root", "0 start \"/s\"", 0},
        {"--root /s", "0 start \"--root /s\"", 1},
    };
    for (const auto& c : cases) {
        Outcome o = RunProgram("ZANDREL_BACKEND=headless ZANDREL_SECONDS=0 ZANDREL_TRACE='" +
                                   trace + "' ZANDREL_SETTINGS_DIR='" + dir.string() + "'",
                               c.args);
        EXPECT_EQ(o.code, c.code) << c.args << ": " << o.err;
        std::istringstream lines(ztest::ReadFileBytes(trace));
        std::string first;
        std::getline(lines, first);
        EXPECT_EQ(first, c.start) << c.args;
    }
    Outcome bad = RunProgram("ZANDREL_BACKEND=headless", "/s --window-id none");
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.err,
              "zandrel: --window-id none: expected an X window id (as in 0x400008, or decimal)\n");
}

// A saver stopped while its password prompt waits (protection on, nobody to type) says why
// it did not end, and how to get past the prompt.
TEST(HostMain, StopAtAPasswordPromptSaysSo) {
    const ztest::TempDir temp;
    const std::filesystem::path& dir = temp.path();
    std::ofstream(dir / "control.ini") << "[ScreenSaver.Zandrel]\nPWProtected=1\n";
    Outcome o = RunProgram("ZANDREL_SECONDS=1 ZANDREL_SETTINGS_DIR='" + dir.string() + "'", "/s");
    EXPECT_EQ(o.code, 3);
    EXPECT_EQ(o.err,
              "zandrel: the module did not end 5 s after Escape; stopped (the password prompt "
              "was still up: protection is on and no password was typed; type it with "
              "ZANDREL_SCRIPT, or turn protection off with /c)\n");
}

// A headless saver run with nothing recorded says how to see it, and, writing no setting,
// leaves no settings folder behind (the default one under HOME here).
TEST(HostMain, HeadlessSaverRunSaysHowToSeeItAndMakesNoSettingsFolder) {
    Outcome o = RunProgram("ZANDREL_SECONDS=0", "/s");
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find("ran headless"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("ZANDREL_RECORD="), std::string::npos) << o.out;
    EXPECT_FALSE(std::filesystem::exists(ztest::ProcessTempDir().path() / ".config" / "zandrel"));
}

// A run whose recording, sound or trace cannot be written (here a full disk, /dev/full under
// the name the setting asks for) runs to its end, says so and why, and exits with 2 instead of 0.
TEST(HostMain, UnwritableRecordingSoundOrTraceEndsTheRunWithExitCode2) {
    const ztest::TempDir temp;
    const std::filesystem::path& dir = temp.path();
    struct Case {
        const char* variable;
        const char* file;
        const char* message;
    } cases[] = {
        {"ZANDREL_RECORD", "end.png", "zandrel: cannot write @: "},
        {"ZANDREL_RECORD", "run.gif", "zandrel: recording @: cannot write @\n"},
        {"ZANDREL_AUDIO", "heard.wav", "zandrel: cannot write the sound to @ (#)\n"},
        {"ZANDREL_TRACE", "trace.txt", "zandrel: cannot write the trace file @ (#)\n"},
    };
    for (const auto& c : cases) {
        const std::filesystem::path full = dir / c.file;
        std::filesystem::remove(full);
        std::filesystem::create_symlink("/dev/full", full);
        std::string message = c.message;
        for (size_t at; (at = message.find('@')) != std::string::npos;)
            message.replace(at, 1, full.string());
        // The reason, in the system's words.
        for (size_t at; (at = message.find('#')) != std::string::npos;)
            message.replace(at, 1, std::strerror(ENOSPC));
        Outcome o = RunProgram(std::string("ZANDREL_SECONDS=0 ZANDREL_SETTINGS_DIR='") +
                                   dir.string() + "' " + c.variable + "='" + full.string() + "'",
                               "/s");
        EXPECT_EQ(o.code, 2) << c.variable << " " << o.err;
        EXPECT_NE(o.err.find(message), std::string::npos) << c.variable << ": " << o.err;
        std::filesystem::remove(full);
    }
    // The same run with files that can be written ends as the module says (0).
    Outcome ok = RunProgram("ZANDREL_SECONDS=0 ZANDREL_SETTINGS_DIR='" + dir.string() +
                                "' ZANDREL_RECORD='" + (dir / "end.png").string() +
                                "' ZANDREL_AUDIO='" + (dir / "heard.wav").string() +
                                "' ZANDREL_TRACE='" + (dir / "trace.txt").string() + "'",
                            "/s");
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ok.err, "");
}

// On a full disk (here: a limit on the size of every file the program writes, `ulimit -f`) a
// recording that could not be written whole is removed, and the run still ends with exit
// code 2.
TEST(HostMain, RecordingThatFailsIsRemoved) {
    const ztest::TempDir temp;
    const std::filesystem::path& dir = temp.path();
    const struct {
        const char* variable;
        const char* file;
        rlim_t limit;  // smaller than the file would be
    } cases[] = {
        {"ZANDREL_RECORD", "end.png", 4096},
        {"ZANDREL_RECORD", "run.gif", 4096},
        {"ZANDREL_AUDIO", "heard.wav", 4096},
        {"ZANDREL_TRACE", "trace.txt", 64},
    };
    for (const auto& c : cases) {
        const std::string path = (dir / c.file).string(), err = (dir / "err").string();
        const std::string vars[] = {"HOME=" + dir.string(), "ZANDREL_SECONDS=2",
                                    "ZANDREL_SETTINGS_DIR=" + dir.string(),
                                    std::string(c.variable) + "=" + path};
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int nullFd = ::open("/dev/null", O_WRONLY);
            ::dup2(nullFd, 1);
            ::dup2(errFd, 2);
            // SIGXFSZ at its default (death), as a shell's `ulimit -f` leaves it: the program
            // itself makes a write past the limit fail (EFBIG) instead of killing it.
            ::signal(SIGXFSZ, SIG_DFL);
            struct rlimit small {};
            small.rlim_cur = small.rlim_max = c.limit;
            ::setrlimit(RLIMIT_FSIZE, &small);
            char* env[] = {const_cast<char*>(vars[0].c_str()), const_cast<char*>(vars[1].c_str()),
                           const_cast<char*>(vars[2].c_str()), const_cast<char*>(vars[3].c_str()),
                           nullptr};
            char arg[] = "/s";
            char* argv[] = {const_cast<char*>(ZANDREL_BINARY), arg, nullptr};
            ::execve(ZANDREL_BINARY, argv, env);
            ::_exit(127);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.file << ": " << status;
        EXPECT_NE(ztest::ReadFileBytes(err).find("zandrel: "), std::string::npos) << c.file;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.file << " left behind";
    }
}

// A script that is not a regular file, or too large, is refused before the run: a FIFO no
// longer blocks, /dev/zero is not read without end, a folder is not taken for no script.
TEST(HostMain, ScriptThatIsNotARegularFileIsRefused) {
    const ztest::TempDir temp;
    const std::filesystem::path& dir = temp.path();
    const std::string fifo = (dir / "fifo").string(), big = (dir / "big.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(big) << "wait 1\n";
    std::filesystem::resize_file(big, (4u << 20) + 1);
    const struct {
        std::string path;
        std::string why;
    } cases[] = {
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {dir.string(), "a folder, not a regular file"},
        {big, "larger than 4194304 bytes"},
    };
    for (const auto& c : cases) {
        // timeout: a program that hangs on the file fails the case instead of the suite.
        Outcome o = RunProgram("ZANDREL_SCRIPT='" + c.path + "' timeout 20", "/s");
        EXPECT_EQ(o.code, 2) << c.path;
        EXPECT_EQ(o.err, "zandrel: script " + c.path + ": cannot read it: " + c.why + "\n");
    }
}

// A desktop picture that is not a regular file gives its message and the drawn desktop.
TEST(HostMain, DesktopThatIsNotARegularFileGivesTheDrawnDesktop) {
    const ztest::TempDir temp;
    const std::filesystem::path& dir = temp.path();
    const std::string fifo = (dir / "fifo.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir.string()}) {
        const std::string shot = (dir / "end.png").string();
        Outcome o = RunProgram("ZANDREL_SECONDS=0 ZANDREL_SETTINGS_DIR='" + dir.string() +
                                   "' ZANDREL_DESKTOP='" + path + "' ZANDREL_RECORD='" + shot +
                                   "' timeout 20",
                               "/c");
        EXPECT_EQ(o.code, 1) << path;
        EXPECT_EQ(o.err.rfind("zandrel: desktop picture " + path + ": ", 0), 0u) << o.err;
        EXPECT_NE(o.err.find("not a regular file; drawing the default desktop\n"),
                  std::string::npos)
            << o.err;
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(zp::ReadPng(shot, px, w, h, nullptr)) << path;
        EXPECT_EQ(px[0], 0x008080u) << "the drawn desktop's teal at the corner";
    }
}

// The module seeds its random heights with the time: with ZANDREL_TIME two runs are the
// same to the byte, trace and recording, however far apart they run.
TEST(HostMain, SameZandrelTimeGivesTheSameRun) {
    const ztest::TempDir temp;
    const std::filesystem::path& dir = temp.path();
    auto run = [&](const std::string& time, int n) {
        const std::string base = (dir / std::to_string(n)).string();
        Outcome o = RunProgram("ZANDREL_SECONDS=40 ZANDREL_SCREEN=320x240 ZANDREL_SETTINGS_DIR='" +
                                   dir.string() + "' ZANDREL_TIME=" + time + " ZANDREL_TRACE='" +
                                   base + ".txt' ZANDREL_RECORD='" + base + ".gif'",
                               "/s");
        EXPECT_EQ(o.code, 0) << o.err;
        return std::make_pair(ztest::ReadFileBytes(base + ".txt"),
                              ztest::ReadFileBytes(base + ".gif"));
    };
    auto first = run("1700000000", 1);
    ::sleep(1);  // a second later the real clock would seed differently
    auto second = run("1700000000", 2);
    ASSERT_FALSE(first.first.empty());
    EXPECT_TRUE(ztest::SameBytes(first.first, second.first)) << "the traces differ";
    EXPECT_TRUE(ztest::SameBytes(first.second, second.second)) << "the recordings differ";
    // Another time gives other heights (the seeds 1700000000 and 1700000001 differ).
    auto other = run("1700000001", 3);
    EXPECT_NE(first.second, other.second) << "the time does not reach the seed";
}

// The time seeds the saver's heights through its low 16 bits, as in a build of the period:
// 70000 and 4464 give the same run, 70001 another.
TEST(HostMain, TheTimeSeedsTheHeightsThroughItsLowSixteenBits) {
    const ztest::TempDir temp;
    auto recording = [&](const char* time) {
        const std::string gif = temp.File(std::string(time) + ".gif");
        Outcome o = RunProgram("ZANDREL_SECONDS=30 ZANDREL_SCREEN=320x240 ZANDREL_SETTINGS_DIR='" +
                                   temp.path().string() + "' ZANDREL_TIME=" + time +
                                   " ZANDREL_RECORD='" + gif + "'",
                               "/s");
        EXPECT_EQ(o.code, 0) << o.err;
        return ztest::ReadFileBytes(gif);
    };
    const std::string wide = recording("70000"), narrow = recording("4464");
    ASSERT_FALSE(wide.empty());
    EXPECT_TRUE(ztest::SameBytes(wide, narrow)) << "70000 does not seed as 4464";
    EXPECT_NE(wide, recording("70001")) << "the time does not reach the seed";
}

#ifdef ZANDREL_HAVE_SDL2
// A live face that cannot open (SDL has no such video driver) ends the run with exit code 2
// when ZANDREL_BACKEND names it; chosen automatically, the run goes on headless.
TEST(HostMain, NamedFaceThatCannotOpenEndsWithExitCode2) {
    const struct {
        const char* env;
        int code;
        const char* message;
    } cases[] = {
        {"ZANDREL_BACKEND=live", 2,
         "zandrel: ZANDREL_BACKEND=live: no display could be opened (nosuchdriver not "
         "available)\n"},
        {"", 0, "running headless"},
    };
    for (const auto& c : cases) {
        Outcome o = RunProgram(std::string("WAYLAND_DISPLAY=none SDL_VIDEODRIVER=nosuchdriver "
                                           "ZANDREL_SECONDS=0 ") +
                                   c.env,
                               "/s");
        EXPECT_EQ(o.code, c.code) << c.env << ": " << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.env << ": " << o.err;
    }
}

// The live face on SDL's dummy driver (a window nobody sees): a signal ends the run with its
// recording and trace written. SIGTERM, as a daemon ends its hack, then ends the program by
// that same signal; SIGINT (Ctrl+C) with exit code 0.
TEST(HostMain, LiveRunEndedByASignalWritesItsRecordings) {
    const struct {
        int signal;
        bool diesOfIt;
    } cases[] = {{SIGTERM, true}, {SIGINT, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        const ztest::TempDir temp;
        const std::string trace = temp.File("trace.txt"), gif = temp.File("run.gif"),
                          out = temp.File("out.txt");
        const std::vector<std::string> env = {
            "HOME=" + temp.path().string(), "WAYLAND_DISPLAY=none", "SDL_VIDEODRIVER=dummy",
            "SDL_AUDIODRIVER=dummy",        "ZANDREL_BACKEND=live", "ZANDREL_TRACE=" + trace,
            "ZANDREL_RECORD=" + gif};
        std::vector<char*> envp;
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        char program[] = ZANDREL_BINARY, word[] = "/s";
        char* argv[] = {program, word, nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, program, &fa, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&fa);
        // The saver has started once its timer is in the trace; a run that never gets
        // there is killed after 30 s, and the case fails.
        bool started = false;
        for (int i = 0; i < 3000 && !started; ++i) {
            started = ztest::ReadFileBytes(trace).find(" timer set ") != std::string::npos;
            if (!started) ::usleep(10 * 1000);
        }
        EXPECT_TRUE(started) << "the live run did not start its saver";
        ::kill(pid, started ? c.signal : SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (c.diesOfIt) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        EXPECT_NE(ztest::ReadFileBytes(trace).find(" stopped: ended by a signal\n"),
                  std::string::npos)
            << ztest::ReadFileBytes(trace).substr(0, 2000);
        EXPECT_NE(ztest::ReadFileBytes(out).find("recording written to " + gif), std::string::npos)
            << ztest::ReadFileBytes(out);
        EXPECT_EQ(ztest::ReadFileBytes(gif).rfind("GIF89a", 0), 0u) << "no recording";
    }
}
#endif

}  // namespace
