// The window's picture: on a GPU's renderer, the frame uploaded once as
// colours and scaled by the renderer in the way the chosen mode asks; else
// scaled on the CPU into the window's surface, the changed lines only.
#include "host/front_ends/window_picture.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/front_ends/picture_scaler.h"
#include "host/outputs/dac_colours.h"

namespace host {

namespace {

constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;

SDL_Texture* make_texture(SDL_Renderer* renderer, int access, Size size, SDL_ScaleMode scale) {
    SDL_Texture* t = SDL_CreateTexture(renderer, kFormat, access, size.w, size.h);
    if (!t) throw std::runtime_error(std::string("cannot make a texture: ") + SDL_GetError());
    SDL_SetTextureScaleMode(t, scale);
    // The picture is opaque: a texture with an alpha channel would otherwise
    // be blended, which SDL's software renderer does pixel by pixel.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    return t;
}

SDL_Rect sdl_rect(const Rect& r) { return {r.x, r.y, r.w, r.h}; }

class RendererPicture final : public WindowPicture {
public:
    RendererPicture(SDL_Renderer* renderer, Scaling mode);
    ~RendererPicture() override;
    RendererPicture(const RendererPicture&) = delete;
    RendererPicture& operator=(const RendererPicture&) = delete;

    void upload(const pc::Frame& frame) override;
    void present() override;
    void invalidate() override { magnified_stale_ = true; }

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

RendererPicture::RendererPicture(SDL_Renderer* renderer, Scaling mode) : renderer_(renderer), mode_(mode) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    // 0 means the renderer names no limit.
    max_texture_ = {info.max_texture_width > 0 ? info.max_texture_width : 16384,
                    info.max_texture_height > 0 ? info.max_texture_height : 16384};
    picture_ = make_texture(renderer_, SDL_TEXTUREACCESS_STREAMING, {pc::Frame::kWidth, pc::Frame::kHeight},
                            mode_ == Scaling::smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

RendererPicture::~RendererPicture() {
    if (magnified_) SDL_DestroyTexture(magnified_);
    if (picture_) SDL_DestroyTexture(picture_);
}

void RendererPicture::upload(const pc::Frame& frame) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) != 0) return;
    frame_to_argb32(frame, static_cast<uint8_t*>(pixels), size_t(pitch));
    SDL_UnlockTexture(picture_);
    magnified_stale_ = true;
}

void RendererPicture::prepare_magnified(Size size) {
    if (magnified_ && magnified_size_ == size) return;
    if (magnified_) SDL_DestroyTexture(magnified_);
    magnified_ = nullptr;
    magnified_ = make_texture(renderer_, SDL_TEXTUREACCESS_TARGET, size, SDL_ScaleModeLinear);
    magnified_size_ = size;
    magnified_stale_ = true;
}

void RendererPicture::present() {
    Size out;
    SDL_GetRendererOutputSize(renderer_, &out.w, &out.h);
    const PictureLayout layout = layout_picture(mode_, out, max_texture_);
    SDL_Texture* source = picture_;
    if (layout.magnified.w > 0) {
        // The whole-multiple picture is made again only for a new frame or
        // a new window size, not when the window merely needs repainting.
        prepare_magnified(layout.magnified);
        if (magnified_stale_) {
            SDL_SetRenderTarget(renderer_, magnified_);
            SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            magnified_stale_ = false;
        }
        source = magnified_;
    }
    // Only the bars beside the picture need black: clearing the whole
    // window would touch every pixel twice.
    const Rect& p = layout.picture;
    if (p.x > 0 || p.y > 0 || p.w < out.w || p.h < out.h) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        const SDL_Rect bars[4] = {{0, 0, out.w, p.y},
                                  {0, p.y + p.h, out.w, out.h - p.y - p.h},
                                  {0, p.y, p.x, p.h},
                                  {p.x + p.w, p.y, out.w - p.x - p.w, p.h}};
        SDL_RenderFillRects(renderer_, bars, 4);
    }
    const SDL_Rect dst = sdl_rect(p);
    SDL_RenderCopy(renderer_, source, nullptr, &dst);
    SDL_RenderPresent(renderer_);
}

