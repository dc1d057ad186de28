// ini_test.cpp — the private-profile service: read rules, byte-preserving edits,
// deletions, atomic replacement and refused file names.
#include "ini/ini.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/system.h"
#include "support/file_bytes.h"
#include "support/fixture.h"
#include "support/same_bytes.h"
#include "win16.h"

namespace {

namespace fs = std::filesystem;

// Reads a fixture as raw bytes, so the NULs and CRs in the damaged, binary and CRLF fixtures can
// be compared exactly.
std::string Fixture(const std::string& name) {
    return ztest::ReadFileBytes(fs::path(ZANDREL_TESTDATA) / "ini" / name);
}

// The bytes with the first occurrence of from replaced by to (which must occur).
std::string Replaced(std::string bytes, const std::string& from, const std::string& to) {
    // A pattern that is missing records a failure but still returns the bytes unchanged, so the
    // caller's comparison runs as well. Only the first occurrence is replaced, so a pattern has to
    // be long enough to hit the intended line first.
    size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << "test setup: " << from << " not in the file";
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return bytes;
}

// Lists dot files too, which is how lock files and leftover temporaries come to light. The
// iterator gives no fixed order, so the names are sorted by byte value: a dot sorts before letters
// and upper case before lower, and expected lists must be written in that order.
std::vector<std::string> DirEntries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What a settings directory holds after writes: the file and the writers' lock file.
const std::vector<std::string> kFileAndLock = {".control.ini.lock", "control.ini"};

// Shared ground for the tests: Install lays down a known file, the test calls the profile
// functions, and File or Get shows what came of it. The helpers fix the name control.ini directly
// under dir(), so a test that moves the settings directory or uses another file name has to build
// its own path.
class Ini : public ztest::PlatformTest {
protected:
    // Puts a fixture in the settings directory as control.ini.
    std::string Install(const std::string& fixture) {
        // The installed bytes are returned so that a test can derive the expected file from them
        // instead of repeating the whole fixture.
        std::string bytes = Fixture(fixture);
        ztest::WriteFileBytes(dir() / "control.ini", bytes);
        return bytes;
    }
    std::string File() { return ztest::ReadFileBytes(dir() / "control.ini"); }
    std::string Get(const char* section, const char* key, const char* def = "DEF", int size = 256) {
        // The call is told size, but the buffer has 8 bytes more, all filled with '#'. A missing
        // terminator therefore shows up as '#' at index n, and a count slightly too large still
        // indexes inside the string. With size 4 the buffer has 12 bytes, and "Found" comes back
        // as "Fou" with n = 3 and the zero at index 3.
        std::string buf(static_cast<size_t>(size) + 8, '#');
        int n = GetPrivateProfileString(section, key, def, buf.data(), size, "control.ini");
        EXPECT_EQ(buf[static_cast<size_t>(n)], '\0');
        return buf.substr(0, static_cast<size_t>(n));
    }
    bool HasDiag() {
        // The rfind call with position 0 is a prefix test, so "diag " further along in an event
        // does not count. Events pile up during a test, so a loop that wants a diagnostic from
        // each case has to clear the trace first.
        for (const auto& e : sys().trace().Events()) {
            if (e.rfind("diag ", 0) == 0) return true;
        }
        return false;
    }
};

// ------------------------------------------------------------------ reading

TEST_F(Ini, ReadStringCases) {
    Install("read.ini");
    // Get's default is "DEF", which keeps an empty value apart from an absent key. The escape \xE4
    // ends before the R because R is not a hex digit; a following letter from A to F would be
    // taken into the escape.
    struct {
        const char* what;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"double quotes removed, inner blanks kept", "Quotes", "double", "  padded  "},
        {"single quotes removed", "Quotes", "single", "x"},
        {"an unmatched quote stays", "Quotes", "unmatched", "\"abc"},
        {"inner quotes stay", "Quotes", "inner", "a \"b\" c"},
        {"a lone quote stays", "Quotes", "lone", "\""},
        {"different quotes stay", "Quotes", "mixed", "\"abc'"},
        {"blanks around key and value go", "Blanks", "lead", "value with blanks"},
        {"tabs count as blanks", "Blanks", "tabs", "tabbed"},
        {"section and key without case", "CASE", "mixedkey", "Found"},
        {"accented letters fold as lstrcmpi folds them", "case", "\xE4RGER", "Accented"},
        {"blanks inside the brackets go", "Spaced Section", "x", "1"},
        {"an empty value is empty, not the default", "Numbers", "empty", ""},
        {"the first of duplicate keys", "Dup", "k", "first"},
        {"the first of duplicate sections", "DUP", "k", "first"},
        {"absent key gives the default", "Numbers", "nosuch", "DEF"},
        {"absent section gives the default", "NoSuchSection", "plain", "DEF"},
    };
    for (const auto& c : cases) EXPECT_EQ(Get(c.section, c.key), c.expected) << c.what;
}

TEST_F(Ini, ReadIntCases) {
    Install("read.ini");
    // The default passed below is 9, which no present key yields, so a 0 means that the key was
    // found and held no usable number.
    struct {
        const char* what;
        const char* key;
        UINT expected;
    } cases[] = {
        {"plain digits", "plain", 102},
        {"leading digits of 102abc", "suffix", 102},
        {"leading blanks skipped", "blank", 77},
        {"no digits give 0", "none", 0},
        {"a minus sign is not a digit", "negative", 0},
        {"overflow wraps to 16 bits", "big", 70000 % 65536},
        {"quotes removed first", "quoted", 42},
        {"an empty value gives 0", "empty", 0},
        {"absent key gives the default", "nosuch", 9},
    };
    // The overflow case works out as 70000 - 65536 = 4464, the low 16 bits of the stored number.
    for (const auto& c : cases) {
        EXPECT_EQ(GetPrivateProfileInt("numbers", c.key, 9, "control.ini"), c.expected) << c.what;
    }
    // The default is narrowed in the same way as a stored value: -1 becomes 0xFFFF, which is 65535
    // unsigned.
    EXPECT_EQ(GetPrivateProfileInt("NoSuchSection", "plain", -1, "control.ini"), 65535u)
        << "the default as 16 bits";
}

