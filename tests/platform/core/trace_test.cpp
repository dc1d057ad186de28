// trace_test.cpp — the trace's lines in memory and in its file: the program keeps none in
// memory, and its file still gets every line, those made before the file opened included.
#include "core/trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

TEST(Trace, LinesGoToTheFileAloneOnceNoLongerKept) {
    uint32_t now = 0;
    zp::Trace trace([&] { return now; });
    trace.Line("start");
    const auto path =
        (std::filesystem::path(::testing::TempDir()) / "zandrel-trace-test.txt").string();
    ASSERT_TRUE(trace.OpenFile(path));
    trace.KeepLines(false);
    EXPECT_TRUE(trace.Lines().empty()) << "the lines held before stay held";
    for (now = 50; now <= 200; now += 50) trace.Line("tick %u", now / 50);
    trace.Diag("late");
    EXPECT_TRUE(trace.Lines().empty()) << "a line was kept";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "0 start\n50 tick 1\n100 tick 2\n150 tick 3\n200 tick 4\n250 diag late\n");
    std::filesystem::remove(path);
}

}  // namespace