// The window's own pixels, drawn by the CPU. Where the surface's pixels are
// not 32-bit X R G B, the picture is drawn into a surface of its own and
// copied over (SDL converts), the changed rows only.
class SurfacePicture final : public WindowPicture {
public:
    SurfacePicture(SDL_Window* window, Scaling mode) : window_(window), scaler_(mode) {}
    ~SurfacePicture() override {
        if (canvas_) SDL_FreeSurface(canvas_);
    }
    SurfacePicture(const SurfacePicture&) = delete;
    SurfacePicture& operator=(const SurfacePicture&) = delete;

    void upload(const pc::Frame& frame) override { scaler_.take(frame); }
    void invalidate() override { everything_ = true; }

    void present() override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return;
        if (surface != surface_) {
            surface_ = surface;
            everything_ = true;
        }
        SDL_Surface* target = takes_our_pixels(surface) ? surface : canvas(surface);
        if (!target) return;
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
        const std::vector<Rect> drawn = scaler_.draw(static_cast<uint32_t*>(target->pixels), size_t(target->pitch),
                                                     {target->w, target->h}, everything_);
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        everything_ = false;
        if (drawn.empty()) return;
        rects_.clear();
        for (const Rect& r : drawn) {
            SDL_Rect from = sdl_rect(r), to = from;
            if (target != surface) SDL_BlitSurface(target, &from, surface, &to);
            rects_.push_back(from);
        }
        SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
    }

private:
    static bool takes_our_pixels(const SDL_Surface* s) {
        return s->format->format == SDL_PIXELFORMAT_RGB888 || s->format->format == kFormat;
    }

    // A surface of the window's size in our format (made again for a new size).
    SDL_Surface* canvas(const SDL_Surface* surface) {
        if (canvas_ && canvas_->w == surface->w && canvas_->h == surface->h) return canvas_;
        if (canvas_) SDL_FreeSurface(canvas_);
        canvas_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, kFormat);
        if (canvas_) SDL_SetSurfaceBlendMode(canvas_, SDL_BLENDMODE_NONE);
        everything_ = true;
        return canvas_;
    }

    SDL_Window* window_;
    PictureScaler scaler_;
    SDL_Surface* surface_ = nullptr;  // the window's, when last drawn
    SDL_Surface* canvas_ = nullptr;
    bool everything_ = true;
    std::vector<SDL_Rect> rects_;
};

}  // namespace

std::unique_ptr<WindowPicture> renderer_picture(SDL_Renderer* renderer, Scaling mode) {
    return std::make_unique<RendererPicture>(renderer, mode);
}

std::unique_ptr<WindowPicture> surface_picture(SDL_Window* window, Scaling mode) {
    return std::make_unique<SurfacePicture>(window, mode);
}

bool renders_on_cpu(const SDL_RendererInfo& info, const char* gl_renderer) {
    if (info.flags & SDL_RENDERER_SOFTWARE) return true;
    if (!gl_renderer) return false;
    // Mesa's names for its rasterizers that run on the CPU: "llvmpipe (LLVM
    // 15.0.6, 256 bits)", "softpipe", "Software Rasterizer" (swrast).
    const std::string_view name(gl_renderer);
    for (const std::string_view cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (name.find(cpu) != std::string_view::npos) return true;
    return false;
}

bool renders_on_cpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    // SDL's OpenGL renderers ("opengl", "opengles2") leave their context
    // current on this thread; glGetString is looked up there, so retrace
    // links no GL library of its own.
    const char* gl_renderer = nullptr;
    if (std::string_view(info.name ? info.name : "").substr(0, 6) == "opengl") {
        using GetString = const unsigned char* (*)(unsigned);
        constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER
        if (auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
            gl_renderer = reinterpret_cast<const char*>(get(kGlRenderer));
    }
    return renders_on_cpu(info, gl_renderer);
}

}  // namespace host
