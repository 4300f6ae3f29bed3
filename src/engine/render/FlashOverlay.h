#pragma once
// Short flashes drawn over objects: Flash(root) draws every active sprite of root's tree as a
// silhouette in `color`, fading out over `duration` scaled seconds (the pause holds it). It
// only draws on top; the sprites themselves, their tint included, are never written.
#include <vector>

#include "engine/Ref.h"
#include "engine/render/WorldRenderer.h"

namespace engine {

template <class T>
class Type;
class SpriteRenderer;

class FlashOverlay : public WorldRenderer {
public:
    Color color{1, 1, 1, 0.85f};
    float duration = 0.1f;

    // Starts (or restarts) a flash on root's tree.
    void Flash(GameObject* root);
    int activeCount() const { return static_cast<int>(entries_.size()); }

    void Update() override;
    void Draw(Renderer& r, const CameraView& view) override;
    static void Reflect(Type<FlashOverlay>& t);

private:
    struct Entry {
        Ref<GameObject> target;
        double start;
    };
    std::vector<Entry> entries_;
    std::vector<SpriteRenderer*> sprites_;  // reused while drawing
};

// A small shake of the view, in world units, fading to nothing over its seconds of scaled
// game time. Only what is drawn moves: the camera and every game position stay where they are.
class CameraShake {
public:
    static void Request(float amplitude, float seconds);
    static Vec2 Offset();  // now, from Time::time
    static void Reset();

private:
    static inline double start_ = 0;
    static inline float seconds_ = 0;
    static inline float amplitude_ = 0;
};

}  // namespace engine
