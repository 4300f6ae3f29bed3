#include "engine/ui/DesktopDim.h"

#include "engine/platform/Input.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Text.h"

namespace engine::ui {

SCHILDWACHT_COMPONENT(DesktopDim);

namespace {
void Collect(GameObject& o, std::vector<Color*>& out) {
    if (auto* i = o.GetComponent<Image>()) out.push_back(&i->color);
    if (auto* p = o.GetComponent<Panel>()) out.push_back(&p->color);
    if (auto* t = o.GetComponent<Text>()) out.push_back(&t->color);
    if (auto* j = o.GetComponent<Joystick>()) {
        out.push_back(&j->backgroundColor);
        out.push_back(&j->handleColor);
    }
    for (GameObject* c : o.children()) Collect(*c, out);
}
}  // namespace

void DesktopDim::Start() {
    std::vector<Color*> found;
    Collect(gameObject(), found);
    for (Color* c : found) colors_.push_back({c, c->a});
    scale_ = transform().localScale();
    Apply(Input::LastDevice() != InputDevice::Touch);
}

void DesktopDim::Update() {
    const bool dim = Input::LastDevice() != InputDevice::Touch;
    if (dim != dimmed_) Apply(dim);
}

void DesktopDim::Apply(bool dim) {
    dimmed_ = dim;
    for (const Tinted& t : colors_) t.color->a = t.alpha * (dim ? faintAlpha : 1.0f);
    transform().SetLocalScale(dim ? scale_ * smallScale : scale_);
}

void DesktopDim::Reflect(Type<DesktopDim>& t) {
    t.field("faintAlpha", &DesktopDim::faintAlpha).field("smallScale", &DesktopDim::smallScale);
}

}  // namespace engine::ui
