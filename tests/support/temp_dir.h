// temp_dir.h — the one way the tests make temporary folders.
//
// A TempDir is a fresh folder under the temporary folder (TMPDIR, else /tmp), named after
// what made it and unique to this process; it is removed with everything in it when the
// object goes. So a run of the suite leaves the temporary folder as it found it: a test's
// name may hold '/' (a parameterised case), but it only ever names one flat folder here.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>

namespace ztest {

// The running test as a folder label: "Suite-Name", every character that is not a letter or
// digit made '-'; "no-test" outside a test.
inline std::string CurrentTestLabel() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "-" + info->name() : "no-test";
}

class TempDir {
public:
    // label: what the folder is for (the test's name by default); base: where it is made,
    // the temporary folder by default.
    explicit TempDir(std::string_view label = {},
                     const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::string name = label.empty() ? CurrentTestLabel() : std::string(label);
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
        if (name.size() > 80) name.resize(80);
        std::string pattern = (base / ("zandrel-" + name + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) {
            ADD_FAILURE() << "cannot make a temporary folder like " << pattern;
            return;
        }
        path_ = pattern;
        // Open to other users to pass through, as a folder made plainly is (mkdtemp makes it
        // private): some tests run a part as another user inside it.
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms(0755), ec);
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // A file (or folder) in it, by name.
    std::string File(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A folder for the whole test program, for helpers outside any fixture; removed at exit.
inline const TempDir& ProcessTempDir() {
    static const TempDir dir("process");
    return dir;
}

}  // namespace ztest
