#pragma once
// How many output pixels make an inch on the player's screen, so touch controls can be sized
// for a thumb. The backend that owns the screen supplies it: the native one from the display,
// a browser one from CSS pixels (96 to the inch, by their definition). Unknown until then, and
// unknown in the headless runner, where controls keep their authored sizes.
#include <optional>

namespace engine::platform {

class PixelDensity {
public:
    virtual ~PixelDensity() = default;
    // Output pixels per inch; none when the platform cannot tell.
    virtual std::optional<float> PixelsPerInch() const = 0;
};

// The source in use; null for none. Not owned: the backend clears it before the source goes.
void SetPixelDensity(const PixelDensity* source);
// The current source's answer; none without a source, or for a value no screen has.
std::optional<float> OutputPixelsPerInch();

// A browser's screen: a CSS pixel is 1/96 inch by definition (as the device presents it), and
// the canvas has outputPixels / cssPixels of its own pixels to each CSS pixel (the device pixel
// ratio, when the page scales the canvas by it). Give both along the same axis. None for a
// size that is not there.
constexpr float kCssPixelsPerInch = 96;
std::optional<float> BrowserPixelsPerInch(float outputPixels, float cssPixels);

// A density that is a fixed number (a browser's CSS pixels, tests).
class FixedPixelDensity final : public PixelDensity {
public:
    explicit FixedPixelDensity(float ppi) : ppi_(ppi) {}
    std::optional<float> PixelsPerInch() const override { return ppi_; }

private:
    float ppi_;
};

}  // namespace engine::platform