TEST_F(Ini, ResultIsCutToTheBufferAndTerminated) {
    Install("read.ini");
    // The size counts the terminator: 4 leaves room for three characters, and 1 leaves room for
    // the zero alone. The default is cut by the same rule, so "defaulttext" with size 5 gives
    // "defa".
    EXPECT_EQ(Get("Case", "MixedKey", "", 4), "Fou");
    EXPECT_EQ(Get("Case", "MixedKey", "", 1), "");
    EXPECT_EQ(Get("Case", "nosuch", "defaulttext", 5), "defa");
    EXPECT_EQ(Get("Case", "nosuch", nullptr), "") << "a NULL default is empty";
}

TEST_F(Ini, NullKeyListsTheKeysOfTheSection) {
    Install("read.ini");
    std::string buf(64, '#');
    int n = GetPrivateProfileString("Quotes", nullptr, "", buf.data(), 64, "control.ini");
    // The length is given because the literal holds NULs and would otherwise end at the first one.
    // Each name counts with its own zero: 7 + 7 + 10 + 6 + 5 + 6 = 41. The zero that closes the
    // list is not in the returned count, so the comparison below takes 42 bytes.
    std::string expected("double\0single\0unmatched\0inner\0lone\0mixed\0", 41);
    EXPECT_EQ(n, 41);
    EXPECT_EQ(buf.substr(0, 42), expected + '\0');

    // Too small: the last name is cut and two zeros end the buffer.
    std::string small(16, '#');
    n = GetPrivateProfileString("Quotes", nullptr, "", small.data(), 10, "control.ini");
    EXPECT_EQ(n, 8);
    // With size 10, "double" and its zero take 7 bytes, "s" is the eighth, and the last two are
    // zeros. The count is thus size - 2 = 8. Index 10 must still be '#', which proves that nothing
    // was written past the stated size.
    EXPECT_EQ(small.substr(0, 11), std::string("double\0s\0\0#", 11));

    std::string none(8, '#');
    // Listing the keys of an absent section yields an empty list, not the default "x". Both
    // leading bytes must be zero, because a caller walking the list stops at an empty name.
    n = GetPrivateProfileString("NoSuch", nullptr, "x", none.data(), 8, "control.ini");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(none[0], '\0');
    EXPECT_EQ(none[1], '\0');
}

TEST_F(Ini, NullSectionListsTheSections) {
    Install("damaged.ini");
    std::string buf(64, '#');
    int n = GetPrivateProfileString(nullptr, nullptr, "", buf.data(), 64, "control.ini");
    // "Broken" and "Good" with their zeros make n = 12, and the closing zero is the thirteenth
    // byte. Taking n + 1 bytes checks the count and the list end together. The header that lacks
    // its ']' is listed like the other.
    EXPECT_EQ(buf.substr(0, static_cast<size_t>(n) + 1), std::string("Broken\0Good\0\0", 13));
}

TEST_F(Ini, CrlfFileReadsLikeLf) {
    Install("shared_crlf.ini");
    // A CR left on the line would show up here as a sixth character of the value.
    EXPECT_EQ(Get("ScreenSaver", "Password"), "K!w]q");
    EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.Zandrel", "xVelocity", 0, "control.ini"), 3u);
    EXPECT_EQ(Get("ScreenSaver.Marquee", "text"), "  Hello  ") << "last line, no final newline";
}

TEST_F(Ini, DamagedAndBinaryFilesStillRead) {
    Install("damaged.ini");
    EXPECT_EQ(Get("Broken", "key"), "in broken") << "a header without ']' still opens a section";
    EXPECT_EQ(Get("Good", "key"), "good");
    // A line without '=' is not a key, so neither its full text nor an empty name finds it.
    EXPECT_EQ(Get("Broken", "no equals sign here"), "DEF");
    EXPECT_EQ(Get("Broken", ""), "DEF");

    // Installing again overwrites control.ini. The file has a NUL inside the value of k1, and the
    // keys and sections after it must still be found.
    Install("binary.ini");
    EXPECT_EQ(Get("Bin", "k1"), "val") << "a value ends at a NUL byte";
    EXPECT_EQ(Get("Bin", "k2"), "\xFF\xFE high");
    EXPECT_EQ(Get("Bin2", "k"), "ok");
}

