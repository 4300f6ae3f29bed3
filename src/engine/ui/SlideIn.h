#pragma once
// An element that comes in from aside: it and its children are drawn `from` canvas units off
// their place, less as progress runs from 0 to 1 (eased, so it settles softly). Only the drawing
// moves: touches, keys and the menu focus find the element where it lands, so a click in the
// first frames still lands. Something else drives progress (the main menu's motion); left
// alone it stays 1, in place.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflection.h"

namespace engine::ui {

class SlideIn : public Component {
public:
    Vec2 from{-700, 0};
    float progress = 1;

    // Canvas units off its place now.
    Vec2 offset() const;

    static void Reflect(Type<SlideIn>& t) { t.field("from", &SlideIn::from); }
};

}  // namespace engine::ui
