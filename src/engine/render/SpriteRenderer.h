#pragma once
// A sprite at its object's transform: a shape from data (sprites/NAME.json) or a PNG image
// (sprites/FILE.png, drawn instead of the shape when both are set), tinted by color.
#include "engine/render/SpriteShape.h"
#include "engine/render/WorldRenderer.h"

namespace engine {

template <class T>
class Type;

class SpriteRenderer : public WorldRenderer {
public:
    ShapeRef shape;
    ImageRef image;
    Color color = Color::White();  // multiplies the shape's colours or the image's pixels
    Vec2 size{1, 1};               // world units at scale 1 (a shape's -0.5..0.5 box spans this)
    bool flipX = false;
    bool flipY = false;

    // Sets the shape by name from the current world's sprites/; false (and an error line) when
    // there is no such shape, leaving the sprite as it was.
    bool SetShape(const std::string& name);

    void OnEnable() override;
    void Draw(Renderer& r, const CameraView& view) override;
    void DrawShadow(Renderer& r, const CameraView& view) override;
    // The sprite's outline filled with one colour, over where it is drawn (hit flashes). An
    // image sprite gets a soft oval of the colour over its box.
    void DrawSilhouette(Renderer& r, const CameraView& view, Color c) const;
    static void Reflect(Type<SpriteRenderer>& t);

private:
    SpritePlacement Placement(const CameraView& view) const;
    bool OnScreen(const SpritePlacement& at, const CameraView& view, float pad) const;
    void DrawGlows(Renderer& r, const SpritePlacement& at) const;

    double wokeAt_ = -1e9;  // scaled time it last became active: waking halos flare from there
};

}  // namespace engine
