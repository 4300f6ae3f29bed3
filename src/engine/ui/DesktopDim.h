#pragma once
// An on-screen control that steps back on a desktop: once a key, a gamepad button or a stick
// is the last input seen (Input::LastDevice), the element and its children are drawn at
// `faintAlpha` of their colours' alpha and `smallScale` of their size about the pivot; the
// first touch or click brings them back in full. The control stays active all the while.
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Reflection.h"

namespace engine::ui {

class DesktopDim : public Component {
public:
    float faintAlpha = 0.3f;
    float smallScale = 0.6f;

    bool dimmed() const { return dimmed_; }

    static void Reflect(Type<DesktopDim>& t);

private:
    void Start() override;
    void Update() override;
    void Apply(bool dim);

    // A colour of a widget in the tree, held by reference, so a widget removed meanwhile is
    // skipped rather than written through a stale pointer.
    struct Tinted {
        Ref<Component> widget;
        int which;    // 0 the widget's colour, 1 a joystick's background, 2 its handle
        float alpha;  // as authored
    };
    static Color* ColorOf(Component* widget, int which);
    std::vector<Tinted> colors_;
    Vec2 scale_{1, 1};
    bool dimmed_ = false;
};

}  // namespace engine::ui
