// password_wipe_test.cpp — a password typed into the prompt or the change-password dialog
// leaves no copy of itself, typed, upper-cased or scrambled, in the memory its OK handling
// used: once the dialog's procedure has answered, the stack below holds none of them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "frame/skeleton.h"
#include "host/headless.h"
#include "host/script.h"
#include "module/module_fixture.h"
#include "password/password.h"
#include "resources/zandrel_ids.h"

namespace ztest {
namespace {

// The part of the main thread's stack below an address still in use, as /proc/self/maps
// bounds it.
std::pair<uintptr_t, uintptr_t> StackBelow(uintptr_t here) {
    FILE* maps = std::fopen("/proc/self/maps", "r");
    uintptr_t low = 0, high = 0;
    char line[512];
    while (maps && std::fgets(line, sizeof line, maps)) {
        unsigned long a = 0, b = 0;
        if (std::sscanf(line, "%lx-%lx", &a, &b) == 2 && here >= a && here < b) {
            low = a;
            high = b;
        }
    }
    if (maps) std::fclose(maps);
    if (!high) return {0, 0};
    const uintptr_t span = 512 * 1024;
    return {here - low > span ? here - span : low, here};
}

// Whether the bytes of text lie anywhere in [from, to). Read byte by byte, outside the
// sanitizer's view: the frames there have ended.
__attribute__((no_sanitize("address"), noinline)) bool Holds(uintptr_t from, uintptr_t to,
                                                             const std::string& text) {
    const volatile unsigned char* p = reinterpret_cast<const volatile unsigned char*>(from);
    const size_t n = to - from, m = text.size();
    for (size_t i = 0; i + m <= n; ++i) {
        size_t k = 0;
        while (k < m && p[i + k] == static_cast<unsigned char>(text[k])) ++k;
        if (k == m) return true;
    }
    return false;
}

// Scripted input first; once the script has been typed, a probe calls the dialog's
// procedure with OK itself, as its Enter would, and looks at the stack as soon as the
// procedure has returned, before other code runs over the frames it used. Boxes the
// handling opens meanwhile are answered with Enter.
class ProbeBackend : public zp::Backend {
public:
    ProbeBackend(std::vector<zp::ScriptEvent> script, std::ostream& err,
                 std::function<void()> probe)
        : inner_(std::move(script), err), probe_(std::move(probe)) {}

    void Wait(zp::System& sys, uint32_t untilMs, std::vector<zp::InputEvent>& out) override {
        if (sys.Now() < inner_.ScriptEndMs() || !typed_) {
            typed_ = sys.Now() >= inner_.ScriptEndMs();
            inner_.Wait(sys, std::min(untilMs, inner_.ScriptEndMs()), out);
            return;
        }
        if (!probed_) {
            probed_ = true;
            probe_();
            throw zp::ForcedStop{0};  // done: the dialog has served
        }
        if (++boxes_ > 4) throw zp::ForcedStop{5};
        zp::InputEvent key;
        key.vk = VK_RETURN;
        key.ch = '\r';
        key.type = zp::InputEvent::Type::KeyDown;
        out.push_back(key);
        key.type = zp::InputEvent::Type::KeyUp;
        key.ch = 0;
        out.push_back(key);
    }
    void Present(zp::System&) override {}
    int Finish(zp::System&, int exitCode) override { return exitCode; }

private:
    zp::HeadlessBackend inner_;
    std::function<void()> probe_;
    bool typed_ = false, probed_ = false;
    int boxes_ = 0;
};

struct WipeCase {
    const char* what;
    const char* stored;  // the password set before, as typed; "" for none
    int dialog;          // DLG_GETPASSWORD or DLG_CHANGEPASSWORD
    const char* script;  // what is typed before OK, with @ for the password below
};

// 18 characters: longer than any text a library keeps inside its own object, so a copy
// found is one the module left.
const char kTyped[] = "Dozer-Quartz-Vale9";

// The stored form of a password, made in a buffer that is wiped after it served, so the test
// itself leaves no copy where it looks.
std::string StoredForm(const char* typed) {
    char buf[PW_BUFSIZE] = {};
    std::strncpy(buf, typed, sizeof buf - 1);
    ConvertString(buf);
    std::string stored = buf;
    WipePassword(buf, sizeof buf);
    return stored;
}

struct Found {
    bool typed = false, upper = false, stored = false;
};
Found g_found;
bool g_probed;

class PasswordWipe : public ModuleTest, public ::testing::WithParamInterface<WipeCase> {};

TEST_P(PasswordWipe, OkLeavesNoCopyOnTheStack) {
    const WipeCase& c = GetParam();
    std::string ini = "[ScreenSaver.Zandrel]\nPWProtected=1\n";
    if (*c.stored) ini += "[ScreenSaver]\nPassword=" + StoredForm(c.stored) + "\n";
    WriteIni(ini);
    std::string text = c.script;
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, kTyped);
    // The closing wait puts the script's end after its last character.
    zp::ScriptResult script = zp::ParseScript(text + "wait 1\n", 640, 480);
    ASSERT_TRUE(script.ok);