// A line longer than kIniMaxLine is read like any other: its value cut to the buffer, its
// section found; writes keep it as it stands, and writing its own key replaces it.
TEST_F(Ini, OverLongLineIsReadLikeAnyOther) {
    std::string big(100 * 1024, 'v');
    std::string longName(2000, 'S');
    // The number has 5000 zeros before its 42, so reading only the start of the line would give 0
    // instead of 42. The keys and sections after the long lines show that the reader picks up
    // again at the right place.
    const std::string before = "[A]\nbig=" + big + "\nafter=1\nnum=" + std::string(5000, '0') +
                               "42\n[" + longName + "]\nk=9\n[B]\nk=2\n";
    ztest::WriteFileBytes(dir() / "control.ini", before);
    // The extra byte is for the terminator; without it the last 'v' would be cut off.
    EXPECT_TRUE(ztest::SameBytes(Get("A", "big", "DEF", static_cast<int>(big.size()) + 1), big));
    EXPECT_EQ(Get("A", "big", "DEF", 21), std::string(20, 'v')) << "cut to the buffer";
    EXPECT_EQ(GetPrivateProfileInt("A", "num", 3, "control.ini"), 42u);
    EXPECT_EQ(GetPrivateProfileInt("A", "after", 0, "control.ini"), 1u);
    EXPECT_EQ(GetPrivateProfileInt("B", "k", 0, "control.ini"), 2u);
    EXPECT_EQ(GetPrivateProfileInt(longName.c_str(), "k", 0, "control.ini"), 9u);

    ASSERT_TRUE(WritePrivateProfileString("B", "k", "5", "control.ini"));
    std::string after = ztest::ReadFileBytes(dir() / "control.ini");
    // The last 4 bytes are the "k=2\n" that was just edited, and the new line has the same length.
    // Everything before it, long lines included, must be unchanged.
    EXPECT_TRUE(
        ztest::SameBytes(after.substr(0, before.size() - 4), before.substr(0, before.size() - 4)));
    ASSERT_TRUE(WritePrivateProfileString("A", "big", "small", "control.ini"));
    EXPECT_EQ(Get("A", "big"), "small");
    EXPECT_EQ(ztest::ReadFileBytes(dir() / "control.ini").find(big), std::string::npos);
}

// The protection bypass: a password line too long to be read counted as no password, so
// an empty one unlocked. It now reads as its first characters.
TEST_F(Ini, OverLongPasswordLineIsNotAnAbsentPassword) {
    const std::string stored = "x(m9|" + std::string(2000, 'Q');
    ztest::WriteFileBytes(
        dir() / "control.ini",
        "[ScreenSaver.Zandrel]\nPWProtected=1\n[ScreenSaver]\nPassword=" + stored + "\n");
    // The buffer holds 20 characters and the terminator. With an empty default, a skipped line
    // would return 0, so a count of 20 shows that the value was found and cut.
    char buf[21];
    int n = GetPrivateProfileString("ScreenSaver", "Password", "", buf, sizeof buf, "control.ini");
    EXPECT_EQ(n, 20);
    EXPECT_TRUE(ztest::SameBytes(buf, stored.substr(0, 20), false))
        << "the first 20 stored characters";
    EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.Zandrel", "PWProtected", 0, "control.ini"), 1u);
}

TEST_F(Ini, WriteOfAnOverLongLineIsRefused) {
    std::string before = Install("shared.ini");
    const std::string fits(zp::kIniMaxLine - 2, 'a');  // "k=" + value is the limit exactly
    EXPECT_TRUE(WritePrivateProfileString("Fresh", "k", fits.c_str(), "control.ini"));
    // The buffer size of 2000 has to exceed the length of the value, kIniMaxLine - 2, or the
    // result is cut and the comparison fails. Raising the limit above 2001 means raising this size
    // too.
    EXPECT_TRUE(ztest::SameBytes(Get("Fresh", "k", "DEF", 2000), fits));
    // The accepted write has changed the file, so the baseline for the refusals is taken again
    // here.
    before = File();
    // One character more puts "k=" lines one over the limit. The limit applies to the finished
    // line, so a longer key or the spacing kept around '=' uses up room as well.
    const std::string over = fits + "a";
    const struct {
        const char* what;
        const char* section;
        const char* key;
    } cases[] = {
        {"a new key", "Fresh", "k2"},
        {"a replaced key", "Fresh", "k"},
        {"a key in a new section", "Fresh2", "k"},
        {"a replaced key keeping its spacing", "ScreenSaver.Zandrel", "xVelocity"},
    };
    for (const auto& c : cases) {
        // Without this, the diagnostic of an earlier case would satisfy the check for a later one.
        sys().trace().Clear();
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, over.c_str(), "control.ini"))
            << c.what;
        EXPECT_TRUE(ztest::SameBytes(File(), before)) << c.what << ": the file is untouched";
        EXPECT_TRUE(HasDiag()) << c.what;
    }
    // The name alone fills the limit, and the two brackets take the header over it.
    EXPECT_FALSE(WritePrivateProfileString(std::string(zp::kIniMaxLine, 'S').c_str(), "k", "1",
                                           "control.ini"))
        << "a section header over the limit";
    EXPECT_TRUE(ztest::SameBytes(File(), before));
}

TEST_F(Ini, MissingOrUnreadableFileGivesDefaults) {
    EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.Zandrel", "xVelocity", 3, "control.ini"), 3u);
    EXPECT_EQ(Get("ScreenSaver", "Password", ""), "");
    fs::create_directory(dir() / "control.ini");  // something that cannot be read as a file
    EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.Zandrel", "Sound", 1, "control.ini"), 1u);
    EXPECT_EQ(Get("S", "k"), "DEF");
}

// A FIFO where the file should be is neither waited on nor replaced.
TEST_F(Ini, FifoIsNotReadNorReplaced) {
    // Opening a FIFO for reading normally blocks until a writer appears, so a regression here
    // would show up as a hang and not as a failed check.
    ASSERT_EQ(::mkfifo((dir() / "control.ini").c_str(), 0600), 0);
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 5, "control.ini"), 5u);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "1", "control.ini"));
    EXPECT_TRUE(fs::is_fifo(dir() / "control.ini"));
}

