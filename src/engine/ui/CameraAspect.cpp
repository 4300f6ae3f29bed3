/*
 * Finds the aspect ratio the UI should follow: a fixed override if set, otherwise the camera's
 * "aspect" read by name through reflection.
 */
#include "engine/ui/CameraAspect.h"

#include <cmath>

#include "engine/Reflection.h"
#include "engine/World.h"

namespace engine::ui {
namespace {
std::optional<float> g_override;
}

void SetAspectOverride(std::optional<float> aspect) { g_override = aspect; }

std::optional<float> MainCameraAspect(const World& world) {
    // The override wins before the world is searched, so it works without a camera.
    if (g_override) return g_override;
    Component* camera = world.FindFirstByTypeName("Camera");
    if (!camera) return std::nullopt;
    try {
        const json v = ReadField(*camera, "aspect");
        if (!v.is_number()) return std::nullopt;
        const float a = v.get<float>();
        // Zero, negative and non-finite values fall through to empty, so a camera's result can be
        // divided by.
        if (std::isfinite(a) && a > 0) return a;
    } catch (const std::exception&) {
        // A camera without an aspect is as good as none here.
    }
    return std::nullopt;
}

std::optional<float> MainCameraAspect() {
    const World* w = World::CurrentOrNull();
    return w ? MainCameraAspect(*w) : std::nullopt;
}

}  // namespace engine::ui