    static std::string upper, stored;
    upper = kTyped;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    stored = StoredForm(kTyped);
    static DLGPROC proc;
    proc = c.dialog == DLG_GETPASSWORD ? DLGGETPASSWORD : DLGCHANGEPASSWORD;
    g_found = {};
    g_probed = false;
    std::ostringstream err;
    sys().SetBackend(std::make_unique<ProbeBackend>(std::move(script.events), err, [] {
        // The stack's bounds are found first: finding them runs code of its own.
        volatile char marker = 0;
        const auto [from, to] = StackBelow(reinterpret_cast<uintptr_t>(&marker));
        HWND dlg = GetActiveWindow();
        proc(dlg, WM_COMMAND, IDOK, MAKELONG(GetDlgItem(dlg, IDOK), BN_CLICKED));
        g_probed = to != 0;
        g_found = {Holds(from, to, kTyped), Holds(from, to, upper), Holds(from, to, stored)};
    }));

    ASSERT_TRUE(AppInit(hMainInstance, 0, SW_SHOWNORMAL, szAppName));
    try {
        if (c.dialog == DLG_GETPASSWORD) {
            fnGetPassword(hMainWindow);
        } else {
            FARPROC instance = MakeProcInstance(DLGCHANGEPASSWORD, hMainInstance);
            DialogBox(hMainInstance, MAKEINTRESOURCE(c.dialog), hMainWindow, instance);
            FreeProcInstance(instance);
        }
    } catch (const zp::ForcedStop&) {
    }
    ASSERT_TRUE(g_probed) << "the dialog ended before its OK was probed";
    EXPECT_FALSE(g_found.typed) << "the password as typed is left on the stack";
    EXPECT_FALSE(g_found.upper) << "the password upper-cased is left on the stack";
    EXPECT_FALSE(g_found.stored) << "the password's stored form is left on the stack";
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, PasswordWipe,
    ::testing::Values(WipeCase{"PromptRightPassword", kTyped, DLG_GETPASSWORD, "type @\n"},
                      WipeCase{"PromptWrongPassword", "other", DLG_GETPASSWORD, "type @\n"},
                      WipeCase{"SetTwice", "", DLG_CHANGEPASSWORD, "type @\nkey tab\ntype @\n"},
                      WipeCase{"SetMismatch", "", DLG_CHANGEPASSWORD, "type @\nkey tab\ntype @x\n"},
                      WipeCase{"ChangeFromIt", kTyped, DLG_CHANGEPASSWORD,
                               "type @\nkey tab\ntype abc\nkey tab\ntype abc\n"},
                      WipeCase{"WrongOld", "other", DLG_CHANGEPASSWORD, "type @\n"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace ztest
