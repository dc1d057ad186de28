// live_audio.cpp — the sound's thread: it opens the device, writes the mixer's samples to it
// while a sound plays, and closes it.
#include "host/live_audio.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "host/host_options.h"

namespace zp {

std::unique_ptr<SoundOpener> ChooseSoundOpener(
    const HostOptions& opts, const std::function<std::unique_ptr<SoundOpener>()>& faceOwn) {
    if (!opts.soundFile.empty()) return FileSoundOpener(opts.soundFile);
    return faceOwn();
}

LiveAudio::LiveAudio(std::ostream& err, std::unique_ptr<SoundOpener> opener)
    : err_(err), opener_(std::move(opener)) {}

LiveAudio::~LiveAudio() {
    Stop();
    if (thread_.joinable()) thread_.join();
}

void LiveAudio::Play(const SoundPlayer::Segment& s, uint32_t nowMs) {
    wanted_ = s;
    ++wantedCount_;
    if (missing_) return;
    if (!thread_.joinable()) {
        StartThread();
        return;
    }
    // While the device is opening, Poll starts the sound once it is open; while it is
    // closing, Poll opens it again once it is closed.
    std::lock_guard<std::mutex> hold(lock_);
    if (!stop_ && (phase_ == Phase::Opened || phase_ == Phase::Playing)) StartMixer(nowMs);
}

void LiveAudio::Stop() {
    wanted_ = {};
    if (!thread_.joinable()) return;
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
    mixer_.Stop();
    wake_.notify_all();
}

void LiveAudio::Poll(uint32_t nowMs) {
    if (!thread_.joinable()) return;
    std::unique_lock<std::mutex> hold(lock_);
    if (phase_ == Phase::Opened && !stop_) {
        StartMixer(nowMs);
        return;
    }
    if (phase_ != Phase::Ended) return;
    const std::string trouble = trouble_;
    const bool playedToItsEnd = played_ == wantedCount_;
    hold.unlock();
    thread_.join();
    if (!trouble.empty()) {
        Fail(trouble);
        return;
    }
    // A sound started while the device was closing plays on a device opened anew.
    const SoundPlayer::Segment& s = wanted_;
    if (s.samples && !playedToItsEnd && (s.loop || nowMs < s.endMs)) StartThread();
}

void LiveAudio::StartThread() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        phase_ = Phase::Opening;
        stop_ = false;
        trouble_.clear();
        mixer_.Stop();
    }
    try {
        thread_ = std::thread(&LiveAudio::Run, this);
    } catch (const std::system_error& e) {
        phase_ = Phase::Ended;
        Fail(std::string("zandrel: no sound device (no thread for it: ") + e.what() +
             "); playing silently");
    }
}

void LiveAudio::StartMixer(uint32_t nowMs) {
    const SoundPlayer::Segment& s = wanted_;
    if (!s.samples || (!s.loop && nowMs >= s.endMs)) {
        // Its time is over already: the device closes without playing it.
        mixer_.Stop();
        stop_ = true;
        wake_.notify_all();
        return;
    }
    // Where the sound is by now on the module's time line, in output samples.
    const uint64_t from =
        (static_cast<uint64_t>(nowMs - std::min(nowMs, s.startMs)) * SoundPlayer::kMixRate) / 1000;
    mixer_.Start(s, from);
    playing_ = wantedCount_;
    phase_ = Phase::Playing;
    wake_.notify_all();
}

void LiveAudio::Run() {
    std::string why;
    std::unique_ptr<SoundDevice> device =
        opener_->Open(SoundPlayer::kMixRate, kBufferSamples, &why);
    std::unique_lock<std::mutex> hold(lock_);
    if (!device) {
        trouble_ = "zandrel: no sound device (" + (why.empty() ? "none found" : why) +
                   "); playing silently";
        hold.unlock();
        opener_->ThreadEnds();
        hold.lock();
        phase_ = Phase::Ended;
        return;
    }
    phase_ = Phase::Opened;
    wake_.wait(hold, [&] { return stop_ || phase_ == Phase::Playing; });
    std::vector<int16_t> buffer(kBufferSamples);
    bool played = false;
    while (!stop_) {
        if (!mixer_.Playing()) {
            played_ = playing_;
            played = true;
            break;
        }
        mixer_.Fill(buffer.data(), buffer.size());
        hold.unlock();
        const bool written = device->Write(buffer.data(), buffer.size(), &why);
        hold.lock();
        if (!written) {
            trouble_ = "zandrel: the sound device failed (" + why + "); playing silently";
            break;
        }
    }
    phase_ = Phase::Ending;
    hold.unlock();
    if (played) device->Drain();
    device.reset();
    opener_->ThreadEnds();
    hold.lock();
    phase_ = Phase::Ended;
}

void LiveAudio::Fail(const std::string& line) {
    missing_ = true;
    err_ << line << "\n";
}

}  // namespace zp
