// faces.cpp — the faces this build has, the choice among them, and the watchdog and the
// recorder around the chosen one. The only file of the host that knows what was built.
#include "host/faces.h"

#include <algorithm>

#include "core/system.h"
#include "host/headless.h"
#ifdef ZANDREL_HAVE_SDL2
#include "host/live.h"
#endif
#ifdef __EMSCRIPTEN__
#include "host/web.h"
#endif

namespace zp {

namespace {

std::optional<OpenedFace> OpenHeadless(FaceArgs& args, std::string*) {
    auto face = std::make_unique<HeadlessBackend>(std::move(args.script), args.err);
    // Nobody is there to press Escape: it comes the given seconds after the script's end.
    const uint32_t escapeAt = face->ScriptEndMs() + args.options.seconds * 1000;
    return OpenedFace{std::move(face), nullptr, escapeAt};
}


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
    {BackendKind::Live, "live", &OpenLiveFace},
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
        err << "zandrel: " << why << "; running headless\n";
        options.backend = BackendKind::Headless;
        face = OpenHeadless(args, &why);
    }
    if (!face) return nullptr;
    return std::make_unique<HostedBackend>(std::move(*face), options, out, err);
}

}  // namespace zp
