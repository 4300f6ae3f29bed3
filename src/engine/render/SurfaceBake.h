#pragma once
// Drawing a stretched surface (a floor, a wall) once into an image of its size: the renderer
// bakes the result into a texture and draws it as one quad from then on.
#include <string>

#include "engine/render/SpriteShape.h"

namespace engine {

// The image's size in pixels for a surface of this size in world units (at most 4096 a side).
Vec2 SurfacePixels(const ShapeSurface& s, Vec2 worldSize);
// The bake's name: the shape and its size, so equal pieces share one texture.
std::string SurfaceKey(const SpriteShape& shape, Vec2 worldSize);
// Draws the surface into r, whose output is SurfacePixels(s, worldSize), y down. The noise is
// the same for the same key.
void BakeSurface(Renderer& r, const ShapeSurface& s, Vec2 worldSize, const std::string& key);

}  // namespace engine
