#pragma once
// Tells the cameras what of the output this UI covers: every frame, the on-screen rectangles of
// the elements named in `insets` (paths below this object), as laid out at the current output
// size and scale, become this object's insets of the play view (engine::PlayView). An element
// that is hidden covers nothing. A hidden SafeArea sets none.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/render/Renderer.h"

namespace engine::ui {

class SafeArea : public Component {
public:
    std::vector<std::string> insets;

    // The rectangles this one covers at an output of this size (output pixels, y down).
    std::vector<Rect> Measure(Vec2 pixels) const;

    static void Reflect(Type<SafeArea>& t);

private:
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace engine::ui
