// faces.cpp — the faces this build has, the choice among them, and the watchdog and the
// recorder around the chosen one. The only file of the host that knows what was built.
#include "host/faces.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/system.h"
#include "host/headless.h"
#include "kernel/text.h"
#ifdef __EMSCRIPTEN__
#include "host/web.h"
#endif

// The live faces' openers, when the faces are linked into this program (the tests); the
// program itself loads them from the modules beside it (live.cmake): the face on X11
// (zandrel-live.so) and the face on SDL (zandrel-sdl.so).
extern "C" zp::FaceOpener zandrel_live_face_opener() __attribute__((weak));
extern "C" zp::FaceOpener zandrel_sdl_face_opener() __attribute__((weak));

namespace zp {

namespace {

std::optional<OpenedFace> OpenHeadless(FaceArgs& args, std::string*) {
    auto face = std::make_unique<HeadlessBackend>(std::move(args.script), args.err);
    // Nobody is there to press Escape: it comes the given seconds after the script's end.
    const uint32_t escapeAt = face->ScriptEndMs() + args.options.seconds * 1000;
    return OpenedFace{std::move(face), nullptr, escapeAt};
}

#ifdef ZANDREL_HAVE_LIVE
// A live face's module file, in the program's own folder.
std::string ModulePath(const char* file) {
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    dir = dir.substr(0, dir.find_last_of('/') + 1);
    return dir + file;
}

bool Named(const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v;
}

// The face on X11 draws wherever DISPLAY names a display, unless the desktop is a Wayland one
// (WAYLAND_DISPLAY, with no window handed over: a handed window is an X window) or SDL is
// asked for a video driver of its own (SDL_VIDEODRIVER other than x11); the SDL face draws
// everywhere else.
bool X11Face(const HostOptions& o) {
    if (!Named("DISPLAY")) return false;
    if (o.hostWindow) return true;
    const char* video = std::getenv("SDL_VIDEODRIVER");
    if (video && *video && std::strcmp(video, "x11") != 0) return false;
    return !Named("WAYLAND_DISPLAY");
}

// Loads the chosen live face (Xlib, or SDL and everything below it) only now that it is
// chosen. The module stays loaded for the rest of the process: the face's code runs until the
// very end.
std::optional<OpenedFace> OpenLive(FaceArgs& args, std::string* why) {
    const bool x11 = X11Face(args.options);
    using Getter = FaceOpener (*)();
    Getter linked = x11 ? zandrel_live_face_opener : zandrel_sdl_face_opener;
    FaceOpener open = linked ? linked() : nullptr;
    if (!open) {
        const std::string path = ModulePath(x11 ? "zandrel-live.so" : "zandrel-sdl.so");
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto get = module
                       ? reinterpret_cast<Getter>(::dlsym(
                             module, x11 ? "zandrel_live_face_opener" : "zandrel_sdl_face_opener"))
                       : nullptr;
        if (!get) {
            const char* e = ::dlerror();
            if (why)
                *why = std::string("the live face ") + path + " cannot be loaded (" +
                       (e ? e : "not in this build") + ")";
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

#ifdef ZANDREL_HAVE_LIVE
constexpr bool kLiveBuilt = true;
constexpr FaceOpener kOpenLive = &OpenLive;
#else
constexpr bool kLiveBuilt = false;
constexpr FaceOpener kOpenLive = nullptr;
#endif
#ifdef __EMSCRIPTEN__
constexpr bool kWebBuilt = true;
constexpr FaceOpener kOpenWeb = &OpenWeb;
#else
constexpr bool kWebBuilt = false;
constexpr FaceOpener kOpenWeb = nullptr;
#endif

// Why a face cannot run at this place, or an empty text when it can.
using FaceCheck = std::string (*)(const FacePlace& place);

std::string HeadlessCheck(const FacePlace&) { return {}; }

std::string LiveCheck(const FacePlace& p) {
    // Whoever named the face is told what to use instead.
    const std::string advice = p.ask == FaceAsk::Named ? "; use headless" : "";
    if (!p.liveBuilt) return "this program was built without the live backend (no Xlib)" + advice;
    // A handed window is an X window, found on DISPLAY; the refusal then reads
    // "XSCREENSAVER_WINDOW is set, but DISPLAY is not".
    if (p.ask == FaceAsk::HostWindow) return p.x11Display ? "" : "DISPLAY is not";
    if (!p.display) return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)" + advice;
    if (p.ask == FaceAsk::Automatic && p.script) return "a script asks for a headless run";
    return {};
}

std::string WebCheck(const FacePlace&) {
    return kWebBuilt ? "" : "the web face runs only in the web build, in a browser page";
}

struct FaceEntry {
    BackendKind kind;
    const char* name;  // as ZANDREL_BACKEND names it
    int priority;      // the automatic choice takes the usable face of the highest priority
    FaceCheck check;
    FaceOpener open;  // null when the build does not have the face
};

// Every face there is, built here or not. A browser page is the web build's one place to
// run, so the web face comes first; the live face when a display is there; headless always.
constexpr FaceEntry kFaces[] = {
    {BackendKind::Headless, "headless", 1, &HeadlessCheck, &OpenHeadless},
    {BackendKind::Live, "live", 2, &LiveCheck, kOpenLive},
    {BackendKind::Web, "web", 3, &WebCheck, kOpenWeb},
};

const FaceEntry* EntryOf(BackendKind kind) {
    for (const FaceEntry& f : kFaces)
        if (f.kind == kind) return &f;
    return nullptr;
}

// "headless, live, web": the names the refusal of an unknown face lists.
std::string KnownFaceNames() {
    std::string names;
    for (const FaceEntry& f : kFaces) names += (names.empty() ? "" : ", ") + std::string(f.name);
    return names;
}

}  // namespace

bool FaceBuilt(BackendKind kind) {
    const FaceEntry* entry = EntryOf(kind);
    return entry && entry->open;
}

bool LiveBackendBuilt() { return kLiveBuilt; }

bool ChooseFace(const FacePlace& place, const std::string& named, HostOptions& options,
                std::string* error) {
    options.backendChosen = place.ask == FaceAsk::Named;
    if (place.ask == FaceAsk::Named) {
        const std::string lower = AnsiLowerText(named);
        for (const FaceEntry& f : kFaces) {
            if (lower != f.name) continue;
            const std::string why = f.check(place);
            if (!why.empty()) {
                *error = "ZANDREL_BACKEND=" + named + ": " + why;
                return false;
            }
            options.backend = f.kind;
            return true;
        }
        *error = "ZANDREL_BACKEND=" + named + ": unknown backend (known: " + KnownFaceNames() + ")";
        return false;
    }
    const FaceEntry* best = nullptr;
    for (const FaceEntry& f : kFaces)
        if ((!best || f.priority > best->priority) && f.check(place).empty()) best = &f;
    if (place.ask == FaceAsk::HostWindow && best && best->kind == BackendKind::Headless) {
        // The daemon's window can only be drawn into by the live face.
        *error = "XSCREENSAVER_WINDOW is set, but " + LiveCheck(place);
        return false;
    }
    options.backend = best ? best->kind : BackendKind::Headless;
    return true;
}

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
    if (entry && entry->open) face = entry->open(args, &why);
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
