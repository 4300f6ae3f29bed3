#pragma once
// Draws the world through the main camera. Once a frame, from the render hook:
//
//     engine::RenderSystem::Draw(world, renderer);  // clears to the camera's background, draws
//                                                   // every active sprite, line and trail
//     ...draw the UI on top...
//     renderer.Present();
//
// Call CameraDirector::UpdateAll(world) from the cameras hook first, so the camera shows this
// frame's live virtual camera. Order: sortingOrder, then creation order. With no active Camera
// the view is centred on the origin, 5 units high each way.
#include "engine/render/CameraView.h"
#include "engine/render/Renderer.h"

namespace engine {

class World;

class RenderSystem {
public:
    static void Draw(World& world, Renderer& renderer);
    // The view the main camera gives on an output of this size, moved by any CameraShake.
    static CameraView ViewOf(const World& world, Vec2 pixels);
    // Halos and the light round the player, this frame: off while the stored preference
    // "LightsOff" is 1 (read once a frame).
    static bool LightsOn() { return lightsOn_; }

private:
    static inline bool lightsOn_ = true;
};

}  // namespace engine
