#include "window_presenter.h"

#include <cstring>
#include <stdexcept>

#include "png_writer.h"

namespace host {

namespace {

constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;

SDL_Texture* make_texture(SDL_Renderer* renderer, int access, Size size, SDL_ScaleMode scale) {
    SDL_Texture* t = SDL_CreateTexture(renderer, kFormat, access, size.w, size.h);
    if (!t) throw std::runtime_error(std::string("cannot make a texture: ") + SDL_GetError());
    SDL_SetTextureScaleMode(t, scale);
    return t;
}

SDL_Rect sdl_rect(const Rect& r) { return {r.x, r.y, r.w, r.h}; }

}  // namespace

WindowPresenter::WindowPresenter(SDL_Renderer* renderer, Scaling mode) : renderer_(renderer), mode_(mode) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    // 0 means the renderer names no limit.
    max_texture_ = {info.max_texture_width > 0 ? info.max_texture_width : 16384,
                    info.max_texture_height > 0 ? info.max_texture_height : 16384};
    picture_ = make_texture(renderer_, SDL_TEXTUREACCESS_STREAMING, {pc::Frame::kWidth, pc::Frame::kHeight},
                            mode_ == Scaling::smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

WindowPresenter::~WindowPresenter() {
    if (magnified_) SDL_DestroyTexture(magnified_);
    if (picture_) SDL_DestroyTexture(picture_);
}

void WindowPresenter::upload(const pc::Frame& frame) {
    if (!colours_valid_ || frame.dac != dac_) {
        dac_ = frame.dac;
        const std::array<uint8_t, 768> rgb = widened_palette(frame.dac);
        for (size_t i = 0; i < 256; ++i)
            colours_[i] = 0xFF000000u | uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
        colours_valid_ = true;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < pc::Frame::kHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch));
        const uint8_t* src = frame.pixels.data() + size_t(y) * pc::Frame::kWidth;
        for (int x = 0; x < pc::Frame::kWidth; ++x) row[x] = colours_[src[x]];
    }
    SDL_UnlockTexture(picture_);
}

void WindowPresenter::prepare_magnified(Size size) {
    if (magnified_ && magnified_size_ == size) return;
    if (magnified_) SDL_DestroyTexture(magnified_);
    magnified_ = nullptr;
    magnified_ = make_texture(renderer_, SDL_TEXTUREACCESS_TARGET, size, SDL_ScaleModeLinear);
    magnified_size_ = size;
}

void WindowPresenter::draw() {
    Size out;
    SDL_GetRendererOutputSize(renderer_, &out.w, &out.h);
    const PictureLayout layout = layout_picture(mode_, out, max_texture_);
    SDL_Texture* source = picture_;
    if (layout.magnified.w > 0) {
        prepare_magnified(layout.magnified);
        SDL_SetRenderTarget(renderer_, magnified_);
        SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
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
}

}  // namespace host