TEST_F(Ini, EveryCallReadsTheFileAfresh) {
    ztest::WriteFileBytes(dir() / "control.ini", "[S]\nk=1\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 0, "control.ini"), 1u);
    // Both versions have the same size and follow each other at once, so a cache that judged
    // freshness by size or a coarse timestamp could miss the change.
    ztest::WriteFileBytes(dir() / "control.ini", "[S]\nk=2\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 0, "control.ini"), 2u);
}

TEST_F(Ini, FileNamesMatchWithoutCase) {
    ztest::WriteFileBytes(dir() / "CONTROL.INI", "[S]\nk=1\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 0, "control.ini"), 1u);
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "2", "control.ini"));
    EXPECT_EQ(ztest::ReadFileBytes(dir() / "CONTROL.INI"), "[S]\nk=2\n");
    // The lock takes its name from the file as spelled on disk, not as spelled by the caller, so
    // callers using different case meet at the same lock. No second file in lower case may appear.
    EXPECT_EQ(DirEntries(dir()), (std::vector<std::string>{".CONTROL.INI.lock", "CONTROL.INI"}));
}

// ------------------------------------------------------------------ writing

struct EditCase {
    const char* what;
    const char* fixture;
    const char* section;
    const char* key;
    const char* value;
    // These two are std::string because one case has a NUL in the replaced line, where a plain C
    // string would end.
    std::string from;  // the one line (or part of the bytes) the edit changes
    std::string to;
};

TEST_F(Ini, WriteChangesOnlyThatLine) {
    const EditCase cases[] = {
        {"spacing around '=' kept", "shared.ini", "ScreenSaver.Zandrel", "xVelocity", "65535",
         "xVelocity = 3\n", "xVelocity = 65535\n"},
        {"leading blanks kept", "shared.ini", "ScreenSaver.Zandrel", "Sound", "0", "  Sound=1\n",
         "  Sound=0\n"},
        {"names match without case", "shared.ini", "screensaver.ZANDREL", "pwprotected", "1",
         "PWProtected=0\n", "PWProtected=1\n"},
        {"quoted value replaced", "shared.ini", "ScreenSaver.Marquee", "Text", "Bye",
         "Text  =  \"  Hello  \"\n", "Text  =  Bye\n"},
        {"password key, other section untouched", "shared.ini", "ScreenSaver", "Password", "Q{z",
         "Password=K!w]q\n", "Password=Q{z\n"},
        {"CRLF kept", "shared_crlf.ini", "ScreenSaver.Zandrel", "xVelocity", "7",
         "xVelocity = 3\r\n", "xVelocity = 7\r\n"},
        {"last line without newline", "shared_crlf.ini", "ScreenSaver.Marquee", "Text", "x",
         "Text  =  \"  Hello  \"", "Text  =  x"},
        {"damaged file edited in place", "damaged.ini", "Good", "key", "better", "key=good\n",
         "key=better\n"},
        {"binary bytes elsewhere kept", "binary.ini", "Bin", "k2", "plain", "k2=\xFF\xFE high\n",
         "k2=plain\n"},
        {"value with NUL replaced", "binary.ini", "Bin", "k1", "v", std::string("k1=val\0ue\n", 10),
         "k1=v\n"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy of its fixture, so an earlier edit cannot leak into a
        // later one.
        std::string before = Install(c.fixture);
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, "control.ini")) << c.what;
        // The spelling of the key also comes from the file: writing "pwprotected" leaves
        // "PWProtected" on the line. Replaced changes the first match, so from must not occur
        // earlier in the fixture.
        EXPECT_EQ(File(), Replaced(before, c.from, c.to)) << c.what;
    }
}

TEST_F(Ini, NewKeyGoesAfterTheSectionsLastKey) {
    std::string before = Install("shared.ini");
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver.Zandrel", "New", "7", "control.ini"));
    EXPECT_EQ(File(), Replaced(before, "PWProtected=0\n", "PWProtected=0\nNew=7\n"))
        << "before the blank line that ends the section";

    before = Install("shared_crlf.ini");
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver.Marquee", "New", "7", "control.ini"));
    // The line ending goes in front of the new key, to finish the old last line, and none is added
    // after it.
    EXPECT_EQ(File(), before + "\r\nNew=7") << "the file still has no final newline";

    before = Install("damaged.ini");
    EXPECT_TRUE(WritePrivateProfileString("Broken", "New", "1", "control.ini"));
    EXPECT_EQ(File(), Replaced(before, "key=in broken\n", "key=in broken\nNew=1\n"));
}

TEST_F(Ini, NewSectionGoesAtTheEnd) {
    std::string before = Install("shared.ini");
    EXPECT_TRUE(WritePrivateProfileString("Fresh", "a", "b", "control.ini"));
    EXPECT_EQ(File(), before + "\n[Fresh]\na=b\n");

    before = Install("shared_crlf.ini");
    EXPECT_TRUE(WritePrivateProfileString("Fresh", "a", "b", "control.ini"));
    // The first CRLF ends the old last line and the second makes the blank separator. The new last
    // line gets no ending, since the file had none.
    EXPECT_EQ(File(), before + "\r\n\r\n[Fresh]\r\na=b");
}

