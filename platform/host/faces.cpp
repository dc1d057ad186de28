// faces.cpp — the faces this build has, the choice among them, and the watchdog and the
// recorder around the chosen one. The only file of the host that knows what was built.
#include "host/faces.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "core/system.h"
#include "host/headless.h"
#ifdef __EMSCRIPTEN__
#include "host/web.h"
#endif

// The live face's opener, when the live face is linked into this program (the tests); the
// program itself loads it from the module beside it (live.cmake).
extern "C" zp::FaceOpener zandrel_live_face_opener() __attribute__((weak));

namespace zp {

namespace {

std::optional<OpenedFace> OpenHeadless(FaceArgs& args, std::string*) {
    auto face = std::make_unique<HeadlessBackend>(std::move(args.script), args.err);
    // Nobody is there to press Escape: it comes the given seconds after the script's end.
    const uint32_t escapeAt = face->ScriptEndMs() + args.options.seconds * 1000;
    return OpenedFace{std::move(face), nullptr, escapeAt};
}

#ifdef ZANDREL_HAVE_SDL2
// The module file of the live face: zandrel-live.so in the program's own folder.
std::string LiveModulePath() {
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    dir = dir.substr(0, dir.find_last_of('/') + 1);
    return dir + "zandrel-live.so";
}

// Loads the live face (SDL and everything below it) only now that it is chosen. The module
// stays loaded for the rest of the process: the face's code runs until the very end.
std::optional<OpenedFace> OpenLive(FaceArgs& args, std::string* why) {
    FaceOpener open = zandrel_live_face_opener ? zandrel_live_face_opener() : nullptr;
    if (!open) {
        const std::string path = LiveModulePath();
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        using Getter = FaceOpener (*)();
        auto get = module ? reinterpret_cast<Getter>(::dlsym(module, "zandrel_live_face_opener"))
                          : nullptr;
        if (!get) {
            const char* e = ::dlerror();
            if (why) *why = "the live face " + path + " cannot be loaded (" + (e ? e : "?") + ")";
            return std::nullopt;
        }
        open = get();
    }
    return open(args, why);
}
#endif

#ifdef __EMSCRIPTEN__
std::optional<OpenedFace> OpenWeb(FaceArgs& args, std::string*) {
    auto web = std::make_unique<WebBackend>();
    WebBackend* raw = web.get();
    OpenedFace face{std::move(web), [raw](System& sys) { raw->Attach(sys); }, std::nullopt};
    // A person ends a run in the page; the watchdog presses Escape only when seconds were given.
    if (args.options.secondsGiven) face.escapeAtMs = args.options.seconds * 1000;
    return face;
}
#endif

struct FaceEntry {
    BackendKind kind;
    const char* name;  // as ZANDREL_BACKEND names it
    FaceOpener open;
};

// Every face of this build.
constexpr FaceEntry kFaces[] = {
    {BackendKind::Headless, "headless", &OpenHeadless},
#ifdef ZANDREL_HAVE_SDL2
    {BackendKind::Live, "live", &OpenLive},
#endif
#ifdef __EMSCRIPTEN__
    {BackendKind::Web, "web", &OpenWeb},
#endif
};

const FaceEntry* EntryOf(BackendKind kind) {
    for (const FaceEntry& f : kFaces)
        if (f.kind == kind) return &f;
    return nullptr;
}

}  // namespace

bool FaceBuilt(BackendKind kind) { return EntryOf(kind) != nullptr; }

bool LiveBackendBuilt() { return FaceBuilt(BackendKind::Live); }

HostedBackend::HostedBackend(OpenedFace face, const HostOptions& options, std::ostream& out,
                             std::ostream& err)
    : face_(std::move(face)), recorder_(options, out, err) {
    if (face_.escapeAtMs) watchdog_.emplace(*face_.escapeAtMs, err);
}

void HostedBackend::Attach(System& sys) {
    if (face_.attach) face_.attach(sys);
}

void HostedBackend::Wait(System& sys, uint32_t untilMs, std::vector<InputEvent>& out) {
    if (!watchdog_) {
        face_.backend->Wait(sys, untilMs, out);
        return;
    }
    if (watchdog_->Check(sys, true, out)) return;
    face_.backend->Wait(sys, std::min(untilMs, watchdog_->Deadline()), out);
    watchdog_->Check(sys, out.empty(), out);
}

void HostedBackend::Present(System& sys) {
    face_.backend->Present(sys);
    recorder_.Present(sys);
}

int HostedBackend::Finish(System& sys, int exitCode) {
    const int code = face_.backend->Finish(sys, exitCode);
    return recorder_.Finish(sys) ? code : 2;
}

std::unique_ptr<HostedBackend> OpenFace(HostOptions& options, Config& config,
                                        std::vector<ScriptEvent> script, std::ostream& out,
                                        std::ostream& err) {
    FaceArgs args{options, config, std::move(script), err};
    std::string why;
    std::optional<OpenedFace> face;
    const FaceEntry* entry = EntryOf(options.backend);
    if (entry) face = entry->open(args, &why);
    if (!face && options.backend != BackendKind::Headless) {
        if (options.backendChosen) {
            err << "zandrel: ZANDREL_BACKEND=" << (entry ? entry->name : "?") << ": " << why
                << "\n";
            return nullptr;
        }
        // A daemon that handed its window waits for a picture there, not for a headless run.
        if (options.hostWindow) {
            err << "zandrel: " << why << "\n";
            return nullptr;
        }
        err << "zandrel: " << why << "; running headless\n";
        options.backend = BackendKind::Headless;
        face = OpenHeadless(args, &why);
    }
    if (!face) return nullptr;
    return std::make_unique<HostedBackend>(std::move(*face), options, out, err);
}

}  // namespace zp
