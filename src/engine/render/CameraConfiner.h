#pragma once
// Keeps a virtual camera's view inside a rectangle of the world, so a follow camera never shows
// the void beyond a level's walls. It sits on the virtual camera's object; the camera applies it
// right after following its target. A rectangle narrower (or lower) than the view centres the
// view on it along that axis.
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

template <class T>
class Type;

class CameraConfiner : public Component {
public:
    Vec2 boundsMin{-1e6f, -1e6f};
    Vec2 boundsMax{1e6f, 1e6f};

    // The nearest centre to `centre` whose view of half-height `size` at `aspect` (width/height)
    // stays inside the bounds.
    Vec2 Confine(Vec2 centre, float size, float aspect) const;

    static void Reflect(Type<CameraConfiner>& t);
};

}  // namespace engine
