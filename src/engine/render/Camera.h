#pragma once
// The camera the world is drawn through. Its transform's position is the centre of the view;
// the camera director moves it and sets its size while virtual cameras are live.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/render/CameraView.h"

namespace engine {

template <class T>
class Type;
class World;

class Camera : public Component {
public:
    float orthographicSize = 5;  // half the visible height, in world units
    Color backgroundColor{0.09f, 0.10f, 0.13f, 1};

    // Output width / height; the output size is known from the renderer (or set by the window).
    float aspect() const { return view().aspect(); }
    CameraView view() const;
    Vec2 WorldToScreen(Vec2 world) const { return view().WorldToScreen(world); }
    Vec2 ScreenToWorld(Vec2 screen) const { return view().ScreenToWorld(screen); }

    // The first active camera of the current world, or null.
    static Camera* main();
    static Camera* main(const World& world);

    // One output for the whole program: the window or the offscreen image. RenderSystem::Draw
    // keeps it up to date; the window owner may set it before the first frame.
    static Vec2 OutputSize() { return outputSize_; }
    static void SetOutputSize(Vec2 pixels) {
        if (pixels.x > 0 && pixels.y > 0) outputSize_ = pixels;
    }

    static void Reflect(Type<Camera>& t);

private:
    void RejectAspectWrite(float);

    static inline Vec2 outputSize_{1280, 720};
};

}  // namespace engine
