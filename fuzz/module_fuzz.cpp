// module_fuzz.cpp — the whole module under random input: a running saver with password
// protection on (/s), or a configuration session (/c).
//
// Input: byte 0 chooses the mode (even: /s, odd: /c); byte 1 the password's length and the
// next bytes its characters (/s: the stored password; /c: one stored before, when byte 0 &
// 2); the rest are events of two or three bytes (moves, clicks, keys, typed characters, the
// right password, waits, clicks on a control). Once they are used up the harness ends the
// session as a person would: the right password (/s) or Cancel and Escape (/c).
//
// Invariants, checked after every event: at most one password prompt; the saver window
// stays until a prompt has ended with the right password; in the configuration dialog
// "&Set Password..." is enabled exactly when "&Password Protected" is checked. When the
// module ends nothing is held, and a password set in the session reads back as set.
//
// The module's globals are zero only at process start, as a fresh data segment was, so
// each input runs in a child process of its own (fork). The child's coverage counters are
// copied back to the fuzzer before the input returns, so coverage still guides it.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/backend.h"
#include "core/system.h"
#include "frame/skeleton.h"
#include "fuzz_support.h"
#include "host/script.h"
#include "ini/ini.h"
#include "password/password.h"
#include "resources/zandrel_resources.h"
#include "user/user.h"
#include "user/user_state.h"
#include "win16.h"

// The coverage counters of the instrumented code. The link wraps the call that hands them to
// libFuzzer (-Wl,--wrap), so that the range is known here too.
namespace {
uint8_t* g_countersStart = nullptr;
uint8_t* g_countersStop = nullptr;
}  // namespace

extern "C" {
void __real___sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop);
void __wrap___sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop) {
    if (!g_countersStart || start < g_countersStart) g_countersStart = start;
    if (!g_countersStop || stop > g_countersStop) g_countersStop = stop;
    __real___sanitizer_cov_8bit_counters_init(start, stop);
}
}

