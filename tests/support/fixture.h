// fixture.h — a test fixture that starts an emulated system of its own.
//
// Each test gets a fresh System over the module's compiled resources, with a
// private settings directory that is removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/system.h"
#include "resources/zandrel_resources.h"

namespace ztest {

class PlatformTest : public ::testing::Test {
protected:
    // Override to change the configuration before the system starts.
    virtual void Configure(zp::Config&) {}

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("zandrel-test-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        zp::Config c;
        c.settingsDir = dir_.string();
        Configure(c);
        sys_ = std::make_unique<zp::System>(c, &ZandrelResources());
    }
    void TearDown() override {
        sys_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    zp::System& sys() { return *sys_; }
    const std::filesystem::path& dir() const { return dir_; }

    std::unique_ptr<zp::System> sys_;
    std::filesystem::path dir_;
};

}  // namespace ztest
