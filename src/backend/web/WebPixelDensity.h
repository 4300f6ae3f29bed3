#pragma once
// The page's density: CSS pixels, 96 to the inch by definition, scaled by the canvas's pixels
// to each CSS pixel. (SDL's own figure for a page is already scaled by the device pixel ratio,
// and the window's output ratio would scale it a second time.)
#include <SDL.h>

#include "engine/platform/PixelDensity.h"

namespace engine::web {

class WebPixelDensity final : public platform::PixelDensity {
public:
    WebPixelDensity(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {}
    std::optional<float> PixelsPerInch() const override;

private:
    SDL_Window* window_;
    SDL_Renderer* renderer_;
};

}  // namespace engine::web
