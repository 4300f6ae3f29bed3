// icongen: draws a sprite-shape file as the game's icon, once as SVG and once as a PNG.
//   icongen <shape.json> <out.svg> <out.png> <pixels>
// Both come from the same drawing code the game uses for its sprites, so the icon is the art.
// Exit code 0 on success, 1 if a file cannot be read or written, 2 on a usage error.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backend/sdl/SdlRenderer.h"
#include "engine/render/SpriteShape.h"

namespace {

// Clamping first keeps each channel within 0 to 255, two hex digits, so the text exactly fills the
// eight bytes with its terminator. A channel of 0.5 rounds to 128, written 80. Alpha is left out
// here, and callers write it as a separate opacity attribute.
std::string Hex(engine::Color c) {
    auto ch = [](float v) { return static_cast<int>(std::lround(engine::Clamp01(v) * 255.0f)); };
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", ch(c.r), ch(c.g), ch(c.b));
    return buf;
}

// Fixed notation with three decimals, so small values do not turn into exponents: a third becomes
// 0.333.
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
    return buf;
}

// Writes what the sprite drawing asks for as SVG elements; only shapes are needed here.
class SvgRenderer final : public engine::Renderer {
public:
    // One size serves as width and height, so the drawing is square.
    explicit SvgRenderer(float size) : size_(size) {}
    engine::Vec2 OutputSize() const override { return {size_, size_}; }
    // Nothing is written, so the SVG keeps a transparent background.
    void Clear(engine::Color) override {}
    void FillRect(const engine::Rect& r, engine::Color c) override {
        body_ << "  <rect x=\"" << Num(r.x) << "\" y=\"" << Num(r.y) << "\" width=\"" << Num(r.w) << "\" height=\""
              << Num(r.h) << "\"" << Fill(c) << "/>\n";
    }
    void DrawRectOutline(const engine::Rect&, engine::Color, float) override {}
    void FillCircle(engine::Vec2 p, float radius, engine::Color c) override {
        body_ << "  <circle cx=\"" << Num(p.x) << "\" cy=\"" << Num(p.y) << "\" r=\"" << Num(radius) << "\"" << Fill(c)
              << "/>\n";
    }
    // The separator goes before each point but the first, giving "1.000,2.000 3.000,4.000".
    void FillPolygon(const std::vector<engine::Vec2>& points, engine::Color c) override {
        body_ << "  <polygon points=\"";
        for (size_t i = 0; i < points.size(); ++i) body_ << (i ? " " : "") << Num(points[i].x) << "," << Num(points[i].y);
        body_ << "\"" << Fill(c) << "/>\n";
    }
    // A line is coloured through stroke, so it cannot use Fill and writes its own opacity, again
    // just when alpha is below 1.
    void DrawLine(engine::Vec2 a, engine::Vec2 b, float width, engine::Color c) override {
        body_ << "  <line x1=\"" << Num(a.x) << "\" y1=\"" << Num(a.y) << "\" x2=\"" << Num(b.x) << "\" y2=\"" << Num(b.y)
              << "\" stroke=\"" << Hex(c) << "\" stroke-width=\"" << Num(width) << "\" stroke-linecap=\"round\""
              << (c.a < 1 ? " stroke-opacity=\"" + Num(c.a) + "\"" : "") << "/>\n";
    }
    // Images and text are dropped without an error; a shape that used them would lose them in the
    // SVG.
    void DrawImage(const std::string&, const engine::Rect&, float, engine::Color) override {}
    void DrawText(const std::string&, engine::Vec2, float, engine::Color, engine::TextAlign) override {}
    engine::Vec2 MeasureText(const std::string&, float) override { return {}; }
    void Present() override {}

    // The viewBox equals the pixel size, so coordinates go in unscaled. Elements stand in the
    // order they were drawn, and SVG paints later ones on top, which keeps the layering.
    std::string Document() const {
        const std::string s = Num(size_);
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + s +
               "\" height=\"" + s + "\" viewBox=\"0 0 " + s + " " + s + "\">\n" + body_.str() + "</svg>\n";
    }

private:
    static std::string Fill(engine::Color c) {
        return " fill=\"" + Hex(c) + "\"" + (c.a < 1 ? " fill-opacity=\"" + Num(c.a) + "\"" : "");
    }
    float size_;
    std::ostringstream body_;
};

// The shape's -0.5..0.5 box fills the image, y up as in the game.
engine::SpritePlacement Fit(float pixels) {
    // For 256 pixels the origin is (128, 128), and the shape's corner (0.5, 0.5) lands at (256,
    // 0), the top right. The negative y axis does the flip, since image rows count downwards.
    engine::SpritePlacement at;
    at.origin = {pixels / 2, pixels / 2};
    at.axisX = {pixels, 0};
    at.axisY = {0, -pixels};
    return at;
}

}  // namespace

int main(int argc, char** argv) {
    int pixels = 0;
    // Text without a leading number, or with one too large for int, leaves pixels at 0, and the
    // range test below then rejects it together with a wrong argument count.
    if (argc == 5) std::from_chars(argv[4], argv[4] + std::char_traits<char>::length(argv[4]), pixels);
    if (argc != 5 || pixels < 16 || pixels > 4096) {
        std::fputs("usage: icongen <shape.json> <out.svg> <out.png> <pixels 16..4096>\n", stderr);
        return 2;
    }
    std::shared_ptr<const engine::SpriteShape> shape;
    try {
        shape = engine::LoadSpriteShape(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "icongen: %s\n", e.what());
        return 1;
    }

    SvgRenderer svg(static_cast<float>(pixels));
    engine::DrawSpriteShape(svg, *shape, Fit(static_cast<float>(pixels)), engine::Color::White());
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << svg.Document();
    // The flush pushes buffered text to the file, so a full disk shows up here and not unnoticed
    // in the destructor. A failed open has already set the stream's error state and is caught by
    // the same test.
    if (!out.flush()) {
        std::fprintf(stderr, "icongen: cannot write %s\n", argv[2]);
        return 1;
    }

    engine::sdl::OffscreenRenderer png(pixels, pixels);
    png.Clear({0, 0, 0, 0});
    // Same shape, placement and tint as for the SVG; changing one call without the other would
    // make the two icons differ. If saving fails, the SVG is already written and stays.
    engine::DrawSpriteShape(png, *shape, Fit(static_cast<float>(pixels)), engine::Color::White());
    if (!png.SavePng(argv[3])) {
        std::fprintf(stderr, "icongen: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
