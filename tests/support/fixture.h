// fixture.h — a test fixture that starts an emulated system of its own.
//
// Each test gets a fresh System over the module's compiled resources, with a private
// settings folder that is removed afterwards, and a clock that keeps the test from waiting
// without end.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/backend.h"
#include "core/system.h"
#include "host/headless.h"
#include "host/script.h"
#include "resources/zandrel_resources.h"
#include "support/temp_dir.h"
#include "win16.h"

namespace ztest {

// The clock of a test that drives the platform itself: as with no host, it jumps straight
// to the next timer (or, with an inner backend such as a script's, lets that one wait), but
// only up to a bound of virtual time. A test that would wait longer (say at a dialog nobody
// answers, while the saver's timer keeps ticking) fails with what it was waiting at, instead
// of spinning until ctest gives up on it.
class BoundedClock : public zp::Backend {
public:
    explicit BoundedClock(uint32_t limitMs, std::unique_ptr<zp::Backend> inner = nullptr)
        : limitMs_(limitMs), inner_(std::move(inner)) {}

    void Wait(zp::System& sys, uint32_t untilMs, std::vector<zp::InputEvent>& out) override {
        if (sys.Now() >= limitMs_ || (!inner_ && untilMs != UINT32_MAX && untilMs > limitMs_)) {
            ADD_FAILURE() << "the test waited more than " << limitMs_ / 1000
                          << " s of virtual time for the platform to come back; it was still "
                          << WaitingAt();
            throw zp::ForcedStop{4};
        }
        if (inner_) {
            inner_->Wait(sys, std::min(untilMs, limitMs_), out);
            return;
        }
        if (untilMs == UINT32_MAX) {
            // No input and no timer: nothing can ever come, as without a host.
            sys.trace().Diag("GetMessage: nothing can arrive (no input, no timer)");
            throw zp::ForcedStop{3};
        }
        if (untilMs > sys.Now()) sys.SetNow(untilMs);
    }
    void Present(zp::System& sys) override {
        if (inner_) inner_->Present(sys);
    }
    int Finish(zp::System& sys, int exitCode) override {
        return inner_ ? inner_->Finish(sys, exitCode) : exitCode;
    }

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
    std::unique_ptr<zp::Backend> inner_;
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

    // Scripted input from now on (the lines of a headless script), under the same bound.
    void Script(const std::string& text) {
        zp::ScriptResult script =
            zp::ParseScript(text, sys().config().screenWidth, sys().config().screenHeight);
        ASSERT_TRUE(script.ok) << "script line " << script.errorLine << ": " << script.error;
        sys().SetBackend(std::make_unique<BoundedClock>(
            virtualTimeLimitMs,
            std::make_unique<zp::HeadlessBackend>(std::move(script.events), scriptErrors_)));
    }

    zp::System& sys() { return *sys_; }
    const std::filesystem::path& dir() const { return dir_.path(); }

    TempDir dir_;
    std::unique_ptr<zp::System> sys_;
    std::ostringstream scriptErrors_;
};

}  // namespace ztest
