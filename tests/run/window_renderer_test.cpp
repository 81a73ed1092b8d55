// Which renderers count as drawing on the CPU (the window then scales the
// picture itself): SDL's software renderer and OpenGL on Mesa's software
// rasterizers, told by their GL_RENDERER strings; a GPU's OpenGL is not.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/front_ends/window_picture.h"

namespace {

struct RendererCase {
    const char* sdl_name;
    Uint32 flags;
    const char* gl_renderer;  // null: no OpenGL renderer
    bool on_cpu;
};

class RendersOnCpu : public ::testing::TestWithParam<RendererCase> {};

TEST_P(RendersOnCpu, FromWhatSdlAndOpenGlSay) {
    const RendererCase& c = GetParam();
    SDL_RendererInfo info{};
    info.name = c.sdl_name;
    info.flags = c.flags;
    EXPECT_EQ(host::renders_on_cpu(info, c.gl_renderer), c.on_cpu)
        << c.sdl_name << " / " << (c.gl_renderer ? c.gl_renderer : "-");
}

constexpr Uint32 kAccelerated = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;

INSTANTIATE_TEST_SUITE_P(
    Renderers, RendersOnCpu,
    ::testing::Values(RendererCase{"software", SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE, nullptr, true},
                      RendererCase{"opengl", kAccelerated, "llvmpipe (LLVM 15.0.6, 256 bits)", true},
                      RendererCase{"opengles2", kAccelerated, "llvmpipe (LLVM 15.0.6, 128 bits)", true},
                      RendererCase{"opengl", kAccelerated, "softpipe", true},
                      RendererCase{"opengl", kAccelerated, "Software Rasterizer", true},
                      RendererCase{"opengl", kAccelerated, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                      RendererCase{"opengl", kAccelerated, "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", false},
                      RendererCase{"opengl", kAccelerated, "NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
                      RendererCase{"opengl", kAccelerated, "", false},
                      RendererCase{"direct3d11", kAccelerated, nullptr, false}));

// Under a display without a GPU (the test runs under Xvfb), the renderer SDL
// picks by default, made as the window makes it, draws on the CPU.
TEST(DefaultRenderer, WithoutAGpuDrawsOnTheCpu) {
    if (!std::getenv("RETRACE_TEST_NO_GPU_DISPLAY")) GTEST_SKIP() << "needs a display without a GPU (Xvfb)";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("renderer", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    SDL_RendererInfo info{};
    ASSERT_EQ(SDL_GetRendererInfo(renderer, &info), 0);
    EXPECT_TRUE(host::renders_on_cpu(renderer)) << "SDL chose " << info.name;
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
