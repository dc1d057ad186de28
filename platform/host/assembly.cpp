// assembly.cpp — where the emulated system is put together: the one place that knows every
// subsystem, so the core below them names them only. Built in the order of system.h, torn
// down in reverse.
#include "core/backend.h"
#include "core/system.h"
#include "dialog/dialogs.h"
#include "gdi/gdi.h"
#include "ini/ini.h"
#include "res/resources.h"
#include "sound/sound.h"
#include "user/user.h"

namespace zp {

System::System(Config config, const ResourceImage* image)
    : config_(std::move(config)), trace_([this] { return now_; }) {
    Attach();
    res_ = std::make_unique<Resources>(*this, image);
    ini_ = std::make_unique<Ini>(*this);
    sound_ = std::make_unique<SoundPlayer>(*this);
    gdi_ = std::make_unique<Gdi>(*this);
    user_ = std::make_unique<User>(*this);
    dialogs_ = std::make_unique<Dialogs>(*this);
    inputAwaited_ = [this] { ini_->ActionDone(); };
}

System::~System() {
    InputAwaited();
    inputAwaited_ = nullptr;
    backend_.reset();
    dialogs_.reset();
    user_.reset();
    gdi_.reset();
    sound_.reset();
    ini_.reset();
    res_.reset();
    Detach();
}

Holdings System::Held() const {
    Holdings h;
    res_->Hold(h);
    sound_->Hold(h);
    gdi_->Hold(h);
    user_->Hold(h);
    dialogs_->Hold(h);
    return h;
}

}  // namespace zp
