#pragma once
// Sprites described in data: assets/sprites/NAME.json lists layers of primitives in the
// sprite's own units (y up; a sprite of size 1 spans -0.5..0.5), drawn in order. Layer kinds:
//   {"type":"circle",  "center":[x,y], "radius":r, "color":C}
//   {"type":"ellipse", "center":[x,y], "radii":[rx,ry], "color":C}
//   {"type":"rect",    "center":[x,y], "size":[w,h], "rotation":deg, "color":C}
//   {"type":"polygon", "points":[[x,y],...], "color":C}          (convex, 3 points or more)
//   {"type":"line",    "from":[x,y], "to":[x,y], "width":w, "color":C}
//   {"type":"arc",     "center":[x,y], "radius":r, "width":w, "from":deg, "to":deg, "color":C}
// C is "#rrggbb", "#rrggbbaa" or [r,g,b(,a)] in 0..1. Beside the layers a shape may ask for
// light and depth, drawn by the engine (see docs/art.md): "glow", "shadow", "surface" and
// "outline".
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Reflection.h"
#include "engine/render/Renderer.h"

namespace engine {

// Everything a shape file turns into: circles, convex polygons and thick lines.
struct ShapePrimitive {
    enum class Kind { Circle, Polygon, Line };
    Kind kind = Kind::Polygon;
    Color color{};
    std::vector<Vec2> points;  // polygon corners; a line's two ends; a circle's centre
    float radius = 0;          // circle
    float width = 0;           // line
};

// A soft additive halo at a point of the shape; radius in shape units. A waking halo flares up
// when its sprite wakes (its object becomes active) and settles over the next moment.
struct ShapeGlow {
    Vec2 center;
    float radius = 0.5f;
    Color color{1, 1, 1, 0.5f};
    bool wake = false;
};

// A soft blot under the sprite, unturned by its rotation: radii in shape units, offset in world
// units (down the screen is -y).
struct ShapeShadow {
    Vec2 radii{0.5f, 0.4f};
    Vec2 offset{0.06f, -0.12f};
    float alpha = 0.45f;
};

// A dark rim round the whole sprite, width in shape units. Made once when the shape is read:
// a grown copy of every opaque layer in the rim's colour goes under the layers, so the sprite
// draws in the same calls as before.
struct ShapeOutline {
    float width = 0.05f;
    Color color{0.04f, 0.04f, 0.06f, 1};
};

struct SpriteShape;

// A stretched piece (a floor, a wall) drawn as one texture baked at its size: its cell shape
// repeated every cellSize world units with a little noise, then the border, the front face and
// the top rim, all in world units. The sprite's colour tints the whole.
struct ShapeSurface {
    std::shared_ptr<const SpriteShape> cell;
    float cellSize = 1;
    float noise = 0;              // each cell's brightness varies by up to this much
    float border = 0;             // a band round the edge (room borders)
    Color borderColor{0, 0, 0, 0.35f};
    float front = 0;              // the face towards the camera, along the bottom edge
    Color frontColor{0.55f, 0.55f, 0.55f, 1};
    float rim = 0;                // a lit edge along the top
    Color rimColor{1, 1, 1, 1};
    float shadow = 0;             // a soft shadow this far down and right on what lies beneath
    float pixelsPerUnit = 32;
};

struct SpriteShape {
    std::string name;
    std::vector<ShapePrimitive> primitives;  // the outline's first, then the layers
    size_t outlinePrimitives = 0;           // how many of them make the outline
    Rect bounds;  // the layers', in shape units, y up (x, y is the lower-left corner); the
                  // outline, like halos and shadows, lies beyond
    std::vector<ShapeGlow> glows;
    std::optional<ShapeShadow> shadow;
    std::optional<ShapeSurface> surface;
    std::optional<ShapeOutline> outline;
};

class ShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses a shape file once and keeps it; throws ShapeError naming the file and the layer.
std::shared_ptr<const SpriteShape> LoadSpriteShape(const std::string& path);
// Parses shape text (path is only for messages).
std::shared_ptr<const SpriteShape> ParseSpriteShape(const std::string& text, const std::string& path);
void ClearSpriteShapeCache();

// A shape field: the name as written ("player" for sprites/player.json) and the parsed shape.
struct ShapeRef {
    std::string name;
    std::shared_ptr<const SpriteShape> shape;
    bool empty() const { return name.empty(); }
};

// An image field: a file in sprites/ ("door.png") and its full path.
struct ImageRef {
    std::string name;
    std::string path;
    bool empty() const { return name.empty(); }
};

// Read whole: an animation decodes each shape key once and assigns it.
template <>
struct AssignableValue<ShapeRef> : std::true_type {};

template <>
struct Codec<ShapeRef> {
    static constexpr const char* name = "sprite shape name (sprites/NAME.json)";
    static void Read(const json& v, ShapeRef& out, LoadContext& ctx);
    static json Write(const ShapeRef& s) { return s.empty() ? json(nullptr) : json(s.name); }
};

template <>
struct Codec<ImageRef> {
    static constexpr const char* name = "image file in sprites/";
    static void Read(const json& v, ImageRef& out, LoadContext& ctx);
    static json Write(const ImageRef& i) { return i.empty() ? json(nullptr) : json(i.name); }
};

// A sprite's placement on screen: shape units → output pixels.
struct SpritePlacement {
    Vec2 origin;  // pixels of the shape's (0, 0)
    Vec2 axisX;   // pixels per shape unit along the shape's x axis
    Vec2 axisY;   // ... along its y axis
    Vec2 Map(Vec2 p) const { return origin + axisX * p.x + axisY * p.y; }
};

// Draws the shape with every layer's colour multiplied by tint; flat draws every layer in
// tint itself (its alpha times the layer's), a silhouette, as a hit flash wants.
void DrawSpriteShape(Renderer& r, const SpriteShape& shape, const SpritePlacement& at, Color tint, bool flat = false);

inline Color MultiplyColor(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace engine