// A new section is parted from what comes before by one blank line, never two: a file that
// already ends in a blank line gets none more.
TEST_F(Ini, NewSectionAfterABlankLastLineGetsNoSecondOne) {
    // A line holding only a space and a tab counts as blank and is kept as it is. The new lines
    // take the line ending that the file already uses.
    const struct {
        const char* what;
        const char* before;
        const char* after;
    } cases[] = {
        {"no blank line at the end", "[A]\nx=1\n", "[A]\nx=1\n\n[B]\nk=v\n"},
        {"a blank last line", "[A]\nx=1\n\n", "[A]\nx=1\n\n[B]\nk=v\n"},
        {"a last line of blanks", "[A]\nx=1\n \t\n", "[A]\nx=1\n \t\n[B]\nk=v\n"},
        {"a blank last line, CRLF", "[A]\r\nx=1\r\n\r\n", "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
        {"two blank lines kept as they are", "[A]\nx=1\n\n\n", "[A]\nx=1\n\n\n[B]\nk=v\n"},
    };
    for (const auto& c : cases) {
        ztest::WriteFileBytes(dir() / "control.ini", c.before);
        EXPECT_TRUE(WritePrivateProfileString("B", "k", "v", "control.ini")) << c.what;
        EXPECT_EQ(File(), c.after) << c.what;
    }
}

class IniNoDir : public Ini {
protected:
    // Neither "not" nor "yet" exists, so a write has to create both levels. Install and File still
    // look directly under dir(), which is why the test below uses its own path.
    void Configure(zp::Config& c) override { c.settingsDir = (dir() / "not" / "yet").string(); }
};

TEST_F(IniNoDir, WriteCreatesTheDirectoryAndFile) {
    fs::path file = dir() / "not" / "yet" / "control.ini";
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 5, "control.ini"), 5u);
    EXPECT_FALSE(fs::exists(file)) << "reading creates nothing";
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver.Zandrel", "Sound", "0", "control.ini"));
    // A file made from nothing gets CRLF endings and no blank line before its first section.
    EXPECT_EQ(ztest::ReadFileBytes(file), "[ScreenSaver.Zandrel]\r\nSound=0\r\n");
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver.Zandrel", "xVelocity", "3", "control.ini"));
    EXPECT_EQ(ztest::ReadFileBytes(file), "[ScreenSaver.Zandrel]\r\nSound=0\r\nxVelocity=3\r\n");
    EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.Zandrel", "xVelocity", 0, "control.ini"), 3u);
}

// A settings folder named relative to the current folder (none: the current folder itself)
// is found from there, made when it is missing, and read and written there.
TEST_F(Ini, RelativeSettingsFolderIsFoundFromTheCurrentFolder) {
    // The file is expected in CRLF in each case, which shows that it was newly created and not
    // found from an earlier case.
    const struct {
        const char* what;
        const char* settingsDir;
        const char* folder;  // where the file lands, below the test's folder
    } cases[] = {
        {"none given", "", "."},
        {"a folder by its name", "here", "here"},
        {"a folder made two deep", "./made/deeper", "made/deeper"},
        {"up and down again", "there/../back", "back"},
    };
    fs::create_directories(dir() / "here");
    // "there/../back" passes through "there", which has to exist for the path to resolve. "back"
    // and "made/deeper" are left for the write to create.
    fs::create_directories(dir() / "there");
    ASSERT_EQ(::chdir(dir().c_str()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This has to be a copy taken before the reset, because sys() refers to the object that is
        // about to be destroyed.
        zp::Config config = sys().config();
        config.settingsDir = c.settingsDir;
        // Resetting first destroys the old System before the next one is built. Assigning alone
        // would construct the new one while the old one is still alive.
        sys_.reset();
        sys_ = std::make_unique<zp::System>(config, nullptr);
        EXPECT_TRUE(WritePrivateProfileString("S", "k", "7", "control.ini"));
        EXPECT_EQ(GetPrivateProfileInt("S", "k", 0, "control.ini"), 7u);
        EXPECT_EQ(ztest::ReadFileBytes(dir() / c.folder / "control.ini"), "[S]\r\nk=7\r\n");
        fs::remove(dir() / c.folder / "control.ini");
    }
}

TEST_F(Ini, NullValueDeletesTheKey) {
    std::string before = Install("shared.ini");
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver.Zandrel", "sound", nullptr, "control.ini"));
    // The whole line goes, leading blanks included, although the key was given in lower case.
    EXPECT_EQ(File(), Replaced(before, "  Sound=1\n", ""));
    // The stored value was 1, so getting the default 9 proves that the key is gone.
    EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.Zandrel", "Sound", 9, "control.ini"), 9u);

    before = File();
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver.Zandrel", "NoSuch", nullptr, "control.ini"));
    EXPECT_TRUE(WritePrivateProfileString("NoSuch", "NoSuch", nullptr, "control.ini"));
    EXPECT_EQ(File(), before) << "deleting what is not there changes nothing";

    before = Install("shared_crlf.ini");
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver.Marquee", "Text", nullptr, "control.ini"));
    EXPECT_EQ(File(), Replaced(before, "Text  =  \"  Hello  \"", ""))
        << "the last line goes; the line ending before it stays";
}

TEST_F(Ini, NullKeyDeletesTheSection) {
    std::string before = Install("shared.ini");
    EXPECT_TRUE(WritePrivateProfileString("screensaver", nullptr, nullptr, "control.ini"));
    // A section runs from its header up to the next header, so the blank line after its last key
    // is deleted with it.
    EXPECT_EQ(File(), Replaced(before, "[ScreenSaver]\nPassword=K!w]q\n\n", ""));
    EXPECT_EQ(Get("ScreenSaver", "Password", ""), "");
    // Section names are compared whole: deleting "screensaver" must not touch
    // "ScreenSaver.Zandrel", which begins with the same letters.
    EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.Zandrel", "xVelocity", 0, "control.ini"), 3u);
}

// Deleting what ends a file without a final newline keeps every byte before it.
TEST_F(Ini, DeletingTheLastEntryKeepsTheBytesBeforeIt) {
    const struct {
        const char* what;
        const char* before;
        const char* section;
        const char* key;
        const char* after;
    } cases[] = {
        {"last section", "[A]\nx=1\n[B]\ny=2", "B", nullptr, "[A]\nx=1\n"},
        {"last section after a blank line", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2", "B", nullptr,
         "[A]\r\nx=1\r\n\r\n"},
        {"last key", "[A]\nx=1\ny=2", "A", "y", "[A]\nx=1\n"},
        {"a section in the middle", "[A]\nx=1\n[B]\ny=2\n[C]\nz=3", "B", nullptr,
         "[A]\nx=1\n[C]\nz=3"},
        {"the only section", "[B]\ny=2", "B", nullptr, ""},
    };
    // The newline before the deleted text belongs to the entry in front and stays. Deleting B from
    // "[A]\nx=1\n[B]\ny=2" therefore leaves "[A]\nx=1\n", not "[A]\nx=1".
    for (const auto& c : cases) {
        ztest::WriteFileBytes(dir() / "control.ini", c.before);
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, nullptr, "control.ini")) << c.what;
        EXPECT_EQ(File(), c.after) << c.what;
    }
}

