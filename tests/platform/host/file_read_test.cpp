// file_read_test.cpp — the one reader of files from outside: what is not a regular file is
// refused without blocking, and no file is read beyond its limit.
#include "core/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class FileRead : public ::testing::Test {
protected:
    ztest::TempDir temp_;
    const fs::path dir_ = temp_.path();
};

TEST_F(FileRead, RefusesWhatIsNotARegularFileWithoutBlocking) {
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);  // no writer: an open would wait
    fs::create_directory(dir_ / "folder");
    using S = zp::FileRead::Status;
    const struct {
        const char* what;
        std::string path;
        S status;
        const char* why;
    } cases[] = {
        {"a FIFO with no writer", (dir_ / "fifo").string(), S::NotRegular, "not a regular file"},
        {"an endless device", "/dev/zero", S::NotRegular, "not a regular file"},
        {"a folder", (dir_ / "folder").string(), S::NotRegular, "a folder, not a regular file"},
        {"nothing", (dir_ / "none").string(), S::Missing, "no such file"},
        {"below a file", "/dev/null/x", S::Missing, "no such file"},
    };
    for (const auto& c : cases) {
        zp::FileRead r = zp::ReadRegularFile(c.path, 1 << 20);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.why, c.why) << c.what;
        EXPECT_TRUE(r.bytes.empty()) << c.what;
    }
}

TEST_F(FileRead, ReadsUpToTheLimitAndNoFurther) {
    const fs::path p = dir_ / "f";
    std::ofstream(p, std::ios::binary) << std::string(10, 'x');
    zp::FileRead r = zp::ReadRegularFile(p.string(), 10);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.bytes, std::string(10, 'x'));
    r = zp::ReadRegularFile(p.string(), 9);
    EXPECT_EQ(r.status, zp::FileRead::Status::TooLarge);
    EXPECT_EQ(r.why, "larger than 9 bytes");
    // A sparse file far over the limit is refused without reading it.
    fs::resize_file(p, 1ull << 40);
    r = zp::ReadRegularFile(p.string(), 1 << 20);
    EXPECT_EQ(r.status, zp::FileRead::Status::TooLarge);
    EXPECT_TRUE(r.bytes.empty());
}

}  // namespace
