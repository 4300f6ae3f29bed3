#pragma once
// The part of the output the world is seen in: the output less what the HUD strip and the
// on-screen controls cover (the insets). The UI measures the insets every frame (ui::SafeArea);
// cameras frame what they must show inside the play view, so a control never hides a threat.
// Output pixels, origin top-left, y down.
#include <vector>

#include "engine/Math.h"
#include "engine/render/Renderer.h"

namespace engine {

struct PlayView {
    Vec2 pixels{1280, 720};
    Rect view{0, 0, 1280, 720};  // the clear rectangle cameras frame into
    std::vector<Rect> insets;    // everything that covers the field

    Vec2 ViewCentre() const { return {view.x + view.w * 0.5f, view.y + view.h * 0.5f}; }

    // The play view for an output of this size: the output less every inset measured at that
    // size; the whole output when none is.
    static PlayView Current(Vec2 pixels);

    // One owner's insets (a SafeArea component), replacing what it set before.
    static void SetInsets(const void* owner, Vec2 pixels, std::vector<Rect> rects);
    static void RemoveInsets(const void* owner);

    // The clear rectangle of the output: of the rectangles that overlap no inset, the one with
    // the largest area, weighed towards square ones (a thin band shows little of a room).
    static Rect LargestClear(Vec2 pixels, const std::vector<Rect>& insets);
};

}  // namespace engine