TEST_F(Ini, EditsAreTraced) {
    Install("shared.ini");
    WritePrivateProfileString("ScreenSaver", "Password", "Q{z", "control.ini");
    WritePrivateProfileString("ScreenSaver.Zandrel", "Sound", nullptr, "control.ini");
    WritePrivateProfileString("ScreenSaver.Marquee", nullptr, nullptr, "control.ini");
    // A write is traced with the length of its value and not its text, so the password "Q{z"
    // appears as 3 chars. The whole event list is compared, so any further event on this path has
    // to be added here.
    std::vector<std::string> expected = {"ini write [ScreenSaver] Password (3 chars)",
                                         "ini delete [ScreenSaver.Zandrel] Sound",
                                         "ini delete [ScreenSaver.Marquee]"};
    EXPECT_EQ(sys().trace().Events(), expected);
}

TEST_F(Ini, TextThatWouldBreakTheFileIsRefused) {
    std::string before = Install("shared.ini");
    // Each of these would read back as something else: '=' would end the key early, a leading '['
    // would look like a header, ']' would close the section name early, and a newline would start
    // a second line.
    EXPECT_FALSE(WritePrivateProfileString("S", "a=b", "1", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("S", "[k", "1", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("S", "", "1", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("S]x", "k", "1", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "two\nlines", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "1", "control.ini"));
    EXPECT_EQ(File(), before);
    // The trace is not cleared between the calls, so this asks for at least one diagnostic from
    // the whole group.
    EXPECT_TRUE(HasDiag());
}

TEST_F(Ini, PathLikeFileNamesAreRefused) {
    // Backslashes and drive letters are refused as well, although they are ordinary file name
    // characters on POSIX systems and would otherwise just create an oddly named file.
    const char* names[] = {"../control.ini",
                           "sub/control.ini",
                           "..\\control.ini",
                           "/tmp/control.ini",
                           "C:control.ini",
                           "..",
                           ""};
    // The folder exists so that "sub/control.ini" has to fail because of its name and not for want
    // of a directory.
    fs::create_directory(dir() / "sub");
    for (const char* n : names) {
        sys().trace().Clear();
        EXPECT_FALSE(WritePrivateProfileString("S", "k", "1", n)) << n;
        EXPECT_EQ(GetPrivateProfileInt("S", "k", 4, n), 4u) << n;
        char buf[8];
        // A read with a refused name acts like a read of a missing file: it returns the default
        // "d", whose length is 1.
        EXPECT_EQ(GetPrivateProfileString("S", "k", "d", buf, sizeof buf, n), 1) << n;
        EXPECT_TRUE(HasDiag()) << n;
    }
    EXPECT_FALSE(fs::exists(dir().parent_path() / "control.ini"));
    EXPECT_TRUE(fs::is_empty(dir() / "sub"));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "1", nullptr));
}

// ------------------------------------------------------------------ atomicity

TEST_F(Ini, SuccessfulWriteLeavesNoTemporaryFile) {
    Install("shared.ini");
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver.Zandrel", "Sound", "0", "control.ini"));
    // The lock file is expected to outlast the write; the temporary is what must be gone.
    EXPECT_EQ(DirEntries(dir()), kFileAndLock);
}

TEST_F(Ini, FailedWriteLeavesTheOriginal) {
    std::string before = Install("shared.ini");
    // Any file written beyond this size fails (root ignores permissions, not this limit).
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // The new key adds "Long=" and 64 characters, well over the 4 spare bytes, so the replacement
    // cannot be written in full. Only the soft limit is lowered, which lets the process raise it
    // again afterwards.
    small.rlim_cur = before.size() + 4;
    // By default SIGXFSZ kills the process. Ignored, it lets the write call fail with an error
    // that the service can report.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is stored and checked later, because the limit covers every file this process
    // writes, including test output redirected to a file.
    BOOL ok = WritePrivateProfileString("ScreenSaver.Zandrel", "Long", std::string(64, 'x').c_str(),
                                        "control.ini");
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    auto events = sys().trace().Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().rfind("ini write failed", 0), 0u) << events.back();
    EXPECT_EQ(File(), before);
    EXPECT_EQ(DirEntries(dir()), kFileAndLock) << "no temporary left";
}

