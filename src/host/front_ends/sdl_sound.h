// The card's output through an SDL audio device.
//
// The card gives 16-bit stereo at its own 49,716 Hz; SDL converts to whatever
// the device plays. A little silence first absorbs the jitter of frame
// pacing; with more than about 40 ms waiting new sound is dropped, so the
// sound never trails the picture by much more than 50 ms.
//
// The level (volume, mute, and the fades around a pause) is applied here,
// to what the device plays only: captures keep the card's own samples. Every
// change of level is a short ramp, so it never clicks.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class SdlSound {
public:
    SdlSound() = default;
    ~SdlSound();
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    // Opens the default device; "" on success, else why there is none.
    std::string open();
    void close();
    bool is_open() const { return device_ != 0; }
    void queue(const int16_t* samples, size_t frames);

    // The level, 0 to 1, reached over the next few milliseconds of sound.
    void set_level(double level) { target_ = level; }
    // Waits the lead-in again (after a pause, when the device has run dry).
    void restart();

private:
    SDL_AudioDeviceID device_ = 0;
    double level_ = 1.0;  // the level of the last sample queued
    double target_ = 1.0;
    std::vector<int16_t> scaled_;
};

}  // namespace host
