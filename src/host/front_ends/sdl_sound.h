// The card's output through an SDL audio device.
//
// The card gives 16-bit stereo at its own 49,716 Hz; SDL converts to whatever
// the device plays. A little silence first absorbs the jitter of frame
// pacing; with more than about 40 ms waiting new sound is dropped, so the
// sound never trails the picture by much more than 50 ms.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

namespace host {

class SdlSound {
public:
    SdlSound() = default;
    ~SdlSound();
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    // Opens the default device; false when there is none.
    bool open();
    void close();
    bool is_open() const { return device_ != 0; }
    void queue(const int16_t* samples, size_t frames);

private:
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace host
