#include "backend/web/WebPixelDensity.h"

namespace engine::web {

std::optional<float> WebPixelDensity::PixelsPerInch() const {
    int css = 0, pixels = 0, h = 0;
    SDL_GetWindowSize(window_, &css, &h);  // a page's window is measured in CSS pixels
    SDL_GetRendererOutputSize(renderer_, &pixels, &h);
    return platform::BrowserPixelsPerInch(static_cast<float>(pixels), static_cast<float>(css));
}

}  // namespace engine::web
