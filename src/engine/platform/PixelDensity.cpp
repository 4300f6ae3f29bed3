#include "engine/platform/PixelDensity.h"

#include <cmath>

namespace engine::platform {
namespace {
const PixelDensity* g_source = nullptr;
}  // namespace

void SetPixelDensity(const PixelDensity* source) { g_source = source; }

std::optional<float> OutputPixelsPerInch() {
    if (!g_source) return std::nullopt;
    const std::optional<float> ppi = g_source->PixelsPerInch();
    // Screens lie between a wall display's few dozen and a phone's several hundred.
    if (!ppi || !std::isfinite(*ppi) || *ppi < 20 || *ppi > 2000) return std::nullopt;
    return ppi;
}

std::optional<float> BrowserPixelsPerInch(float outputPixels, float cssPixels) {
    if (!(outputPixels > 0) || !(cssPixels > 0)) return std::nullopt;
    return kCssPixelsPerInch * outputPixels / cssPixels;
}

}  // namespace engine::platform
