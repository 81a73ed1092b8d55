// Puts scanned-out frames on an SDL renderer: one upload of the frame as
// colours per new frame, every scaling step done by the renderer.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>

#include "cli.h"
#include "pc/vga.h"
#include "window_scaling.h"

namespace host {

class WindowPresenter {
public:
    // Throws std::runtime_error when the renderer cannot make its textures.
    WindowPresenter(SDL_Renderer* renderer, Scaling mode);
    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Turns the frame's indices into colours in the picture texture.
    void upload(const pc::Frame& frame);
    // Draws the last uploaded frame to fit the renderer's output (without
    // presenting it).
    void draw();

private:
    void prepare_magnified(Size size);

    SDL_Renderer* renderer_;
    Scaling mode_;
    Size max_texture_;
    SDL_Texture* picture_ = nullptr;
    SDL_Texture* magnified_ = nullptr;  // sharp: the whole-multiple picture
    Size magnified_size_;
    std::array<uint8_t, 768> dac_{};
    std::array<uint32_t, 256> colours_{};
    bool colours_valid_ = false;
};

}  // namespace host
