// A browser's density: CSS pixels at 96 to the inch, times the canvas's pixels to each of them.
#include <gtest/gtest.h>

#include <limits>

#include "engine/platform/PixelDensity.h"
#include "engine/ui/PhysicalSize.h"

using engine::platform::BrowserPixelsPerInch;

namespace {

TEST(BrowserPixelDensity, CssPixelsAreA96thOfAnInchTimesTheCanvasScale) {
    struct Case {
        float output, css, ppi;
    };
    // A desktop at ratio 1, a phone at ratio 3 (landscape 915 CSS pixels wide), ratio 1.5.
    for (Case c : {Case{1280, 1280, 96}, Case{2745, 915, 288}, Case{1920, 1280, 144}}) {
        const std::optional<float> ppi = BrowserPixelsPerInch(c.output, c.css);
        ASSERT_TRUE(ppi) << c.output << " / " << c.css;
        EXPECT_FLOAT_EQ(*ppi, c.ppi) << c.output << " / " << c.css;
    }
}

TEST(BrowserPixelDensity, NoCanvasNoDensity) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto [output, css] : {std::pair{0.0f, 915.0f}, {2745.0f, 0.0f}, {-1.0f, 915.0f}, {nan, 915.0f}, {2745.0f, nan}})
        EXPECT_FALSE(BrowserPixelsPerInch(output, css)) << output << " / " << css;
}

TEST(BrowserPixelDensity, AButtonOfNineMillimetresSpansThirtyFourCssPixelsAtAnyRatio) {
    // An element authored 100 units on a canvas scaled to 1 output pixel a unit.
    for (float ratio : {1.0f, 2.0f, 3.0f}) {
        const float css = 915;
        const float factor = engine::ui::PhysicalSize::Factor(9, 100, BrowserPixelsPerInch(css * ratio, css), 1);
        EXPECT_NEAR(100 * factor / ratio, 9 / 25.4f * 96, 0.01f) << "ratio " << ratio;
    }
}

}  // namespace
