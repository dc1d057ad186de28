// clock_test.cpp — the module's C runtime clock: time() is the running system's wall clock,
// fixed by a start time and moving with the system's clock, or the real time.
#include <gtest/gtest.h>

#include <ctime>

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

}  // namespace
