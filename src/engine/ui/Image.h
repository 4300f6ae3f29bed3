#pragma once
// A filled rectangle, an image file stretched over the element, or a sprite shape
// (sprites/NAME.json, drawn in the box -0.5..0.5 stretched over the element), tinted by
// colour; the shape wins over the image file when both are set. A visible
// image (alpha above zero) with raycastTarget set covers touches to whatever lies below it.
// A plain rectangle may take the menus' skin instead (see Skin.h): style "Panel" draws it as a
// rounded panel with a rim and a drop shadow, "Button" as a button face that shows its
// button's pressed and focused states.
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflection.h"
#include "engine/render/SpriteShape.h"

namespace engine::ui {
enum class ImageStyle { Plain, Panel, Button };
}  // namespace engine::ui
namespace engine {

// Written by name in scenes: "Plain", "Panel" or "Button".
template <>
struct Codec<ui::ImageStyle> {
    static constexpr const char* name = "image style (\"Plain\", \"Panel\" or \"Button\")";
    static void Read(const json& v, ui::ImageStyle& out, LoadContext&);
    static json Write(const ui::ImageStyle& s);
};

}  // namespace engine

namespace engine::ui {

class Image : public Component {
public:
    Color color = Color::White();
    std::string sprite;  // PNG path relative to the asset folder; empty draws a plain rectangle
    ShapeRef shape;      // a sprite shape instead, e.g. a round control with its icon
    bool raycastTarget = true;
    ImageStyle style = ImageStyle::Plain;

    bool BlocksPointer() const { return raycastTarget && color.a > 0; }

    static void Reflect(Type<Image>& t) { ReflectFields(t); }

protected:
    template <class T>
    static void ReflectFields(Type<T>& t) {
        t.field("color", &Image::color)
            .field("sprite", &Image::sprite)
            .field("shape", &Image::shape)
            .field("raycastTarget", &Image::raycastTarget)
            .field("style", &Image::style);
    }
};

// A background image; the same as Image with a see-through default.
class Panel : public Image {
public:
    Panel() { color = {1, 1, 1, 100.0f / 255.0f}; }
    static void Reflect(Type<Panel>& t) { ReflectFields(t); }
};

}  // namespace engine::ui
