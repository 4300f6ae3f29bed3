#pragma once
// A fading trail behind a moving object: while emitting, the object's world positions are
// recorded each frame; each recorded point lives `time` scaled seconds, thinning and fading
// as it ages. Points already laid keep fading after emission stops.
#include <deque>

#include "engine/render/WorldRenderer.h"

namespace engine {

template <class T>
class Type;

class TrailRenderer : public WorldRenderer {
public:
    bool emitting = true;
    float time = 0.3f;               // seconds a point lives
    float width = 0.3f;              // world units at the newest point
    Color color = Color::White();    // at the newest point; alpha falls to 0 at the oldest
    float minVertexDistance = 0.05f; // world units between recorded points

    void Clear() { points_.clear(); }
    size_t pointCount() const { return points_.size(); }

    void OnEnable() override { Clear(); }
    void Update() override;
    void Draw(Renderer& r, const CameraView& view) override;
    static void Reflect(Type<TrailRenderer>& t);

private:
    struct Point {
        Vec2 position;
        float age;
    };
    std::deque<Point> points_;  // oldest first
};

}  // namespace engine
