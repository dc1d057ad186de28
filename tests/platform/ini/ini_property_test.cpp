// ini_property_test.cpp — the settings service under faults and load: writers killed in the
// middle of a write, thousands of times, and two processes writing one file at once.
//
// Each test records its figures (cases, failed_cases) for the robustness report.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/system.h"
#include "ini/ini.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "win16.h"

namespace {

namespace fs = std::filesystem;

// A settings folder of the test's own, on a memory file system when there is one (every
// write is flushed to disk), with a system over it.
class PropertyIni : public ::testing::Test {
protected:
    void SetUp() override {
        zp::Config c;
        c.settingsDir = dir_.string();
        sys_ = std::make_unique<zp::System>(c, nullptr);
    }
    void TearDown() override { sys_.reset(); }
    fs::path Path() const { return dir_ / "control.ini"; }
    std::string Read(const char* sec, const char* key) {
        char buf[256];
        GetPrivateProfileString(sec, key, "\x01", buf, sizeof buf, "control.ini");
        return buf;
    }
    // Files beside control.ini other than the file itself and a lock file.
    std::vector<std::string> Strays() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            std::string n = e.path().filename().string();
            if (n != "control.ini" && !(n.size() > 5 && n.substr(n.size() - 5) == ".lock"))
                out.push_back(n);
        }
        return out;
    }

    static fs::path Base() {
        std::error_code ec;
        return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    }
    ztest::TempDir temp_{{}, Base()};
    const fs::path dir_ = temp_.path();
    std::unique_ptr<zp::System> sys_;
};

// The lines of a file that are not one of the saver's key lines.
std::vector<std::string> OtherLines(const std::string& bytes,
                                    const std::vector<std::string>& keys) {
    std::vector<std::string> out;
    std::istringstream in(bytes);
    for (std::string l; std::getline(in, l);) {
        bool ours = false;
        for (const auto& k : keys) ours = ours || l.rfind(k + "=", 0) == 0;
        if (!ours) out.push_back(l);
    }
    return out;
}

const char kShared[] =
    "; settings shared with other programs\n"
    "[Desktop]\nWallpaper=(None)\nTileWallpaper=0\n\n"
    "[ScreenSaver.Zandrel]\nxVelocity=3\nSound=1\nPWProtected=0\n\n"
    "[ScreenSaver]\nPassword=v0\n\n"
    "[Other.Saver]\n  odd = spacing ; kept\nText=\"theirs\"\n";

// A child writes the saver's four keys over and over with rising numbers; it is killed at
// a random moment, thousands of times. After each kill every key reads whole (the value it
// had or one that was written), and no line but the saver's keys has changed. After the
// next clean write no temporary file is left.
TEST_F(PropertyIni, KillDuringWritesLeavesEveryKeyWhole) {
    constexpr int kKills = 2000;
    { std::ofstream(Path(), std::ios::binary) << kShared; }
    const std::vector<std::string> keys = {"xVelocity", "Sound", "PWProtected", "Password"};
    const std::vector<std::string> others = OtherLines(kShared, keys);
    std::mt19937 rng(20261218);
    int failed = 0, serial = 1;
    for (int k = 0; k < kKills; ++k) {
        const int first = serial;
        serial += 1000;  // the numbers this child may write: first .. first + 999
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = first;; ++i) {
                const std::string v = "v" + std::to_string(i);
                WritePrivateProfileString("ScreenSaver.Zandrel", "xVelocity", v.c_str(),
                                          "control.ini");
                WritePrivateProfileString("ScreenSaver.Zandrel", "Sound", v.c_str(), "control.ini");
                WritePrivateProfileString("ScreenSaver.Zandrel", "PWProtected", v.c_str(),
                                          "control.ini");
                WritePrivateProfileString("ScreenSaver", "Password", v.c_str(), "control.ini");
            }
        }
        ::usleep(std::uniform_int_distribution<unsigned>(0, 2500)(rng));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        bool whole = true;
        for (const auto& [sec, key] : std::vector<std::pair<const char*, const char*>>{
                 {"ScreenSaver.Zandrel", "xVelocity"},
                 {"ScreenSaver.Zandrel", "Sound"},
                 {"ScreenSaver.Zandrel", "PWProtected"},
                 {"ScreenSaver", "Password"}}) {
            const std::string v = Read(sec, key);
            const bool old = v == "3" || v == "1" || v == "0" || v == "v0";
            bool written = v.size() > 1 && v[0] == 'v' &&
                           v.find_first_not_of("0123456789", 1) == std::string::npos;
            if (written) written = std::stoi(v.substr(1)) < serial;
            whole = whole && (old || written);
        }
        whole = whole && OtherLines(ztest::ReadFileBytes(Path()), keys) == others;
        if (!whole) ++failed;
    }
    RecordProperty("cases", kKills);
    RecordProperty("failed_cases", failed);
    EXPECT_EQ(failed, 0) << "of " << kKills << " kills";
    // The next clean write clears what the killed writers left.
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver", "Password", "v1", "control.ini"));
    EXPECT_EQ(Read("ScreenSaver", "Password"), "v1");
    const std::vector<std::string> strays = Strays();
    EXPECT_TRUE(strays.empty()) << strays.size() << " files left beside control.ini, e.g. "
                                << (strays.empty() ? "" : strays.front());
}

// Two processes write different keys of one file at the same time, hundreds of times each;
// after each write a process reads its own key back, and at the end both last values stand.
TEST_F(PropertyIni, TwoWritersAtOnceLoseNoWrite) {
    constexpr int kWrites = 300;
    { std::ofstream(Path(), std::ios::binary) << kShared; }
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    struct Writer {
        const char* sec;
        const char* key;
    };
    const Writer writers[2] = {{"ScreenSaver.Zandrel", "PWProtected"}, {"ScreenSaver", "Password"}};
    pid_t pids[2];
    for (int w = 0; w < 2; ++w) {
        pids[w] = ::fork();
        ASSERT_GE(pids[w], 0);
        if (pids[w] == 0) {
            char c;
            ::close(go[1]);
            (void)!::read(go[0], &c, 1);  // both start together
            int lost = 0;
            std::string last;
            for (int i = 1; i <= kWrites; ++i) {
                // A write that fails cannot be lost; the last one that succeeded must stand.
                const std::string v = "w" + std::to_string(i);
                if (WritePrivateProfileString(writers[w].sec, writers[w].key, v.c_str(),
                                              "control.ini"))
                    last = v;
                char got[64];
                GetPrivateProfileString(writers[w].sec, writers[w].key, "", got, sizeof got,
                                        "control.ini");
                if (last != got) ++lost;
            }
            ::_exit(lost > 250 ? 250 : lost);
        }
    }
    ::close(go[0]);
    ::close(go[1]);  // releases both
    int lost = 0;
    for (pid_t p : pids) {
        int status = 0;
        ::waitpid(p, &status, 0);
        lost += WIFEXITED(status) ? WEXITSTATUS(status) : kWrites;
    }
    const std::string wanted = "w" + std::to_string(kWrites);
    for (const Writer& w : writers) lost += Read(w.sec, w.key) == wanted ? 0 : 1;
    RecordProperty("cases", 2 * kWrites);
    RecordProperty("failed_cases", lost);
    EXPECT_EQ(lost, 0) << "writes lost of " << 2 * kWrites;
    EXPECT_EQ(OtherLines(ztest::ReadFileBytes(Path()), {"PWProtected", "Password"}),
              OtherLines(kShared, {"PWProtected", "Password"}));
}

}  // namespace