namespace {

constexpr int kWidth = 320, kHeight = 240;  // small, so a tick draws little
constexpr int kEndingSteps = 400;           // the harness's own ending must finish within these
const char kPasswordChars[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'()*+,-./:;<>?@^_`{|}~\"";

using Batch = std::vector<zp::InputEvent>;

zp::InputEvent Pointer(zp::InputEvent::Type t, POINT pt, uint8_t button = 0) {
    zp::InputEvent e;
    e.type = t;
    e.x = static_cast<int16_t>(pt.x);
    e.y = static_cast<int16_t>(pt.y);
    e.button = button;
    return e;
}

Batch Key(uint16_t vk, bool shift = false, bool ctrl = false, bool alt = false) {
    zp::ScriptEvent e;
    e.kind = zp::ScriptEvent::Kind::Key;
    e.vk = vk;
    e.shift = shift;
    e.ctrl = ctrl;
    e.alt = alt;
    return zp::KeyStroke(e);
}

std::string Stored(const std::string& typed) {
    char buf[PW_BUFSIZE] = {};
    std::strncpy(buf, typed.c_str(), PW_MAXLEN);
    ConvertString(buf);
    return buf;
}

struct Dialog {
    HWND prompt = 0, invalid = 0, config = 0, change = 0;
    int prompts = 0;
};

class Session : public zp::Backend {
public:
    Session(bool run, std::string password, std::vector<uint8_t> events)
        : run_(run), password_(std::move(password)), bytes_(std::move(events)) {}

    void Wait(zp::System& sys, uint32_t untilMs, std::vector<zp::InputEvent>& out) override {
        Check(sys);
        for (;;) {
            const uint32_t now = sys.Now();
            if (waitUntil_ > now) {
                const uint32_t t = std::min(untilMs, waitUntil_);
                sys.SetNow(std::max(now, t));
                if (t < waitUntil_) return;  // a timer falls due first
            }
            if (!pending_.empty()) {
                Batch b = std::move(pending_.front());
                pending_.pop_front();
                if (b.empty()) continue;
                out.insert(out.end(), b.begin(), b.end());
                return;
            }
            if (pos_ < bytes_.size()) {
                NextEvent(sys);
                continue;
            }
            Ending(sys);
        }
    }
    void Present(zp::System&) override {}
    int Finish(zp::System&, int exitCode) override { return exitCode; }

    // After the module has ended.
    void CheckEnd(zp::System& sys) {
        Check(sys);
        zp::Holdings held = sys.Held();
        ZFUZZ_CHECK(held.Empty(), "held when the module ended: " + held.Describe());
        if (run_) {
            ZFUZZ_CHECK(saverGone_ || !saverSeen_, "the module ended with the saver window up");
            return;
        }
        if (passwordSet_) {
            char got[64] = {};
            sys.ini().GetString("ScreenSaver", "Password", "", got, sizeof got, "control.ini");
            ZFUZZ_CHECK(std::string(got) == Stored(newText_),
                        "a password set in the dialog reads back as another");
        }
    }

private:
    static Dialog Find(zp::System& sys) {
        Dialog d;
        zp::User& u = sys.user();
        for (HWND w : u.state().wm.zorder) {
            if (u.ClassName(w) != "#32770") continue;
            auto is = [&](SHORT id, const char* cls) {
                HWND c = GetDlgItem(w, id);
                return c && u.ClassName(c) == cls;
            };
            if (is(107, "edit") && is(103, "static")) {
                d.prompt = w;
                ++d.prompts;
            } else if (is(108, "button") && is(109, "button") && is(104, "edit")) {
                d.config = w;
            } else if (is(104, "edit") && is(105, "edit") && is(106, "edit")) {
                d.change = w;
            } else if (is(108, "static") && !GetDlgItem(w, 107)) {
                d.invalid = w;
            }
        }
        return d;
    }

    static std::string TextOf(HWND dlg, SHORT id) {
        char buf[64] = {};
        GetDlgItemText(dlg, id, buf, sizeof buf);
        return buf;
    }

    // The invariants, with every message handled (the queue is empty).
    void Check(zp::System& sys) {
        const Dialog d = Find(sys);
        ZFUZZ_CHECK(d.prompts <= 1, std::to_string(d.prompts) + " password prompts at once");
        // What the trace says ended since the last look.
        const auto& lines = sys.trace().Lines();
        for (; traced_ < lines.size(); ++traced_) {
            const std::string& l = lines[traced_];
            if (l.find(" dialog end 2001 1") != std::string::npos) {
                ZFUZZ_CHECK(lstrcmpi(Stored(lastPrompt_).c_str(), Stored(password_).c_str()) == 0,
                            "a prompt ended as passed without the right password");
                promptPassed_ = true;
            }
            if (l.find(" dialog end 2000 1") != std::string::npos) {
                passwordSet_ = true;
                newText_ = lastNew_;
            }
        }
        if (d.prompt) lastPrompt_ = TextOf(d.prompt, 107);
        if (d.change) lastNew_ = TextOf(d.change, 105);
        if (run_) {
            const bool up = hMainWindow && IsWindow(hMainWindow) &&
                            sys.user().ClassName(hMainWindow) == "WindowsScreenSaverClass";
            if (up) saverSeen_ = true;
            if (saverSeen_ && !up) {
                ZFUZZ_CHECK(promptPassed_, "the saver window went away without the right password");
                saverGone_ = true;
            }
        }
        if (d.config) {
            HWND set = GetDlgItem(d.config, 109);
            const bool checked = IsDlgButtonChecked(d.config, 108) != 0;
            ZFUZZ_CHECK(
                (IsWindowEnabled(set) != 0) == checked,
                std::string("\"&Set Password...\" is ") + (checked ? "disabled" : "enabled") +
                    " while \"&Password Protected\" is " + (checked ? "checked" : "not checked"));
        }
    }

    uint8_t Byte() { return pos_ < bytes_.size() ? bytes_[pos_++] : 0; }

    void Click(zp::System& sys, uint8_t button) {
        POINT pt = sys.user().CursorPos();
        pending_.push_back({Pointer(zp::InputEvent::Type::ButtonDown, pt, button)});
        pending_.push_back({Pointer(zp::InputEvent::Type::ButtonUp, pt, button)});
    }

    void ClickControl(zp::System& sys, SHORT id) {
        POINT pt{};
        if (!sys.user().ControlCenter(id, &pt)) return;
        pending_.push_back({Pointer(zp::InputEvent::Type::MouseMove, pt)});
        Click(sys, 0);
    }

    void TypeText(const std::string& s) {
        for (char c : s) pending_.push_back(zp::TypeCharacter(c));
    }

    void NextEvent(zp::System& sys) {
        static const uint16_t kKeys[] = {VK_RETURN, VK_ESCAPE, VK_TAB, VK_SPACE, VK_BACK,
                                         VK_LEFT,   VK_RIGHT,  VK_UP,  VK_DOWN,  VK_HOME,
                                         VK_END,    VK_DELETE, 0x70 /* F1 */};
        static const char kMnemonics[] = "aopsnrhc";
        static const SHORT kControls[] = {107, IDOK, IDCANCEL, 104, 105, 106, 108, 109, 106};
        const uint8_t kind = Byte() % 11;
        const uint8_t a = Byte();
        switch (kind) {
            case 0: {
                const uint8_t b = Byte();
                POINT pt{static_cast<SHORT>(a * kWidth / 256),
                         static_cast<SHORT>(b * kHeight / 256)};
                pending_.push_back({Pointer(zp::InputEvent::Type::MouseMove, pt)});
                break;
            }
            case 1:
                Click(sys, a % 3);
                break;
            case 2: {
                POINT pt = sys.user().CursorPos();
                pending_.push_back({Pointer(
                    a & 1 ? zp::InputEvent::Type::ButtonUp : zp::InputEvent::Type::ButtonDown, pt,
                    (a >> 1) % 3)});
                break;
            }
            case 3:
                pending_.push_back(Key(kKeys[a % std::size(kKeys)], a & 0x80));
                break;
            case 4:
                pending_.push_back(
                    Key(static_cast<uint16_t>(toupper(kMnemonics[a % 8])), false, false, true));
                break;
            case 5:
                pending_.push_back(zp::TypeCharacter(static_cast<char>(0x20 + a % 95)));
                break;
            case 6:
                TypeText(password_);
                break;
            case 7:
                waitUntil_ = sys.Now() + a * 8u;
                break;
            case 8:
                ClickControl(sys, kControls[a % std::size(kControls)]);
                break;
            case 9:
                pending_.push_back(Key(0x73 /* F4 */, false, false, true));
                break;  // Alt+F4
            default:
                pending_.push_back(Key(VK_TAB, true));
                break;
        }
    }

    // Ends the session as a person would, one step per call.
    void Ending(zp::System& sys) {
        ZFUZZ_CHECK(++ending_ <= kEndingSteps,
                    run_ ? "the right password does not end the saver"
                         : "Cancel and Escape do not end the configuration");
        const Dialog d = Find(sys);
        if (run_) {
            if (d.invalid) {
                pending_.push_back(Key(VK_RETURN));
            } else if (d.prompt) {
                ClickControl(sys, 107);
                pending_.push_back(Key(VK_END));
                for (int i = 0; i < PW_MAXLEN + 2; ++i) pending_.push_back(Key(VK_BACK));
                TypeText(password_);
                pending_.push_back(Key(VK_RETURN));
            } else {
                POINT pt = sys.user().CursorPos();
                pt.x = static_cast<SHORT>(pt.x > kWidth / 2 ? pt.x - 40 : pt.x + 40);
                pending_.push_back({Pointer(zp::InputEvent::Type::MouseMove, pt)});
                pending_.push_back({Pointer(zp::InputEvent::Type::MouseMove, pt)});
                pt.y = static_cast<SHORT>(pt.y > kHeight / 2 ? pt.y - 40 : pt.y + 40);
                pending_.push_back({Pointer(zp::InputEvent::Type::MouseMove, pt)});
            }
            return;
        }
        // A message box or dialog above the others gets Escape; Cancel for the rest.
        if (ending_ % 3 == 0) {
            for (HWND w : sys.user().state().wm.zorder)
                if (sys.user().ClassName(w) == "#32770") {
                    PostMessage(w, WM_COMMAND, IDCANCEL, 0L);
                    break;
                }
        }
        pending_.push_back(Key(VK_ESCAPE));
    }

    const bool run_;
    const std::string password_;
    const std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
    std::deque<Batch> pending_;
    uint32_t waitUntil_ = 0;
    int ending_ = 0;
    size_t traced_ = 0;
    std::string lastPrompt_, lastNew_, newText_;
    bool promptPassed_ = false, saverSeen_ = false, saverGone_ = false, passwordSet_ = false;
};

// One module session, in the child process.
void RunSession(const uint8_t* data, size_t size) {
    const bool run = (data[0] & 1) == 0;
    const bool storedBefore = run || (data[0] & 2);
    const size_t len = 1 + data[1] % 12;
    std::string password;
    size_t p = 2;
    for (size_t i = 0; i < len; ++i) {
        const uint8_t c = p < size ? data[p++] : static_cast<uint8_t>(i);
        password += c && std::strchr(kPasswordChars, c)
                        ? static_cast<char>(c)
                        : kPasswordChars[c % (sizeof kPasswordChars - 1)];
    }

    const std::filesystem::path dir = zfuzz::ScratchDir() / std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    zp::Config config;
    config.settingsDir = dir.string();
    config.screenWidth = kWidth;
    config.screenHeight = kHeight;
    config.helpAvailable = data[0] & 4;
    {
        zp::System sys(config, &ZandrelResources());
        auto session =
            std::make_unique<Session>(run, password, std::vector<uint8_t>(data + p, data + size));
        Session& s = *session;
        sys.SetBackend(std::move(session));
        // The settings as a person left them, written through the settings service.
        sys.ini().Write("ScreenSaver.Zandrel", "PWProtected", run || (data[0] & 8) ? "1" : "0",
                        "control.ini");
        if (storedBefore)
            sys.ini().Write("ScreenSaver", "Password", Stored(password).c_str(), "control.ini");
        char cmd[4];
        std::strcpy(cmd, run ? "/s" : "/c");
        try {
            WINMAIN(sys.moduleInstance(), 0, cmd, SW_SHOWNORMAL);
        } catch (const zp::ForcedStop&) {
            zfuzz::Finding("the module was stopped");
        }
        if (std::getenv("ZFUZZ_TRACE"))  // to follow a finding; the trace shows no password
            for (const std::string& l : sys.trace().Lines())
                if (l.find("Password") == std::string::npos)
                    std::fprintf(stderr, "%s\n", l.c_str());
        s.CheckEnd(sys);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

uint8_t* SharedCounters() {
    static uint8_t* shared = [] {
        const size_t n = static_cast<size_t>(g_countersStop - g_countersStart);
        void* m =
            ::mmap(nullptr, n ? n : 1, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) zfuzz::Finding("cannot share the coverage counters");
        return static_cast<uint8_t*>(m);
    }();
    return shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t n = static_cast<size_t>(g_countersStop - g_countersStart);
    uint8_t* shared = SharedCounters();
    (void)zfuzz::ScratchDir();  // made here, so that the children share it and it goes at exit
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) zfuzz::Finding("fork failed");
    if (child == 0) {
        ::signal(SIGALRM, SIG_DFL);
        ::alarm(60);  // a session that hangs dies of the alarm
        RunSession(data, size);
        if (n) std::memcpy(shared, g_countersStart, n);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        zfuzz::Finding("the session died of signal", std::to_string(WTERMSIG(status)));
    if (WEXITSTATUS(status) != 0)
        zfuzz::Finding("the session failed with exit code", std::to_string(WEXITSTATUS(status)));
    if (n) std::memcpy(g_countersStart, shared, n);
    return 0;
}
