#pragma once
// A two-point line in world space: point 0 to point 1, one width and colour. Turning the
// component off (enabled) hides the whole line.
#include "engine/render/WorldRenderer.h"

namespace engine {

template <class T>
class Type;

class LineRenderer : public WorldRenderer {
public:
    Vec2 point0{};
    Vec2 point1{};
    float width = 0.1f;  // world units
    float glow = 0;      // a soft halo this wide round the line (world units; 0: none), for beams
    Color color = Color::White();

    // index 0 or 1; any other index is an error line and changes nothing.
    void SetPosition(int index, Vec2 position);
    Vec2 GetPosition(int index) const { return index == 1 ? point1 : point0; }

    void Draw(Renderer& r, const CameraView& view) override;
    static void Reflect(Type<LineRenderer>& t);
};

}  // namespace engine
