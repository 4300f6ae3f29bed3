#pragma once
// What the engine draws with. Coordinates are output pixels, origin top-left, y down.
// The SDL backend implements it (window or offscreen); the headless runner uses NullRenderer.
#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + w && p.y <= y + h; }
};

enum class TextAlign { Left, Center, Right };

class Renderer {
public:
    virtual ~Renderer() = default;

    virtual Vec2 OutputSize() const = 0;
    virtual void Clear(Color c) = 0;
    virtual void FillRect(const Rect& r, Color c) = 0;
    virtual void DrawRectOutline(const Rect& r, Color c, float thickness) = 0;
    virtual void FillCircle(Vec2 centre, float radius, Color c) = 0;
    // Convex polygon, points in order.
    virtual void FillPolygon(const std::vector<Vec2>& points, Color c) = 0;
    virtual void DrawLine(Vec2 a, Vec2 b, float width, Color c) = 0;
    // An image file (PNG), centred in dst's centre, rotated by degrees clockwise on screen.
    virtual void DrawImage(const std::string& path, const Rect& dst, float degrees, Color tint) = 0;
    // The same, mirrored about the image's own vertical (flipX) or horizontal (flipY) axis.
    // Backends that cannot mirror fall back to the plain image.
    virtual void DrawImageFlipped(const std::string& path, const Rect& dst, float degrees, Color tint, bool flipX,
                                  bool flipY) {
        DrawImage(path, dst, degrees, tint);
    }
    // Text with its top edge at pos.y; pos.x is the left edge, centre or right edge by align.
    virtual void DrawText(const std::string& text, Vec2 pos, float sizePx, Color c, TextAlign align) = 0;
    virtual Vec2 MeasureText(const std::string& text, float sizePx) = 0;
    virtual void Present() = 0;

    // Soft light added onto what is drawn (bullets, pickups, eyes): gathered and drawn together
    // by FlushGlows in one call. A glow line is a soft beam of that width.
    virtual void AddGlow(Vec2 centre, float radius, Color c) {}
    virtual void AddGlowLine(Vec2 a, Vec2 b, float width, Color c) {}
    virtual void FlushGlows() {}
    // Soft black blots under things (drop shadows; only c's alpha counts), gathered until
    // FlushShadows: an ellipse, or a quad (corners in order) whose edges fade over soft pixels.
    virtual void AddShadowEllipse(Vec2 centre, Vec2 radii, Color c) {}
    virtual void AddShadowQuad(const Vec2 (&corners)[4], float soft, Color c) {}
    virtual void FlushShadows() {}
    // A surface baked once into a texture by bake (called with a renderer drawing into a
    // pixels x pixels image, y down) and stretched over the quad (corners: the image's top-left,
    // top-right, bottom-right, bottom-left), tinted. key names the bake; false when this backend
    // bakes nothing, so the caller draws it another way.
    virtual bool DrawBaked(const std::string& key, Vec2 pixels, const std::function<void(Renderer&)>& bake,
                           const Vec2 (&corners)[4], Color tint) {
        return false;
    }

    // Draw calls handed to the backend since the last ResetDrawCalls (a batch counts once).
    long long drawCalls() const { return drawCalls_; }
    void ResetDrawCalls() { drawCalls_ = 0; }

protected:
    void CountDrawCall() { ++drawCalls_; }

private:
    long long drawCalls_ = 0;
};

// Draws nothing; for the headless runner.
class NullRenderer final : public Renderer {
public:
    explicit NullRenderer(Vec2 size = {1280, 720}) : size_(size) {}
    Vec2 OutputSize() const override { return size_; }
    void Clear(Color) override {}
    void FillRect(const Rect&, Color) override {}
    void DrawRectOutline(const Rect&, Color, float) override {}
    void FillCircle(Vec2, float, Color) override {}
    void FillPolygon(const std::vector<Vec2>&, Color) override {}
    void DrawLine(Vec2, Vec2, float, Color) override {}
    void DrawImage(const std::string&, const Rect&, float, Color) override {}
    void DrawImageFlipped(const std::string&, const Rect&, float, Color, bool, bool) override {}
    void DrawText(const std::string&, Vec2, float, Color, TextAlign) override {}
    Vec2 MeasureText(const std::string& text, float sizePx) override {
        return {static_cast<float>(text.size()) * sizePx * 0.55f, sizePx * 1.2f};
    }
    void Present() override {}
    bool DrawBaked(const std::string&, Vec2, const std::function<void(Renderer&)>&, const Vec2 (&)[4], Color) override {
        return true;  // nothing to draw, and no fallback to draw either
    }

private:
    Vec2 size_;
};

}  // namespace engine
