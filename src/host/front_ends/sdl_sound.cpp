// The card's sound queued to an SDL audio device, never far behind the picture.
#include "host/front_ends/sdl_sound.h"

#include <algorithm>
#include <vector>

#include "host/front_ends/quiet_stderr.h"
#include "pc/clock.h"

namespace host {

namespace {
constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * 2;
constexpr uint16_t kDeviceBufferFrames = 512;  // about 10 ms
constexpr uint32_t kLeadInFrames = pc::kOplSampleHz * 20 / 1000;
constexpr uint32_t kMaxQueuedFrames = pc::kOplSampleHz * 40 / 1000;
// A change of level takes 5 ms: quick to the ear, no step to click.
constexpr double kRampPerFrame = 1000.0 / (5.0 * pc::kOplSampleHz);
}  // namespace

SdlSound::~SdlSound() { close(); }

void SdlSound::close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

std::string SdlSound::open() {
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
    SDL_AudioSpec want{};
    want.freq = int(pc::kOplSampleHz);
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = kDeviceBufferFrames;
    // No allowed changes: SDL resamples from 49,716 Hz to the device itself.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) return SDL_GetError();
    restart();
    SDL_PauseAudioDevice(device_, 0);
    return "";
}

void SdlSound::restart() {
    if (!device_) return;
    const std::vector<uint8_t> silence(kLeadInFrames * kBytesPerFrame, 0);
    SDL_QueueAudio(device_, silence.data(), uint32_t(silence.size()));
}

void SdlSound::queue(const int16_t* samples, size_t frames) {
    if (!device_) return;
    const uint32_t queued = SDL_GetQueuedAudioSize(device_) / kBytesPerFrame;
    if (queued >= kMaxQueuedFrames) return;
    frames = std::min<size_t>(frames, kMaxQueuedFrames - queued);
    if (level_ == 1.0 && target_ == 1.0) {
        SDL_QueueAudio(device_, samples, uint32_t(frames * kBytesPerFrame));
        return;
    }
    scaled_.resize(frames * kChannels);
    for (size_t i = 0; i < frames; ++i) {
        if (level_ < target_) level_ = std::min(target_, level_ + kRampPerFrame);
        if (level_ > target_) level_ = std::max(target_, level_ - kRampPerFrame);
        for (int c = 0; c < kChannels; ++c)
            scaled_[i * kChannels + size_t(c)] = int16_t(samples[i * kChannels + size_t(c)] * level_);
    }
    SDL_QueueAudio(device_, scaled_.data(), uint32_t(frames * kBytesPerFrame));
}

}  // namespace host
