#pragma once
// Keeps what the player must see coming out from under the controls and the HUD. It sits on a
// following virtual camera; the game fills `points` (threats, each with the radius it shows)
// every frame. The camera then shows the centre nearest to its own aim that puts no point
// under an inset of the play view while its target stays inside the play view.
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/render/PlayView.h"

namespace engine {

template <class T>
class Type;

class ClearSight : public Component {
public:
    struct Point {
        Vec2 at;
        float radius = 0.5f;
    };
    std::vector<Point> points;
    float targetRadius = 0.7f;  // how far the followed target stays inside the play view's edge

    // The centre for a view of this half-height; `target` is what the camera follows.
    Vec2 Aim(Vec2 centre, Vec2 target, float halfHeight, const PlayView& view) const;

    static void Reflect(Type<ClearSight>& t);
};

}  // namespace engine
