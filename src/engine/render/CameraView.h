#pragma once
// An orthographic view of the plane: where it is centred, how much of it shows, and how large
// the output is. Maps world points (y up) to output pixels (origin top-left, y down) and back.
#include "engine/Math.h"

namespace engine {

struct CameraView {
    Vec2 centre{};          // world point shown in the middle of the output
    float halfHeight = 5;   // world units from the centre to the top edge
    Vec2 pixels{1280, 720}; // output size

    float aspect() const { return pixels.y > 0 ? pixels.x / pixels.y : 1.0f; }
    float PixelsPerUnit() const {
        // A zero or negative size would flip or blow up the picture; show a tiny area instead.
        const float h = halfHeight > 1e-4f ? halfHeight : 1e-4f;
        return pixels.y / (2 * h);
    }
    Vec2 WorldToScreen(Vec2 w) const {
        const float ppu = PixelsPerUnit();
        return {(w.x - centre.x) * ppu + pixels.x * 0.5f, pixels.y * 0.5f - (w.y - centre.y) * ppu};
    }
    Vec2 ScreenToWorld(Vec2 s) const {
        const float ppu = PixelsPerUnit();
        return {centre.x + (s.x - pixels.x * 0.5f) / ppu, centre.y + (pixels.y * 0.5f - s.y) / ppu};
    }
    // World half-width that the output shows.
    float HalfWidth() const { return halfHeight * aspect(); }
};

}  // namespace engine
