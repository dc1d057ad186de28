// secret_test.cpp — secret text leaves nothing behind in its buffer, and core dumps stay off
// while any guard lives.
#include "core/secret.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <algorithm>
#include <string>

#include "support/same_bytes.h"

namespace {

// The bytes of the buffer beyond the text that are not zero.
size_t Leftovers(const zp::SecretText& t) {
    std::string_view all = t.Storage();
    return static_cast<size_t>(std::count_if(all.begin() + static_cast<long>(t.size()), all.end(),
                                             [](char c) { return c; }));
}

TEST(SecretText, EveryByteLetGoIsWiped) {
    zp::SecretText t;
    const std::string typed = "Correct-Horse-Battery-Staple-0123456789";  // grows the buffer
    for (size_t i = 0; i < typed.size(); ++i) t.Insert(i, typed[i]);
    EXPECT_TRUE(ztest::SameBytes(t.view(), typed, false));
    EXPECT_EQ(Leftovers(t), 0u);
    t.Erase(8, 6);  // "Horse-" goes from the middle
    EXPECT_TRUE(ztest::SameBytes(t.view(), "Correct-Battery-Staple-0123456789", false));
    EXPECT_EQ(Leftovers(t), 0u) << "the freed tail still holds characters";
    t.Insert(0, '>');
    EXPECT_EQ(t[0], '>');
    t.Assign("x");
    EXPECT_TRUE(ztest::SameBytes(t.view(), "x", false));
    EXPECT_EQ(Leftovers(t), 0u) << "the replaced text is still in the buffer";
    t.Erase(0, 1);
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(Leftovers(t), 0u);
}

TEST(NoCoreDumps, TheProcessIsNotDumpableWhileAGuardLives) {
    ASSERT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
    {
        zp::NoCoreDumps first;
        EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
        {
            zp::NoCoreDumps second;
            EXPECT_TRUE(zp::NoCoreDumps::Active());
        }
        EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0) << "one guard still lives";
    }
    EXPECT_FALSE(zp::NoCoreDumps::Active());
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1) << "given back as it was";
}

}  // namespace
