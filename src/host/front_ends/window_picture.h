// Puts scanned-out frames on an SDL renderer: one upload of the frame as
// colours per new frame, every scaling step done by the renderer.
#pragma once

#include <SDL.h>

#include "host/cli/cli.h"
#include "host/front_ends/window_scaling.h"
#include "pc/vga.h"

namespace host {

class WindowPicture {
public:
    // Throws std::runtime_error when the renderer cannot make its textures.
    WindowPicture(SDL_Renderer* renderer, Scaling mode);
    ~WindowPicture();
    WindowPicture(const WindowPicture&) = delete;
    WindowPicture& operator=(const WindowPicture&) = delete;

    // Turns the frame's indices into colours in the picture texture.
    void upload(const pc::Frame& frame);
    // Draws the last uploaded frame to fit the renderer's output (without
    // presenting it).
    void draw();
    // The renderer lost what its target textures held (SDL_RENDER_TARGETS_RESET).
    void targets_lost() { magnified_stale_ = true; }

private:
    void prepare_magnified(Size size);

    SDL_Renderer* renderer_;
    Scaling mode_;
    Size max_texture_;
    SDL_Texture* picture_ = nullptr;
    SDL_Texture* magnified_ = nullptr;  // sharp: the whole-multiple picture
    Size magnified_size_;
    bool magnified_stale_ = true;  // a frame came since it was made
};

}  // namespace host
