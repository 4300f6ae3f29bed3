#pragma once
// The main camera's aspect ratio (width / height) for UI that follows the camera.
//
// The main camera is the first active component registered under the type name "Camera"; its
// aspect is read through the reflection registry from its field or property "aspect". Going
// through the registry keeps the UI independent of the renderer's headers.
#include <optional>

namespace engine {
class World;
}

namespace engine::ui {

// Empty when the world has no active camera (or its aspect is not a positive number).
std::optional<float> MainCameraAspect(const World& world);
std::optional<float> MainCameraAspect();  // the current world's

// Tests set a fixed aspect here; std::nullopt goes back to asking the camera.
void SetAspectOverride(std::optional<float> aspect);

}  // namespace engine::ui
