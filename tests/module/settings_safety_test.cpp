// settings_safety_test.cpp — whole runs over a settings file that cannot be read (said
// aloud in both modes, never replaced, no user locked out), and the stored password left
// nowhere in memory once the prompt and the change-password dialog are done with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/secret.h"
#include "module/run_support.h"

namespace ztest {
namespace {

class SettingsSafety : public ModuleRun {
protected:
    int Occurrences(const std::string& text, const std::string& part) const {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    // The stored form of typed is found nowhere in memory after a protected run and a
    // change of the password (below).
    void ExpectWipedOnceCompared(const char* typed);
};

// A settings file that cannot be read: said once in each mode; the saver runs as without
// protection (the user is not locked out); the configuration's OK fails with its box and
// leaves the file as it stands.
TEST_F(SettingsSafety, UnreadableFileIsSaidInBothModesAndNeverReplaced) {
    ASSERT_EQ(::mkfifo(IniPath().c_str(), 0600), 0);
    const std::string unreadable = "zandrel: cannot read the settings file " + IniPath() +
                                   " (not a regular file): every setting reads as its default, "
                                   "so password protection could not be read and is off\n";

    Run("/s", "wait 200\nkey space\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(Count("dialog open"), 0) << "no prompt without a stored password to compare";
    EXPECT_EQ(Occurrences(result.errors, unreadable), 1) << result.errors;

    Run("/c", "wait 200\nkey enter\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(Occurrences(result.errors, unreadable), 1) << result.errors;
    EXPECT_NE(result.errors.find("zandrel: not saved to " + IniPath() +
                                 ": [ScreenSaver.Zandrel] xVelocity, Sound, PWProtected (not a "
                                 "regular file)\n"),
              std::string::npos)
        << result.errors;
    EXPECT_EQ(Count("messagebox \"Vurava v ovivod\" \"The settings could not be saved."), 1);
    EXPECT_TRUE(std::filesystem::is_fifo(IniPath()));
}

// Counts the places in this process's writable memory, the main thread's stack aside, that
// hold text. The text comes masked (each byte XOR kMask), so the needle itself is no match.
constexpr char kMask = 0x5A;
int CountInMemory(const std::string& masked) {
    std::ifstream maps("/proc/self/maps");
    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(mem, 0);
    const char first = static_cast<char>(masked[0] ^ kMask);
    std::vector<char> chunk(1 << 20);
    int found = 0;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream in(line);
        std::string range, perms, offset, device, inode, path;
        in >> range >> perms >> offset >> device >> inode >> path;
        if (perms.size() < 2 || perms[0] != 'r' || perms[1] != 'w') continue;
        if (path == "[stack]" || path.rfind("[v", 0) == 0) continue;
        const uint64_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        const uint64_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        if (end - start > (1ull << 30)) continue;  // a sanitizer's shadow, not data
        for (uint64_t at = start; at < end; at += chunk.size() - masked.size()) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk.size(), end - at));
            const ssize_t got = ::pread(mem, chunk.data(), want, static_cast<off_t>(at));
            if (got <= 0) break;
            for (ssize_t i = 0; i + static_cast<ssize_t>(masked.size()) <= got; ++i) {
                if (chunk[i] != first) continue;
                size_t j = 1;
                while (j < masked.size() && (chunk[i + j] ^ kMask) == masked[j]) ++j;
                found += j == masked.size();
            }
            if (static_cast<size_t>(got) < want || at + want >= end) break;
        }
    }
    zp::WipeBytes(chunk.data(), chunk.size());
    ::close(mem);
    return found;
}

std::string Masked(std::string s) {
    for (char& c : s) c ^= kMask;
    return s;
}

// The stored form is as good as the password: after the prompt and the change-password
// dialog have compared it, no copy is left in the program's memory (file buffers, the
// settings' lines, the module's buffers). A short one is looked for too: its line fits in a
// string's own small buffer.
TEST_F(SettingsSafety, ShortStoredFormIsWipedOnceCompared) { ExpectWipedOnceCompared("Bulldz"); }
TEST_F(SettingsSafety, LongStoredFormIsWipedOnceCompared) {
    ExpectWipedOnceCompared("Dozerpassword");
}

// Each password in a test of its own: a process of its own, with the module's globals fresh.
void SettingsSafety::ExpectWipedOnceCompared(const char* typed) {
    std::string stored = Stored(typed);
    const std::string needle = Masked(stored);
    const std::string renewed = Masked(Stored("Grader"));
    // Built in one buffer, so that no copy but this one is left to wipe.
    std::string file;
    file.reserve(128);
    file += "[ScreenSaver.Zandrel]\r\nPWProtected=1\r\n[ScreenSaver]\r\nPassword=";
    file += stored;
    file += "\r\n";
    const int fd = ::open(IniPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
    ::close(fd);
    zp::WipeBytes(file.data(), file.size());
    zp::WipeBytes(stored.data(), stored.size());

    // The running saver asks, and the password unlocks it.
    Run("/s", std::string("wait 200\nkey space\nwait 100\ntype ") + typed + "\nkey enter\n");
    ASSERT_EQ(result.exitCode, 0);
    ASSERT_EQ(Count("dialog end 2001 1"), 1) << "the prompt took the password";
    EXPECT_EQ(CountInMemory(needle), 0) << typed << ": after the prompt";

    // The configuration changes it: the old one is compared, the new one written.
    Run("/c", std::string("wait 200\nkey alt+s\nwait 200\ntype ") + typed +
                  "\nkey tab\ntype Grader\nkey tab\ntype Grader\nkey enter\nwait 200\n"
                  "key enter\n");
    ASSERT_EQ(Count("dialog end 2000 1"), 1) << "the password was changed";
    EXPECT_EQ(CountInMemory(needle), 0) << typed << ": after the change";
    EXPECT_EQ(CountInMemory(renewed), 0) << typed << ": the new one, after the change";
}

}  // namespace
}  // namespace ztest
