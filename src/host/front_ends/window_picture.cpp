// The window's picture: the frame uploaded once as colours, scaled by the
// renderer in the way the chosen mode asks.
#include "host/front_ends/window_picture.h"

#include <stdexcept>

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

}  // namespace

WindowPicture::WindowPicture(SDL_Renderer* renderer, Scaling mode) : renderer_(renderer), mode_(mode) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    // 0 means the renderer names no limit.
    max_texture_ = {info.max_texture_width > 0 ? info.max_texture_width : 16384,
                    info.max_texture_height > 0 ? info.max_texture_height : 16384};
    picture_ = make_texture(renderer_, SDL_TEXTUREACCESS_STREAMING, {pc::Frame::kWidth, pc::Frame::kHeight},
                            mode_ == Scaling::smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

WindowPicture::~WindowPicture() {
    if (magnified_) SDL_DestroyTexture(magnified_);
    if (picture_) SDL_DestroyTexture(picture_);
}

void WindowPicture::upload(const pc::Frame& frame) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) != 0) return;
    frame_to_argb32(frame, static_cast<uint8_t*>(pixels), size_t(pitch));
    SDL_UnlockTexture(picture_);
    magnified_stale_ = true;
}

void WindowPicture::prepare_magnified(Size size) {
    if (magnified_ && magnified_size_ == size) return;
    if (magnified_) SDL_DestroyTexture(magnified_);
    magnified_ = nullptr;
    magnified_ = make_texture(renderer_, SDL_TEXTUREACCESS_TARGET, size, SDL_ScaleModeLinear);
    magnified_size_ = size;
    magnified_stale_ = true;
}

void WindowPicture::draw() {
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
}

}  // namespace host
