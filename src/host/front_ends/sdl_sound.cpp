// The card's sound through an SDL audio device, never far behind the picture.
#include "host/front_ends/sdl_sound.h"

#include <algorithm>

#include "host/front_ends/quiet_stderr.h"
#include "pc/clock.h"

namespace host {

namespace {
constexpr int kChannels = 2;
constexpr uint16_t kDeviceBufferFrames = 512;  // about 10 ms
constexpr size_t kLeadInFrames = pc::kOplSampleHz * 20 / 1000;
constexpr size_t kMaxQueuedFrames = pc::kOplSampleHz * 40 / 1000;
// A change of level takes 5 ms: quick to the ear, no step to click.
constexpr double kRampPerFrame = 1000.0 / (5.0 * pc::kOplSampleHz);
// Where the sound stops, the output falls by 1/e each 1.5 ms (to silence
// within about 15 ms from full scale) instead of jumping to zero.
constexpr double kFallPerFrame = 1.0 - 1000.0 / (1.5 * pc::kOplSampleHz);

// Holds SDL's lock on the device: the device's thread is not in pull().
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) { SDL_LockAudioDevice(device_); }
    ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device_;
};
}  // namespace

SdlSound::~SdlSound() { close(); }

void SdlSound::close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

std::string SdlSound::open() {
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
    ring_.assign(kMaxQueuedFrames * kChannels, 0);
    SDL_AudioSpec want{};
    want.freq = int(pc::kOplSampleHz);
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = kDeviceBufferFrames;
    want.callback = &SdlSound::pull;
    want.userdata = this;
    // No allowed changes: SDL resamples from 49,716 Hz to the device itself.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) return SDL_GetError();
    // Left paused until the lead-in is queued (queue()): a device started
    // now would take its first buffers (a real-time one several at once)
    // while the machine is still being built, and then run dry at the start.
    return "";
}

void SdlSound::queue(const int16_t* samples, size_t frames) {
    if (!device_) return;
    const DeviceLock lock(device_);
    frames = std::min(frames, kMaxQueuedFrames - count_);
    for (size_t i = 0; i < frames; ++i) {
        const size_t at = (first_ + count_ + i) % kMaxQueuedFrames;
        ring_[at * kChannels] = samples[i * kChannels];
        ring_[at * kChannels + 1] = samples[i * kChannels + 1];
    }
    count_ += frames;
    if (!playing_ && count_ >= kLeadInFrames) {
        playing_ = true;
        SDL_PauseAudioDevice(device_, 0);
    }
}

void SdlSound::set_level(double level) {
    if (!device_) return;
    const DeviceLock lock(device_);
    level_ = std::clamp(level, 0.0, 1.0);
}

void SdlSound::hold(bool held) {
    if (!device_) return;
    const DeviceLock lock(device_);
    held_ = held;
    // Released with little waiting, it waits for the lead-in again rather
    // than run dry just after it starts.
    if (!held && count_ < kLeadInFrames) starting_ = true;
}

void SdlSound::discard() {
    if (!device_) return;
    const DeviceLock lock(device_);
    first_ = count_ = 0;
    starting_ = true;
    gain_ = 0.0;
}

void SdlSound::pull(void* self, Uint8* stream, int bytes) {
    static_cast<SdlSound*>(self)->pull(reinterpret_cast<int16_t*>(stream), size_t(bytes) / (kChannels * 2));
}

void SdlSound::pull(int16_t* out, size_t frames) {
    if (starting_ && count_ >= kLeadInFrames) starting_ = false;
    for (size_t i = 0; i < frames; ++i) {
        if (held_ || starting_ || count_ == 0) {
            // No sound to play (held, starting, or run dry): the output falls
            // from where it stood to silence within a few milliseconds, and
            // the sound fades in when it comes back.
            if (!held_ && count_ == 0) starting_ = true;
            gain_ = 0.0;
            for (int c = 0; c < kChannels; ++c) {
                last_[c] *= kFallPerFrame;
                out[i * kChannels + size_t(c)] = int16_t(last_[c]);
            }
            continue;
        }
        if (gain_ < level_) gain_ = std::min(level_, gain_ + kRampPerFrame);
        if (gain_ > level_) gain_ = std::max(level_, gain_ - kRampPerFrame);
        for (int c = 0; c < kChannels; ++c) {
            last_[c] = ring_[first_ * kChannels + size_t(c)] * gain_;
            out[i * kChannels + size_t(c)] = int16_t(last_[c]);
        }
        first_ = (first_ + 1) % kMaxQueuedFrames;
        --count_;
    }
}

}  // namespace host
