#pragma once
// Base of the components drawn in the world (sprites, lines, trails): a sorting order and a
// place in creation order, which breaks ties between equal orders.
#include "engine/Component.h"
#include "engine/render/CameraView.h"
#include "engine/render/Renderer.h"

namespace engine {

class WorldRenderer : public Component {
public:
    int sortingOrder = 0;  // larger draws later, on top

    virtual void Draw(Renderer& r, const CameraView& view) = 0;
    // Its drop shadow, if any: drawn before everything of its sorting order (Renderer::AddShadow*).
    virtual void DrawShadow(Renderer& r, const CameraView& view) {}
    unsigned long long creationIndex() const { return creationIndex_; }

protected:
    WorldRenderer() : creationIndex_(++counter_) {}

private:
    unsigned long long creationIndex_;
    static inline unsigned long long counter_ = 0;
};

}  // namespace engine
