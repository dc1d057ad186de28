// arrow_value_test.cpp — ARROWVSCROLLPROC: each scroll code's candidate, the bounds test with
// the upper bound first, the report in bLimit, codes that are no scroll codes, 16-bit overflow.
#include <gtest/gtest.h>

#include <cstring>

#include "arrow/cparrow.h"

namespace {

// nUpStep 1, nDownStep -1, nUpJump 5, nDownJump -5, nHigh 10, nLow 0, presets 20 and 4.
ARROWSTEPS Standard() {
    ARROWSTEPS s;
    s.nUpStep = 1;
    s.nDownStep = -1;
    s.nUpJump = 5;
    s.nDownJump = -5;
    s.nHigh = 10;
    s.nLow = 0;
    s.nUpPreset = 20;
    s.nDownPreset = 4;
    s.bLimit = 0x55;  // the routine must overwrite it
    return s;
}

// One table row: adjust edits a fresh Standard() set before the call, and limit is the bLimit
// expected after it: 0 within bounds, 1 for a code that is no scroll code, 2 when held at nHigh, 4
// when held at nLow.
struct Case {
    const char* what;
    WORD code;
    SHORT value;
    SHORT expected;
    BYTE limit;
    void (*adjust)(ARROWSTEPS&);
};

// Rows that need no edit still name a function, because the loop calls adjust without a null
// check.
void NoChange(ARROWSTEPS&) {}
void DownPresetBelow(ARROWSTEPS& s) { s.nDownPreset = -7; }
// With the upper bound tested first, SB_LINEUP from 0 makes 1, which is above 0 and gives 0 with
// limit 2; a candidate of 0 passes that test but is below 10, so it gives 10 with limit 4.
void BoundsCrossed(ARROWSTEPS& s) {  // nLow above nHigh
    s.nHigh = 0;
    s.nLow = 10;
}
void StepsReversed(ARROWSTEPS& s) {
    s.nUpStep = -1;
    s.nDownStep = 1;
}
// 32767 + 1 wrapped to 16 bits would be -32768, which would come back as nLow with limit 4 instead
// of 32767 with limit 2.
void HighAtTop(ARROWSTEPS& s) { s.nHigh = 32767; }
// nHigh stays at 100 so that a wrapped -32769, which is 32767, would show up as 100 with limit 2.
void LowAtBottom(ARROWSTEPS& s) {
    s.nLow = -32768;
    s.nHigh = 100;
}
// The bounds are wide enough to let a wrapped sum through unnoticed: 30000 + 5000 = 35000 would
// wrap to -30536, inside the range, and be returned with limit 0.
void BigJumps(ARROWSTEPS& s) {
    s.nHigh = 31000;
    s.nLow = -31000;
    s.nUpJump = 5000;
    s.nDownJump = -5000;
}

const Case kCases[] = {
    {"line up inside", SB_LINEUP, 5, 6, 0, NoChange},
    {"line up at the top is held", SB_LINEUP, 10, 10, 2, NoChange},
    {"line down at the bottom is held", SB_LINEDOWN, 0, 0, 4, NoChange},
    {"line down inside", SB_LINEDOWN, 7, 6, 0, NoChange},
    {"page up past the top", SB_PAGEUP, 9, 10, 2, NoChange},
    {"page up onto the top is within", SB_PAGEUP, 5, 10, 0, NoChange},
    {"page down past the bottom", SB_PAGEDOWN, 3, 0, 4, NoChange},
    {"page down onto the bottom is within", SB_PAGEDOWN, 5, 0, 0, NoChange},
    {"top from below", SB_TOP, -100, 10, 0, NoChange},
    {"top from above", SB_TOP, 100, 10, 0, NoChange},
    {"bottom from inside", SB_BOTTOM, 5, 0, 0, NoChange},
    {"bottom from above", SB_BOTTOM, 100, 0, 0, NoChange},
    {"end scroll keeps a value inside", SB_ENDSCROLL, 7, 7, 0, NoChange},
    {"end scroll holds a value above", SB_ENDSCROLL, 12, 10, 2, NoChange},
    {"end scroll holds a value below", SB_ENDSCROLL, -3, 0, 4, NoChange},
    {"up preset above the top", SB_THUMBPOSITION, 5, 10, 2, NoChange},
    {"down preset inside", SB_THUMBTRACK, 9, 4, 0, NoChange},
    {"down preset below the bottom", SB_THUMBTRACK, 9, 0, 4, DownPresetBelow},
    {"crossed bounds: above nHigh gives nHigh", SB_LINEUP, 0, 0, 2, BoundsCrossed},
    {"crossed bounds: on nHigh gives nLow", SB_ENDSCROLL, 0, 10, 4, BoundsCrossed},
    {"crossed bounds: below both gives nLow", SB_LINEDOWN, -3, 10, 4, BoundsCrossed},
    {"steps are added as they stand", SB_LINEUP, 5, 4, 0, StepsReversed},
    {"steps are added as they stand, down", SB_LINEDOWN, 5, 6, 0, StepsReversed},
    // Codes the control never sends: reported, value left alone even outside the bounds.
    {"code 9 leaves the value", 9, 5, 5, 1, NoChange},
    {"code 9 leaves a value above the bounds", 9, 12, 12, 1, NoChange},
    {"code 0xFFFF leaves a value below the bounds", 0xFFFF, -40, -40, 1, NoChange},
    // Sums beyond 16 bits are held at the bound they passed, never wrapped to the far end.
    {"sum above 32767 with nHigh 32767", SB_LINEUP, 32767, 32767, 2, HighAtTop},
    {"sum below -32768 with nLow -32768", SB_LINEDOWN, -32768, -32768, 4, LowAtBottom},
    {"large page up does not wrap", SB_PAGEUP, 30000, 31000, 2, BigJumps},
    {"large page down does not wrap", SB_PAGEDOWN, -30000, -31000, 4, BigJumps},
};

TEST(ArrowValue, CodesStepsBoundsAndReport) {
    for (const Case& c : kCases) {
        ARROWSTEPS s = Standard();
        c.adjust(s);
        ARROWSTEPS before = s;
        SHORT got = ARROWVSCROLLPROC(c.code, c.value, &s);
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_EQ(s.bLimit, c.limit) << c.what;
        // Only bLimit is written.
        before.bLimit = s.bLimit;
        // The compare runs through bLimit, a single byte, and stops there, so padding after it,
        // which a struct copy need not preserve, cannot fail the test.
        EXPECT_EQ(0, std::memcmp(&before, &s, offsetof(ARROWSTEPS, bLimit) + 1)) << c.what;
    }
}

TEST(ArrowValue, RepeatedLineUpClimbsToTheBoundAndStays) {
    ARROWSTEPS s = Standard();
    SHORT v = 7;
    BYTE limits[5];
    for (BYTE& l : limits) {
        // Each result is the next call's input, and bLimit is saved at once because the following
        // call overwrites it; the fourth call makes 11 and is held at 10.
        v = ARROWVSCROLLPROC(SB_LINEUP, v, &s);
        l = s.bLimit;
    }
    EXPECT_EQ(v, 10);
    EXPECT_EQ(limits[0], 0);  // 8
    EXPECT_EQ(limits[1], 0);  // 9
    EXPECT_EQ(limits[2], 0);  // 10, on the bound
    EXPECT_EQ(limits[3], 2);  // held
    EXPECT_EQ(limits[4], 2);
}

}  // namespace
