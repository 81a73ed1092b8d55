// The card's sound queued to an SDL audio device, never far behind the picture.
#include "host/front_ends/sdl_sound.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "pc/clock.h"

namespace host {

namespace {
constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * 2;
constexpr uint16_t kDeviceBufferFrames = 512;  // about 10 ms
constexpr uint32_t kLeadInFrames = pc::kOplSampleHz * 20 / 1000;
constexpr uint32_t kMaxQueuedFrames = pc::kOplSampleHz * 40 / 1000;
}  // namespace

SdlSound::~SdlSound() { close(); }

void SdlSound::close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

namespace {

// Sound libraries probing for a device that is not there (ALSA on a machine
// without a card) print pages of complaints on stderr; a missing device is
// no error here, so they are kept quiet while SDL looks.
class QuietStderr {
public:
    QuietStderr() : saved_(::dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

}  // namespace

bool SdlSound::open() {
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = int(pc::kOplSampleHz);
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = kDeviceBufferFrames;
    // No allowed changes: SDL resamples from 49,716 Hz to the device itself.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) return false;
    const std::vector<uint8_t> silence(kLeadInFrames * kBytesPerFrame, 0);
    SDL_QueueAudio(device_, silence.data(), uint32_t(silence.size()));
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlSound::queue(const int16_t* samples, size_t frames) {
    if (!device_) return;
    const uint32_t queued = SDL_GetQueuedAudioSize(device_) / kBytesPerFrame;
    if (queued >= kMaxQueuedFrames) return;
    frames = std::min<size_t>(frames, kMaxQueuedFrames - queued);
    SDL_QueueAudio(device_, samples, uint32_t(frames * kBytesPerFrame));
}

}  // namespace host
