// scramble_test.cpp — the stored form of passwords: the scrambling step, the two passes,
// upper-casing, and matching without regard to case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "password/password.h"

namespace {

std::string Scrambled(const char* text) {
    char buf[64];
    std::strncpy(buf, text, sizeof buf - 1);
    buf[sizeof buf - 1] = 0;
    Encrypt(buf);
    return buf;
}

std::string Converted(const char* text) {
    char buf[64];
    std::strncpy(buf, text, sizeof buf - 1);
    buf[sizeof buf - 1] = 0;
    ConvertString(buf);
    return buf;
}

bool InAcceptedSet(int v) {
    if (v >= 0x21 && v <= 0x7E) return v != 0x3D && v != 0x5B && v != 0x5D;
    return v == 0x91 || v == 0x92 || v >= 0xA0;
}

TEST(Scramble, StepReplacesOnlyIntoTheAcceptedSet) {
    int accepted = 0;
    for (int v = 0; v < 256; ++v) {
        char c = 0;  // 0 XOR v = v: every result value once
        SHORT replaced = TwiddleBits(&c, SHORT(v));
        SCOPED_TRACE(v);
        EXPECT_EQ(replaced, InAcceptedSet(v) ? 1 : 0);
        EXPECT_EQ(uint8_t(c), replaced ? uint8_t(v) : 0);
        accepted += replaced;
    }
    EXPECT_EQ(accepted, 189);
}

TEST(Scramble, StepUsesOnlyTheLowByteOfItsValue) {
    char c = 'A';
    EXPECT_EQ(TwiddleBits(&c, SHORT(0x0101)), 1);  // as 0x01: 'A' ^ 1 = '@'
    EXPECT_EQ(c, '@');
}

struct StepCase {
    const char* what;
    uint8_t ch;
    uint8_t value;
    uint8_t expect;
    SHORT replaced;
};

TEST(Scramble, StepTable) {
    const StepCase cases[] = {
        {"to a space: rejected", 'A', 'A' ^ 0x20, 'A', 0},
        {"to '=': rejected", 'A', 'A' ^ '=', 'A', 0},
        {"to '[': rejected", 'A', 'A' ^ '[', 'A', 0},
        {"to ']': rejected", 'A', 'A' ^ ']', 'A', 0},
        {"to 0x7F: rejected", 'A', 'A' ^ 0x7F, 'A', 0},
        {"to a control character: rejected", 'A', 'A' ^ 0x0A, 'A', 0},
        {"to zero: rejected", 'Q', 'Q', 'Q', 0},
        {"to 0x90: rejected", 0x80, 0x10, 0x80, 0},
        {"to 0x91: accepted", 0x80, 0x11, 0x91, 1},
        {"to 0x93: rejected", 0x80, 0x13, 0x80, 0},
        {"to 0xA0: accepted", 0x80, 0x20, 0xA0, 1},
        {"with 0: the same character, accepted", 'k', 0, 'k', 1},
        {"from a space to '!'", ' ', 0x01, '!', 1},
    };
    for (const StepCase& t : cases) {
        SCOPED_TRACE(t.what);
        char c = char(t.ch);
        EXPECT_EQ(TwiddleBits(&c, t.value), t.replaced);
        EXPECT_EQ(uint8_t(c), t.expect);
    }
}

// Worked by hand from the steps, key byte 0x2A ('*'):
//
// "A" (n = 1, forward pass only): 0x41 ^ 1 = 0x40 '@'; 0x40 ^ 0x2A = 0x6A 'j'.      -> "j"
//
// "AB" (n = 2):
//   forward  i=0: 0x41 ^ 2 = 0x43;  ^ key 0x2A = 0x69 'i'
//            i=1: 0x42 ^ 2 = 0x40;  ^ i 1 = 0x41;  ^ m 0x69 (just rewritten) = 0x28 '('
//   backward i=1: 0x28 ^ 2 = 0x2A;  ^ key 0x2A = 0x00, rejected: stays 0x2A '*'
//            i=0: 0x69 ^ 2 = 0x6B;  ^ i 0 = 0x6B;  ^ m 0x2A (just rewritten) = 0x41 'A'
//                                                                                 -> "A*"
// "ABC" (n = 3):
//   forward  i=0: 0x41 ^ 3 = 0x42;  ^ 0x2A = 0x68 'h'
//            i=1: 0x42 ^ 3 = 0x41;  ^ 1 = 0x40;  ^ 0x68 = 0x28 '('
//            i=2: 0x43 ^ 3 = 0x40;  ^ 2 = 0x42;  ^ 0x28 = 0x6A 'j'
//   backward i=2: 0x6A ^ 3 = 0x69;  ^ 0x2A = 0x43 'C'
//            i=1: 0x28 ^ 3 = 0x2B;  ^ 1 = 0x2A;  ^ 0x43 = 0x69 'i'
//            i=0: 0x68 ^ 3 = 0x6B;  ^ 0 = 0x6B;  ^ 0x69 = 0x02, rejected: stays 0x6B 'k'
//                                                                                 -> "kiC"
// Using the neighbour before its rewriting would give 0x00 (rejected) at "AB" i=1 and a
// different text; so would mixing in the forward pass's 0x28 at the backward i=0.
TEST(Scramble, HandWorkedStoredForms) {
    EXPECT_EQ(Scrambled("A"), "j");
    EXPECT_EQ(Scrambled("AB"), "A*");
    EXPECT_EQ(Scrambled("ABC"), "kiC");
    EXPECT_EQ(Converted("a"), "j");
    EXPECT_EQ(Converted("abc"), "kiC");
}

struct PassCase {
    const char* what;
    const char* text;
    const char* expect;
};

TEST(Scramble, EncryptEdgeCases) {
    const PassCase cases[] = {
        {"the empty text stays empty", "", ""},
        // n = 1: 0x0A ^ 1 = 0x0B and 0x0A ^ 0x2A = 0x20 are both rejected.
        {"a character every step rejects stays", "\n", "\n"},
        // n = 1: 0x20 ^ 1 = 0x21 '!', then 0x21 ^ 0x2A = 0x0B rejected.
        {"a space meets an accepted step", " ", "!"},
    };
    for (const PassCase& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(Scrambled(t.text), t.expect);
    }
}

TEST(Scramble, KeepsLengthAndNeverMakesAZero) {
    const char* samples[] = {
        "x", "hello", "Secret Word 1", "[=]=[=]", "AAAAAAAAAAAAAAAAAAAA", "\x91\x92\xA0\xFF", "zz"};
    for (const char* s : samples) {
        SCOPED_TRACE(s);
        std::string out = Scrambled(s);
        EXPECT_EQ(out.size(), std::strlen(s));
    }
}

TEST(Scramble, CaseOfTheTypedTextDoesNotMatter) {
    EXPECT_EQ(Converted("Zandrel"), Converted("ZANDREL"));
    EXPECT_EQ(Converted("zandrel"), Converted("zAnDrEl"));
    EXPECT_NE(Converted("zandrel"), Converted("zandrei"));
}

TEST(Scramble, MatchingComparesStoredFormsWithoutCase) {
    std::string stored = Converted("bulldozer");
    char typed[PW_BUFSIZE] = "BullDozer";
    ConvertString(typed);
    EXPECT_EQ(lstrcmpi(stored.c_str(), typed), 0);
    // Stored forms that differ only in the case of their letters count as equal.
    std::string lower = stored;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    ASSERT_NE(lower, stored) << "the stored form should hold a letter for this check";
    EXPECT_EQ(lstrcmpi(lower.c_str(), typed), 0);
}

}  // namespace
