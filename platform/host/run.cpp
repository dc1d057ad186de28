// run.cpp — running the module under a host, and the headless run for tests.
#include "host/run.h"

#include <iostream>
#include <sstream>

#include "gdi/gdi.h"
#include "host/desktop.h"
#include "host/faces.h"
#include "host/script.h"
#include "res/resources.h"
#include "sound/sound.h"

namespace zp {

// Runs the module's entry between a traced start and exit, and can build a whole headless system
// around that for one call. RunModule needs a System with its backend already installed; it hands
// the module's exit code to that backend, whose Finish decides the code returned. RunHeadless
// prepares script, face, System and desktop in that order, calls RunModule, then copies the
// results out while the System still exists.
int RunModule(System& sys, EntryFn entry, const std::string& cmdLine, HostOptions& opts) {
    if (!opts.tracePath.empty() && !sys.trace().OpenFile(opts.tracePath)) {
        std::cerr << "zandrel: cannot write the trace file " << opts.tracePath << " ("
                  << sys.trace().FileError() << ")\n";
        return 2;
    }
    // Without history the trace lines are not kept in memory, and the sound time line is kept only
    // when a WAV is to be written from it.
    if (!opts.keepHistory) {
        sys.trace().KeepLines(false);
        sys.sound().KeepTimeLine(!opts.audioPath.empty());
    }
    sys.trace().Line("start %s", Trace::Quote(cmdLine).c_str());

    // The module may write into its command line, as it could on the old platform.
    std::vector<char> line(cmdLine.begin(), cmdLine.end());
    line.push_back('\0');
    // Another instance of the module, when the configuration pretends one runs.
    int previousObject = 0;
    HINSTANCE previous = 0;
    if (sys.config().previousInstance)
        previous = sys.handles().Add(Kind::Instance, &previousObject);

    int code = 0;
    try {
        code = entry(sys.moduleInstance(), previous, line.data(), SW_SHOWNORMAL);
    } catch (const ForcedStop& stop) {
        code = stop.exitCode;
    }
    // The handle was made over previousObject, a local of this function, so it must be gone before
    // the return.
    if (previous) sys.handles().Remove(previous);
    sys.InputAwaited();  // what the module's last action left to say is said
    sys.trace().Line("exit %d", code);
    return sys.backend().Finish(sys, code);
}

RunResult RunHeadless(EntryFn entry, const ResourceImage& image, Config config, std::string cmdLine,
                      std::string scriptText, HostOptions opts) {
    RunResult r;
    ScriptResult script = ParseScript(scriptText, config.screenWidth, config.screenHeight);
    if (!script.ok) {
        r.exitCode = 2;
        r.errors =
            "zandrel: script line " + std::to_string(script.errorLine) + ": " + script.error + "\n";
        return r;
    }
    // The face and the System are both given these streams, so they are declared first and outlive
    // them.
    std::ostringstream out, err;
    opts.backend = BackendKind::Headless;
    // This comes before the System because config is moved into it on the next line.
    auto face = OpenFace(opts, config, std::move(script.events), out, err);
    System sys(std::move(config), &image);
    sys.SayTo(&err);
    PrepareDesktop(sys, err);
    face->Attach(sys);
    sys.SetBackend(std::move(face));
    r.exitCode = RunModule(sys, entry, cmdLine, opts);
    r.endMs = sys.Now();
    r.held = sys.Held();
    // These are empty of history when opts.keepHistory was false, since RunModule then tells the
    // trace not to keep its lines.
    r.trace = sys.trace().Lines();
    if (opts.captureScreen) {
        const Framebuffer& fb = sys.gdi().Screen();
        r.screenWidth = fb.Width();
        r.screenHeight = fb.Height();
        r.screen.assign(fb.Pixels(), fb.Pixels() + static_cast<size_t>(fb.Width()) * fb.Height());
    }
    r.output = out.str();
    r.errors = err.str();
    return r;
}

}  // namespace zp
