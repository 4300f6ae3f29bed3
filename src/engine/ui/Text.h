#pragma once
// A text label inside its element's rectangle. fontSize is in canvas units; "\n" starts a line.
// A title is drawn in the game's title style: raised off the screen by a drop shadow.
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflection.h"

namespace engine::ui {

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

const char* TextAnchorName(TextAnchor a);

class Text : public Component {
public:
    std::string text;
    float fontSize = 14;
    Color color{50.0f / 255, 50.0f / 255, 50.0f / 255, 1};
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool title = false;

    static void Reflect(Type<Text>& t);
};

}  // namespace engine::ui

namespace engine {

// Written by name in scenes: "UpperLeft" ... "MiddleCenter" ... "LowerRight".
template <>
struct Codec<ui::TextAnchor> {
    static constexpr const char* name = "text anchor (\"UpperLeft\" .. \"LowerRight\")";
    static void Read(const json& v, ui::TextAnchor& out, LoadContext&);
    static json Write(const ui::TextAnchor& a) { return ui::TextAnchorName(a); }
};

}  // namespace engine
