/*
 * Start walks the subtree once and records each widget colour's alpha and the object's scale.
 * Update then compares the last input device with the current state, and Apply rewrites alphas and
 * scale only when that changes. Widgets added below the object after Start are not in the list and
 * keep their own alpha.
 */
#include "engine/ui/DesktopDim.h"

#include "engine/platform/Input.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Text.h"

namespace engine::ui {

SCHILDWACHT_COMPONENT(DesktopDim);

Color* DesktopDim::ColorOf(Component* widget, int which) {
    if (!widget) return nullptr;
    if (auto* j = dynamic_cast<Joystick*>(widget)) return which == 2 ? &j->handleColor : &j->backgroundColor;
    if (auto* i = dynamic_cast<Image*>(widget)) return &i->color;  // Panel too
    if (auto* t = dynamic_cast<Text*>(widget)) return &t->color;
    return nullptr;
}

namespace {
void Collect(GameObject& o, std::vector<std::pair<Component*, int>>& out) {
    if (auto* i = o.GetComponent<Image>()) out.push_back({i, 0});
    if (auto* p = o.GetComponent<Panel>()) out.push_back({p, 0});
    if (auto* t = o.GetComponent<Text>()) out.push_back({t, 0});
    // A joystick has two colours, so it gets two entries, told apart by the second number.
    if (auto* j = o.GetComponent<Joystick>()) {
        out.push_back({j, 1});
        out.push_back({j, 2});
    }
    for (GameObject* c : o.children()) Collect(*c, out);
}
}  // namespace

void DesktopDim::Start() {
    std::vector<std::pair<Component*, int>> found;
    Collect(gameObject(), found);
    // The dereference relies on Collect gathering just the widget types that ColorOf knows.
    for (auto [w, which] : found) colors_.push_back({Ref<Component>(w), which, ColorOf(w, which)->a});
    scale_ = transform().localScale();
    Apply(Input::LastDevice() != InputDevice::Touch);
}

void DesktopDim::Update() {
    const bool dim = Input::LastDevice() != InputDevice::Touch;
    if (dim != dimmed_) Apply(dim);
}

void DesktopDim::Apply(bool dim) {
    dimmed_ = dim;
    // Alpha is computed from the recorded value, not the current one, so repeated switches don't
    // compound: 0.35 dims to 0.105 at faintAlpha 0.3 and returns to 0.35.
    for (const Tinted& t : colors_)
        if (Color* c = ColorOf(t.widget.get(), t.which)) c->a = t.alpha * (dim ? faintAlpha : 1.0f);
    transform().SetLocalScale(dim ? scale_ * smallScale : scale_);
}

void DesktopDim::Reflect(Type<DesktopDim>& t) {
    t.field("faintAlpha", &DesktopDim::faintAlpha).field("smallScale", &DesktopDim::smallScale);
}

}  // namespace engine::ui
