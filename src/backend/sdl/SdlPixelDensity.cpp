#include "backend/sdl/SdlPixelDensity.h"

namespace engine::sdl {

std::optional<float> SdlPixelDensity::PixelsPerInch() const {
    const int display = SDL_GetWindowDisplayIndex(window_);
    float diagonal = 0;
    if (display < 0 || SDL_GetDisplayDPI(display, &diagonal, nullptr, nullptr) != 0 || !(diagonal > 0)) return std::nullopt;
    int points = 0, pixels = 0, h = 0;
    SDL_GetWindowSize(window_, &points, &h);
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &pixels, &h);
    const float ratio = points > 0 && pixels > 0 ? static_cast<float>(pixels) / static_cast<float>(points) : 1.0f;
    return diagonal * ratio;
}

}  // namespace engine::sdl
