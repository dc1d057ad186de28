// text_test.cpp — wsprintf formatting, ANSI case mapping and the lstr* functions.
#include "kernel/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "win16.h"

namespace {

// Each row holds its call as a lambda because wsprintf is variadic: argument lists of different
// lengths and types cannot sit in one table. The loop passes in the buffer and gets back the
// returned count.
struct FormatCase {
    const char* what;
    const char* expected;
    std::function<int(char*)> run;
};

TEST(Wsprintf, FormatsLikeThePlatform) {
    // Conversions without 'l' use the low 16 bits of their argument: 70000 is 0x11170, the low
    // half 0x1170 is 4464, so "%u" prints that. With 'l' all 32 bits count, and the arguments are
    // cast to LONG so that each passes exactly that type through the variadic call.
    const FormatCase cases[] = {
        {"%u of -1 is its 16 bits", "65535", [](char* b) { return wsprintf(b, "%u", -1); }},
        {"%d of 65535 is signed 16-bit", "-1", [](char* b) { return wsprintf(b, "%d", 65535); }},
        {"%d of 32768 wraps", "-32768", [](char* b) { return wsprintf(b, "%d", 32768); }},
        {"%i is %d", "-5", [](char* b) { return wsprintf(b, "%i", -5); }},
        {"%u of 70000 keeps 16 bits", "4464", [](char* b) { return wsprintf(b, "%u", 70000); }},
        {"width pads left", "   42", [](char* b) { return wsprintf(b, "%5d", 42); }},
        {"'-' pads right", "42   |", [](char* b) { return wsprintf(b, "%-5d|", 42); }},
        {"'0' fills after the sign", "-0042", [](char* b) { return wsprintf(b, "%05d", -42); }},
        {"width smaller than the number", "12345",
         [](char* b) { return wsprintf(b, "%2u", 12345); }},
        {"%x lower case", "beef", [](char* b) { return wsprintf(b, "%x", 0xBEEF); }},
        {"%X upper case, zero filled", "001F", [](char* b) { return wsprintf(b, "%04X", 0x1F); }},
        {"%x of -1 is 16 bits", "ffff", [](char* b) { return wsprintf(b, "%x", -1); }},
        {"%#x prefixes 0x", "0xff", [](char* b) { return wsprintf(b, "%#x", 255); }},
        {"%ld is 32-bit signed", "-100000",
         [](char* b) { return wsprintf(b, "%ld", static_cast<LONG>(-100000)); }},
        {"%lu is 32-bit unsigned", "4294967295",
         [](char* b) { return wsprintf(b, "%lu", static_cast<LONG>(-1)); }},
        {"%lx", "12345678",
         [](char* b) { return wsprintf(b, "%lx", static_cast<LONG>(0x12345678)); }},
        {"%lX zero filled", "00ABCDEF",
         [](char* b) { return wsprintf(b, "%08lX", static_cast<LONG>(0xABCDEF)); }},
        {"%s", "[abc]", [](char* b) { return wsprintf(b, "[%s]", "abc"); }},
        {"%s with width", "[  abc]", [](char* b) { return wsprintf(b, "[%5s]", "abc"); }},
        {"%s left aligned", "[abc  ]", [](char* b) { return wsprintf(b, "[%-5s]", "abc"); }},
        {"%s precision cuts", "[ab]", [](char* b) { return wsprintf(b, "[%.2s]", "abc"); }},
        {"%c", "<A>", [](char* b) { return wsprintf(b, "<%c>", 'A'); }},
        {"%% is a literal", "100%", [](char* b) { return wsprintf(b, "%u%%", 100); }},
        {"several arguments in order", "x=3 y=-2 s=ok",
         [](char* b) { return wsprintf(b, "x=%d y=%d s=%s", 3, -2, "ok"); }},
        {"unknown conversion copied", "q", [](char* b) { return wsprintf(b, "%q"); }},
    };
    for (const auto& c : cases) {
        char buf[64];
        // Filling with '#' exposes a missing terminator, since the compare below would then run on
        // into the filler.
        std::memset(buf, '#', sizeof buf);
        int n = c.run(buf);
        EXPECT_STREQ(buf, c.expected) << c.what;
        // The count leaves out the terminating zero.
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected))) << c.what;
    }
}

TEST(Wsprintf, OutputIsCutAt1024BytesWithTheZero) {
    // 2000 characters pass the limit by themselves, so "tail" must not appear at all.
    std::string big(2000, 'z');
    // The buffer is longer than the limit, so the byte just past it belongs to the test and can be
    // inspected.
    std::string buf(1100, '#');
    int n = wsprintf(buf.data(), "%s%s", big.c_str(), "tail");
    // 1023 characters plus the zero at index 1023 make up the 1024 bytes.
    EXPECT_EQ(n, 1023);
    EXPECT_EQ(buf[1023], '\0');
    EXPECT_EQ(buf[1022], 'z');
    EXPECT_EQ(buf[1024], '#') << "nothing written beyond the limit";
}

