#include "engine/ui/SafeArea.h"

#include <algorithm>

#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/PlayView.h"
#include "engine/ui/UISystem.h"

namespace engine::ui {

SCHILDWACHT_COMPONENT(SafeArea);

std::vector<Rect> SafeArea::Measure(Vec2 pixels) const {
    std::vector<const GameObject*> wanted;
    for (const std::string& path : insets)
        if (const GameObject* o = gameObject().Find(path)) wanted.push_back(o);
    std::vector<Rect> out;
    if (wanted.empty()) return out;
    for (const UISystem::Node& n : UISystem::Layout(world(), pixels))
        if (std::find(wanted.begin(), wanted.end(), n.object) != wanted.end() && n.screen.w > 0 && n.screen.h > 0)
            out.push_back(n.screen);
    return out;
}

void SafeArea::Update() {
    const Vec2 pixels = Camera::OutputSize();
    PlayView::SetInsets(this, pixels, Measure(pixels));
}

void SafeArea::OnDisable() { PlayView::RemoveInsets(this); }
void SafeArea::OnDestroy() { PlayView::RemoveInsets(this); }

void SafeArea::Reflect(Type<SafeArea>& t) { t.field("insets", &SafeArea::insets); }

}  // namespace engine::ui
