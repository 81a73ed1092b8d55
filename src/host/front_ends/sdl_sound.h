// The card's output through an SDL audio device.
//
// The card gives 16-bit stereo at its own 49,716 Hz; SDL converts to whatever
// the device plays. The device takes its sound from a buffer of ours: it is
// started only once the first 20 ms are waiting, starts again after running
// dry only once 20 ms are waiting,
// which absorbs the jitter of frame pacing, and with more than about 40 ms
// waiting new sound is dropped, so the sound never trails the picture by
// much more than 50 ms.
//
// The level (volume, mute) and holding (a pause) are applied as the device
// plays, to what it plays only: captures keep the card's own samples. A
// change of level is a 5 ms ramp; where the sound stops (held, or run dry)
// the output falls smoothly to silence from where it stood, and the sound
// fades in when it comes back, so nothing clicks. A hold keeps the sound not
// yet played, and a release goes on with it, so nothing jumps.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/session/session.h"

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

    // The level, 0 to 1.
    void set_level(double level);
    // Held, the sound stops where it is (the output falling to silence) and
    // keeps what it has not played; released, it fades in from there.
    void hold(bool held);
    // Forgets the sound not yet played (what comes next does not follow it).
    void discard();

private:
    static void pull(void* self, Uint8* stream, int bytes);
    void pull(int16_t* out, size_t frames);

    SDL_AudioDeviceID device_ = 0;
    // The waiting sample frames, a ring; the device's thread takes from it
    // under SDL's device lock.
    std::vector<int16_t> ring_;
    size_t first_ = 0, count_ = 0;
    bool starting_ = true;  // waiting for the lead-in
    bool playing_ = false;  // the device unpaused (once the first lead-in was queued)
    double level_ = 1.0;
    bool held_ = false;
    double gain_ = 0.0;            // where the ramp towards level_ stands
    double last_[2] = {0.0, 0.0};  // the last output, per channel
};

// A presenter that shows the pictures and plays the sound through `sound`
// (no audio device: no sound card).
class SdlSoundPresenter : public Presenter {
public:
    explicit SdlSoundPresenter(SdlSound& sound) : sound_(sound) {}
    bool sound_available() const override { return sound_.is_open(); }
    void play(const int16_t* samples, size_t frames) override { sound_.queue(samples, frames); }
    bool plays_sound() const override { return true; }
    bool shows_pictures() const override { return true; }

protected:
    SdlSound& sound_;
};

// What is said when open() found no device: `why` is what it returned.
inline std::string silent_run_note(const std::string& why) {
    return "no audio device (" + why + "); the intro runs silent";
}

}  // namespace host
