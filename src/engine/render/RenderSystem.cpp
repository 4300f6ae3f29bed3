#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/World.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/FlashOverlay.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TrailRenderer.h"

namespace engine {

CameraView RenderSystem::ViewOf(const World& world, Vec2 pixels) {
    CameraView v;
    if (const Camera* cam = Camera::main(world)) v = cam->view();
    v.pixels = pixels;
    // The shake is added to this copy, so the camera's transform is untouched.
    v.centre = v.centre + CameraShake::Offset();
    return v;
}

void RenderSystem::Draw(World& world, Renderer& renderer) {
    const Vec2 pixels = renderer.OutputSize();
    Camera::SetOutputSize(pixels);
    const Camera* cam = Camera::main(world);
    const CameraView view = ViewOf(world, pixels);
    renderer.Clear(cam ? cam->backgroundColor : Color{0, 0, 0, 1});
    lightsOn_ = PlayerPrefs::GetInt("LightsOff") == 0;

    std::vector<WorldRenderer*> items;
    auto collect = [&items](auto&& list) {
        for (WorldRenderer* w : list)
            if (!w->gameObject().pendingDestroy()) items.push_back(w);
    };
    collect(world.FindAll<SpriteRenderer>());
    collect(world.FindAll<LineRenderer>());
    collect(world.FindAll<TrailRenderer>());
    collect(world.FindAll<ParticleEmitter>());
    collect(world.FindAll<FlashOverlay>());
    std::sort(items.begin(), items.end(), [](const WorldRenderer* a, const WorldRenderer* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->creationIndex() < b->creationIndex();
    });
    // Each sorting order's drop shadows go down together before anything of that order, so a
    // shadow falls on the floor and never across a wall beside its own.
    for (size_t i = 0; i < items.size();) {
        size_t end = i;
        while (end < items.size() && items[end]->sortingOrder == items[i]->sortingOrder) ++end;
        for (size_t k = i; k < end; ++k)
            world.Guard(items[k], "DrawShadow", [&] { items[k]->DrawShadow(renderer, view); });
        renderer.FlushShadows();
        for (size_t k = i; k < end; ++k) world.Guard(items[k], "Draw", [&] { items[k]->Draw(renderer, view); });
        i = end;
    }
    renderer.FlushGlows();
}


}  // namespace engine
