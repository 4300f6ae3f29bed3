#pragma once
// The display's density as SDL reports it for the display the window is on, in the renderer's
// output pixels. SDL counts in window points; on a high-density screen the output has more
// pixels than the window has points, so the figure is scaled by that ratio.
#include <SDL.h>

#include "engine/platform/PixelDensity.h"

namespace engine::sdl {

class SdlPixelDensity final : public platform::PixelDensity {
public:
    SdlPixelDensity(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {}
    std::optional<float> PixelsPerInch() const override;

private:
    SDL_Window* window_;
    SDL_Renderer* renderer_;
};

}  // namespace engine::sdl
