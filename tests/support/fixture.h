// fixture.h — a test fixture that starts an emulated system of its own.
//
// Each test gets a fresh System over the module's compiled resources, with a private
// settings folder that is removed afterwards, and a clock that keeps the test from waiting
// without end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/backend.h"
#include "core/system.h"
#include "resources/zandrel_resources.h"
#include "support/temp_dir.h"
#include "win16.h"

namespace ztest {

// The clock of a test that drives the platform itself: as with no host, it jumps straight
// to the next timer, but only up to a bound of virtual time. A test that would wait longer
// (say at a dialog nobody answers, while the saver's timer keeps ticking) fails with what it
// was waiting at, instead of spinning until ctest gives up on it.
class BoundedClock : public zp::Backend {
public:
    explicit BoundedClock(uint32_t limitMs) : limitMs_(limitMs) {}

    void Wait(zp::System& sys, uint32_t untilMs, std::vector<zp::InputEvent>&) override {
        if (untilMs == UINT32_MAX) {
            // No input and no timer: nothing can ever come, as without a host.
            sys.trace().Diag("GetMessage: nothing can arrive (no input, no timer)");
            throw zp::ForcedStop{3};
        }
        if (untilMs > limitMs_) {
            ADD_FAILURE() << "the test waited more than " << limitMs_ / 1000
                          << " s of virtual time for the platform to come back; it was still "
                          << WaitingAt();
            throw zp::ForcedStop{4};
        }
        if (untilMs > sys.Now()) sys.SetNow(untilMs);
    }
    void Present(zp::System&) override {}
    int Finish(zp::System&, int exitCode) override { return exitCode; }

private:
    // What the module was waiting at: the active window, by its caption.
    static std::string WaitingAt() {
        HWND active = GetActiveWindow();
        if (!active) return "waiting with no window active";
        char caption[128] = "";
        GetWindowText(active, caption, sizeof caption);
        return std::string("waiting at the window \"") + caption + "\" (" +
               (GetWindow(active, GW_OWNER) ? "owned by another: a dialog or box nobody answered"
                                            : "a top-level window") +
               ")";
    }
    uint32_t limitMs_;
};

class PlatformTest : public ::testing::Test {
protected:
    // Override to change the configuration before the system starts.
    virtual void Configure(zp::Config&) {}

    // How much virtual time a test may take; a test that runs the saver longer raises it.
    uint32_t virtualTimeLimitMs = 60 * 1000;

    void SetUp() override {
        zp::Config c;
        c.settingsDir = dir_.path().string();
        Configure(c);
        sys_ = std::make_unique<zp::System>(c, &ZandrelResources());
        sys_->SetBackend(std::make_unique<BoundedClock>(virtualTimeLimitMs));
    }
    void TearDown() override { sys_.reset(); }

    zp::System& sys() { return *sys_; }
    const std::filesystem::path& dir() const { return dir_.path(); }

    TempDir dir_;
    std::unique_ptr<zp::System> sys_;
};

}  // namespace ztest