TEST_F(Ini, UnwritableSettingsDirectoryFails) {
    // A regular file where the directory should be.
    zp::Config c = sys().config();
    fs::path blocker = dir() / "blocker";
    ztest::WriteFileBytes(blocker, "not a directory");
    sys_.reset();
    c.settingsDir = blocker.string();
    sys_ = std::make_unique<zp::System>(c, nullptr);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "1", "control.ini"));
    EXPECT_EQ(ztest::ReadFileBytes(blocker), "not a directory");
    // No lock or temporary may turn up beside the blocker either.
    EXPECT_EQ(DirEntries(dir()), std::vector<std::string>{"blocker"});
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 6, "control.ini"), 6u);
}

TEST_F(Ini, FileThatCannotBeReadIsNotReplaced) {
    fs::create_directory(dir() / "control.ini");
    ztest::WriteFileBytes(dir() / "control.ini" / "inside", "x");
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "1", "control.ini"));
    EXPECT_TRUE(fs::is_directory(dir() / "control.ini"));
    // The lock file is there although the write failed, so the lock is taken before the unreadable
    // file stops the edit.
    EXPECT_EQ(DirEntries(dir()), kFileAndLock);
}

// ------------------------------------------------------------------ values that need quotes

// A value that a read would change (blanks at its ends, a matching pair of quotes around it)
// is written in one more pair of double quotes and reads back exactly; others as they are.
TEST_F(Ini, ValueThatWouldNotReadBackIsQuoted) {
    // Reading strips one matching outer pair, so writing adds one where the value would otherwise
    // lose something. Two double quotes are stored as four, and a read takes off the outer two. A
    // lone or unmatched quote has no partner to be stripped with, so it needs no wrapping.
    const struct {
        const char* what;
        const char* value;
        const char* line;  // as written
    } cases[] = {
        {"single quotes around", "'WorT'", "k=\"'WorT'\""},
        {"two double quotes", "\"\"", "k=\"\"\"\""},
        {"double quotes around", "\"x\"", "k=\"\"x\"\""},
        {"a leading blank", " lead", "k=\" lead\""},
        {"a trailing tab", "trail\t", "k=\"trail\t\""},
        {"a lone quote", "'", "k='"},
        {"an unmatched quote", "\"abc", "k=\"abc"},
        {"different quotes", "'abc\"", "k='abc\""},
        {"inner quotes", "a \"b\" c", "k=a \"b\" c"},
        {"empty", "", "k="},
    };
    for (const auto& c : cases) {
        // Removing the file makes the first write create the line, so its exact form can be
        // compared. The second half then puts the value over an existing line, which is a separate
        // path.
        fs::remove(dir() / "control.ini");
        ASSERT_TRUE(WritePrivateProfileString("S", "k", c.value, "control.ini")) << c.what;
        EXPECT_EQ(File(), std::string("[S]\r\n") + c.line + "\r\n") << c.what;
        EXPECT_EQ(Get("S", "k"), c.value) << c.what;
        // The same through a replaced line.
        ASSERT_TRUE(WritePrivateProfileString("S", "k", "old", "control.ini"));
        ASSERT_TRUE(WritePrivateProfileString("S", "k", c.value, "control.ini"));
        EXPECT_EQ(Get("S", "k"), c.value) << c.what << " (replaced)";
    }
}

// A password already stored with quotes around it reads as it always read.
TEST_F(Ini, StoredQuotedPasswordReadsAsBefore) {
    // Quotes are added when writing only. A line already stored as 'WorT' still loses its quotes
    // on reading, unlike the same text written through the service, which reads back with them.
    ztest::WriteFileBytes(dir() / "control.ini", "[ScreenSaver]\nPassword='WorT'\n");
    EXPECT_TRUE(ztest::SameBytes(Get("ScreenSaver", "Password"), "WorT", false));
}

// ------------------------------------------------------------------ file safety

struct stat StatOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st;
}

