// Puts scanned-out frames in the window, in one of two ways:
//   on a renderer that scales on a GPU: one upload of the frame as colours
//     per new frame, every scaling step done by the renderer;
//   without one (SDL's software renderer would scale on the CPU): the frame
//     scaled by PictureScaler straight into the window's surface, only the
//     lines that changed, and only those handed to the display.
#pragma once

#include <SDL.h>

#include <memory>

#include "host/cli/cli.h"
#include "host/front_ends/window_scaling.h"
#include "pc/vga.h"

namespace host {

class WindowPicture {
public:
    virtual ~WindowPicture() = default;

    // A new frame to show.
    virtual void upload(const pc::Frame& frame) = 0;
    // Draws the last frame uploaded to fit the window, and shows it.
    virtual void present() = 0;
    // What the window showed is gone (it was exposed or resized, or the
    // renderer lost its target textures): the next present draws it all.
    virtual void invalidate() = 0;
};

// On `renderer`. Throws std::runtime_error when it cannot make its textures.
std::unique_ptr<WindowPicture> renderer_picture(SDL_Renderer* renderer, Scaling mode);

// Into the surface of `window`, which then has no renderer.
std::unique_ptr<WindowPicture> surface_picture(SDL_Window* window, Scaling mode);

// Whether `renderer` does its drawing on the CPU: SDL's software renderer,
// or OpenGL on one of Mesa's software rasterizers (llvmpipe, softpipe,
// swrast), told by the GL_RENDERER string of the renderer's context.
bool renders_on_cpu(SDL_Renderer* renderer);
// The same from what SDL and OpenGL say: `info` of the renderer, and
// `gl_renderer` its GL_RENDERER string (null when it is no OpenGL renderer).
bool renders_on_cpu(const SDL_RendererInfo& info, const char* gl_renderer);

}  // namespace host