TEST(AnsiCase, UpperMapsLettersAndAccentedLetters) {
    // Bytes that break a plain "subtract 0x20" rule: \xFF goes to \x9F, \x9A, \x9C and \x9E go
    // down by 0x10, and \xF7 and \xDF stay as they are.
    char s[] = "abcXYZ 09 \xE0\xE9\xFE\xF7\xFF\x9A\x9C\x9E\xDF";
    AnsiUpper(s);
    EXPECT_STREQ(s, "ABCXYZ 09 \xC0\xC9\xDE\xF7\x9F\x8A\x8C\x8E\xDF");
    // Works in place on the upper-cased text, so "XYZ" ends as "xyz" and the original mix of cases
    // is not restored.
    AnsiLower(s);
    EXPECT_STREQ(s, "abcxyz 09 \xE0\xE9\xFE\xF7\xFF\x9A\x9C\x9E\xDF");
}

TEST(AnsiCase, LowerUndoesUpperOnEveryUpperCaseByte) {
    for (int c = 1; c < 256; ++c) {
        uint8_t up = zp::AnsiUpperByte(static_cast<uint8_t>(c));
        EXPECT_EQ(zp::AnsiUpperByte(up), up) << "upper-casing twice changes nothing, byte " << c;
        // Only bytes that upper-casing changes are required to come back. This also rules out two
        // such bytes sharing one capital, since lower-casing could return just one of them.
        if (up != c) {
            EXPECT_EQ(zp::AnsiLowerByte(up), c) << "byte " << c;
        }
    }
    // Adding 0x20 to 0xD7 would give 0xF7, the division sign, so the range of accented capitals
    // needs this exception.
    EXPECT_EQ(zp::AnsiLowerByte(0xD7), 0xD7) << "the multiplication sign has no lower case";
}

TEST(AnsiCase, SingleCharacterForm) {
    // A pointer value below 0x10000 carries one character, as the platform allowed.
    LPSTR r = AnsiUpper(reinterpret_cast<LPSTR>(static_cast<uintptr_t>('q')));
    // The result comes back as a value too, not as a pointer to a text.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r), static_cast<uintptr_t>('Q'));
    r = AnsiLower(reinterpret_cast<LPSTR>(static_cast<uintptr_t>(0xC9)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r), 0xE9u);
}

TEST(Lstr, CompareWithoutCase) {
    struct {
        const char* a;
        const char* b;
        // Expected sign of the result: -1, 0 or 1.
        int sign;
    } cases[] = {
        {"abc", "ABC", 0},
        {"\xE9t\xE9", "\xC9T\xC9", 0},
        {"\xFF", "\x9F", 0},
        {"a", "b", -1},
        {"B", "a", 1},
        {"abc", "ab", 1},
        {"", "", 0},
        {"\xF7", "\xD7", 1},
        {"password", "PASSWORD", 0},
    };
    for (const auto& c : cases) {
        int r = lstrcmpi(c.a, c.b);
        // Reduces the result to its sign, because the size of a nonzero result is not part of what
        // is tested. "B" against "a" must give 1, although the raw byte of 'B' is the smaller one.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
    EXPECT_NE(lstrcmp("a", "A"), 0);
    EXPECT_EQ(lstrcmp("same", "same"), 0);
    EXPECT_LT(lstrcmp("a", "b"), 0);
}

TEST(Lstr, LengthAndCopy) {
    // A null pointer counts as an empty text.
    EXPECT_EQ(lstrlen(nullptr), 0);
    EXPECT_EQ(lstrlen(""), 0);
    EXPECT_EQ(lstrlen("abc"), 3);
    char buf[8] = "xxxxxxx";
    EXPECT_EQ(lstrcpy(buf, "hi"), buf);
    EXPECT_STREQ(buf, "hi");
    // "hi" and its zero fill indexes 0 to 2, so index 3 must keep its old byte.
    EXPECT_EQ(buf[3], 'x');
}

// Every ANSI character but the five Windows-1252 leaves undefined goes to UTF-8 and back
// as itself (a script written out again types what it typed).
TEST(AnsiText, Utf8RoundTripKeepsEveryDefinedCharacter) {
    std::string all;
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    const std::string utf8 = zp::Utf8OfAnsiText(all);
    std::string back;
    ASSERT_TRUE(zp::AnsiOfUtf8Text(utf8, &back));
    // The expected text is the input without the five undefined bytes: they are dropped on the
    // way, not replaced by a substitute.
    std::string defined;
    for (const char c : all)
        if (std::string("\x81\x8D\x8F\x90\x9D").find(c) == std::string::npos) defined += c;
    EXPECT_EQ(back, defined);
    EXPECT_EQ(zp::Utf8OfAnsiText("\x80\xE9"), "\xE2\x82\xAC\xC3\xA9");  // the euro, e-acute
}

}  // namespace
