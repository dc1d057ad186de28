// clock_test.cpp — the module's C runtime clock and generator: time() is the running
// system's wall clock, fixed by a start time and moving with the system's clock, or the real
// time; rand() is the old C runtime's generator on every host, starting afresh with a system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "core/system.h"
#include "support/fixture.h"

namespace {

class FixedClock : public ztest::PlatformTest {
protected:
    void Configure(zp::Config& c) override { c.startTime = 1700000000; }
};

TEST_F(FixedClock, TimeIsTheStartTimePlusTheSystemsSeconds) {
    EXPECT_EQ(std::time(nullptr), 1700000000);
    sys().SetNow(2999);
    time_t out = 0;
    EXPECT_EQ(std::time(&out), 1700000002);
    EXPECT_EQ(out, 1700000002);
}

using RealClock = ztest::PlatformTest;

TEST_F(RealClock, WithoutAStartTimeTimeIsTheRealTime) {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    sys().SetNow(3600 * 1000);  // the virtual hour does not move the real clock
    EXPECT_LE(std::abs(std::time(nullptr) - ts.tv_sec), 2);
}

// The old C runtime's sequence: from seed 1 (a module's start) 41, 18467, 6334, 26500...
// The same on every host, so a fixed time gives the saver the same heights in a browser.
TEST_F(RealClock, RandIsTheOldRuntimesGeneratorFromSeedOneAtEachStart) {
    const int fromOne[] = {41, 18467, 6334, 26500, 19169};
    for (int v : fromOne) EXPECT_EQ(std::rand(), v);
    std::srand(1);
    for (int v : fromOne) EXPECT_EQ(std::rand(), v);
    std::srand(1700000000);
    int high = 0;
    for (int i = 0; i < 2000; ++i) {
        const int v = std::rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
        high = std::max(high, v);
    }
    EXPECT_GE(high, 32000);
}

// The seed is the period's unsigned int, 16 bits: what lies above them changes nothing.
// From 4464: 4464 * 214013 + 2531011 = 957885043, whose bits 16 to 30 are 14616 (worked by
// hand; all 32 bits of 70000 would give 32021).
TEST_F(RealClock, SrandTakesSixteenBits) {
    const unsigned pairs[][2] = {{70000, 4464}, {65536, 0}, {0xFFFFFFFFu, 0xFFFF}};
    for (const auto& p : pairs) {
        std::srand(p[0]);
        std::vector<int> wide;
        for (int i = 0; i < 8; ++i) wide.push_back(std::rand());
        std::srand(p[1]);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(std::rand(), wide[i]) << p[0] << " as " << p[1];
    }
    std::srand(70000);
    EXPECT_EQ(std::rand(), 14616);
}

}  // namespace
