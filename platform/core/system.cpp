// system.cpp — construction, teardown and accounting of the emulated system.
#include "core/system.h"

#include <cassert>
#include <sstream>

#include "dialog/dialogs.h"
#include "gdi/gdi.h"
#include "host/backend.h"
#include "ini/ini.h"
#include "res/resources.h"
#include "sound/sound.h"
#include "user/user.h"

namespace zp {

namespace {
System* g_current = nullptr;
// The instance handle's object: any non-null address will do.
int g_instanceObject = 0;
}  // namespace

System& Sys() {
    assert(g_current && "no emulated system is running");
    return *g_current;
}

bool HasSys() { return g_current != nullptr; }

System::System(Config config, const ResourceImage* image)
    : config_(std::move(config)), trace_([this] { return now_; }) {
    assert(!g_current && "only one emulated system at a time");
    g_current = this;
    hInstance_ = handles_.Add(Kind::Instance, &g_instanceObject);
    res_ = std::make_unique<Resources>(*this, image);
    ini_ = std::make_unique<Ini>(*this);
    sound_ = std::make_unique<SoundPlayer>(*this);
    gdi_ = std::make_unique<Gdi>(*this);
    user_ = std::make_unique<User>(*this);
    dialogs_ = std::make_unique<Dialogs>(*this);
}

System::~System() {
    backend_.reset();
    dialogs_.reset();
    user_.reset();
    gdi_.reset();
    sound_.reset();
    ini_.reset();
    res_.reset();
    g_current = nullptr;
}

void System::SetBackend(std::unique_ptr<Backend> backend) { backend_ = std::move(backend); }

Holdings System::Held() const {
    Holdings h;
    res_->Hold(h);
    sound_->Hold(h);
    gdi_->Hold(h);
    user_->Hold(h);
    dialogs_->Hold(h);
    return h;
}

std::string Holdings::Describe() const {
    std::ostringstream o;
    o << "windows=" << windows << " dcs=" << dcs << " gdiObjects=" << gdiObjects
      << " resourceLocks=" << resourceLocks << " resourcesLoaded=" << resourcesLoaded
      << " timers=" << timers << " hooks=" << hooks << " procInstances=" << procInstances
      << " classes=" << classes;
    return o.str();
}

}  // namespace zp