TEST_F(Ini, CreatedFileIsPrivateAndAnExistingOneKeepsItsMode) {
    mode_t old = ::umask(0);  // the mode must not depend on the umask
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver", "Password", "Q{z", "control.ini"));
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits. With a
    // umask of 0, the mode 0600 must come from the service itself.
    EXPECT_EQ(StatOf(dir() / "control.ini").st_mode & 07777, 0600u);
    EXPECT_EQ(StatOf(dir() / ".control.ini.lock").st_mode & 07777, 0600u);
    ASSERT_EQ(::chmod((dir() / "control.ini").c_str(), 0640), 0);
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver", "Password", "Q{y", "control.ini"));
    // The file is replaced and not rewritten in place, so the old mode has to be carried over to
    // the new one; otherwise this write would turn 0640 back into 0600.
    EXPECT_EQ(StatOf(dir() / "control.ini").st_mode & 07777, 0640u);
    ::umask(old);
}

// A writer killed while writing leaves its temporary: mode 0600, and the next write removes
// it (and only the temporaries of that file).
TEST_F(Ini, KilledWriterLeavesAPrivateTemporaryThatTheNextWriteRemoves) {
    std::string before = Install("shared.ini");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Any file written beyond this size kills the writer (SIGXFSZ) in the middle.
        struct rlimit small {};
        // Half the original size is too little for the edited file, which is as long as the
        // original, so the child dies partway through. Both limits can be lowered for good because
        // they apply to the child alone.
        small.rlim_cur = small.rlim_max = before.size() / 2;
        ::signal(SIGXFSZ, SIG_DFL);
        ::setrlimit(RLIMIT_FSIZE, &small);
        WritePrivateProfileString("ScreenSaver.Zandrel", "Sound", "0", "control.ini");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that got through the write would exit normally with 0, so this check also proves
    // that the limit took effect.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_EQ(File(), before);
    std::vector<std::string> left;
    for (const auto& n : DirEntries(dir()))
        if (n.rfind(".control.ini.", 0) == 0 && n != ".control.ini.lock") left.push_back(n);
    // This has to be an ASSERT, since the next line uses left[0].
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(StatOf(dir() / left[0]).st_mode & 07777, 0600u);

    // The two decoys test the cleanup from both sides: a temporary's ending under another file's
    // name, and this file's name with an ending that temporaries do not have.
    ztest::WriteFileBytes(dir() / ".other.ini.abc123", "x");     // another file's temporary
    ztest::WriteFileBytes(dir() / ".control.ini.notmine", "x");  // not a temporary's name
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver.Zandrel", "Sound", "0", "control.ini"));
    EXPECT_EQ(DirEntries(dir()),
              (std::vector<std::string>{".control.ini.lock", ".control.ini.notmine",
                                        ".other.ini.abc123", "control.ini"}));
}

// A symbolic link keeps pointing at the shared file, which gets the edit.
TEST_F(Ini, SymlinkedFileIsEditedThroughTheLink) {
    fs::create_directories(dir() / "shared" / "real");
    ztest::WriteFileBytes(dir() / "shared" / "real" / "settings.ini", "[S]\nk=1\n");
    // A relative target is resolved from the folder that holds the link, here "shared", and not
    // from the current folder. The chain is control.ini, then shared/hop.ini, then
    // shared/real/settings.ini.
    fs::create_symlink("real/settings.ini", dir() / "shared" / "hop.ini");    // relative
    fs::create_symlink(dir() / "shared" / "hop.ini", dir() / "control.ini");  // a chain
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "2", "control.ini"));
    // symlink_status does not follow links. Moving a new file over the link's own name would leave
    // a regular file here.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir() / "control.ini")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir() / "shared" / "hop.ini")));
    EXPECT_EQ(ztest::ReadFileBytes(dir() / "shared" / "real" / "settings.ini"), "[S]\nk=2\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 0, "control.ini"), 2u);
    // The lock lies beside the real file and bears its name, so writers that come through
    // different links contend for the same lock.
    EXPECT_EQ(DirEntries(dir() / "shared" / "real"),
              (std::vector<std::string>{".settings.ini.lock", "settings.ini"}));
    EXPECT_EQ(DirEntries(dir()), (std::vector<std::string>{"control.ini", "shared"}));

    // A link to a file not there yet creates it; a loop of links fails.
    fs::remove(dir() / "shared" / "real" / "settings.ini");
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "3", "control.ini"));
    EXPECT_EQ(ztest::ReadFileBytes(dir() / "shared" / "real" / "settings.ini"), "[S]\r\nk=3\r\n");
    fs::remove(dir() / "control.ini");
    // The link points at itself. It can be made only after the old link is removed, because
    // create_symlink fails on a name that exists.
    fs::create_symlink("control.ini", dir() / "control.ini");
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "4", "control.ini"));
}

// Two processes writing different keys of one file at once both keep every write.
TEST_F(Ini, ConcurrentWritersLoseNothing) {
    Install("shared.ini");
    constexpr int kWrites = 60;
    // Writer 0 uses a0 to a59 and writer 1 uses b0 to b59, so the 120 keys are distinct and a
    // missing one can only be a lost write.
    auto keyOf = [](int writer, int i) {
        std::string key(1, static_cast<char>('a' + writer));
        key += std::to_string(i);
        return key;
    };
    pid_t kids[2];
    for (int w = 0; w < 2; ++w) {
        kids[w] = ::fork();
        ASSERT_GE(kids[w], 0);
        // The child leaves through _exit, so it neither carries on with the parent's part of the
        // test nor runs exit handlers inherited from it.
        if (kids[w] == 0) {
            bool ok = true;
            // The write stands to the left of && so that it still runs after an earlier failure,
            // and ok remembers that failure.
            for (int i = 0; i < kWrites; ++i)
                ok = WritePrivateProfileString("Race", keyOf(w, i).c_str(), "1", "control.ini") &&
                     ok;
            ::_exit(ok ? 0 : 1);
        }
    }
    for (pid_t k : kids) {
        int status = 0;
        ASSERT_EQ(::waitpid(k, &status, 0), k);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
    }
    // Each write reads the file, edits it and replaces it. Without the lock, two writers could
    // start from the same old content, and the later replacement would drop the other's key.
    int missing = 0;
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < kWrites; ++i)
            missing += GetPrivateProfileInt("Race", keyOf(w, i).c_str(), 0, "control.ini") != 1;
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.Zandrel", "xVelocity", 0, "control.ini"), 3u);
    EXPECT_EQ(DirEntries(dir()), kFileAndLock);
}

// While another process holds the lock, a write waits for it.
TEST_F(Ini, WriteWaitsForTheLock) {
    Install("shared.ini");
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "0", "control.ini"));  // makes the lock file
    int fd = ::open((dir() / ".control.ini.lock").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The lock belongs to this open of the file, so the child's write, which opens the lock file
    // itself, has to wait for it.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child inherits a copy of the descriptor that shares the parent's lock. If it stayed
    // open, the parent's close would not release the lock, and the child would wait for a lock
    // that it keeps alive itself.
    if (child == 0) {
        ::close(fd);  // the lock stays with the parent's descriptor
        ::_exit(WritePrivateProfileString("S", "k", "1", "control.ini") ? 0 : 1);
    }
    ::usleep(300 * 1000);
    // The value is still 0, and the read returns while the lock is held, so reading does not wait
    // for writers.
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 9, "control.ini"), 0u) << "written under the lock";
    ::close(fd);  // releases it
    int status = 0;
    // The child can finish only after the close above; waiting for it before that would block both
    // processes.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 9, "control.ini"), 1u);
}

}  // namespace
